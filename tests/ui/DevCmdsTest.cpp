// The Device menu's settings commands against the server emulator: what
// goes to the instrument, what is stored, what the menu captions and the
// status window show afterwards, also when the instrument refuses or stays
// silent. A device switched off or on in the running program leaves the
// graph as a full redraw draws it, on a real X server.

#include "ui/DevCmds.h"

#include "core/Daq_m.h"
#include "core/ErrList.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/TmerD.h"
#include "core/TrkFrm.h"
#include "core/gen_m.h"
#include "support/CalibRig.h"
#include "support/DeviceSwitch.h"
#include "support/EmuLink.h"
#include "support/EmuPoints.h"
#include "support/InstrEmu.h"
#include "support/ProgramWindows.h"
#include "support/PromptScript.h"
#include "support/UiApp.h"
#include "ui/IniFile.h"
#include "ui/Main.h"
#include "ui/StatFrm.h"
#include "ui/TmerD.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Frequencies in the rows are written as multiples of this, for example 500 * MHz is 50000000 in
// the program's frequency units.
constexpr int32_t MHz = 100000;

// As the first member of Rig it is constructed first, because members are built in declaration
// order, so the application exists before the link and the main window are created.
struct WidgetAppFirst {
    WidgetAppFirst() { UiApp(); }
};

// The program after its start-up against the emulator: the measurement
// system with both generators, the spectrum analyzer (active) and the scalar
// analyzer, the main window with the device commands and the status window.
struct Rig {
    WidgetAppFirst app;
    EmuLink link{0.1, 200};
    std::unique_ptr<TForm1> form;

    // The order matters. The devices are configured before the main window exists, so its menus
    // and status window are built from the final state. The codes seen are cleared last, so
    // start-up traffic never counts against a row.
    Rig() {
        TKuf& k = *KufObj;
        k.Init();
        TransferSystemInfo();
        ReadSpeConfig();
        // The emulated card has four ranges; a setup keeps the range among them.
        k.Daq.DaqSetup.ComRng = 3;
        k.Daq.DaqSetup.DefRng = 3;
        // Only the spectrum and the scalar analyzer take part; the reflectometer is neither
        // present nor active.
        k.Refl->Present = k.Refl->Active = false;
        k.Skalar->Init();
        k.Skalar->Present = true;
        k.Skalar->Active = true;
        k.Spe->Active = true;
        k.Spe->GainCtrl = 0;
        k.UpdateMode();
        k.ResetPlans();
        ReadGenState(0);
        ReadGenState(1);
        // These cached frequencies are what the refused generator rows expect to find unchanged
        // afterwards (1000 * MHz, shown as "1 GHz").
        GenFre[0] = k.Gen[0]->GetFre();
        GenFre[1] = k.Gen[1]->GetFre();
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->BuildAdcMenu();
        InstallDevCmds(*form);
        // The status window is a Qt child of the form and is also reached through the global
        // StatForm, so the destructor deletes it explicitly before the form goes.
        StatForm = new TStatForm(form.get());
        InstallStatusHooks();
        StatForm->FillStatusAll();
        Emu().ClearCodesSeen();
    }
    // StatForm is deleted before form.reset(). Deleting a Qt child removes it from its parent,
    // whereas resetting the form first would delete it and leave StatForm dangling. The hook
    // tables are reset so the next Rig installs its own.
    ~Rig() {
        delete StatForm;
        StatForm = nullptr;
        Form1 = nullptr;
        form.reset();
        MainHooks = TMainHooks{};
        DisplayHooks = TDisplayHooks{};
    }
    InstrumentEmulator& Emu() { return link.Emu(); }
    QAction* Item(const std::string& name) { return form->Item(name); }
    // The item's caption as its menu shows it when opened.
    std::string Caption(const std::string& menu, const std::string& item) {
        form->Command(MenuItemHandler(Item(menu)), Item(menu));
        return Item(item)->text().toStdString();
    }
    // Column 1 of the grid on that status page holds the value; `row` picks the line.
    std::string Status(int page, int row) { return StatForm->Grid(page)->Cell(1, row); }
};

using Codes = std::vector<int>;

// Rows leave the fields they do not check at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

struct Row {
    // Rows are aggregates filled positionally, so the field order here is the order of every row
    // literal below; trailing fields left out keep their defaults.
    const char* what;
    const char* item; // clicked
    std::function<void(Rig&)> before;
    std::function<void(PromptScript&)> answers;
    // Codes the emulator received, in order; not compared when absent.
    std::optional<std::vector<int>> sent;
    std::function<void(Rig&)> check;
    const char* menu; // opened to read the caption of `captionItem`
    const char* captionItem;
    const char* caption;
    // A negative page skips the status check, as in the refused rows that pass -1.
    int page = -1; // status window row, when the command shows one
    int row = 0;
    const char* status = "";
    // These are always compared, so an empty list asserts that no message box appeared.
    std::vector<std::string> messages; // message boxes shown, in order
};

// Keeps only message boxes, ignoring input and file prompts, in the order they were shown.
std::vector<std::string> Messages(const PromptScript& s) {
    std::vector<std::string> out;
    for (const auto& p : s.Of(PromptScript::Kind::Message))
        out.push_back(p.text);
    return out;
}

TSpe& Spe() {
    return *KufObj->Spe;
}
TSkalar& Sca() {
    return *KufObj->Skalar;
}

