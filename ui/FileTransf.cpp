/*
 * Builds a fixed-size, always-on-top yes/no window for the start-up's file-transfer question and
 * plugs it into the prompt layer through FileTransfPromptHook. The constructor makes the label and
 * the three buttons, wires NO and Yes to finish with mrNo or mrYes and Help to the help page, and
 * lays everything out with FitAndCentre. showEvent repeats that layout once the window is on
 * screen. Ask then runs the window modally and turns every way out other than Yes into mrNo.
 */
#include "ui/FileTransf.h"

#include "core/TrnsFil.h"
#include "ui/HelpPages.h"
#include "ui/InpD.h"
#include "ui/UiPrompt.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {
// Design size in pixels; FitAndCentre never makes the window smaller than this.
constexpr int kDesignWidth = 305;
constexpr int kDesignHeight = 86;
// Minimum button size, widened to the largest size hint of the three buttons.
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 8;
constexpr int kSide = 12;
constexpr int kTop = 10;
constexpr int kBelowPrompt = 12;
constexpr int kBottom = 10;

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // An empty hint leaves the button without a tooltip, as with Help.
    if (*hint)
        b->setToolTip(hint);
    return b;
}
} // namespace

TFileTransf::TFileTransf(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint) {
    setObjectName("FileTransf");
    setWindowTitle("Transfer of System Files");
    // Pixel sizes rather than point sizes, so the pixel layout constants above match the text
    // whatever the screen's DPI.
    QFont f("Tahoma");
    f.setPixelSize(11);
    setFont(f);

    lbPrompt = new QLabel(PromptText(FileTransfQuestion), this);
    lbPrompt->setObjectName("lbPrompt");
    // Plain text, so the prompt's characters are shown as they are and never read as markup.
    lbPrompt->setTextFormat(Qt::PlainText);
    lbPrompt->setAlignment(Qt::AlignCenter);
    QFont bold = f;
    bold.setPixelSize(13);
    bold.setBold(true);
    lbPrompt->setFont(bold);

    bNo = MakeButton(this, "bNo", "&NO", "Do not transfer the files");
    QFont noFont = f;
    noFont.setBold(true);
    bNo->setFont(noFont);
    // NO is the default button, so Enter answers no.
    bNo->setDefault(true);
    bYes = MakeButton(this, "bYes", "&Yes", "Do transfer the files");
    bHelp = MakeButton(this, "bHelp", "&Help", "");
    setTabOrder(bNo, bYes);
    setTabOrder(bYes, bHelp);

    // The code given to done is what exec returns to Ask.
    connect(bNo, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(bYes, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(bHelp, &QPushButton::clicked, this, [] { ShowHelp(FileTransfHelpKeyword); });
    FitAndCentre();
}

// Esc and the window's close answer as its cancel button, NO.
void TFileTransf::reject() {
    done(mrNo);
}

void TFileTransf::FitAndCentre() {
    lbPrompt->adjustSize();
    QPushButton* const buttons[] = {bNo, bYes, bHelp};
    int buttonWidth = kButtonWidth;
    int buttonHeight = kButtonHeight;
    for (QPushButton* b : buttons) {
        buttonWidth = std::max(buttonWidth, b->sizeHint().width());
        buttonHeight = std::max(buttonHeight, b->sizeHint().height());
    }
    // Three buttons and two gaps: 3*75+2*8 = 241, plus 2*12 for the sides makes 265, so the 305
    // design width holds unless the prompt or the buttons are wider.
    const int row = 3 * buttonWidth + 2 * kButtonGap;
    const int width = std::max({kDesignWidth, lbPrompt->width() + 2 * kSide, row + 2 * kSide});
    const int buttonTop = kTop + lbPrompt->height() + kBelowPrompt;
    // With a 30-pixel label the buttons start at 10+30+12 = 52, and 52+25+10 = 87 exceeds the 86
    // design height, so the window becomes 87 pixels high.
    const int height = std::max(kDesignHeight, buttonTop + buttonHeight + kBottom);
    lbPrompt->setGeometry(kSide, kTop, width - 2 * kSide, lbPrompt->height());
    // The row is centred within the final width.
    int x = (width - row) / 2;
    for (QPushButton* b : buttons) {
        b->setGeometry(x, buttonTop, buttonWidth, buttonHeight);
        x += buttonWidth + kButtonGap;
    }
    setFixedSize(width, height);
    // The window's own screen is used when it has one, else the primary screen; with neither, the
    // window stays where it is.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TFileTransf::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FitAndCentre();
    raise();
    activateWindow();
}

int TFileTransf::Ask() {
    // Focus starts on NO, so keyboard answers begin at the choice that leaves the files alone.
    bNo->setFocus();
    // Any result of exec other than mrYes becomes mrNo.
    return exec() == mrYes ? mrYes : mrNo;
}

void InstallFileTransfPrompt() {
    FileTransfPromptHook = [] {
        // A fresh window is built on the stack for each question, so it is gone when the hook
        // returns.
        TFileTransf form;
        return form.Ask();
    };
}
