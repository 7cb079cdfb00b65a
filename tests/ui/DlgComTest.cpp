// The port settings dialog on the emulator's pseudo-terminal, typed in as a
// device path: Connect, Continue, Cancel, Exit and AutoFind against a server
// that answers at one baud rate only, the rate and time-out entries, the
// port list, and the dialog from the menu and at start-up.

#include "core/DlgCom.h"

#include "core/Maux.h"
#include "core/RS232.h"
#include "core/SysPorts.h"
#include "support/EmuLink.h"
#include "support/PromptScript.h"
#include "support/UiApp.h"
#include "ui/InpD.h"
#include "ui/Main.h"
#include "ui/Startup.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Built as ComRig's first member, so UiApp() runs before the EmuLink member is constructed,
// because members are initialised in the order they are declared.
struct WidgetAppFirst {
    WidgetAppFirst() { UiApp(); }
};

// Each test, and each case of a table test, builds its own rig, so the fault settings made through
// OnlyAt and Silent apply only to that case's emulator.
struct ComRig {
    WidgetAppFirst app;
    EmuLink link{0.1, 200};

    InstrumentEmulator& Emu() { return link.Emu(); }
    // Counts how often code 36 appears among the codes the emulator has recorded; the tests
    // compare this count with the number of tests the dialog should have sent.
    int Identifications() {
        const auto c = Emu().CodesSeen();
        return static_cast<int>(std::count(c.begin(), c.end(), 36));
    }
    // Sets the emulator's OnlyBaud fault; the tests that use it expect a test at any other rate to
    // fail and a test at this rate to succeed.
    void OnlyAt(int baud) {
        Emu().WithFaults([baud](TEmuFaults& f) { f.OnlyBaud = baud; });
    }
    // Sets the Silent entry for code 36 to -1; after this every test in these cases fails,
    // whatever the rate.
    void Silent() {
        Emu().WithFaults([](TEmuFaults& f) { f.Silent[36] = -1; });
    }
};

// Returns the message label as std::string so that EXPECT_EQ can compare it with string literals
// and print it on failure.
std::string Msg(const TDlgComPort& d) {
    return d.lbMsg->text().toStdString();
}
// The message a successful Connect or AutoFind leaves in the dialog.
const std::string Established = "CONNECTION ESTABLISHED";

// A new dialog shows the link it was given: the emulator's slave path in the device box and the
// rate 115200. The message is empty, and Stop is disabled because no search is running.
TEST(DlgCom, ShowsTheLinkAndItsTypedDevicePath) {
    ComRig rig;
    TDlgComPort d;
    EXPECT_EQ(d.edDevice->text().toStdString(), rig.Emu().SlavePath());
    EXPECT_EQ(d.cbBaudRate->currentText(), "115200");
    EXPECT_EQ(Msg(d), "");
    EXPECT_FALSE(d.bStop->isEnabled());
}

// Only the message changes: the port list, the settings and the buttons stay
// where they are whatever it says.
TEST(DlgCom, MessagesMoveNothingElse) {
    ComRig rig;
    TDlgComPort d;
    // Shown, so that the layouts give the widgets real geometry before their places are compared.
    d.show();
    auto places = [&d] {
        // The message's group lays itself out first, then the window.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Each widget's rectangle is mapped into the dialog's coordinates, so a move inside a
        // nested layout still counts as a change.
        std::vector<QRect> r;
        for (QWidget* w : std::initializer_list<QWidget*>{d.lbCommPorts, d.edDevice, d.cbBaudRate,
                                                          d.bConnect, d.bContinue, d.bHelp})
            r.push_back(QRect(w->mapTo(&d, QPoint(0, 0)), w->size()));
        return r;
    };
    // The places with an empty message are the baseline for the three messages below.
    const std::vector<QRect> empty = places();
    d.CommunAttemptMsg(0);
    EXPECT_EQ(places(), empty) << Msg(d);
    // A long red two-line error must not make its group grow and push the other widgets.
    d.WriteMessage("COMMUNICATION FAIL:\r\nCreateFile procedure fail: the port is busy: another "
                   "program is using /dev/pts/0",
                   Qt::red);
    EXPECT_EQ(places(), empty) << Msg(d);
    // Going back to an empty message must not move anything either.
    d.WriteMessage("", Qt::black);
    EXPECT_EQ(places(), empty);
}

