/*
 * Reads and writes the scalar detector's key=value configuration and converts a "*.dcl"
 * calibration into it. Init sets start values and then loads the file, so keys the file lacks keep
 * their start values. ProcessKey takes each key that is read back, and WriteConfig writes the same
 * keys in a fixed order, so the two must stay matched. FreqCorrDb evaluates the Fresp polynomial
 * relative to CalFreq, and SetFpow caches the result in FreqCorr. ImportDcl picks both files
 * through the shared dialogs; ImportDclFiles then parses the source into a copy, commits the
 * target through WriteAndCommit and adopts the copy only after that commit succeeds.
 */
#include "core/ScaDet.h"

#include "core/FilesWin.h"
#include "core/FreLong.h"
#include "core/NewRut.h"
#include "core/NewStr.h"
#include "core/SaveFile.h"
#include "ui/Dmodul.h"
#include "ui/InpD.h"

#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <sstream>

namespace {

// Set when the source's header lacks "LOG" or when its calibration frequency is outside the
// accepted range.
constexpr int32_t ErrDclFile = 114; // "Incorrect detector correction file"
// Symmetric bounds passed to StrToFloatRange for every real key of the detector file.
constexpr Extended RealLimit = 1e38L;

bool Contains(const std::string& s, const char* what) {
    return s.find(what) != std::string::npos;
}

// Takes the line by value, so whatever ExtractToken does to its argument stays local; the result
// is the text before the first comma.
std::string FirstCommaToken(std::string line) {
    std::string tok;
    ExtractToken(line, ',', tok);
    return tok;
}

// The error flag of StrToFloatRange is dropped; the range check and the fallback to deflt are left
// to that call.
Extended Real(const std::string& value, Extended deflt) {
    int32_t err = 0;
    return StrToFloatRange(value, 0, err, deflt, -RealLimit, RealLimit);
}

// An "Ampli" number of the source is a binary exponent in 1/2048 steps.
Extended AmpliFromDcl(Extended x) {
    // Computes 2^(x/2048) through base 10: x = 2048 gives 10^log10(2) = 2, x = 0 gives 1, and x =
    // -4096 gives 0.25.
    return Power10(x * Log10Ext(2) / 2048);
}

} // namespace

void TScaDet::Init() {
    // The base part is initialised first, then every start value is set; Load then overrides only
    // the keys that the file carries.
    TAdam::Init();
    SetDefaults();
    Load(FileName, PlaceUser);
}

void TScaDet::SetDefaults() {
    DetLawInit(Law);
    Name = "SCALAR DET";
    FileName = "Sdet.cfg";
    ConfigHdr = "[Scalar Ana Detector]";
    DetTyp.clear();
    DetSerNum.clear();
    DclPath = "1.dcl";
    HiStop = {1.0L, 1.6L, 1.2L};
    Ampli = {1.0L / 2025, 1.0L / 45};
    // With all of Fresp at zero, P(x) is 0 everywhere, so the correction reduces to PowShiftDB.
    Fresp.fill(0);
    PowShiftDB = 0;
    FreqCorr = 0;
    // CalFreq 0 switches the frequency correction off: FreqCorrDb returns 0 whatever the other
    // values are.
    CalFreq = 0;
    Fpow = 0;
}

void TScaDet::ProcessKey(const std::string& key, const std::string& value) {
    // Accepts only a key that starts with prefix and whose index parses within lo..hi, leaving
    // that index in i; a copy of key is handed on because ParseIndexedKey takes a non-const
    // string. Example: "HiStop2" gives i = 2.
    auto indexed = [&key](const char* prefix, int32_t lo, int32_t hi, int32_t& i) {
        if (key.rfind(prefix, 0) != 0)
            return false;
        std::string k = key;
        return ParseIndexedKey(k, prefix, i, lo, hi);
    };
    int32_t i = 0;
    // Exact names are tested before the prefixed families, and each conversion carries its own
    // fallback and range; keys that match nothing are ignored.
    if (key == "DetTyp")
        DetTyp = value;
    else if (key == "DetSerNum")
        DetSerNum = value;
    else if (key == "DetInfo")
        Law.DetInfo = value.substr(0, 30);
    else if (key == "AmplInfo")
        Law.AmplInfo = value.substr(0, 30);
    else if (key == "Autocal")
        Law.Autocal = StrIsTrue(value);
    else if (key == "Vnorm")
        Law.Vnorm = Real(value, 1.0L);
    else if (key == "Npolyn")
        Law.Npolyn = StrToIntRange(value, 1, 0, DetLawMaxPolyn, 0);
    else if (key == "Nstart")
        Law.Nstart = StrToIntRange(value, 0, 0, 1, 0);
    else if (key == "PowShiftDB")
        PowShiftDB = Real(value, 0);
    else if (key == "CalFreq")
        CalFreq = StrToIntRange(value, 0, 0, 2147483647, 0);
    else if (key.rfind("Polyn", 0) == 0) {
        // Any Polyn key marks the law calibrated, even one with a bad index.
        Law.Valid = true;
        // Polyn keys are 0-based, Polyn0..Polyn{DetLawMaxPolyn}, and map straight onto Law.Polyn.
        if (indexed("Polyn", 0, DetLawMaxPolyn, i))
            Law.Polyn[i] = Real(value, 0);
    } else if (indexed("HiStop", 1, 3, i))
        HiStop[i - 1] = Real(value, 1.0L);
    else if (indexed("Ampli", 1, 2, i))
        Ampli[i - 1] = Real(value, 1.0L);
    else if (indexed("Fresp", 0, 4, i))
        Fresp[i] = Real(value, 0);
}

