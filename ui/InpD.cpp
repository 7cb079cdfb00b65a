/*
 * Routes every prompt through the installed TPromptHandler, or through a quiet handler that
 * answers with defaults when none is installed. The free functions look up the handler on each
 * call, so a SetPromptHandler call takes effect from the next prompt. On top of this sit the value
 * inputs: integer, suffixed-value and frequency prompts convert commas to points, parse the typed
 * text, beep and re-ask or fall back to defaults, and clamp into ranges. The power and length
 * formatters choose a unit from the magnitude and scale the number to match.
 */
#include "ui/InpD.h"

#include "core/FreLong.h"
#include "core/NewRut.h"
#include "core/NewStr.h"

#include <cmath>
#include <string_view>

namespace {

// Answers without asking anyone: InputDialog cancels and returns the default text, and MessageDlg
// answers with DefaultButtonResult. The busy notice and the file, colour and font dialogs keep the
// base-class behaviour (nothing shown, dialogs cancelled).
class TQuietPrompts final : public TPromptHandler {
  public:
    int InputDialog(const std::string&, const std::string&, const std::string& deflt,
                    std::string& result) override {
        result = deflt;
        return mrCancel;
    }
    int MessageDlg(const std::string&, TMsgDlgType, unsigned buttons, int) override {
        return DefaultButtonResult(buttons);
    }
    void TimedMessage(const std::string&, int) override {}
    void Beep() override {}
};

TQuietPrompts quietPrompts;
// Not owned. A handler destroyed while installed leaves this pointer aimed at it, so
// SetPromptHandler(nullptr) has to come first.
TPromptHandler* currentHandler = nullptr;

// The whole text as a real after leading blanks (see TextToReal).
bool ParseReal(std::string_view t, Extended& value) {
    // Only leading spaces are skipped, and an all-blank text becomes an empty string. Trailing
    // characters are left for TextToReal to accept or reject.
    const std::size_t first = t.find_first_not_of(' ');
    return TextToReal(
        std::string(first == std::string_view::npos ? t.substr(t.size()) : t.substr(first)), value);
}

// Accepts comma decimals by turning every comma into a point, so "2,5" reads as 2.5.
std::string CommasToPoints(std::string t) {
    for (char& c : t)
        if (c == ',')
            c = '.';
    return t;
}

// x divided by its engineering prefix with 6 significant digits, followed by
// the prefix letter when there is one ("1.5k").
std::string ValueWithPrefix(Extended x) {
    Extended mult = 1;
    char prefix = ' ';
    EngineeringPrefix(x, mult, prefix);
    std::string t = FloatToTextSig(x / mult, 6);
    if (prefix != ' ')
        t += prefix;
    return t;
}

} // namespace

void SetPromptHandler(TPromptHandler* handler) {
    currentHandler = handler;
}

TPromptHandler& PromptHandler() {
    return currentHandler ? *currentHandler : quietPrompts;
}

// The table order decides, not the bit order. A Yes/No box answers mrNo, OK/Cancel gives mrOk,
// Retry/Cancel gives mrCancel, and Abort/Retry/Ignore gives mrIgnore.
int DefaultButtonResult(unsigned buttons) {
    static constexpr std::pair<unsigned, int> order[] = {
        {mbOK, mrOk},       {mbIgnore, mrIgnore}, {mbNo, mrNo},       {mbCancel, mrCancel},
        {mbAbort, mrAbort}, {mbYes, mrYes},       {mbRetry, mrRetry},
    };
    for (const auto& [button, result] : order)
        if (buttons & button)
            return result;
    return mrOk;
}

void ShowMessage(const std::string& text) {
    PromptHandler().MessageDlg(text, TMsgDlgType::Custom, mbOK, 0);
}

bool ExecuteFileDialog(const TFileDlgParams& params, std::string& path) {
    return PromptHandler().FileDialog(params, path);
}

bool ExecuteFileDialog(const TFileDlgParams& params, std::string& path, int& filterIndex) {
    return PromptHandler().FileDialogFilter(params, path, filterIndex);
}

int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons, int helpContext) {
    return PromptHandler().MessageDlg(text, type, buttons, helpContext);
}

void Beep() {
    PromptHandler().Beep();
}

void InputDialog(const std::string& caption, const std::string& prompt, const std::string& deflt,
                 std::string& result, int& modalResult) {
    std::string edited = deflt;
    // The handler edits a copy, so `result` gets the default on anything but OK, whatever text the
    // handler left behind.
    modalResult = PromptHandler().InputDialog(caption, prompt, deflt, edited);
    result = modalResult == mrOk ? edited : deflt;
}

bool AskYesNo(const std::string& text) {
    std::string question = text;
    if (question.empty() || static_cast<unsigned char>(question.back()) >= 32)
        question += '?';
    return MessageDlg(question, TMsgDlgType::Confirmation, mbYes | mbNo, 0) == mrYes;
}

