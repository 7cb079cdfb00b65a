#include "ui/InpD.h"

#include "support/Near.h"
#include "support/PromptScript.h"

#include <gtest/gtest.h>

#include <cmath>

using Kind = PromptScript::Kind;

TEST(InpDQuietDefault, AnswersWithoutAskingAnyone) {
    struct Case {
        unsigned buttons;
        int expected;
    };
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
    InputDialog("Caption", "Prompt", "default", result, modal);
    EXPECT_EQ(modal, mrCancel);
    EXPECT_EQ(result, "default");
    EXPECT_FALSE(AskYesNo("Clear all"));
    EXPECT_EQ(InputIntegerRange("Trace width", 30, 1, 25), 25);
}

TEST(InpDPromptScript, RestoresThePreviousHandler) {
    PromptScript outer;
    outer.Button(mrYes);
    {
        PromptScript inner;
        EXPECT_FALSE(AskYesNo("Inner")); // inner has no answer: quiet default No
        EXPECT_TRUE(inner.AnyUnexpected());
    }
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
    EXPECT_EQ(InputInteger("n", 0), 2147483647);
    EXPECT_EQ(InputInteger("n", 0), -2147483647);
}

TEST(InpDInputInteger, RefusedTextBeepsAndAsksAgainWithTheDefault) {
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
    const Case cases[] = {
        {5e-13L, "0.50", "pW"}, {1e-9L, "1.00", "nW"},   {2.5e-7L, "250.00", "nW"},
        {1e-6L, "1.00", "uW"},  {1e-3L, "1.00", "mW"},   {0.5L, "500.00", "mW"},
        {1, "1.00", "W"},       {999.5L, "999.50", "W"}, {1000, "1.00", "kW"},
        {0, "0.00", "pW"},
    };
    for (const Case& c : cases) {
        std::string number, unit;
        WattToText(number, unit, c.watts);
        EXPECT_EQ(number, c.number) << static_cast<double>(c.watts);
        EXPECT_EQ(unit, c.unit) << static_cast<double>(c.watts);
    }
}
