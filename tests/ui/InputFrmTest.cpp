/*
 * Tests the modal input form, the message and busy dialogs, the timed notice and the file-filter
 * conversion by working their widgets from inside their own event loops. A dialog test first
 * queues a step with WhenModal and then makes the blocking prompt call. The step runs once that
 * call's modal loop starts: it checks the layout or contents, edits or clicks, and so ends the
 * dialog. The test then compares the call's return value or output arguments. UiPromptsInstalled
 * sets up the window-based prompt handler for one test and calls SetPromptHandler(nullptr) when it
 * leaves scope.
 */
#include "ui/InputFrm.h"
#include "ui/DlgBusyM.h"
#include "ui/InpD.h"
#include "ui/MsgFrm.h"
#include "ui/UiPrompt.h"

#include "support/UiApp.h"
#include "support/WizardDriver.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs `step` on the modal window of type T once its own event loop is
// running; another window fails the test and is closed.
template <class T> void WhenModal(std::function<void(T*)> step) {
    // A zero-delay single shot fires only once an event loop runs, which here is the modal loop
    // the following blocking call starts. WhenModal must therefore be queued before that call,
    // because the call does not return until the dialog has closed.
    QTimer::singleShot(0, [step] {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* t = qobject_cast<T*>(w)) {
            step(t);
            return;
        }
        // Closing a wrong dialog with result 0 lets the blocking call return, so the test fails
        // instead of hanging. A modal window that is not a QDialog is left open.
        ADD_FAILURE() << "no modal window of the expected type";
        if (auto* d = qobject_cast<QDialog*>(w))
            d->done(0);
    });
}

// Installs the window handler for one test and puts the quiet one back.
struct UiPromptsInstalled {
    UiPromptsInstalled() {
        // UiApp is called before the handler is installed, and again in each test that uses this
        // guard.
        UiApp();
        InstallUiPrompts();
    }
    // Runs when the test body ends, so the next test starts with SetPromptHandler(nullptr) in
    // effect.
    ~UiPromptsInstalled() { SetPromptHandler(nullptr); }
};

} // namespace

TEST(InputFrmLayout, FollowsThePromptAndReturnsTheTextOnOk) {
    UiPromptsInstalled ui;
    struct Case {
        std::string prompt;
        bool wideLabel;
    };
    // The second prompt has CRLF line breaks and an 80-character line, so its label is wider than
    // the 273-pixel default edit and the edit takes the label's width.
    const Case cases[] = {
        {"Trace width (1 to 25)", false},
        {"Possible suffices (no space, letter case irrelevant):\r\n"
         "   P=pico  N=nano  U=micro  I=milli\r\n\r\n" +
             std::string(80, 'W'),
         true},
    };
    for (const Case& c : cases) {
        bool checked = false;
        WhenModal<TInputForm>([&](TInputForm* form) {
            const QRect label = form->lbPrompt->geometry();
            const QRect edit = form->edValue->geometry();
            const QRect ok = form->bOK->geometry();
            const QRect cancel = form->bCancel->geometry();
            EXPECT_EQ(form->windowTitle(), "Enter integer value");
            // Margins are 12 pixels at the sides and 8 between rows and at the top and bottom.
            EXPECT_EQ(label.topLeft(), QPoint(12, 8));
            EXPECT_EQ(form->lbPrompt->text().contains('\r'), false);
            EXPECT_EQ(edit.left(), 12);
            EXPECT_EQ(edit.top(), label.y() + label.height() + 8);
            EXPECT_EQ(edit.width(), c.wideLabel ? label.width() : 273);
            EXPECT_EQ(ok.top(), edit.y() + edit.height() + 8);
            EXPECT_EQ(cancel.top(), ok.top());
            const int width = form->width();
            EXPECT_EQ(width, edit.width() + 12 + 12);
            EXPECT_EQ(form->height(), ok.y() + ok.height() + 8);
            // The two buttons sit 4 pixels either side of the centre. With the default width of
            // 273 + 24 = 297, OK ends at x 144 and Cancel starts at x 152.
            EXPECT_EQ(ok.x() + ok.width(), width / 2 - 4);
            EXPECT_EQ(cancel.x(), width / 2 + 4);
            EXPECT_EQ(form->edValue->text(), "3");
            // The whole default is selected, so typing replaces it rather than appending to it.
            EXPECT_EQ(form->edValue->selectedText(), "3");
            form->edValue->setText("17");
            form->bOK->click();
            checked = true;
        });
        // The default 3 is shown in the edit; the step replaces it with "17", and InputInteger
        // returns the parsed 17.
        EXPECT_EQ(InputInteger(c.prompt, 3), 17);
        // Shows the step ran; a missing or wrong dialog would have ended the call without setting
        // this flag.
        EXPECT_TRUE(checked);
    }
}

