// The instrument program's start-up as its user meets it: the program's own
// boxes and transfer prompt window, answered with the keys and buttons a
// user presses, against the server emulator. A user folder made before the
// first start holds the port settings and, for most cases, the user's own
// instrument configuration, which only Yes may replace.

#include "HelpCapture.h"

#include "core/Commun.h"
#include "core/TrnsFil.h"
#include "support/EmuPoints.h"
#include "support/InstrEmu.h"
#include "support/ProgramWindows.h"
#include "support/TextCuts.h"
#include "support/WizardDriver.h"
#include "ui/FileTransf.h"
#include "ui/Main.h"
#include "ui/UiPrompt.h"

#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

const std::string OwnConfig = "[Measurement system configuration]\r\nDEVNAME=Mine\r\n";

// The instrument's files, as its server keeps them.
const std::pair<const char*, std::string> InstrumentFiles[] = {
    {"VANTOR.CFG", "[Measurement system configuration]\r\nDEVNAME=Vantor 9\r\n"},
    {"SDET.CFG", "; the instrument's scalar detector\r\n"},
    {"RFL.CAL", "! the instrument's calibration\r\n"},
};

// The controls a user reaches with Tab, in that order, from the window's
// first.
std::vector<QWidget*> TabOrder(QWidget* window) {
    std::vector<QWidget*> order;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window))
            order.push_back(w);
    return order;
}

class StartBoxes : public FirstStartTest {
  protected:
    void SetUp() override {
        FirstStartTest::SetUp();
        ASSERT_TRUE(emu.Ok());
        WriteUserFile("RS232.CFG", emu.PortConfig());
        for (const auto& [name, text] : InstrumentFiles)
            emu.PutFile(std::string("C:\\SRV\\") + name, TEmuFile{{text.begin(), text.end()}});
    }
    void TearDown() override {
        FileTransfPromptHook = nullptr;
        FirstStartTest::TearDown();
    }
    void WriteUserFile(const std::string& name, const std::string& text) {
        QFile f(QString::fromStdString(UserDir + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    // The start as an interactive run of the program makes it: the window
    // prompts and the transfer prompt window, the program folder's help.
    void StartAsTheUser() {
        CopyDefaultFiles(ProgramDir());
        ParseCommandLine({});
        InstallUiPrompts();
        InstallFileTransfPrompt();
        int status = -1;
        form = OpenMainWindow(std::string(SELVIK_SOURCE_DIR) + "/", false, status);
        SetPromptHandler(&script);
    }
    bool SawFileOpened() {
        const std::vector<int> codes = emu.CodesSeen();
        return std::find(codes.begin(), codes.end(), Cmd::OpenFile) != codes.end();
    }

    InstrumentEmulator emu;
    EmuPointDevice device{emu};
    HelpCapture help{false};
};

// The transfer prompt as it shows, checked before it is answered.
void CheckTransferPrompt(TFileTransf* f) {
    EXPECT_TRUE(QTest::qWaitForWindowActive(f)) << "the prompt does not take the keyboard";
    EXPECT_EQ(f->windowTitle(), "Transfer of System Files");
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(f->windowFlags() & Qt::WindowCloseButtonHint);
    // The menus behind it already show what this program has: no model menu.
    ASSERT_NE(Form1, nullptr);
    EXPECT_FALSE(Form1->Item("Model1")->isVisible());
    const QRect screen = f->screen()->availableGeometry();
    EXPECT_LE((f->frameGeometry().center() - screen.center()).manhattanLength(), 1)
        << "not centred on the screen";
    EXPECT_EQ(f->lbPrompt->text(),
              "Transfer the measurement system\nconfiguration files into your PC?");
    EXPECT_TRUE(f->lbPrompt->font().bold());
    EXPECT_EQ(f->lbPrompt->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    // NO first (where the focus starts), then Yes, then Help, left to right.
    const std::vector<QWidget*> tabs = {f->bNo, f->bYes, f->bHelp};
    EXPECT_EQ(TabOrder(f), tabs);
    EXPECT_EQ(QApplication::focusWidget(), f->bNo);
    EXPECT_LT(f->bNo->x(), f->bYes->x());
    EXPECT_LT(f->bYes->x(), f->bHelp->x());
    EXPECT_EQ(f->bNo->text(), "&NO");
    EXPECT_EQ(f->bYes->text(), "&Yes");
    EXPECT_EQ(f->bHelp->text(), "&Help");
    EXPECT_TRUE(f->bNo->isDefault());
    EXPECT_TRUE(f->bNo->font().bold());
    EXPECT_FALSE(f->bYes->font().bold());
    EXPECT_EQ(f->bNo->toolTip(), "Do not transfer the files");
    EXPECT_EQ(f->bYes->toolTip(), "Do transfer the files");
    // Every text whole, in the font the user's desktop gives.
    EXPECT_EQ(TextCuts(f), std::vector<std::string>{}) << FontMeasured(f->lbPrompt);
    for (QWidget* w : tabs)
        EXPECT_TRUE(f->rect().contains(w->geometry())) << w->objectName().toStdString();
    EXPECT_TRUE(f->rect().contains(f->lbPrompt->geometry()));
}

struct TransferCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool fetched;
};

void PrintTo(const TransferCase& c, std::ostream* os) {
    *os << c.name;
}

class TransferPrompt : public StartBoxes, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(TransferPrompt, OnlyYesFetchesTheInstrumentsFiles) {
    const TransferCase& c = GetParam();
    WriteUserFile("VANTOR.CFG", OwnConfig);
    int prompts = 0;
    std::vector<std::string> otherBoxes;
    ModalDriver drive([&](QWidget* w) {
        if (auto* f = qobject_cast<TFileTransf*>(w)) {
            ++prompts;
            CheckTransferPrompt(f);
            // Help opens its page and leaves the question up.
            f->bHelp->click();
            ASSERT_FALSE(help.opened.empty());
            EXPECT_EQ(help.opened.back(), HelpCapture::Page(FileTransfHelpKeyword));
            EXPECT_TRUE(f->isVisible());
            PressIn(f, c.key, c.mods);
            // An access key presses its button as a click is shown: a moment later.
            QDeadlineTimer deadline(2000);
            while (f->isVisible() && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (f->isVisible()) {
                ADD_FAILURE() << "the key did not answer the prompt";
                f->done(mrNo);
            }
        } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
            // What the fetched files bring along is not this test's matter.
            otherBoxes.push_back(box->text().toStdString());
            box->defaultButton() ? box->defaultButton()->click() : box->done(0);
        } else if (auto* d = qobject_cast<QDialog*>(w)) {
            ADD_FAILURE() << "unexpected window " << d->windowTitle().toStdString();
            d->done(0);
        }
    });
    StartAsTheUser();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(prompts, 1);
    if (c.fetched) {
        for (const auto& [name, text] : InstrumentFiles)
            EXPECT_EQ(ReadWholeFile(UserDir + name), text) << name;
    } else {
        EXPECT_EQ(otherBoxes, std::vector<std::string>{});
        EXPECT_FALSE(SawFileOpened()) << emu.Log();
        EXPECT_EQ(ReadWholeFile(UserDir + "VANTOR.CFG"), OwnConfig);
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(UserDir + "SDET.CFG")));
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(UserDir + "RFL.CAL")));
    }
    for (const std::string& t : otherBoxes)
        std::printf("also shown: %s\n", t.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TransferPrompt,
    ::testing::Values(TransferCase{"Enter", Qt::Key_Return, Qt::NoModifier, false},
                      TransferCase{"Esc", Qt::Key_Escape, Qt::NoModifier, false},
                      TransferCase{"AltY", Qt::Key_Y, Qt::AltModifier, true}),
    [](const ::testing::TestParamInfo<TransferCase>& i) { return std::string(i.param.name); });

