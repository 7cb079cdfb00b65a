/*
 * Reads a text block into the four detectors' temperature-polynomial tables, their law settings,
 * the coefficient divisor and the temperature model. DetectorCoefAt evaluates those tables by
 * Horner's rule. TempValid and each Law.Valid record what was accepted, and a refused block clears
 * them at the end while keeping the values read.
 */
#include "core/RflDet.h"

#include "core/NewStr.h"

#include <algorithm>
#include <string>

namespace {

constexpr int RflDetErrBlock = 62; // "Incorrect detectors correction file"

bool Contains(const std::string& s, const char* what) {
    return s.find(what) != std::string::npos;
}

char FirstChar(const std::string& line) {
    return line.empty() ? '\0' : line[0];
}

} // namespace

void DetectorClearTables(TRflDetector& D) {
    D.Deg.fill(0);
    for (auto& row : D.T)
        row.fill(0);
    D.T[0][0] = 1.0;
    D.T[1][0] = 1.0;
}

// Horner's rule with the degree clamped to 0..6, so a bad Deg cannot index past the row. Deg 2, T
// = {1, 2, 3}, x = 2 gives 3, 3·2+2 = 8, 8·2+1 = 17.
Extended DetectorCoefAt(const TRflDetector& D, int k, Extended x) {
    if (k < 0 || k > DetLawMaxPolyn)
        return 0;
    const int deg = std::clamp<int32_t>(D.Deg[k], 0, RflDetTempDeg);
    Extended s = D.T[k][deg];
    for (int m = deg - 1; m >= 0; --m)
        s = s * x + D.T[k][m];
    return s;
}

void TempDelta(TTempModel& Temp, Extended V) {
    // With the default Vofs of 1.235, Vt equals V.
    Temp.Vt = V + 1.235L - Temp.Vofs;
}

Extended LinearTerm(TTempModel& Temp) {
    Temp.TempC = Temp.Slope * Temp.Vt + Temp.Offset;
    return Temp.TempC;
}

// Every code starts at 1, so CheckDetectorCodes fails until a block supplies codes: the second
// detector repeats last digit 1.
TRflDet::TRflDet() {
    for (auto& d : Dets) {
        DetLawInit(d.Law);
        d.DetCode = 1.0L;
        DetectorClearTables(d);
    }
    Temp = TTempModel{};
    Name = "Rfl Det";
    SetupHdr = "[Reflectometer detectors]";
    Sig = "NONLINEARITY AND TEMP";
    BlockCode = "++++++++";
}

void TRflDet::InvalidateBlock() {
    TempValid = false;
    for (auto& d : Dets)
        d.Law.Valid = false;
}