TEST(InputFrmLayout, CancelGivesTheDefault) {
    UiPromptsInstalled ui;
    WhenModal<TInputForm>([](TInputForm* form) {
        form->edValue->setText("changed");
        form->bCancel->click();
    });
    std::string result;
    int modal = 0;
    // Cancel leaves `result` holding the default bytes even though the edit was changed, and
    // `modal` reports mrCancel.
    InputDialog("Enter string", "Comment", "old \xE9", result, modal);
    EXPECT_EQ(modal, mrCancel);
    EXPECT_EQ(result, "old \xE9");
}

// The byte 0xB0 in the default appears in the edit as U+00B0 and is turned back into the same
// single byte on OK, so 8-bit text is not mangled through QString.
TEST(InputFrmLayout, LatinOneTextSurvivesTheEdit) {
    UiPromptsInstalled ui;
    WhenModal<TInputForm>([](TInputForm* form) {
        EXPECT_EQ(form->edValue->text(), QString::fromUtf8("25 \u00B0C"));
        form->bOK->click();
    });
    std::string result;
    int modal = 0;
    InputDialog("Enter string", "Comment",
                "25 \xB0"
                "C",
                result, modal);
    EXPECT_EQ(modal, mrOk);
    EXPECT_EQ(result, "25 \xB0"
                      "C");
}

TEST(UiPromptMessageDlg, ButtonsAndHelp) {
    UiPromptsInstalled ui;
    int helpAsked = -1;
    // The hook captures `helpAsked` by reference, so it is replaced before the test returns.
    OnMessageHelp = [&](int ctx) { helpAsked = ctx; };
    WhenModal<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->text(), "Incompatible\nserver & link");
        EXPECT_NE(box->button(QMessageBox::Ok), nullptr);
        EXPECT_NE(box->button(QMessageBox::Abort), nullptr);
        EXPECT_EQ(box->button(QMessageBox::Cancel), nullptr);
        QAbstractButton* help = box->button(QMessageBox::Help);
        QAbstractButton* ignore = box->button(QMessageBox::Ignore);
        if (!help || !ignore) {
            ADD_FAILURE() << "Help or Ignore missing";
            box->done(0);
            return;
        }
        // Help only calls OnMessageHelp with the context passed to MessageDlg (7 here); it does
        // not end the box.
        help->click(); // the box stays up
        EXPECT_TRUE(box->isVisible());
        ignore->click();
    });
    // "&&" in a message is one ampersand on the screen.
    EXPECT_EQ(MessageDlg("Incompatible\r\nserver && link", TMsgDlgType::Warning,
                         mbOK | mbAbort | mbIgnore | mbHelp, 7),
              mrIgnore);
    // The help context given to MessageDlg reaches the hook unchanged.
    EXPECT_EQ(helpAsked, 7);
    // A no-op hook replaces the one that refers to this test's local variable, which is about to
    // go out of scope.
    OnMessageHelp = [](int) {};
}