void TScaDet::WriteConfig(std::ostream& os) const {
    auto line = [&os](const std::string& key, const std::string& v) {
        os << key << '=' << v << "\r\n";
    };
    auto real = [&line](const std::string& key, Extended v) { line(key, FloatToTextNorm(v)); };
    // Each line ends in CRLF; the section opens with ConfigHdr and closes with the empty line at
    // the end.
    os << ConfigHdr << "\r\n";
    line("DetTyp", DetTyp);
    line("DetSerNum", DetSerNum);
    line("DetInfo", Law.DetInfo);
    line("AmplInfo", Law.AmplInfo);
    // Written as TRUE/FALSE so that StrIsTrue in ProcessKey reads it back.
    line("Autocal", Law.Autocal ? "TRUE" : "FALSE");
    real("Vnorm", Law.Vnorm);
    line("Npolyn", IntToText(Law.Npolyn));
    line("Nstart", IntToText(Law.Nstart));
    // Only Polyn Nstart..Npolyn is written, with both bounds clamped into the table. Example:
    // Nstart 1 and Npolyn 3 write Polyn1..Polyn3; Nstart greater than Npolyn writes none.
    const int from = std::clamp<int32_t>(Law.Nstart, 0, DetLawMaxPolyn);
    const int to = std::clamp<int32_t>(Law.Npolyn, 0, DetLawMaxPolyn);
    for (int k = from; k <= to; ++k)
        real("Polyn" + IntToText(k), Law.Polyn[k]);
    // The loop counts 3, 2 and 5 equal the sizes of HiStop, Ampli and Fresp.
    for (int k = 0; k < 3; ++k)
        real("HiStop" + IntToText(k + 1), HiStop[k]);
    for (int k = 0; k < 2; ++k)
        real("Ampli" + IntToText(k + 1), Ampli[k]);
    for (int k = 0; k < 5; ++k)
        real("Fresp" + IntToText(k), Fresp[k]);
    real("PowShiftDB", PowShiftDB);
    line("CalFreq", IntToText(CalFreq));
    os << "\r\n";
}

void TScaDet::SetFpow(int32_t f) {
    // Updates both together; assigning Fpow alone would leave FreqCorr describing the old
    // frequency.
    Fpow = f;
    FreqCorr = FreqCorrDb(f);
}

Extended TScaDet::FreqCorrDb(int32_t f) const {
    if (CalFreq == 0)
        return 0;
    // Horner evaluation of Fresp[0] + Fresp[1]x + ... + Fresp[4]x^4, starting from the highest
    // coefficient.
    auto p = [this](Extended x) {
        Extended s = Fresp[4];
        for (int k = 3; k >= 0; --k)
            s = s * x + Fresp[k];
        return s;
    };
    // Frequency relative to the calibration frequency; the guard above ensures CalFreq is not 0.
    // Example: Fresp {0, 2, 0, 0, 0}, f = CalFreq / 2 gives x = 0.5, p(1) = 2 and p(0.5) = 1, so
    // the result is PowShiftDB + 1 dB. At f = CalFreq it is PowShiftDB.
    const Extended x = static_cast<Extended>(f) / CalFreq;
    return PowShiftDB + p(1) - p(x);
}