// Each row gets a fresh Rig, so no device state leaks between rows. The codes are cleared after
// `before`, so its own traffic is not counted. The script is created after that, so only prompts
// raised by the click are answered. An item that cannot be found aborts the whole run, not just
// that row.
void RunRows(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Rig rig;
        if (r.before)
            r.before(rig);
        rig.Emu().ClearCodesSeen();
        PromptScript script;
        if (r.answers)
            r.answers(script);
        QAction* item = rig.Item(r.item);
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_TRUE(script.AllAnswered());
        if (r.sent) {
            // The emulator's log is printed on mismatch to show the whole exchange.
            EXPECT_EQ(rig.Emu().CodesSeen(), *r.sent) << rig.Emu().Log();
        }
        EXPECT_EQ(Messages(script), r.messages);
        if (r.check)
            r.check(rig);
        // The caption is read after `check`, because opening the menu runs a command of its own.
        if (r.menu) {
            EXPECT_EQ(rig.Caption(r.menu, r.captionItem), r.caption);
        }
        if (r.page >= 0) {
            EXPECT_EQ(rig.Status(r.page, r.row), r.status);
        }
    }
}

TEST(DevCmds, SpectrumAnalyzerSettingsGoToTheInstrument) {
    // The instrument-side setup bytes are read from the emulator at the given offset, proving the
    // value reached the device and not only the program.
    auto sentSetup = [](Rig& rig, int offset, uint8_t value) {
        EXPECT_EQ(rig.Emu().Spe().Setup[offset], value);
    };
    // Each row gives, in order: name, item clicked, preparation, scripted answers, expected codes,
    // extra checks, menu, caption item, caption, status page, status row, status text and
    // messages. Entering 1500 dB is stored and shown as 1000, and an attenuation of 40 becomes 31.
    RunRows({
        {"offset", "SpOfs", nullptr, [](PromptScript& s) { s.Text("12.5"); }, Codes{11, 77},
         [](Rig&) { EXPECT_DOUBLE_EQ(double(Spe().OfsetDB), 12.5); }, "miDevSpe", "SpOfs",
         "&Offset  (12.5 dB)", PgSpe, 2, "12.5 dB"},
        {"offset clamped", "SpOfs", nullptr, [](PromptScript& s) { s.Text("1500"); }, Codes{11, 77},
         [](Rig&) { EXPECT_DOUBLE_EQ(double(Spe().OfsetDB), 1000); }, "miDevSpe", "SpOfs",
         "&Offset  (1000 dB)", PgSpe, 2, "1000 dB"},
        {"attenuator", "miSpeAtten", nullptr, [](PromptScript& s) { s.Text("12"); }, Codes{11, 77},
         [&](Rig& rig) {
             // The attenuator value is held by the program and also stored in the instrument's
             // setup bytes.
             EXPECT_EQ(Spe().Att, 12);
             sentSetup(rig, 1, 12);
         },
         "miDevSpe", "miSpeAtten", "Atte&n  (12 dB)", PgSpe, 7, "12 dB"},
        {"attenuator clamped", "miSpeAtten", [](Rig&) { Spe().Att = 5; },
         [](PromptScript& s) { s.Text("40"); }, Codes{11, 77},
         [&](Rig& rig) {
             // The clamp applies to the entered 40, not to the previous 5 set in `before`.
             EXPECT_EQ(Spe().Att, 31);
             sentSetup(rig, 1, 31);
         },
         "miDevSpe", "miSpeAtten", "Atte&n  (31 dB)", PgSpe, 7, "31 dB"},
        {"preamplifier", "miPreamp", nullptr, nullptr, Codes{11, 77},
         [&](Rig& rig) {
             // No prompt is scripted: the item changes the value on its own, from the Rig's start
             // state to 1.
             EXPECT_EQ(Spe().Preamp, 1);
             sentSetup(rig, 14, 1);
         },
         "miDevSpe", "miPreamp", "Pr&eamp  (ON)", PgSpe, 8, "ON"},
        {"gain control automatic", "miGctrlAuto", nullptr, nullptr, Codes{11, 77},
         [&](Rig& rig) {
             // The Rig starts with GainCtrl at 0, so choosing the automatic item must move it to 1
             // both here and in the instrument.
             EXPECT_EQ(Spe().GainCtrl, 1);
             sentSetup(rig, 5, 1);
         },
         "miDevSpe", "Gainctrl1", "&Gain Ctrl  (Auto)", PgSpe, 6, "Auto"},
        {"bandwidth waits for the next setup", "miRbw", nullptr, nullptr, Codes{},
         [](Rig&) { EXPECT_EQ(Spe().Rbw, 1); }, "miDevSpe", "miRbw", "R&BW  (10 kHz)", PgSpe, 4,
         "10 kHz"},
        {"refused, retry declined",
         "miSpeAtten",
         [](Rig& rig) { rig.Emu().WithFaults([](TEmuFaults& f) { f.Status[11] = 3; }); },
         [](PromptScript& s) { s.Text("20").Button(mrNo); },
         Codes{11},
         [](Rig&) { EXPECT_EQ(Spe().Att, 20); },
         "miDevSpe",
         "miSpeAtten",
         "Atte&n  (20 dB)",
         -1,
         0,
         "",
         {"SPE setting fail - retry?"}},
        {"silent, retried once",
         "miPreamp",
         [](Rig& rig) { rig.Emu().WithFaults([](TEmuFaults& f) { f.Silent[11] = 1; }); },
         [](PromptScript& s) { s.Button(mrYes); },
         Codes{11, 11, 77},
         [&](Rig& rig) { sentSetup(rig, 14, 1); },
         "miDevSpe",
         "miPreamp",
         "Pr&eamp  (ON)",
         PgSpe,
         8,
         "ON",
         {"SPE setting fail - retry?"}},
        {"suspend", "miSpeSusp", nullptr, nullptr, Codes{33, 77},
         [](Rig&) { EXPECT_TRUE(Spe().IsSuspended()); }, "miDevSpe", "miSpeSusp",
         "S&uspended  (YES)", PgSpe, 11, "YES"},
        // The analyzer keeps running: nothing may show it suspended.
        {"suspend refused, retry declined",
         "miSpeSusp",
         [](Rig& rig) { rig.Emu().WithFaults([](TEmuFaults& f) { f.Status[33] = 3; }); },
         [](PromptScript& s) { s.Button(mrNo); },
         Codes{33},
         [](Rig&) { EXPECT_FALSE(Spe().IsSuspended()); },
         "miDevSpe",
         "miSpeSusp",
         "S&uspended  (NO)",
         PgSpe,
         11,
         "NO",
         {"Spectrum analyzer \"Suspend=YES\" command fail - retry?"}},
        {"suspend unanswered, retried once",
         "miSpeSusp",
         [](Rig& rig) { rig.Emu().WithFaults([](TEmuFaults& f) { f.Silent[33] = 1; }); },
         [](PromptScript& s) { s.Button(mrYes); },
         Codes{33, 33, 77},
         [](Rig& rig) {
             // The instrument-side byte must also carry the suspension in its lowest bit once the
             // retried command went through.
             EXPECT_TRUE(Spe().IsSuspended());
             EXPECT_EQ(rig.Emu().Spe().Setup[16] & 1, 1);
         },
         "miDevSpe",
         "miSpeSusp",
         "S&uspended  (YES)",
         PgSpe,
         11,
         "YES",
         {"Spectrum analyzer \"Suspend=YES\" command fail - retry?"}},
        {"suspend unanswered, retry declined",
         "miSpeSusp",
         [](Rig& rig) { rig.Emu().WithFaults([](TEmuFaults& f) { f.Silent[33] = -1; }); },
         [](PromptScript& s) { s.Button(mrNo); },
         Codes{33},
         [](Rig&) { EXPECT_FALSE(Spe().IsSuspended()); },
         "miDevSpe",
         "miSpeSusp",
         "S&uspended  (NO)",
         PgSpe,
         11,
         "NO",
         {"Spectrum analyzer \"Suspend=YES\" command fail - retry?"}},
    });
}