// Esc and the close box by the buttons a box offers: Cancel where there is
// one, No for Esc in a question (its close box gives no answer), the one
// button of a single-button box; a box with Abort but neither Cancel nor No
// ignores both and waits for a button.
TEST(UiPromptMessageDlg, EscAndTheCloseBoxByTheBoxesButtons) {
    UiPromptsInstalled ui;
    // A sentinel answer meaning the key or close request was ignored and the box stayed open.
    constexpr int Stays = -1;
    struct Case {
        const char* what;
        unsigned buttons;
        int esc;   // the answer to Esc (Stays: the box stays up)
        int close; // the answer to the close box
    };
    const Case cases[] = {
        {"server version", mbOK | mbAbort | mbIgnore | mbHelp, Stays, Stays},
        {"no device", mbAbort | mbIgnore | mbHelp, Stays, Stays},
        {"retry", mbAbort | mbRetry | mbIgnore, Stays, Stays},
        {"question", mbYes | mbNo, mrNo, mrCancel},
        {"annotation", mbYes | mbNo | mbAll | mbIgnore, mrNo, mrCancel},
        {"with Cancel", mbYes | mbNo | mbCancel, mrCancel, mrCancel},
        {"OK and Cancel", mbOK | mbCancel, mrCancel, mrCancel},
        {"message", mbOK, mrOk, mrOk},
        {"message with help", mbOK | mbHelp, mrOk, mrOk},
    };
    for (const Case& c : cases) {
        // Each button set is tried twice, once with Esc and once with a close request as the
        // title-bar box sends.
        for (const bool closeBox : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (closeBox ? ", close box" : ", Esc"));
            const int expected = closeBox ? c.close : c.esc;
            bool stayed = false;
            WhenModal<QMessageBox>([&](QMessageBox* box) {
                if (closeBox) {
                    box->close();
                } else {
                    PressIn(box, Qt::Key_Escape);
                }
                // Lets the key or close event be handled before visibility is read.
                QCoreApplication::processEvents();
                stayed = box->isVisible();
                // A box left up still ends with its Abort.
                if (stayed) {
                    // A box that ignored Esc or close is ended by its Abort button, so MessageDlg
                    // then returns mrAbort. Every case expected to stay up includes Abort.
                    if (QAbstractButton* abort = box->button(QMessageBox::Abort))
                        abort->click();
                    else
                        box->done(0);
                }
            });
            const int answer = MessageDlg("Question", TMsgDlgType::Error, c.buttons, 0);
            EXPECT_EQ(stayed, expected == Stays);
            EXPECT_EQ(answer, expected == Stays ? mrAbort : expected);
        }
    }
}

TEST(MsgFrmLayout, NoticeWidthFollowsItsText) {
    UiApp();
    // A short text ("Wait") and a wide one (60 W's) test the minimum width and the growing width.
    for (const QString& text : {QString("Wait"), QString(60, 'W')}) {
        TMsgForm form;
        form.lbMsg->setText(text);
        // A negative lifetime is expected to read 0 after FormActivate.
        form.LifeTimeMs = -20; // hidden again at once
        form.show();
        form.FormActivate();
        EXPECT_EQ(form.LifeTimeMs, 0);
        const QRect label = form.lbMsg->geometry();
        EXPECT_EQ(label.top(), 12);
        EXPECT_EQ(form.height(), label.y() + label.height() + 12);
        // Widths of 80 pixels or less give the fixed 105-pixel form; a wider label gets 12 pixels
        // on each side.
        EXPECT_EQ(form.width(), label.width() <= 80 ? 105 : label.width() + 24);
        // The label is centred, allowing a one-pixel difference for odd leftover widths.
        EXPECT_LE(std::abs(label.x() - (form.width() - label.width() - label.x())), 1);
        EXPECT_EQ(form.windowTitle(), "Wait...");
    }
}

TEST(DlgBusyMNotice, OneNoticeAtATime) {
    UiPromptsInstalled ui;
    ShowBusyDialog("Transferring files...", TBusyAnimation::CopyFiles);
    ASSERT_NE(RobimM, nullptr);
    EXPECT_TRUE(RobimM->isVisible());
    EXPECT_EQ(RobimM->windowTitle(), "Transferring files...");
    EXPECT_TRUE(RobimM->lbInfo->text().isEmpty());
    // A second ShowBusyDialog while one is open retitles the dialog held in RobimM and switches
    // its animation.
    ShowBusyDialog("Transferring file...", TBusyAnimation::CopyFile);
    EXPECT_EQ(RobimM->windowTitle(), "Transferring file...");
    EXPECT_EQ(RobimM->Animation, TBusyAnimation::CopyFile);
    // Closing sets RobimM to null; a second close with nothing open leaves it null.
    CloseBusyDialog();
    EXPECT_EQ(RobimM, nullptr);
    CloseBusyDialog(); // nothing open: nothing happens
    EXPECT_EQ(RobimM, nullptr);
}

// Input alternates caption and pattern separated by "|". A caption that already contains its
// pattern is kept as written. Otherwise the ";"-separated patterns are joined by spaces in
// parentheses, and pairs are joined by ";;". A caption with no pattern after it gives an empty
// filter.
TEST(UiPromptFileFilter, CaptionPatternPairsBecomeQtFilters) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Standards file (*.eta)|*.eta|Any file (*.*)|*.*",
         "Standards file (*.eta);;Any file (*.*)"},
        {"Pictures|*.bmp;*.gif;*.jpg", "Pictures (*.bmp *.gif *.jpg)"},
        {"Dangling caption", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtFileFilter(c.in).toStdString(), c.out) << c.in;
}