void TScaDet::ImportDcl() {
    TFileDlg& src = Dmodul1->OpenDlg1;
    src.Title = "Open Source DCL File";
    src.DefaultExt = "dcl";
    src.Filter = "Source scalar det file (*.dcl)|*.dcl|Any file (*.*)|*.*";
    src.FilterIndex = 1;
    std::string folder, bare, ext;
    // The source dialog opens in the folder of the last chosen "*.dcl" and proposes its name.
    SplitFileName(DclPath, folder, bare, ext);
    src.InitialDir = folder;
    src.FileName = bare + ext;
    src.Options = ofHideReadOnly | ofFileMustExist;
    // A cancel here ends the converter with nothing changed.
    if (!src.Execute())
        return;
    const std::string source = src.FileName;
    // DclPath is remembered as soon as the source is chosen, even if the existence test below
    // fails.
    DclPath = source;
    // Opened only to test that the source exists, before the target dialog is shown.
    TTextFile probe;
    if (!probe.Open(source)) {
        ShowMessage("Source file not found: " + source);
        return;
    }
    probe.Close();
    TFileDlg& dst = Dmodul1->SaveDlg1;
    dst.Title = "Open Target CFG File";
    dst.DefaultExt = "cfg";
    dst.Filter = "Scalar det config file (*.cfg)|*.cfg|Any file (*.*)|*.*";
    dst.FilterIndex = 1;
    // The target dialog proposes the current detector file; it asks before overwriting.
    SplitFileName(FileName, folder, bare, ext);
    dst.InitialDir = folder;
    dst.FileName = bare + ext;
    dst.Options = ofHideReadOnly | ofOverwritePrompt;
    if (!dst.Execute())
        return;
    FileName = dst.FileName;
    ImportDclFiles(source, FileName);
}

