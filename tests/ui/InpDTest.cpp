/*
 * Tests the prompt helpers: message and yes/no boxes, text input, integer, value and frequency
 * input with multiplier suffixes, and the text forms of powers and lengths. PromptScript stands in
 * for the dialogs. Answers queued with Button, Text or CancelInput go to matching prompts in
 * order, and each prompt is recorded with its kind, caption, text and default. With no script, or
 * no fitting answer left, a quiet default answers without showing a window.
 */
#include "ui/InpD.h"

#include "support/Near.h"
#include "support/PromptScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Kind = PromptScript::Kind;

TEST(InpDQuietDefault, AnswersWithoutAskingAnyone) {
    struct Case {
        unsigned buttons;
        int expected;
    };
    // The quiet answer depends on the buttons offered: No for yes/no sets, Ignore, Cancel or Abort
    // for the retry families, Yes for Yes alone, and Ok otherwise, including Help alone or no
    // buttons.
    const Case cases[] = {
        {mbOK, mrOk},
        {mbOK | mbCancel, mrOk},
        {mbAbort | mbRetry | mbIgnore, mrIgnore},
        {mbYes | mbNo, mrNo},
        {mbYes | mbNo | mbCancel, mrNo},
        {mbRetry | mbCancel, mrCancel},
        {mbAbort | mbRetry, mrAbort},
        {mbYes, mrYes},
        {mbHelp, mrOk},
        {0, mrOk},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageDlg("x", TMsgDlgType::Warning, c.buttons), c.expected)
            << "buttons " << c.buttons;

    std::string result = "stale";
    int modal = -1;
    // Unanswered, the input dialog reports Cancel and puts the default into result, replacing
    // "stale".
    InputDialog("Caption", "Prompt", "default", result, modal);
    EXPECT_EQ(modal, mrCancel);
    EXPECT_EQ(result, "default");
    EXPECT_FALSE(AskYesNo("Clear all"));
    // The quiet integer input returns the default clamped into range, so 30 becomes 25.
    EXPECT_EQ(InputIntegerRange("Trace width", 30, 1, 25), 25);
}

TEST(InpDPromptScript, RestoresThePreviousHandler) {
    PromptScript outer;
    outer.Button(mrYes);
    {
        PromptScript inner;
        // The inner script has no answer, so the quiet default says No and the prompt is flagged
        // as unexpected.
        EXPECT_FALSE(AskYesNo("Inner")); // inner has no answer: quiet default No
        EXPECT_TRUE(inner.AnyUnexpected());
    }
    // Once the inner script goes out of scope, prompts reach the outer one again, which has kept
    // its Yes.
    EXPECT_TRUE(AskYesNo("Outer"));
    ASSERT_EQ(outer.Prompts().size(), 1u);
    EXPECT_EQ(outer.Prompts()[0].text, "Outer?");
    EXPECT_TRUE(outer.AllAnswered());
}

TEST(InpDPromptScript, MismatchedAnswerIsKeptForTheNextPrompt) {
    PromptScript script;
    script.Button(mrRetry);
    std::string result;
    int modal = 0;
    // A button answer cannot serve an input dialog, nor a Yes/No box without Retry. It stays
    // queued until the Retry/Cancel box takes it, and only that third prompt counts as expected.
    InputDialog("C", "P", "d", result, modal); // a button cannot answer an input
    EXPECT_EQ(modal, mrCancel);
    // Retry is not offered by a Yes/No box either.
    EXPECT_FALSE(AskYesNo("Q"));
    EXPECT_EQ(MessageDlg("again", TMsgDlgType::Error, mbRetry | mbCancel), mrRetry);
    EXPECT_TRUE(script.AnyUnexpected());
    const auto& p = script.Prompts();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_FALSE(p[0].expected);
    EXPECT_FALSE(p[1].expected);
    EXPECT_TRUE(p[2].expected);
}

TEST(InpDInputDialog, ResultIsTheEditOnlyOnOk) {
    PromptScript script;
    script.Text("typed").CancelInput();
    std::string result;
    int modal = 0;
    InputDialog("Enter string", "Comment to Trace #1", "old", result, modal);
    EXPECT_EQ(modal, mrOk);
    EXPECT_EQ(result, "typed");
    // The second call gets CancelInput, so result goes back to the default "old".
    InputDialog("Enter string", "Comment to Trace #1", "old", result, modal);
    EXPECT_EQ(modal, mrCancel);
    EXPECT_EQ(result, "old");
    const auto& p = script.Prompts();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].caption, "Enter string");
    EXPECT_EQ(p[0].text, "Comment to Trace #1");
    EXPECT_EQ(p[0].deflt, "old");
    EXPECT_TRUE(script.AllAnswered());
}