TEST(DlgCom, HelpButtonAndF1OpenTheHelpAtItsKeyword) {
    // The keywords are collected so the test can check that both routes ask for the same help
    // topic.
    ComRig rig;
    std::vector<std::string> asked;
    // DlgComHelp is a global hook. The lambda captures the local vector, so the hook is cleared
    // again before the test ends.
    DlgComHelp = [&asked](const std::string& k) { asked.push_back(k); };
    TDlgComPort d;
    d.bHelp->click();
    // F1 is sent to the dialog itself, so the key has to be handled at dialog level and not only
    // by the Help button.
    QTest::keyClick(&d, Qt::Key_F1);
    DlgComHelp = nullptr;
    EXPECT_EQ(asked, (std::vector<std::string>{"Establishing Communication",
                                               "Establishing Communication"}));
}

// A good Connect sends one test and disables Exit. Continue then closes with mrOk on the settings
// that worked, and the count of tests stays at 1.
TEST(DlgCom, ConnectThenContinueClosesWithoutAnotherTest) {
    ComRig rig;
    TDlgComPort d;
    d.bConnectClick();
    EXPECT_EQ(Msg(d), Established);
    EXPECT_TRUE(d.Connected);
    EXPECT_FALSE(d.bExit->isEnabled());
    EXPECT_EQ(rig.Identifications(), 1);
    d.bContinueClick();
    EXPECT_EQ(d.result(), mrOk);
    EXPECT_EQ(rig.Identifications(), 1);
}