int32_t InputInteger(const std::string& prompt, int32_t deflt) {
    const std::string deflText = IntToText(deflt);
    for (;;) {
        std::string answer;
        int modal = mrNone;
        // On Cancel, InputDialog hands back deflText, which parses back to deflt and ends the
        // loop. Only an unreadable answer after OK repeats the prompt, and the prompt again shows
        // deflText, not the rejected text.
        InputDialog("Enter integer value", prompt + " :", deflText, answer, modal);
        Extended v = 0;
        if (!ParseReal(CommasToPoints(answer), v)) {
            Beep();
            continue;
        }
        // Fractional answers such as "2,5" are accepted and rounded, not rejected.
        return static_cast<int32_t>(RoundClamp(v, 2147483647));
    }
}

int32_t InputIntegerRange(const std::string& prompt, int32_t deflt, int32_t min, int32_t max) {
    // An out-of-range answer is clamped rather than re-asked: typing 500 for "1 to 100" gives 100.
    return ClampInt(
        min, InputInteger(prompt + " (" + IntToText(min) + " to " + IntToText(max) + ")", deflt),
        max);
}

// 'M' and 'm' both mean mega, so milli uses 'I'. Any letter not listed, including 'h' for hertz,
// gives 1.
Extended SuffixMultiplier(char letter) {
    switch (letter) {
    case 'P':
    case 'p':
        return 1e-12L;
    case 'N':
    case 'n':
        return 1e-9L;
    case 'U':
    case 'u':
        return 1e-6L;
    case 'I':
    case 'i':
        return 1e-3L;
    case 'K':
    case 'k':
        return 1e3L;
    case 'M':
    case 'm':
        return 1e6L;
    case 'G':
    case 'g':
        return 1e9L;
    case 'T':
    case 't':
        return 1e12L;
    default:
        return 1;
    }
}

bool StrToFloatSuffix(const std::string& text, Extended& value, char defaultSuffix,
                      Extended deflt) {
    std::string t = CommasToPoints(text);
    // Surrounding blanks are dropped first: a trailing blank would otherwise
    // turn "900 " (MHz by default) into 900 Hz.
    const std::size_t first = t.find_first_not_of(' ');
    // An empty or all-blank text gives deflt and false.
    if (first == std::string::npos) {
        value = deflt;
        return false;
    }
    t = t.substr(first, t.find_last_not_of(' ') - first + 1);
    Extended v = 0;
    // A plain number is scaled by the default suffix: "900" with 'M' gives 9e8.
    if (ParseReal(t, v)) {
        value = v * SuffixMultiplier(defaultSuffix);
        return true;
    }
    // Otherwise the longest leading run of number characters is parsed, and the first non-blank
    // after it is taken as the suffix. "2.5 k" gives 2500, "1.2G" gives 1.2e9, "900h" gives 900,
    // and anything after the suffix letter is ignored.
    constexpr std::string_view numberChars = "0123456789+-.Ee";
    std::size_t n = 0;
    while (n < t.size() && numberChars.find(t[n]) != std::string_view::npos)
        ++n;
    const std::size_t letter = t.find_first_not_of(' ', n);
    const Extended mult = letter == std::string::npos ? 1 : SuffixMultiplier(t[letter]);
    if (ParseReal(std::string_view(t).substr(0, n), v)) {
        value = v * mult;
        return true;
    }
    value = deflt;
    return false;
}

Extended InputValueSuffix(const std::string& prompt, Extended& multiplier, char& suffix,
                          Extended x) {
    const std::string help = "Possible suffices (no space, letter case irrelevant):\r\n"
                             "   P=pico  N=nano  U=micro  I=milli\r\n"
                             "   K=kilo   M=mega  G=giga   T=tera\r\n"
                             "\r\n" +
                             prompt + " :";
    // The edit box first shows x with its engineering prefix. After an unreadable answer it shows
    // x with 6 significant digits and no prefix.
    std::string edit = ValueWithPrefix(x);
    Extended value = x;
    for (;;) {
        std::string answer;
        int modal = mrNone;
        InputDialog("Enter value  (+ optional suffix as multiplier)", help, edit, answer, modal);
        // Any result but mrOk ends the loop with value as it stands; on the first pass that is
        // still x.
        if (modal != mrOk)
            break;
        answer = CommasToPoints(answer);
        if (ParseReal(answer, value))
            break;
        if (!answer.empty()) {
            Extended mult = 1;
            // The multiplier comes from the first suffix letter anywhere in the text, but the
            // parse below cuts off only the final character. So "4.7k" gives 4700, "4.7kx" fails
            // and beeps, and "12x" (no suffix letter, multiplier 1) reads as 12.
            for (char c : answer)
                if (SuffixMultiplier(c) != 1) {
                    mult = SuffixMultiplier(c);
                    break;
                }
            // The letter is taken only as the single last character.
            if (ParseReal(std::string_view(answer).substr(0, answer.size() - 1), value)) {
                value *= mult;
                break;
            }
        }
        Beep();
        edit = FloatToTextSig(x, 6);
    }
    // The result is split again by EngineeringPrefix, so multiplier and suffix describe the value
    // returned, not the letter that was typed.
    EngineeringPrefix(value, multiplier, suffix);
    return value;
}