TEST(InpDAskYesNo, QuestionMarkAndAnswer) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // A '?' is added unless the text ends in a control character such as LF or tab. A trailing
    // space still gets one, and empty text shows "?".
    const Case cases[] = {
        {"Clear all", "Clear all?"},
        {"Communication error\r\nRetry ", "Communication error\r\nRetry ?"},
        {"Overwrite\r\n", "Overwrite\r\n"},
        {"Tab\t", "Tab\t"},
        {"", "?"},
        {"Grad\xB0", "Grad\xB0?"}, // a Latin-1 letter is not a control character
    };
    for (const Case& c : cases) {
        PromptScript script;
        script.Button(mrYes).Button(mrNo);
        EXPECT_TRUE(AskYesNo(c.text));
        EXPECT_FALSE(AskYesNo(c.text));
        ASSERT_EQ(script.Prompts().size(), 2u);
        const auto& p = script.Prompts()[0];
        EXPECT_EQ(p.text, c.shown);
        EXPECT_EQ(p.type, TMsgDlgType::Confirmation);
        EXPECT_EQ(p.buttons, unsigned(mbYes | mbNo));
        EXPECT_TRUE(script.AllAnswered());
    }
}

TEST(InpDInputInteger, AnswersAndRangeLimits) {
    struct Case {
        std::string answer;
        int32_t expected;
    };
    // Answers are read as real numbers, with a comma taken as a decimal point, then rounded half
    // to even (2.5→2, 3.5→4, 0.5→0) and clamped into 1..25. So 0.5 and −4 both end at 1, and 1e300
    // ends at 25.
    const Case cases[] = {
        {"7", 7},    {"30", 25}, {"-4", 1},    {"2.5", 2}, {"3.5", 4},    {"2,5", 2}, {"1e1", 10},
        {"+12", 12}, {" 9", 9},  {"24.5", 24}, {"0.5", 1}, {"1e300", 25}, {".7", 1},  {"25.49", 25},
    };
    for (const Case& c : cases) {
        PromptScript script;
        script.Text(c.answer);
        EXPECT_EQ(InputIntegerRange("Trace width", 3, 1, 25), c.expected) << c.answer;
        ASSERT_EQ(script.Prompts().size(), 1u) << c.answer;
        EXPECT_EQ(script.Prompts()[0].caption, "Enter integer value");
        EXPECT_EQ(script.Prompts()[0].text, "Trace width (1 to 25) :");
        EXPECT_EQ(script.Prompts()[0].deflt, "3");
    }
}

TEST(InpDInputInteger, HugeAnswersAreLimitedBeforeRounding) {
    PromptScript script;
    script.Text("1e12").Text("-1e12");
    // Huge values are limited to ±2147483647 before rounding, so −1e12 stops at −2147483647, not
    // at the smallest int.
    EXPECT_EQ(InputInteger("n", 0), 2147483647);
    EXPECT_EQ(InputInteger("n", 0), -2147483647);
}

TEST(InpDInputInteger, RefusedTextBeepsAndAsksAgainWithTheDefault) {
    // A trailing space is refused although a leading one is accepted. Hex, inf and exponent
    // overflow are refused too. Each refusal beeps and asks again, offering the original default.
    const std::string refused[] = {"abc", "",  "12x",  "2.5 ", "1e",
                                   ".",   "-", "0x10", "inf",  "1e9999"};
    for (const std::string& answer : refused) {
        PromptScript script;
        script.Text(answer).Text("4");
        EXPECT_EQ(InputIntegerRange("Trace width", 3, 1, 25), 4) << answer;
        const auto& p = script.Prompts();
        ASSERT_EQ(p.size(), 3u) << answer;
        EXPECT_EQ(p[1].kind, Kind::Beep);
        EXPECT_EQ(p[2].kind, Kind::Input);
        EXPECT_EQ(p[2].deflt, "3");
        EXPECT_TRUE(script.AllAnswered());
    }
}

TEST(InpDInputInteger, CancelGivesTheDefault) {
    PromptScript script;
    script.CancelInput();
    EXPECT_EQ(InputIntegerRange("Averaging", 16, 1, 1024), 16);
    EXPECT_TRUE(script.AllAnswered());
}