void TRflDet::ReadDetectorFile(TTextFile& f) {
    TDetScanner in(f);
    std::string l1, s, tok;
    in.Line(l1);
    if (!Contains(l1, Sig.c_str())) {
        TempValid = false;
        SetError(RflDetErrBlock);
        return;
    }
    TempValid = true;
    // A zero divisor, a zero count or a non-positive normalising voltage
    // would divide by nothing: such a block is read to its end and refused.
    bool refused = false;
    // An AUTOCAL header starts every law's coefficients at index 0 instead of 1.
    const bool autocal = Contains(l1, "AUTOCAL");
    for (auto& d : Dets) {
        d.Law.Autocal = autocal;
        d.Law.Nstart = autocal ? 0 : 1;
    }

    in.Line(s);
    BlockInfo = s;
    int32_t i = 0;
    Extended x = 0;
    if (in.Int(i))
        BlockMode = std::clamp<int32_t>(i, 1, 3);
    if (in.Real(x))
        BlockReal1 = x;
    in.SkipLine();
    in.Line(s);
    BlockCode = s;
    in.Line(s);
    ExtractToken(s, ',', tok);
    BlockText = Trimmed(tok);
    if (in.Real(x))
        BlockReal2 = x;
    if (in.Real(x))
        BlockReal3 = x;
    in.SkipLine();
    // A header without "TEMP" has one more line to skip.
    if (!Contains(l1, "TEMP"))
        in.SkipLine();

    // Code values, one per detector; a row may run over several lines and
    // ends at the first token that is no number.
    int n = 0;
    while (in.Real(x)) {
        // Only the first four codes are kept; extra numbers are read and dropped.
        if (n < 4)
            Dets[n].DetCode = x;
        ++n;
    }
    in.SkipLine();

    Extended v = 0;
    const bool divRead = in.Real(x);
    if (divRead)
        CoefDivisor = x;
    const bool vRead = in.Real(v);
    in.SkipLine();
    // CoefDivisor keeps its earlier value when no number is read, and a zero divisor refuses the
    // block.
    if (CoefDivisor == 0)
        refused = true;
    // Vnorm stays 1 unless both numbers were read.
    Extended vnorm = 1.0L;
    if (divRead && vRead) {
        if (v > 0)
            vnorm = v;
        else
            refused = true;
    }
    for (auto& d : Dets)
        d.Law.Vnorm = vnorm;

    // Detector sections up to the "&" line.
    int det = 0;
    bool ampersand = false;
    while (in.Line(s)) {
        const char c = FirstChar(s);
        if (c == '&') {
            ampersand = true;
            break;
        }
        // Sections start at '!' lines. Other lines are skipped, and after four sections any
        // further '!' is ignored. Each section scans for its first '@' line, which must read
        // exactly "@ Calib Data", and any failed section clears TempValid.
        if (c != '!' || det >= 4)
            continue;
        TRflDetector& D = Dets[det++];
        std::string at;
        bool found = false;
        while (in.Line(at))
            if (FirstChar(at) == '@') {
                found = true;
                break;
            }
        D.Law.Valid = found && at == "@ Calib Data";
        TempValid = TempValid && D.Law.Valid;
        if (!D.Law.Valid)
            continue;
        int32_t lastK = -1, k = 0;
        // A row starts with an index in Nstart..DetLawMaxPolyn; the first missing or out-of-range
        // index ends the section.
        while (in.Int(k) && k >= D.Law.Nstart && k <= DetLawMaxPolyn) {
            std::array<double, RflDetTempDeg + 1> row{};
            int m = 0;
            while (in.Real(x)) {
                if (m <= RflDetTempDeg) // longer rows are cut to the table
                    row[m] = static_cast<double>(x);
                ++m;
            }
            // An index with no numbers after it clears every detector's tables, sets TempValid
            // false and returns without reading the temperature model.
            if (m == 0) {
                for (auto& dd : Dets)
                    DetectorClearTables(dd);
                TempValid = false;
                in.SkipLine();
                if (refused)
                    InvalidateBlock();
                return;
            }
            if (CoefDivisor != 0) {
                // Nine numbers keep seven (Deg 6), each divided by CoefDivisor; with a zero
                // divisor the table row is left unchanged.
                const int cnt = std::min(m, RflDetTempDeg + 1);
                for (int j = 0; j < cnt; ++j)
                    D.T[k][j] = static_cast<double>(row[j] / CoefDivisor);
                D.Deg[k] = cnt - 1;
            }
            in.SkipLine();
            lastK = k;
        }
        // A section without rows keeps the order it had.
        if (lastK >= 0)
            D.Law.Npolyn = lastK;
    }

    if (ampersand) {
        // The model is read only if an '@' line comes before another '&'. K0 and K1 are stored
        // only when all three integers were read, N whenever it was read. The next line fills
        // Slope, Offset and Vofs in that order and stops at the first non-number. The last two
        // numbers are divided by N, and a zero N refuses the block.
        bool model = false;
        while (in.Line(s)) {
            const char c = FirstChar(s);
            if (c == '@') {
                model = true;
                break;
            }
            if (c == '&')
                break;
        }
        if (model) {
            int32_t k0 = 0, k1 = 0, nn = 0;
            const bool r0 = in.Int(k0);
            const bool r1 = in.Int(k1);
            const bool r2 = in.Int(nn);
            if (r2)
                Temp.N = nn;
            if (r0 && r1 && r2) {
                Temp.K0 = k0;
                Temp.K1 = k1;
            }
            in.SkipLine();
            in.Line(s);
            Extended* const dst[3] = {&Temp.Slope, &Temp.Offset, &Temp.Vofs};
            for (Extended* p : dst) {
                ExtractWord(s, tok);
                if (!TokenToReal(tok, x))
                    break;
                *p = x;
            }
            Extended a = 0, b = 0;
            const bool ra = in.Real(a);
            const bool rb = in.Real(b);
            in.SkipLine();
            if (ra && rb) {
                if (Temp.N == 0)
                    refused = true;
                else {
                    Temp.A = a / Temp.N;
                    Temp.B = b / Temp.N;
                }
            }
        }
    }
    if (refused)
        InvalidateBlock();
}

// The code 12341, 12342, 12343, 12344 passes, since each gives family 1234 and the last digits
// differ. 12341 with 12351 fails on family, and 12341 twice fails on the last digit. A NaN or a
// fraction fails the first test.
bool TRflDet::CheckDetectorCodes() const {
    int64_t family = -1;
    bool lastSeen[10] = {};
    for (const auto& d : Dets) {
        const Extended c = d.DetCode;
        if (!(c >= 1 && c <= 999999999) || c != static_cast<Extended>(static_cast<int64_t>(c)))
            return false;
        const int64_t v = static_cast<int64_t>(c);
        if (family >= 0 && v / 10 != family)
            return false;
        family = v / 10;
        if (lastSeen[v % 10])
            return false;
        lastSeen[v % 10] = true;
    }
    return true;
}