// When the instrument refuses the frequency or stays silent and retry is declined, GenFre, the
// caption and the status row all keep the Rig's starting 1000 * MHz.
TEST(DevCmds, GeneratorSettingsShowOnlyWhatTheInstrumentConfirmed) {
    RunRows({
        {"frequency", "miGenFr", nullptr, [](PromptScript& s) { s.Text("500"); }, Codes{8, 7},
         [](Rig& rig) {
             // Both the emulator's generator and the program's cached GenFre hold the new
             // frequency once it is confirmed.
             EXPECT_EQ(rig.Emu().Gen(0).Fre, 500 * MHz);
             EXPECT_EQ(GenFre[0], 500 * MHz);
         },
         "miDevice", "miGenFr", "&Freq  (500 MHz)", PgGen, 0, "500 MHz"},
        {"frequency refused",
         "miGenFr",
         [](Rig& rig) { rig.Emu().WithGen(0, [](TEmuGen& g) { g.Refuse = -1; }); },
         [](PromptScript& s) { s.Text("500").Button(mrNo); },
         Codes{8},
         [](Rig&) { EXPECT_EQ(GenFre[0], 1000 * MHz); },
         "miDevice",
         "miGenFr",
         "&Freq  (1 GHz)",
         PgGen,
         0,
         "1 GHz",
         {"Frequency setting fail (500 MHz) - retry?"}},
        {"frequency unanswered",
         "miGenFr",
         [](Rig& rig) { rig.Emu().WithFaults([](TEmuFaults& f) { f.Silent[8] = -1; }); },
         [](PromptScript& s) { s.Text("500").Button(mrNo); },
         Codes{8},
         [](Rig&) { EXPECT_EQ(GenFre[0], 1000 * MHz); },
         "miDevice",
         "miGenFr",
         "&Freq  (1 GHz)",
         PgGen,
         0,
         "1 GHz",
         {"Frequency setting fail (500 MHz) - retry?"}},
        {"power", "miGenPw", nullptr, [](PromptScript& s) { s.Text("-5"); }, Codes{8, 7},
         [](Rig& rig) {
             // The power is compared on the instrument side as float and in the program's GenPow.
             EXPECT_FLOAT_EQ(rig.Emu().Gen(0).Power, -5.0f);
             EXPECT_DOUBLE_EQ(double(GenPow[0]), -5);
         },
         "miDevice", "miGenPw", "&Power  (-5 dBm)", PgGen, 1, "-5 dBm"},
        {"output on", "miGenOnOff", nullptr, nullptr, Codes{8, 7},
         [](Rig& rig) { EXPECT_EQ(rig.Emu().Gen(0).On, 1); }, "miDevice", "miGenOnOff",
         "&Status  (Power ON)", PgGen, 4, "Power ON"},
        {"auxiliary suspended", "miGen1Susp", nullptr, nullptr, Codes{32, 7},
         [](Rig& rig) { EXPECT_EQ(rig.Emu().Gen(1).Suspended, 1); }, "miDevice", "miGen1Susp",
         "S&uspended  (YES)", PgGen1, 5, "YES"},
        {"the G button", "sbGen", nullptr, nullptr, Codes{8, 7},
         [](Rig& rig) {
             // The tool bar button sends the same codes as the output item, and it shows the
             // output as on through its checked state.
             EXPECT_EQ(rig.Emu().Gen(0).On, 1);
             EXPECT_TRUE(rig.Item("sbGen")->isChecked());
         },
         "miDevice", "miGenOnOff", "&Status  (Power ON)", PgGen, 4, "Power ON"},
    });
}