TEST(InpDSuffix, Multipliers) {
    // Letter case is ignored except that both m and M mean mega. i is milli, and letters with no
    // meaning give 1.
    const std::pair<char, long double> cases[] = {
        {'P', 1e-12L}, {'n', 1e-9L}, {'U', 1e-6L}, {'i', 1e-3L}, {'K', 1e3L}, {'m', 1e6L},
        {'M', 1e6L},   {'g', 1e9L},  {'T', 1e12L}, {'h', 1},     {' ', 1},    {'E', 1},
    };
    for (const auto& [letter, mult] : cases)
        EXPECT_EQ(SuffixMultiplier(letter), mult) << letter;
}

TEST(InpDSuffix, StrToFloatSuffix) {
    struct Case {
        std::string text;
        bool ok;
        long double value;
    };
    // Called with 'M' as the default suffix and −1 as the failure value. A bare number is taken in
    // mega. Anything after the suffix letter is ignored (1k5 is 1000, kHz is k), and a space may
    // come before the suffix. Failure sets v to −1.
    const Case cases[] = {
        {"900", true, 900e6L},    {"900k", true, 900e3L}, {"1.2G", true, 1.2e9L},
        {"50h", true, 50},        {"2,5k", true, 2500},   {"2.5 M", true, 2.5e6L},
        {"1k5", true, 1000},      {"1e3k", true, 1e6L},   {"-3u", true, -3e-6L},
        {"900 ", true, 900e6L},   {" 900", true, 900e6L}, {"123.45kHz", true, 123450},
        {"900MHz", true, 900e6L}, {"", false, -1},        {"   ", false, -1},
        {"MHz", false, -1},       {"k5", false, -1},      {"1e", false, -1},
    };
    for (const Case& c : cases) {
        long double v = 0;
        const bool ok = StrToFloatSuffix(c.text, v, 'M', -1);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_TRUE(NearRel(v, c.value, 1e-15L)) << c.text;
    }
}

TEST(InpDTimedMessage, DurationIsClamped) {
    PromptScript script;
    ShowTimedMessage("Calibration completed", 1000);
    ShowTimedMessage("long", 20000);
    ShowTimedMessage("negative", -5);
    const auto t = script.Of(Kind::Timed);
    // Durations are clamped into 0..10000 ms.
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, "Calibration completed");
    EXPECT_EQ(t[0].ms, 1000);
    EXPECT_EQ(t[1].ms, 10000);
    EXPECT_EQ(t[2].ms, 0);
}

TEST(InpDBusyNotice, OpenAndCloseReachTheHandler) {
    PromptScript script;
    ShowBusyDialog("Transferring files...", TBusyAnimation::CopyFiles);
    CloseBusyDialog();
    const auto& p = script.Prompts();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].kind, Kind::BusyOpen);
    EXPECT_EQ(p[0].caption, "Transferring files...");
    EXPECT_EQ(p[0].animation, TBusyAnimation::CopyFiles);
    EXPECT_EQ(p[1].kind, Kind::BusyClose);
}

TEST(InpDPowerText, DbmToPowerText) {
    struct Case {
        long double dbm;
        const char* number;
        const char* unit;
    };
    // The unit puts the number near 1 to 1000, with kW the largest and pW the smallest (90 dBm is
    // 1000.00 kW, −95 dBm is 0.32 pW). At exactly −30 and −60 dBm the lower unit is pinned, as
    // 1000.00 nW and 1000.00 pW.
    const Case cases[] = {
        {0, "1.00", "mW"},       {30, "1.00", "W"},      {-95, "0.32", "pW"},
        {-30, "1000.00", "nW"},  {-29.9L, "1.02", "uW"}, {-10, "100.00", "uW"},
        {29.9L, "977.24", "mW"}, {60, "1.00", "kW"},     {90, "1000.00", "kW"},
        {-60, "1000.00", "pW"},  {-59.9L, "1.02", "nW"}, {10, "10.00", "mW"},
    };
    for (const Case& c : cases) {
        std::string number, unit;
        DbmToPowerText(number, unit, c.dbm);
        EXPECT_EQ(number, c.number) << static_cast<double>(c.dbm);
        EXPECT_EQ(unit, c.unit) << static_cast<double>(c.dbm);
    }
}