bool TScaDet::ImportDclFiles(const std::string& source, const std::string& target) {
    TTextFile src;
    if (!src.Open(source)) {
        ShowMessage("Source file not found: " + source);
        return false;
    }
    // The target is replaced only when everything was written: QSaveFile
    // writes beside it and renames at the end.
    QSaveFile out(QString::fromStdString(target));
    // The target is opened before anything is parsed, so an unwritable target stops the import
    // before any reading.
    if (!out.open(QIODevice::WriteOnly)) {
        ShowMessage("Can't open target file: " + target);
        return false;
    }
    // Shows the message and yields false, so that `return numberFailed()` ends the import; no
    // error code is set on this path.
    auto numberFailed = []() {
        MessageDlg("Invalid numeric input", TMsgDlgType::Error, mbOK);
        return false;
    };

    SetError(0);
    TScaDet w(*this); // read into a copy; adopted only at the end
    // PowShiftDB is derived from Fresp[0] at the end, so the copy starts from 0 here.
    w.PowShiftDB = 0;
    TDetScanner in(src);
    std::string line;
    Extended x = 0;

    // Layout of the source: the first line is skipped, and the first 30 characters of the second
    // line form the header that must contain "LOG".
    in.SkipLine();
    in.Line(line);
    const std::string head = line.substr(0, 30);
    if (!Contains(head, "LOG")) {
        SetError(ErrDclFile);
        return false;
    }
    w.Law.Autocal = Contains(head, "AUTOCAL");
    // An AUTOCAL source starts its law at Polyn0, any other at Polyn1; this sets which Polyn keys
    // WriteConfig writes.
    w.Law.Nstart = w.Law.Autocal ? 0 : 1;
    in.SkipLine();
    // Two reals on separate lines follow; the first only advances the reader and is overwritten by
    // the second, the calibration frequency in Hz.
    if (!in.Real(x))
        return numberFailed();
    in.SkipLine();
    if (!in.Real(x))
        return numberFailed();
    // The detector file's reader takes only counts of 0..2147483647; a
    // frequency it refuses would turn the correction off at the next start.
    if (!(x >= 0 && x / 10 <= 2147483647.0L)) {
        SetError(ErrDclFile);
        MessageDlg(DclFreqRangeText, TMsgDlgType::Error, mbOK);
        return false;
    }
    w.CalFreq = HzToFre(x);
    int32_t unused = 0;
    Extended v = 0;
    // Both reads are attempted on the same line. Only when both succeed does the real become
    // Vnorm; otherwise Vnorm is 1 and one extra line is skipped.
    const bool intRead = in.Int(unused);
    const bool vRead = in.Real(v);
    in.SkipLine();
    if (intRead && vRead)
        w.Law.Vnorm = v;
    else {
        w.Law.Vnorm = 1.0L;
        in.SkipLine();
    }
    in.SkipLine();
    in.SkipLine();
    in.Line(line);
    // AmplInfo is the text before the first comma of that line, cut to 30 characters.
    w.Law.AmplInfo = FirstCommaToken(line).substr(0, 30);
    in.SkipLine();
    // Two amplifier values, each converted from the source's binary exponent by AmpliFromDcl.
    for (int k = 0; k < 2; ++k) {
        if (!in.Real(x))
            return numberFailed();
        w.Ampli[k] = AmpliFromDcl(x);
    }
    in.SkipLine();

    // Each line's first character chooses the action. '!' opens a detector section and counts it;
    // '%' (five Fresp values) and '*' (three HiStop values) are taken only once a section was
    // seen; '&' ends the scan; anything else is skipped.
    int sections = 0;
    char c = '\0';
    while (in.FirstChar(c)) {
        if (c == '%' && sections > 0) {
            for (auto& f : w.Fresp)
                if (!in.Real(f))
                    return numberFailed();
            in.SkipLine();
        } else if (c == '*' && sections > 0) {
            for (auto& h : w.HiStop)
                if (!in.Real(h))
                    return numberFailed();
            in.SkipLine();
        } else if (c == '!') {
            ++sections;
            in.SkipLine();
            in.Line(line);
            w.Law.DetInfo = FirstCommaToken(line).substr(0, 30);
            const std::string& info = w.Law.DetInfo;
            // DetInfo is split at its first '/'. Example: "XD5 / 1234" gives DetTyp "XD5 " and
            // DetSerNum "1234"; without a '/', the whole text is DetTyp and the serial number is
            // empty.
            const auto slash = info.find('/');
            w.DetTyp = info.substr(0, slash);
            w.DetSerNum =
                slash == std::string::npos ? std::string() : Trimmed(info.substr(slash + 1));
            std::string answer;
            int mr = 0;
            // The split values are only proposals; the user's answers replace them.
            InputDialog("Scalar Detector Info", "Enter detector type :", w.DetTyp, answer, mr);
            w.DetTyp = answer;
            InputDialog("Scalar Detector Info", "Enter detector serial number :", w.DetSerNum,
                        answer, mr);
            w.DetSerNum = answer;
            std::string at;
            bool found = false;
            // Skips forward to the first line starting with '@', which names the kind of data that
            // follows.
            while (in.Line(at))
                if (!at.empty() && at[0] == '@') {
                    found = true;
                    break;
                }
            // Without such a line the import ends silently: the copy is dropped, and the
            // uncommitted QSaveFile leaves the target untouched.
            if (!found || in.Eof())
                return false;
            // Only the exact text "@ Calib Data" marks the law calibrated and has its table read.
            w.Law.Valid = at == "@ Calib Data";
            if (w.Law.Valid) {
                in.SkipLine();
                int32_t lastK = -1;
                // After one skipped line, each row is "k coef," and the table ends at the first
                // row that does not parse. Example: rows 0, 1, 2 fill Polyn0..2 and give Npolyn 2.
                // Npolyn is the last stored k, not the highest.
                while (in.Line(line)) {
                    std::string word, cpart;
                    ExtractWord(line, word);
                    ExtractToken(line, ',', cpart);
                    int32_t k = 0;
                    Extended coef = 0;
                    if (!TokenToInt(word, k) || !TokenToReal(Trimmed(cpart), coef))
                        break;
                    // A row outside the table is passed over.
                    if (k >= 0 && k <= DetLawMaxPolyn) {
                        w.Law.Polyn[k] = coef;
                        lastK = k;
                    }
                }
                if (lastK >= 0)
                    w.Law.Npolyn = lastK;
            }
        } else {
            in.SkipLine();
            if (c == '&')
                break;
        }
    }
    // The source's constant term becomes a fixed shift: Fresp[0] = 0.5 gives PowShiftDB = -0.5. A
    // constant term alone would cancel in P(1) - P(x).
    w.PowShiftDB = -w.Fresp[0];
    w.Fresp[0] = 0;

    std::ostringstream os;
    w.WriteConfig(os);
    std::string folder, bare, ext;
    SplitFileName(source, folder, bare, ext);
    // Below the keys, the target carries, as ';' comment lines, the source's name, a note on the
    // moved term and the whole source text, read again from its start.
    os << "\r\n; Source File: " << bare << ext << "\r\n";
    os << "; Fresp0 moved to -PowShiftDB\r\n";
    TTextFile again;
    if (again.Open(source)) {
        std::string l;
        while (!again.Eof() && again.ReadLine(l))
            os << ";    " << l << "\r\n";
    }
    const std::string text = os.str();
    // The copy replaces the detector only after the commit succeeded; on failure both the detector
    // and the old target stay as they were.
    if (!WriteAndCommit(out, text.data(), static_cast<qint64>(text.size()))) {
        ShowMessage("Can't write target file: " + target);
        return false;
    }
    *this = w;
    ShowMessage("Operation (maybe) successfully completed");
    return true;
}