// The converter's items are offered while the scalar analyzer is off.
void NoScalar(Rig&) {
    // Used as a row's `before` for the converter rows, which need the scalar analyzer off.
    KufObj->Skalar->Active = false;
}

// The status window's generator rows run the generator command with the
// tag 10 x generator + row; rows 2 and 3 step the power by the system's
// step (0.1 dB).
TEST(DevCmds, StatusRowsStepTheGeneratorPower) {
    // Tag 12 is generator 1, row 2, so the power goes up one step; from the start value 0 that
    // gives 0.1, while tag 3 steps generator 0 down to -0.1.
    struct Case {
        int tag;
        int gen;
        float want;
    };
    for (const Case& c : {Case{2, 0, 0.1f}, Case{3, 0, -0.1f}, Case{12, 1, 0.1f}}) {
        SCOPED_TRACE(c.tag);
        Rig rig;
        // A free-standing action carries the tag in its data and is passed to the command as the
        // sender, the way a status row would call it.
        QAction row;
        row.setData(c.tag);
        rig.form->Command("miGenFrClick", &row);
        EXPECT_EQ(rig.Emu().CodesSeen(), (Codes{8, 7})) << rig.Emu().Log();
        EXPECT_FLOAT_EQ(rig.Emu().Gen(c.gen).Power, c.want);
        EXPECT_FLOAT_EQ(float(GenPow[c.gen]), c.want);
        // The status row 1 text must match the generator's own formatting of the expected power.
        EXPECT_EQ(rig.Status(c.gen == 0 ? PgGen : PgGen1, 1), TGen::PowerToText(c.want));
    }
}

// In the defaults row AutoRng goes from 0 to 1, ComRng takes DefRng's 2 and WhenModul goes from 1
// to 2, with all of it sent in a single converter code. A DefRng of 7 on the four-range card ends
// as range 3.
TEST(DevCmds, ConverterAndOffsetRemoval) {
    RunRows({
        {"automatic ranging off", "miArng", NoScalar, nullptr, Codes{51},
         [](Rig&) { EXPECT_EQ(KufObj->Daq.DaqSetup.AutoRng, 0); }, "miDevice", "miArng",
         "AutoRange  (NO)"},
        {"converter silent",
         "miArng",
         [](Rig& rig) {
             // Even when the converter stays silent, the program keeps AutoRng at 0 and shows
             // "NO", and only an OK box is raised.
             NoScalar(rig);
             rig.Emu().WithFaults([](TEmuFaults& f) { f.Silent[51] = -1; });
         },
         [](PromptScript& s) { s.Button(mrOk); },
         Codes{51},
         [](Rig&) { EXPECT_EQ(KufObj->Daq.DaqSetup.AutoRng, 0); },
         "miDevice",
         "miArng",
         "AutoRange  (NO)",
         -1,
         0,
         "",
         {"A/D converter setting fail - please retry"}},
        {"defaults in one step", "miDaqDflts",
         [](Rig& rig) {
             NoScalar(rig);
             TDaqSetup& d = KufObj->Daq.DaqSetup;
             d.AutoRng = 0;
             d.ComRng = 0;
             d.DefRng = 2;
             // Starting from 1 shows that the defaults item moves WhenModul to 2, which the
             // caption then reads as "Each point".
             KufObj->WhenModul = 1;
         },
         nullptr, Codes{51},
         [](Rig& rig) {
             const TDaqSetup& d = KufObj->Daq.DaqSetup;
             EXPECT_EQ(d.AutoRng, 1);
             EXPECT_EQ(d.ComRng, 2);
             EXPECT_EQ(KufObj->WhenModul, 2);
             EXPECT_EQ(rig.Caption("miDevice", "miAdc"), "&A/D Converter  (Auto)");
         },
         "miDevice", "miDcOffs", "DC &offs  (Each point)"},
        {"default range beyond a four-range card", "miDaqDflts",
         [](Rig& rig) {
             NoScalar(rig);
             KufObj->Daq.DaqSetup.DefRng = 7;
         },
         nullptr, Codes{51}, [](Rig&) { EXPECT_EQ(KufObj->Daq.DaqSetup.ComRng, 3); }, "miDevice",
         "miDcOffs", "DC &offs  (Each point)"},
        {"each sweep", "miEachSweep", nullptr, nullptr, Codes{},
         [](Rig&) { EXPECT_EQ(KufObj->WhenModul, 1); }, "miDevice", "miDcOffs",
         "DC &offs  (Each sweep)"},
    });
}