TEST(InpDPowerText, WattToText) {
    struct Case {
        long double watts;
        const char* number;
        const char* unit;
    };
    // Here 1e-6 W gives 1.00 uW, and zero falls to the smallest unit as 0.00 pW.
    const Case cases[] = {
        {5e-13L, "0.50", "pW"}, {1e-9L, "1.00", "nW"},   {2.5e-7L, "250.00", "nW"},
        {1e-6L, "1.00", "uW"},  {1e-3L, "1.00", "mW"},   {0.5L, "500.00", "mW"},
        {1, "1.00", "W"},       {999.5L, "999.50", "W"}, {1000, "1.00", "kW"},
        {0, "0.00", "pW"},      {1.125L, "1.13", "W"},   {2.675L, "2.68", "W"},
    };
    // The last two: halves go away from zero, as in every decimal text.
    for (const Case& c : cases) {
        std::string number, unit;
        WattToText(number, unit, c.watts);
        EXPECT_EQ(number, c.number) << static_cast<double>(c.watts);
        EXPECT_EQ(unit, c.unit) << static_cast<double>(c.watts);
    }
}

namespace {
// This suffix help text comes before every value prompt's own text.
const std::string kSuffixHelp = "Possible suffices (no space, letter case irrelevant):\r\n"
                                "   P=pico  N=nano  U=micro  I=milli\r\n"
                                "   K=kilo   M=mega  G=giga   T=tera\r\n"
                                "\r\n";
}

TEST(InpDInputValueSuffix, AnswersRefusalsAndPrefix) {
    struct Case {
        std::vector<std::string> answers; // all but the last are refused
        long double value;
        long double mult;
        char suffix;
    };
    // The result carries the multiplier and letter of the value's display prefix, so 1e3 comes
    // back as k. Milli is read but gives mult 1 and a blank letter. Here "2.5 M" is refused
    // because of its space, unlike in StrToFloatSuffix.
    const Case cases[] = {
        {{"2M"}, 2e6L, 1e6L, 'M'},
        {{"2m"}, 2e6L, 1e6L, 'M'},
        {{"2,5k"}, 2500, 1e3L, 'k'},
        {{"0.5"}, 0.5L, 1, ' '},
        {{"3i"}, 3e-3L, 1, ' '}, // milli is read but never shown
        {{"47n"}, 47e-9L, 1e-9L, 'n'},
        {{"1e3"}, 1000, 1e3L, 'k'},
        {{"2.5 M", "1k5", "12xy", "", "7"}, 7, 1, ' '},
    };
    for (const Case& c : cases) {
        PromptScript script;
        for (const std::string& a : c.answers)
            script.Text(a);
        long double mult = 0;
        char suffix = '?';
        const long double v = InputValueSuffix("Limit value - dB", mult, suffix, 1500);
        const std::string label = c.answers.front();
        EXPECT_TRUE(NearRel(v, c.value, 1e-15L)) << label;
        EXPECT_EQ(mult, c.mult) << label;
        EXPECT_EQ(suffix, c.suffix) << label;
        EXPECT_TRUE(script.AllAnswered()) << label;
        const auto inputs = script.Of(Kind::Input);
        ASSERT_EQ(inputs.size(), c.answers.size()) << label;
        EXPECT_EQ(script.Of(Kind::Beep).size(), c.answers.size() - 1) << label;
        EXPECT_EQ(inputs[0].caption, "Enter value  (+ optional suffix as multiplier)");
        EXPECT_EQ(inputs[0].text, kSuffixHelp + "Limit value - dB :");
        // The first prompt shows the default with a prefix; after a refusal the plain number is
        // offered instead.
        EXPECT_EQ(inputs[0].deflt, "1.5k");
        for (std::size_t i = 1; i < inputs.size(); ++i)
            EXPECT_EQ(inputs[i].deflt, "1500") << label; // refused: the plain value again
    }
}

TEST(InpDInputValueSuffix, CancelGivesXWithItsPrefix) {
    struct Case {
        long double x;
        const char* shown;
        long double mult;
        char suffix;
    };
    const Case cases[] = {
        {1500, "1.5k", 1e3L, 'k'},
        {0, "0", 1, ' '},
        {0.0005L, "500u", 1e-6L, 'u'},
        {-2.2e9L, "-2.2G", 1e9L, 'G'},
        {123456789, "123.456789M", 1e6L, 'M'},
        {5e-14L, "5E-14", 1, ' '},
    };
    for (const Case& c : cases) {
        PromptScript script;
        script.CancelInput();
        long double mult = 0;
        char suffix = '?';
        EXPECT_EQ(InputValueSuffix("x", mult, suffix, c.x), c.x);
        EXPECT_EQ(mult, c.mult) << c.shown;
        EXPECT_EQ(suffix, c.suffix) << c.shown;
        ASSERT_EQ(script.Prompts().size(), 1u);
        EXPECT_EQ(script.Prompts()[0].deflt, c.shown);
    }
}