// A failed Connect at 9600 is followed by each way of leaving. Continue and Cancel each send one
// more test, so there are 2 in all; Exit sends none, so there is 1.
TEST(DlgCom, LeavingAfterAFailedTest) {
    struct Case {
        const char* what;
        std::function<void(TDlgComPort&)> leave;
        int result;
        int tests; // identifications sent in all
    };
    // Each case gives what leaving does, the result the dialog ends with and the total number of
    // tests seen by the emulator.
    const Case cases[] = {
        {"Continue tests again and fails", [](TDlgComPort& d) { d.bContinueClick(); }, mrIgnore, 2},
        {"Cancel tests the former settings", [](TDlgComPort& d) { d.bCancelClick(); }, mrCancel, 2},
        {"Exit leaves without a link", [](TDlgComPort& d) { d.bExitClick(); }, mrAbort, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh rig and dialog for each case, so the counts start from zero.
        ComRig rig;
        rig.Silent();
        TDlgComPort d;
        // The rate 9600 is index 5 on the link once Connect has applied it, as the check of
        // GetBaudIdx shows.
        d.cbBaudRate->setCurrentText("9600");
        d.bConnectClick();
        EXPECT_EQ(Msg(d), "COMMUNICATION FAIL:\r\n" + LinkErrorText(7));
        EXPECT_FALSE(d.Connected);
        EXPECT_TRUE(d.bExit->isEnabled());
        // The tested settings stay until the dialog is left.
        EXPECT_EQ(Rs232Obj->GetBaudIdx(), 5);
        c.leave(d);
        EXPECT_EQ(d.result(), c.result);
        EXPECT_EQ(rig.Identifications(), c.tests) << rig.Emu().Log();
        // However the dialog is left, the link goes back to index 9 (115200) on the emulator's
        // path.
        EXPECT_EQ(Rs232Obj->GetBaudIdx(), 9);
        EXPECT_EQ(Rs232Obj->GetPortPath(), rig.Emu().SlavePath());
    }
}

// The server answers only at 115200, so the test that Cancel runs on the former settings succeeds.
// The dialog therefore ends with mrOk rather than the mrCancel seen against a silent server.
TEST(DlgCom, CancelKeepsTheFormerSettingsThatWork) {
    ComRig rig;
    rig.OnlyAt(115200);
    TDlgComPort d;
    d.cbBaudRate->setCurrentText("9600");
    d.bConnectClick();
    EXPECT_FALSE(d.Connected);
    d.bCancelClick();
    EXPECT_EQ(d.result(), mrOk);
    EXPECT_EQ(Rs232Obj->GetBaudIdx(), 9);
}

// Only 19200 answers. AutoFind sends four tests in all, stops on the rate that works, selects it
// in the box (index 6) and leaves Stop disabled. Continue after this sends no further test.
TEST(DlgCom, AutoFindFindsTheServersOnlyRate) {
    ComRig rig;
    rig.OnlyAt(19200);
    TDlgComPort d;
    d.bAutoFindClick();
    EXPECT_TRUE(d.Connected) << rig.Emu().Log();
    EXPECT_EQ(Msg(d), Established);
    EXPECT_EQ(rig.Identifications(), 4);
    EXPECT_EQ(Rs232Obj->GetBaudIdx(), 6);
    EXPECT_EQ(d.cbBaudRate->currentText(), "19200");
    EXPECT_FALSE(d.bStop->isEnabled());
    d.bContinueClick();
    EXPECT_EQ(d.result(), mrOk);
    EXPECT_EQ(rig.Identifications(), 4);
}

// The link starts at index 3 ("2400"). Against a silent server AutoFind sends five tests, then
// puts back index 3 and the box text and shows a failure.
TEST(DlgCom, AutoFindOnASilentLineRestoresTheRate) {
    ComRig rig;
    Rs232Obj->OpenPath(rig.Emu().SlavePath(), 3, 0, Rs232Obj->RsTimeouts, Rs232Obj->UsbTimeouts);
    rig.Silent();
    TDlgComPort d;
    d.bAutoFindClick();
    EXPECT_FALSE(d.Connected);
    EXPECT_EQ(rig.Identifications(), 5);
    EXPECT_EQ(Rs232Obj->GetBaudIdx(), 3);
    EXPECT_EQ(d.cbBaudRate->currentText(), "2400");
    // rfind with position 0 succeeds only at the start, so this checks that the message begins
    // with the prefix.
    EXPECT_EQ(Msg(d).rfind("COMMUNICATION FAIL:", 0), 0u);
}

// The search calls MauxHooks.ProcessEvents between attempts. On the second call the hook records
// the enabled push buttons, using the object name or else the button text, and then clicks Stop.
TEST(DlgCom, DuringAutoFindOnlyStopWorksAndStopEndsTheSearch) {
    ComRig rig;
    rig.Silent();
    TDlgComPort d;
    d.show();
    std::vector<std::string> enabled;
    int attempts = 0;
    MauxHooks.ProcessEvents = [&] {
        // Between the first and the second attempt: what can be used.
        if (++attempts == 2) {
            // findChildren searches the whole tree, so buttons in nested groups are checked as
            // well.
            for (QWidget* w : d.findChildren<QWidget*>())
                if (w->isEnabled() && qobject_cast<QPushButton*>(w))
                    enabled.push_back(w->objectName().isEmpty()
                                          ? static_cast<QPushButton*>(w)->text().toStdString()
                                          : w->objectName().toStdString());
            // Stop is clicked from inside the search's own event processing. The single test
            // counted below shows that no further attempt follows.
            d.bStop->click();
        }
    };
    d.bAutoFindClick();
    // The hook captures locals by reference, so it is cleared before they go out of scope.
    MauxHooks.ProcessEvents = nullptr;
    EXPECT_EQ(enabled, std::vector<std::string>{"&Stop"});
    // After Stop the search has ended: one test sent, no link, and AutoFind and Continue usable
    // again.
    EXPECT_EQ(rig.Identifications(), 1);
    EXPECT_FALSE(d.Connected);
    EXPECT_TRUE(d.bAutoFind->isEnabled());
    EXPECT_TRUE(d.bContinue->isEnabled());
}

// The dialog is closed from the search's event hook on the second call. The hook checks on every
// call that the search is still running, so closing must not tear the dialog down under it.
TEST(DlgCom, ClosingDuringAutoFindStopsTheSearchFirst) {
    ComRig rig;
    rig.OnlyAt(9600);
    TDlgComPort d;
    d.show();
    int calls = 0;
    MauxHooks.ProcessEvents = [&] {
        // After the first attempt.
        if (++calls == 2)
            d.close();
        // The search is still running here: the dialog must not be gone.
        EXPECT_TRUE(d.Searching());
    };
    d.bAutoFindClick();
    MauxHooks.ProcessEvents = nullptr;
    EXPECT_FALSE(d.isVisible());
    // One attempt, then Cancel's test of the former settings at 115200,
    // which finds nobody.
    EXPECT_EQ(rig.Identifications(), 2);
    // Only 9600 answers, so Cancel's test at 115200 fails and the dialog ends with mrCancel, back
    // at index 9.
    EXPECT_EQ(d.result(), mrCancel);
    EXPECT_EQ(Rs232Obj->GetBaudIdx(), 9);
}

// CitajForm reads the rate box into SpdIndex. "4000" gives 4 and "57600" gives 8; "100000", "abc"
// and "100" all give 9, the same index as the starting rate 115200.
TEST(DlgCom, RateAndTimeoutEntries) {
    ComRig rig;
    struct Case {
        const char* rate;
        int index;
    };
    // Each case pairs the text typed in the rate box with the index CitajForm is expected to give.
    const Case cases[] = {{"100000", 9}, {"abc", 9}, {"4000", 4}, {"57600", 8}, {"100", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        TDlgComPort d;
        d.cbBaudRate->setCurrentText(c.rate);
        d.CitajForm();
        EXPECT_EQ(d.SpdIndex, c.index);
    }
    // The link reads for 200 ms: a bad entry becomes 1 s (the present
    // time-out brought into 1..60), shown in the box.
    for (const char* t : {"0", "99", "x"}) {
        SCOPED_TRACE(t);
        TDlgComPort d;
        // Each bad time-out entry is typed into a new dialog before Connect, so the box text
        // checked afterwards is the value Connect put back.
        d.cbTmout->setCurrentText(t);
        d.bConnectClick();
        EXPECT_EQ(d.cbTmout->currentText(), "1");
        EXPECT_TRUE(d.Connected);
    }
    // A good entry applies to the test only.
    TDlgComPort d;
    d.cbTmout->setCurrentText("4");
    d.bConnectClick();
    // RdCon read back after the test is still 200, not a value taken from the 4 typed in the box.
    TCommTimeouts after;
    Rs232Obj->GetRsTimeouts(after);
    EXPECT_EQ(after.RdCon, 200u);
}

// The global port lists are saved, replaced by two entries and restored at the end. Opening by
// port number 35 must select row 1 and show /dev/ttyUSB3; port 33 must select row 0 and show
// /dev/ttyS0.
TEST(DlgCom, PortListFollowsTheLinkAndAMissingPortShowsTheFirst) {
    ComRig rig;
    const auto names = PortNames;
    const auto captions = PortCaptions;
    PortNames = {"ttyS0", "ttyUSB3"};
    PortCaptions = {"Serial port (ttyS0)", "Adapter (ttyUSB3)"};
    struct Case {
        int32_t port;
        int row;
        const char* device;
    };
    for (const Case& c : {Case{35, 1, "/dev/ttyUSB3"}, Case{33, 0, "/dev/ttyS0"}}) {
        SCOPED_TRACE(c.port);
        // Opened by port number, not by path, so CitajForm below must give back a port number with
        // an empty Cpath.
        Rs232Obj->Open(c.port, 9, 0, Rs232Obj->RsTimeouts, Rs232Obj->UsbTimeouts);
        TDlgComPort d;
        EXPECT_EQ(d.lbCommPorts->currentRow(), c.row);
        EXPECT_EQ(d.edDevice->text().toStdString(), c.device);
        d.CitajForm();
        EXPECT_EQ(PortNumToDevice(d.Cport), c.device);
        EXPECT_EQ(d.Cpath, "");
    }
    // Typing the emulator's path and connecting works from a missing port.
    TDlgComPort d;
    d.edDevice->setText(QString::fromStdString(rig.Emu().SlavePath()));
    d.bContinueClick();
    EXPECT_EQ(d.result(), mrOk);
    EXPECT_EQ(Rs232Obj->GetPortPath(), rig.Emu().SlavePath());
    PortNames = names;
    PortCaptions = captions;
}

// Answers the modal dialog that opens next with `act`.
void WhenDialogOpens(std::function<void(TDlgComPort&)> act) {
    QTimer::singleShot(0, [act] {
        auto* d = qobject_cast<TDlgComPort*>(QApplication::activeModalWidget());
        if (!d) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* c = qobject_cast<TDlgComPort*>(w); c && c->isVisible())
                    d = c;
        }
        // ASSERT_NE only returns from the lambda, but the null pointer is never passed on to act.
        ASSERT_NE(d, nullptr);
        act(*d);
    });
}