// Codes{} in every row: none of these settings is sent to the instrument. "30G" exceeds the limit
// and is clamped to FreMax, shown as 2.52 GHz; the power meter mode row checks no caption.
TEST(DevCmds, ScalarAnalyzerAndPowerMeterSettings) {
    RunRows({
        {"offset", "SkOfs", nullptr, [](PromptScript& s) { s.Text("-3"); }, Codes{},
         [](Rig&) { EXPECT_DOUBLE_EQ(double(Sca().OfsetDB), -3); }, "Sca1", "SkOfs",
         "&Offset  (-3 dB)", PgSca, 2, "-3 dB"},
        {"power meter offset clamped", "PwmOfs", nullptr, [](PromptScript& s) { s.Text("-1500"); },
         Codes{}, [](Rig&) { EXPECT_DOUBLE_EQ(double(Sca().PwmOfsetDB), -1000); }, "Sca1", "PwmOfs",
         "P&wm Offset  (-1000 dB)"},
        {"power meter frequency", "PwmFr", nullptr, [](PromptScript& s) { s.Text("900"); }, Codes{},
         [](Rig&) { EXPECT_EQ(Sca().Det->GetFpow(), 900 * MHz); }, "Sca1", "PwmFr",
         "Pwm &Freq  (900 MHz)"},
        {"power meter frequency clamped", "PwmFr", nullptr, [](PromptScript& s) { s.Text("30G"); },
         Codes{}, [](Rig&) { EXPECT_EQ(Sca().Det->GetFpow(), KufObj->FreMax); }, "Sca1", "PwmFr",
         "Pwm &Freq  (2.52 GHz)"},
        {"power meter mode", "PowMtr1", nullptr, nullptr, Codes{},
         [](Rig&) { EXPECT_TRUE(Sca().PowMeas); }, nullptr, nullptr, nullptr},
    });
}

// A changed tracking mode retunes: the frequency plan went to the instrument.
bool PlanSent(Rig& rig) {
    // Only the presence of code 78 is checked, not the rest of the exchange.
    const auto codes = rig.Emu().CodesSeen();
    return std::find(codes.begin(), codes.end(), 78) != codes.end();
}

// The plans sent: the first and, when it was not taken, the restoring one
// or the retry.
long PlansSent(Rig& rig) {
    // A count of 2 means a second plan went out after the first one was not taken.
    const auto codes = rig.Emu().CodesSeen();
    return std::count(codes.begin(), codes.end(), 78);
}

// Turns the program's plan block into the emulator's byte type, so the two can be compared byte
// for byte.
TEmuBytes EmuBytes(const TPlanBlock& b) {
    return {b.begin(), b.end()};
}