// The two start-up boxes that offer Abort without Cancel or No.
struct BoxCase {
    const char* name;
    int serverVersion;
    bool ownConfig; // without it no measuring function is there
    const char* textStart;
    const char* helpKeyword;
    QMessageBox::StandardButton answer;
    bool ends;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class StartupBox : public StartBoxes, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(StartupBox, HelpOpensItsPageAndOnlyAButtonAnswers) {
    const BoxCase& c = GetParam();
    emu.SetVersion(static_cast<uint16_t>(c.serverVersion));
    if (c.ownConfig)
        WriteUserFile("VANTOR.CFG", OwnConfig);
    int shown = 0;
    std::vector<std::string> unexpected;
    ModalDriver drive([&](QWidget* w) {
        if (auto* f = qobject_cast<TFileTransf*>(w)) {
            PressIn(f, Qt::Key_Escape);
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->text().startsWith(c.textStart)) {
            unexpected.push_back(w->windowTitle().toStdString() + ": " +
                                 (box ? box->text().toStdString() : std::string()));
            if (auto* d = qobject_cast<QDialog*>(w))
                d->done(0);
            return;
        }
        QAbstractButton* helpButton = box->button(QMessageBox::Help);
        QAbstractButton* answer = box->button(c.answer);
        if (!helpButton || !answer) {
            ADD_FAILURE() << "a button is missing";
            box->done(0);
            return;
        }
        // Applying the automatic setup asks the no-device question again.
        if (shown++ > 0) {
            answer->click();
            return;
        }
        helpButton->click();
        ASSERT_FALSE(help.opened.empty()) << "Help opened nothing";
        EXPECT_EQ(help.opened.back(), HelpCapture::Page(c.helpKeyword));
        EXPECT_TRUE(box->isVisible()) << "Help closed the box";
        // Neither Esc nor the close box answers: the box waits.
        PressIn(box, Qt::Key_Escape);
        EXPECT_TRUE(box->isVisible()) << "Esc closed the box";
        box->close();
        QCoreApplication::processEvents();
        EXPECT_TRUE(box->isVisible()) << "the close box closed the box";
        answer->click();
    });
    StartAsTheUser();
    EXPECT_GE(shown, 1);
    // Nothing else was asked: no server install (its file dialog) either.
    EXPECT_EQ(unexpected, std::vector<std::string>{});
    EXPECT_EQ(form == nullptr, c.ends);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, StartupBox,
    ::testing::Values(BoxCase{"VersionAbort", 22, true, "Incompatible Vantor server program",
                              "Installing the Server", QMessageBox::Abort, true},
                      BoxCase{"VersionIgnore", 30, true, "Incompatible Vantor server program",
                              "Installing the Server", QMessageBox::Ignore, false},
                      BoxCase{"NoDeviceAbort", 26, false, "Error: No device is enabled.",
                              "No Device Enabled", QMessageBox::Abort, true},
                      BoxCase{"NoDeviceIgnore", 26, false, "Error: No device is enabled.",
                              "No Device Enabled", QMessageBox::Ignore, false}),
    [](const ::testing::TestParamInfo<BoxCase>& i) { return std::string(i.param.name); });

} // namespace