// Opened from the menu, Continue reads "&Return" and Exit is disabled. Leaving with Cancel while
// the server is silent brings one warning, which the script answers with OK; a good Connect
// followed by Continue brings none.
TEST(DlgCom, FromTheMenuAnythingButAWorkingLinkWarns) {
    ComRig rig;
    PromptScript script;
    script.Button(mrOk);
    std::string returnCaption;
    bool exitEnabled = true;
    WhenDialogOpens([&](TDlgComPort& d) {
        returnCaption = d.bContinue->text().toStdString();
        exitEnabled = d.bExit->isEnabled();
        // The server is silenced only here, so the test that Cancel runs on the former settings
        // fails and the menu warns.
        rig.Silent();
        d.bCancel->click();
    });
    RunPortDialogFromMenu();
    EXPECT_EQ(returnCaption, "&Return");
    EXPECT_FALSE(exitEnabled);
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text, "Communication test failed !");

    script.Clear();
    // Clearing the Silent entries makes the emulator answer again for the second run.
    rig.Emu().WithFaults([](TEmuFaults& f) { f.Silent.clear(); });
    WhenDialogOpens([](TDlgComPort& d) {
        d.bConnect->click();
        d.bContinue->click();
    });
    RunPortDialogFromMenu();
    EXPECT_TRUE(script.Prompts().empty());
}