TEST(DevCmds, TrackingModesAndParameters) {
    // The parameters each mode remembers, as they were before a row.
    std::array<TTrkParams, TrkTypeCount> remembered{};
    auto remember = [&] { remembered = TrkParTable; };
    // These rows pass {} for the codes, so the exchange is not compared, and PlanSent or PlansSent
    // look for the plan instead.
    RunRows({
        {"harmonics switch the analyzer's correction off",
         "miTrkHarm",
         [](Rig&) {
             // Starting from mode 1 with correction on, switching to harmonics (mode 2) must turn
             // the correction off.
             KufObj->Trk.SetType(1);
             Spe().Cal.CalIsOn = true;
         },
         nullptr,
         {},
         [](Rig& rig) {
             EXPECT_EQ(KufObj->Trk.GetType(), 2);
             EXPECT_FALSE(Spe().Cal.CalIsOn);
             EXPECT_TRUE(PlanSent(rig));
         },
         "miDevSpe",
         "miTracking",
         "&Tracking  (Harmo)",
         PgSpe,
         10,
         "Harmonics"},
        {"lower product asks for the difference at once",
         "miIm3L",
         nullptr,
         [](PromptScript& s) { s.Text("10"); },
         {},
         [](Rig& rig) {
             // Choosing the item prompts for the difference right away. The answer of 10 is stored
             // as f0a = 10 * MHz, and mode 6 becomes the last type confirmed.
             EXPECT_EQ(KufObj->Trk.GetType(), 6);
             EXPECT_EQ(KufObj->Trk.GetParams().f0a, 10 * MHz);
             EXPECT_EQ(LastTrkType, 6);
             EXPECT_TRUE(PlanSent(rig));
         },
         "miDevSpe",
         "miTracking",
         "&Tracking  (IM3 -)"},
        {"const IF above LO is kept negative",
         "miTrkPar",
         [](Rig&) { KufObj->Trk.SetType(9); },
         [](PromptScript& s) { s.Text("10"); },
         {},
         [](Rig&) { EXPECT_EQ(KufObj->Trk.GetParams().f0a, -10 * MHz); },
         nullptr,
         nullptr,
         nullptr},
        {"harmonics order clamped",
         "miTrkPar",
         [](Rig&) { KufObj->Trk.SetType(2); },
         [](PromptScript& s) { s.Text("12"); },
         {},
         [](Rig&) { EXPECT_EQ(KufObj->Trk.GetParams().m, 10); },
         nullptr,
         nullptr,
         nullptr},
        // The plan (code 78) carries the tracking: when it is not taken the
        // previous mode comes back and its plan goes out again.
        {"harmonics refused, retry declined",
         "miTrkHarm",
         [](Rig& rig) {
             // LastTrkType is set to 1 so that the row can see it changed to -1 when the restoring
             // plan is refused too.
             KufObj->Trk.SetType(1);
             Spe().Cal.CalIsOn = true;
             LastTrkType = 1;
             // The tracking window is created so that its radio buttons can be checked after the
             // mode is restored.
             CreateTrackWindow(*rig.form);
             rig.Emu().WithFaults([](TEmuFaults& f) { f.Status[78] = 3; });
         },
         [](PromptScript& s) { s.Button(mrNo); },
         {},
         [](Rig& rig) {
             EXPECT_EQ(PlansSent(rig), 2);
             EXPECT_EQ(KufObj->Trk.GetType(), 1);
             EXPECT_TRUE(Spe().Cal.CalIsOn);
             // The instrument refused the previous plan as well.
             EXPECT_EQ(LastTrkType, -1);
             ASSERT_NE(TrackFrm, nullptr);
             EXPECT_TRUE(TrackFrm->rgItems[1]->isChecked());
         },
         "miDevSpe",
         "miTracking",
         "&Tracking  (Basic)",
         PgSpe,
         10,
         "Basic",
         {"Tracking setting fail - retry?"}},
        {"harmonics unanswered, retried once",
         "miTrkHarm",
         [](Rig& rig) { rig.Emu().WithFaults([](TEmuFaults& f) { f.Silent[78] = 1; }); },
         [](PromptScript& s) { s.Button(mrYes); },
         {},
         [](Rig& rig) {
             // With one silent reply and a yes, the plan is sent twice, and the emulator ends up
             // holding exactly the program's plan block.
             EXPECT_EQ(PlansSent(rig), 2);
             EXPECT_EQ(KufObj->Trk.GetType(), 2);
             EXPECT_EQ(rig.Emu().PlanBlock(), EmuBytes(KufObj->PlanBlock));
         },
         "miDevSpe",
         "miTracking",
         "&Tracking  (Harmo)",
         PgSpe,
         10,
         "Harmonics",
         {"Tracking setting fail - retry?"}},
        // Silent once: the restoring plan is taken, the instrument and the
        // program agree on the previous mode.
        {"lower product unanswered, retry declined",
         "miIm3L",
         [&](Rig& rig) {
             // The snapshot is taken before the click, so afterwards the difference for mode 6 can
             // be compared with its value from before.
             remember();
             LastTrkType = 0;
             rig.Emu().WithFaults([](TEmuFaults& f) { f.Silent[78] = 1; });
         },
         [](PromptScript& s) { s.Text("10").Button(mrNo); },
         {},
         [&](Rig& rig) {
             EXPECT_EQ(PlansSent(rig), 2);
             EXPECT_EQ(KufObj->Trk.GetType(), 0);
             EXPECT_EQ(LastTrkType, 0);
             EXPECT_EQ(rig.Emu().PlanBlock(), EmuBytes(KufObj->PlanBlock));
             // The difference offered the next time is the one before.
             EXPECT_EQ(TrkParTable[6].f0a, remembered[6].f0a);
         },
         "miDevSpe",
         "miTracking",
         "&Tracking  (OFF)",
         PgSpe,
         10,
         "OFF",
         {"Tracking setting fail - retry?"}},
        {"harmonics order refused, retry declined",
         "miTrkPar",
         [&](Rig& rig) {
             // The order 3 is set and recorded before the refused attempt to set 7. Afterwards
             // both the order and the entire table must equal the snapshot.
             KufObj->Trk.SetType(2);
             TTrkParams p = KufObj->Trk.GetParams();
             p.m = 3;
             KufObj->Trk.SetParams(p);
             remember();
             rig.Emu().WithFaults([](TEmuFaults& f) { f.Status[78] = 3; });
         },
         [](PromptScript& s) { s.Text("7").Button(mrNo); },
         {},
         [&](Rig& rig) {
             EXPECT_EQ(PlansSent(rig), 2);
             EXPECT_EQ(KufObj->Trk.GetParams().m, 3);
             EXPECT_EQ(TrkParTable, remembered);
         },
         "miDevSpe",
         "miTracking",
         "&Tracking  (Harmo)",
         PgSpe,
         10,
         "Harmonics",
         {"Tracking setting fail - retry?"}},
    });
}

TEST(DevCmds, ARangeItemSetsTheCommonRange) {
    Rig rig;
    KufObj->Skalar->Active = false;
    QAction* range = nullptr;
    // The loop keeps the last matching item: a non-separator whose data is 1 and whose text is "50
    // mV".
    for (QAction* a : rig.form->SubMenu("miAdc")->actions())
        if (!a->isSeparator() && a->data().toInt() == 1 && a->text() == "50 mV")
            range = a;
    ASSERT_NE(range, nullptr);
    PromptScript script;
    range->trigger();
    // The range goes out in a single converter code without a prompt, and the caption still reads
    // Auto.
    EXPECT_EQ(rig.Emu().CodesSeen(), Codes{51}) << rig.Emu().Log();
    EXPECT_EQ(KufObj->Daq.DaqSetup.ComRng, 1);
    EXPECT_TRUE(script.Prompts().empty());
    EXPECT_EQ(rig.Caption("miDevice", "miAdc"), "&A/D Converter  (Auto)");
}

TEST(DevCmds, ConstIfAboveLoIsShownPositiveTheNextTime) {
    Rig rig;
    // In mode 9 an entered 10 is stored as -10 * MHz.
    KufObj->Trk.SetType(9);
    PromptScript script;
    // The second run prompts with "10MHz" as its default, positive, and its empty answer leaves
    // the stored value at -10 * MHz.
    script.Text("10").Text("");
    rig.Item("miTrkPar")->trigger();
    rig.Item("miTrkPar")->trigger();
    const auto inputs = script.Of(PromptScript::Kind::Input);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].text,
              "Intermediate (output) frequency for mixer measurement   (0 Hz to 2.52 GHz)");
    EXPECT_EQ(inputs[1].deflt, "10MHz");
    EXPECT_EQ(KufObj->Trk.GetParams().f0a, -10 * MHz);
}