TEST(InpDInputValueRange, BoundsInPromptAndClamp) {
    struct Case {
        std::string answer; // empty: Cancel
        long double x;
        long double value;
        long double mult;
        char suffix;
    };
    const Case cases[] = {
        {"75", 50, 75, 1, ' '},
        {"1G", 50, 1e5L, 1e3L, 'k'}, // the prefix follows the clamped value
        {"0.2", 50, 1, 1, ' '},
        {"", 50, 50, 1, ' '},
        {"", 2e6L, 1e5L, 1e3L, 'k'}, // Cancel clamps x as well
    };
    for (const Case& c : cases) {
        PromptScript script;
        if (c.answer.empty())
            script.CancelInput();
        else
            script.Text(c.answer);
        long double mult = 0;
        char suffix = '?';
        const long double v =
            InputValueRange("Reference impedance (ohm)", mult, suffix, 1, 1e5L, c.x);
        EXPECT_TRUE(NearRel(v, c.value, 1e-15L)) << c.answer;
        EXPECT_EQ(mult, c.mult) << c.answer;
        EXPECT_EQ(suffix, c.suffix) << c.answer;
        ASSERT_EQ(script.Prompts().size(), 1u);
        EXPECT_EQ(script.Prompts()[0].text,
                  kSuffixHelp + "Reference impedance (ohm)  (1 to 100k) :");
    }
}

TEST(InpDInputFrequency, AnswersRangeAndModes) {
    struct Case {
        std::string answer; // "<cancel>": Cancel
        uint8_t mode;
        int32_t expected;
        bool outOfRange;
    };
    // Default 900 MHz, range 10 Hz to 2 GHz.
    const Case cases[] = {
        {"900", 1, 90000000, false},
        {"900k", 1, 90000, false},
        {"1.2G", 1, 120000000, false},
        {"50h", 1, 5, false},
        {"50Hz", 1, 5, false},
        {"2,5M", 1, 250000, false},
        {"abc", 1, 90000000, true},
        {"", 1, 90000000, true},
        {"<cancel>", 1, 90000000, false},
        {"3G", 1, 200000000, true},
        {"3G", 0, 90000000, true},
        {"5h", 1, 1, true},
        {"5h", 2, 90000000, true},
        {"-1", 1, 1, true},
        {"1T", 1, 200000000, true}, // beyond the count range: limited, then clamped
    };
    for (const Case& c : cases) {
        PromptScript script;
        if (c.answer == "<cancel>")
            script.CancelInput();
        else
            script.Text(c.answer);
        // The flag starts as the opposite of the expected result, so the check proves the call
        // writes it.
        bool out = !c.outOfRange;
        EXPECT_EQ(InputFrequency("F start for TDR", 90000000, 1, out, c.mode, 200000000),
                  c.expected)
            << c.answer << " mode " << int(c.mode);
        EXPECT_EQ(out, c.outOfRange) << c.answer << " mode " << int(c.mode);
        ASSERT_EQ(script.Prompts().size(), 1u) << c.answer; // never asks twice
        const auto& p = script.Prompts()[0];
        EXPECT_EQ(p.caption, "Enter Freq (+ suffix h=Hz k M G T; none=MHz)");
        EXPECT_EQ(p.text, "F start for TDR   (10 Hz to 2 GHz)");
        EXPECT_EQ(p.deflt, "900MHz");
    }
}

TEST(InpDLengthText, UnitByMagnitude) {
    // Magnitudes below 1 m use mm and those from 1000 m use km. Trailing zeros are dropped and the
    // sign is kept.
    const std::pair<long double, const char*> cases[] = {
        {0.0123L, "12.3 mm"}, {2500, "2.5 km"},    {-0.5L, "-500 mm"}, {0, "0 mm"},
        {1, "1 m"},           {999.5L, "999.5 m"}, {-1000, "-1 km"},   {0.99L, "990 mm"},
    };
    for (const auto& [metres, text] : cases) {
        std::string t;
        LengthToText(t, metres);
        EXPECT_EQ(t, text) << static_cast<double>(metres);
    }
}