// The close box after a good Connect leaves with the settings that worked:
// nothing is tested again and the menu has nothing to warn about.
TEST(DlgCom, ClosingAfterAGoodConnectKeepsTheWorkingSettings) {
    // Only 19200 answers. The dialog is driven from inside the modal loop that
    // RunPortDialogFromMenu starts.
    ComRig rig;
    rig.OnlyAt(19200);
    PromptScript script;
    std::string shown;
    bool closed = false;
    WhenDialogOpens([&](TDlgComPort& d) {
        d.cbBaudRate->setCurrentText("19200");
        // A real mouse click through QTest, so the button's signal path is used, not the slot
        // directly.
        QTest::mouseClick(d.bConnect, Qt::LeftButton);
        shown = Msg(d);
        d.close();
        closed = !d.isVisible();
        if (!closed)
            d.done(mrCancel); // do not leave the modal loop hanging
    });
    RunPortDialogFromMenu();
    EXPECT_EQ(shown, Established);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(script.Prompts().empty()) << script.Prompts()[0].text;
    // One test in all: the close box neither repeats the test nor brings a warning, and the link
    // stays at index 6 on the emulator's path.
    EXPECT_EQ(rig.Identifications(), 1) << rig.Emu().Log();
    EXPECT_EQ(Rs232Obj->GetBaudIdx(), 6);
    EXPECT_EQ(Rs232Obj->GetPortPath(), rig.Emu().SlavePath());

    // Closed after a failed Connect, the former settings (which work) come
    // back.
    script.Clear();
    // The former settings are now the 19200 ones kept by the first run. The test at 9600 fails,
    // and closing brings back index 6, which answers, so no warning appears.
    WhenDialogOpens([&](TDlgComPort& d) {
        d.cbBaudRate->setCurrentText("9600");
        QTest::mouseClick(d.bConnect, Qt::LeftButton);
        d.close();
    });
    RunPortDialogFromMenu();
    EXPECT_TRUE(script.Prompts().empty()) << script.Prompts()[0].text;
    EXPECT_EQ(Rs232Obj->GetBaudIdx(), 6);
}

TEST(DlgCom, StartUpOffersTheDialogWhenIdentificationFails) {
    ComRig rig;
    rig.OnlyAt(38400);
    // The start-up path calls the port dialog through this hook; it is cleared once ConnectServer
    // returns.
    MauxHooks.PortDialog = [](int32_t err) { return RunStartupPortDialog(err); };
    std::string shown;
    bool cancelEnabled = true;
    // At start-up the dialog opens showing the failure of the identification at 115200, with
    // Cancel disabled. Picking 38400 and pressing Continue succeeds.
    WhenDialogOpens([&](TDlgComPort& d) {
        shown = Msg(d);
        cancelEnabled = d.bCancel->isEnabled();
        d.cbBaudRate->setCurrentText("38400");
        d.bContinue->click();
    });
    // ConnectServer returns mrOk only after the dialog's Continue succeeds, leaving the link at
    // index 7 (38400).
    EXPECT_EQ(ConnectServer(), mrOk);
    MauxHooks.PortDialog = nullptr;
    EXPECT_EQ(shown, "COMMUNICATION FAIL:\r\n" + LinkErrorText(7));
    EXPECT_FALSE(cancelEnabled);
    EXPECT_EQ(Rs232Obj->GetBaudIdx(), 7);
}

} // namespace