TEST(DevCmds, ATrackingRangeThatCannotBeMetIsReportedOnceAndKept) {
    Rig rig;
    // Mode 10 with a 1 MHz local oscillator gives a range that cannot be met.
    KufObj->Trk.SetType(10);
    PromptScript script;
    // A local oscillator of 1 MHz lies below the auxiliary generator.
    script.Text("1").Button(mrOk).Text("1").Button(mrOk);
    rig.Item("miTrkPar")->trigger();
    // Asked again with the same value: nothing is retuned, the box still
    // comes.
    rig.Item("miTrkPar")->trigger();
    EXPECT_EQ(KufObj->Trk.GetParams().f0a, 1 * MHz);
    const auto msgs = Messages(script);
    ASSERT_EQ(msgs.size(), 2u);
    // Both boxes carry the text for the range error the program still reports, and that error is
    // non-zero, so the value was kept and not reverted.
    EXPECT_EQ(msgs[0], ErrorText(KufObj->CommonRange()));
    EXPECT_EQ(msgs[1], msgs[0]);
    EXPECT_NE(KufObj->CommonRange(), 0);
}

TEST(DevCmds, TheTrackingWindowFollowsTheModeAndItsItemShowsIt) {
    Rig rig;
    // The layout file marks the window hidden before it is created, so it starts invisible.
    TIniFile layout(rig.link.UserDir() + "layout.ini");
    layout.WriteBool("TrackFrm", "Visible", false);
    rig.form->AutoIniFile = std::make_unique<TIniFile>(rig.link.UserDir() + "layout.ini");
    ASSERT_NE(CreateTrackWindow(*rig.form), nullptr);
    EXPECT_FALSE(TrackFrm->isVisible());
    // The same item toggles the window: it shows it here and hides it again below.
    rig.Item("miTrkStp")->trigger();
    EXPECT_TRUE(TrackFrm->isVisible());
    EXPECT_TRUE(MainHooks.TrackWindowVisible());
    rig.Item("miTrkHarm")->trigger();
    // Radio button 2 follows mode 2, set by the harmonics item, while the window is open.
    EXPECT_TRUE(TrackFrm->rgItems[2]->isChecked());
    rig.Item("miTrkStp")->trigger();
    EXPECT_FALSE(TrackFrm->isVisible());
    // Its layout section is written at close.
    TIniFile out(rig.link.UserDir() + "out.ini");
    // Only the writer for the TrackFrm section is run, into a separate file, so the saved Visible
    // and Top values can be read back.
    for (const TLayoutWriter& w : rig.form->LayoutWriters)
        if (w.Section == "TrackFrm")
            w.Write(out);
    EXPECT_FALSE(out.ReadBool("TrackFrm", "Visible", true));
    EXPECT_EQ(out.ReadInteger("TrackFrm", "Top", -1), TrackFrm->y());
    // The window is not owned by the Rig, so the test deletes it.
    delete TrackFrm;
}

TEST(DevCmds, OpeningAModeSubMenuLeavesTrackingAlone) {
    Rig rig;
    KufObj->Trk.SetType(2);
    // aboutToShow is emitted directly, as opening the sub-menus would emit it; the mode set before
    // must survive both.
    rig.form->SubMenu("miIM3")->aboutToShow();
    rig.form->SubMenu("miTrkMix")->aboutToShow();
    EXPECT_EQ(KufObj->Trk.GetType(), 2);
}

// Every item of the Device menu's settings runs a command. The items that
// take a calibration or choose its kind belong to the calibration unit, the
// reflectometer's sub-menu to the measuring devices' commands.
TEST(DevCmds, EveryDeviceSettingsItemHasItsCommand) {
    Rig rig;
    const std::set<std::string> elsewhere = {"DoSpCal",  "DoSkCal",  "SpNrmCal",
                                             "SpSevCal", "SkNrmCal", "SkSevCal"};
    std::vector<std::string> missing;
    // Recursive walk over the menu tree. Separators are skipped, the sub-menu named Refl1 is not
    // entered, and items listed in `elsewhere` are left out. Any item whose handler the form lacks
    // is recorded as "menu: item handler", using the item's text when it has no object name.
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->isSeparator())
                continue;
            if (a->menu()) {
                // The reflectometer's items are the measuring devices' own.
                if (a->objectName() != "Refl1")
                    walk(a->menu());
                continue;
            }
            const std::string name = a->objectName().toStdString();
            if (elsewhere.count(name))
                continue;
            const std::string handler = MenuItemHandler(a);
            if (!rig.form->HasCommand(handler))
                missing.push_back(m->objectName().toStdString() + ": " +
                                  (name.empty() ? a->text().toStdString() : name) + " " + handler);
        }
    };
    walk(rig.Item("miDevice")->menu());
    // The tool bar's "G" button.
    if (!rig.form->HasCommand("sbGenClick"))
        missing.push_back("sbGen");
    // The missing entries are collected and compared once, so a failure lists all of them rather
    // than only the first.
    EXPECT_EQ(missing, std::vector<std::string>{});
}