Extended InputValueRange(const std::string& prompt, Extended& multiplier, char& suffix,
                         Extended min, Extended max, Extended x) {
    // Clamping comes after input, so an out-of-range answer is not re-asked, and the value
    // returned on Cancel is clamped too.
    const Extended v = ClampExt(min,
                                InputValueSuffix(prompt + "  (" + ValueWithPrefix(min) + " to " +
                                                     ValueWithPrefix(max) + ")",
                                                 multiplier, suffix, x),
                                max);
    // The prefix must describe the value returned, not the one typed.
    EngineeringPrefix(v, multiplier, suffix);
    return v;
}

int32_t InputFrequency(const std::string& prompt, int32_t deflt, int32_t min, bool& outOfRange,
                       uint8_t mode, int32_t max) {
    std::string answer;
    int modal = mrNone;
    InputDialog("Enter Freq (+ suffix h=Hz k M G T; none=MHz)",
                prompt + "   (" + FreToText(min, true) + " to " + FreToText(max, true) + ")",
                FreToText(deflt, false), answer, modal);
    Extended hz = 0;
    // With 'M' as the default suffix a bare number means MHz. When nothing can be read, deflt
    // itself is returned and flagged as out of range.
    if (!StrToFloatSuffix(answer, hz, 'M', FreToHz(deflt))) {
        outOfRange = true;
        return deflt;
    }
    // The range check runs on the converted count, so min, max and deflt are all in the units
    // HzToFre returns.
    const int32_t f = HzToFre(hz);
    outOfRange = f < min || f > max;
    if (!outOfRange)
        return f;
    // Mode 1 clamps to the nearer limit; any other mode gives deflt. In both cases outOfRange
    // stays true.
    if (mode == 1)
        return f < min ? min : max;
    return deflt;
}

void ShowTimedMessage(const std::string& text, int ms) {
    PromptHandler().TimedMessage(text, ms < 0 ? 0 : (ms > 10000 ? 10000 : ms));
}

void ShowBusyDialog(const std::string& caption, TBusyAnimation animation) {
    PromptHandler().BusyOpen(caption, animation);
}

void CloseBusyDialog() {
    PromptHandler().BusyClose();
}

void DbmToPowerText(std::string& number, std::string& unit, Extended dbm) {
    // The power in mW comes from the exact dBm value. The unit group comes from the dBm clamped to
    // ±32767 (NaN as 0) and truncated, so the integer conversion stays in range.
    const Extended mw = std::pow(10.0L, dbm / 10);
    Extended limited = ClampExt(-32767, dbm, 32767);
    if (std::isnan(limited))
        limited = 0;
    // Examples: -65 dBm gives group -2 and shows 316.23 pW; -45 gives -1 and 31.62 nW; 29 gives 0
    // and 794.33 mW; 30 gives 1 and 1.00 W. Truncation puts -29.9 in group 0, and the sign test
    // below turns it into 1.02 uW.
    int g = static_cast<int>(std::trunc(limited)) / 30; // C++ division truncates toward zero
    g = g < -2 ? -2 : (g > 2 ? 2 : g);
    Extended scaled = mw;
    switch (g) {
    case -2:
        scaled = mw * 1e9L;
        unit = "pW";
        break;
    case -1:
        scaled = mw * 1e6L;
        unit = "nW";
        break;
    case 0:
        if (dbm >= 0) {
            unit = "mW";
        } else {
            scaled = mw * 1e3L;
            unit = "uW";
        }
        break;
    case 1:
        scaled = mw * 1e-3L;
        unit = "W";
        break;
    default:
        scaled = mw * 1e-6L;
        unit = "kW";
        break;
    }
    number = FloatToTextFixed(scaled, 2);
}

void WattToText(std::string& number, std::string& unit, Extended watts) {
    Extended scaled = watts;
    // The thresholds test the unscaled watts: 0.5 W gives 500.00 mW and 1500 W gives 1.50 kW. Zero
    // and negative values fall into pW.
    if (watts < 1e-9L) {
        scaled = watts * 1e12L;
        unit = "pW";
    } else if (watts < 1e-6L) {
        scaled = watts * 1e9L;
        unit = "nW";
    } else if (watts < 1e-3L) {
        scaled = watts * 1e6L;
        unit = "uW";
    } else if (watts < 1) {
        scaled = watts * 1e3L;
        unit = "mW";
    } else if (watts >= 1000) {
        scaled = watts * 1e-3L;
        unit = "kW";
    } else {
        unit = "W";
    }
    number = FloatToTextFixed(scaled, 2);
}

void LengthToText(std::string& text, Extended metres) {
    const Extended a = std::fabs(metres);
    // The unit is chosen from the magnitude but the sign is kept, so -0.25 is shown in mm and
    // -2500 in km.
    if (a < 1)
        text = FloatToText3(metres * 1000) + " mm";
    else if (a >= 1000)
        text = FloatToText3(metres / 1000) + " km";
    else
        text = FloatToText3(metres) + " m";
}