// The program started against the emulator with a calibrated scalar
// detector in the user folder: the spectrum and the scalar analyzer measure.
class SelvikDeviceSwitchX11 : public FirstStartTest {
  protected:
    // The platform must be xcb and the emulator running before the configuration files are written
    // into the user folder, since Start reads them from there.
    void SetUp() override {
        FirstStartTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb")
            << "these tests need a real X server (ctest -L x11 under xvfb-run)";
        ASSERT_TRUE(emu.Ok());
        WriteUser("RS232.CFG", emu.PortConfig());
        WriteUser("VANTOR.CFG", "[Measurement system configuration]\r\nDEVNAME=Vantor 9\r\n");
        WriteUser("Sdet.cfg", "[Scalar Ana Detector]\r\nDetTyp=EMU\r\nDetSerNum=S1\r\n"
                              "Autocal=TRUE\r\nVnorm=1\r\nNpolyn=1\r\nNstart=1\r\n"
                              "Polyn0=2.5\r\nPolyn1=0.03\r\n\r\n");
    }
    void TearDown() override {
        // SweepOnce sets OneShot, so it is cleared before the base fixture tears down.
        OneShot = false;
        FirstStartTest::TearDown();
    }
    static void WriteUser(const std::string& name, const std::string& text) {
        QFile f(QString::fromStdString(UserDir + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    // Over the instrument's range: a spectrum falling from -30 to -50 dBm
    // and a transmission from -10 to -20 dB.
    void SetPoints() {
        const TEmuGen& gen = emu.Gen(0);
        const TDetLaw& law = KufObj->Skalar->Det->Law;
        const int n = 401;
        std::vector<TEmuPoint> pts(n);
        // x runs from 0 to 1 across 401 points. At i = 200, x = 0.5, giving a spectrum of -40 dBm
        // and a transmission of -15 dB, each converted to the counts the emulated device returns.
        for (int i = 0; i < n; ++i) {
            const double x = static_cast<double>(i) / (n - 1);
            TEmuPoint& p = pts[static_cast<std::size_t>(i)];
            p.Fre = static_cast<int32_t>(gen.FreMinDev + x * (gen.FreMaxDev - gen.FreMinDev));
            p.Spe = static_cast<uint16_t>(std::lround((-30 - 20 * x - SpeMinDbm) * SpeCountsPerDb));
            p.Scalar = static_cast<int32_t>(
                std::llround(CalibRig::LawVolts(law, -10 - 10 * x) * CountsPerVolt));
        }
        device.SetPoints(pts);
    }
    // One sweep from the Run button, to its end.
    void SweepOnce() {
        // OneShot is set before Run is pressed. Events are then pumped for up to 30 seconds until
        // Running drops, and one more pass handles what the sweep's end left queued.
        OneShot = true;
        UseItem("sbRun1");
        QDeadlineTimer deadline(30000);
        while (KufObj->Running && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(KufObj->Running);
        QCoreApplication::processEvents();
    }
    InstrumentEmulator emu;
    EmuPointDevice device{emu};
};

TEST_F(SelvikDeviceSwitchX11, ASwitchedOffDeviceLeavesTheGraphAndComesBackWhenSwitchedOn) {
    // The instrument's files are not fetched: the user folder has them.
    script.Button(mrNo);
    Start();
    ASSERT_TRUE(script.AllAnswered());
    // The boxes raised at start-up are kept, so that the end of the test can assert the switching
    // added none.
    const std::vector<std::string> atStart = Messages(script);
    TKuf& k = *KufObj;
    ASSERT_TRUE(k.Spe->Active);
    ASSERT_TRUE(k.Skalar->Active);
    SetPoints();
    // Each device is switched both by its tool bar button (no menu) and by its menu item. Every
    // case names the device, its Active flag and a per-device number passed on to
    // CheckDeviceSwitch, which sweeps through the callback.
    const TDeviceSwitch cases[] = {
        {"spe-button", nullptr, "sbDevSpe", k.Spe.get(), &k.Spe->Active, 6},
        {"spe-menu", "miDevSpe", "SpActive", k.Spe.get(), &k.Spe->Active, 6},
        {"sca-button", nullptr, "sbDevSca", k.Skalar.get(), &k.Skalar->Active, 5},
        {"sca-menu", "Sca1", "SkActive", k.Skalar.get(), &k.Skalar->Active, 5},
    };
    for (const TDeviceSwitch& c : cases)
        CheckDeviceSwitch(c, "selvik-device-", [this] { SweepOnce(); });
    EXPECT_EQ(Messages(script), atStart);

    // The power sum shown on the graph goes with the analyzer, and comes
    // back without the old sum.
    UseItem("miViewSpePw");
    ASSERT_TRUE(Child1->lbSpePow->isVisible());
    // The value 1e-6 shows as -30.00 dBm, that is 10 * log10(1e-6 / 1e-3).
    Child1->NaplnSpePow(1e-6L);
    ASSERT_EQ(Child1->lbSpePow->text(), " Psum = -30.00 dBm ");
    // Switching the analyzer off hides the sum; switching it back on shows the label again with no
    // value after "Psum = ".
    UseItem("sbDevSpe");
    EXPECT_FALSE(Child1->lbSpePow->isVisible());
    UseItem("sbDevSpe");
    EXPECT_TRUE(Child1->lbSpePow->isVisible());
    EXPECT_EQ(Child1->lbSpePow->text(), " Psum = ");
}

} // namespace
