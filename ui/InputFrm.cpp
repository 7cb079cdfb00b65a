/*
 * A modal one-line text prompt: a label, an edit and OK and Cancel buttons, laid out again each
 * time the dialog is shown. showEvent calls FormActivate, which sizes the label to its text, puts
 * the edit under it and the buttons centred under the edit, then fixes the dialog's size and
 * centres it on its screen. OK stores the edit's text before accepting, so OkText keeps the last
 * accepted value, and Cancel leaves it unchanged.
 */
#include "ui/InputFrm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

TInputForm* InputForm = nullptr;

namespace {
// Starting width of the edit; FormActivate can only widen it from here.
constexpr int kEditDesignWidth = 273;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
} // namespace

TInputForm::TInputForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName("InputForm");
    QFont f("Tahoma");
    f.setPixelSize(11);
    setFont(f);

    lbPrompt = new QLabel(this);
    lbPrompt->setObjectName("lbPrompt");
    lbPrompt->setTextFormat(Qt::PlainText);
    edValue = new QLineEdit(this);
    edValue->setObjectName("edValue");
    edValue->resize(kEditDesignWidth, edValue->sizeHint().height());
    bOK = new QPushButton("&OK", this);
    bOK->setObjectName("bOK");
    // OK is the default, so Enter in the edit accepts; Cancel never takes the default role, even
    // when it has focus.
    bOK->setDefault(true);
    bCancel = new QPushButton("Cancel", this);
    bCancel->setObjectName("bCancel");
    bCancel->setAutoDefault(false);

    // The style may ask more than the design width for a caption.
    for (QPushButton* b : {bOK, bCancel})
        b->resize(std::max(kButtonWidth, b->sizeHint().width()), kButtonHeight);

    connect(bOK, &QPushButton::clicked, this, &TInputForm::bOKClick);
    // Cancel rejects directly, so okText_ keeps its previous value.
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TInputForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TInputForm::FormActivate() {
    // Selecting the preloaded text lets typing replace it.
    edValue->selectAll();
    lbPrompt->adjustSize();
    lbPrompt->move(12, 8);
    // The edit only ever widens: a form kept for the whole run remembers the
    // widest prompt it has shown.
    int editWidth = edValue->width();
    if (lbPrompt->width() >= editWidth)
        editWidth = lbPrompt->width();
    const int editTop = lbPrompt->y() + lbPrompt->height() + 8;
    edValue->setGeometry(lbPrompt->x(), editTop, editWidth, edValue->height());
    const int buttonTop = editTop + edValue->height() + 8;
    const int clientHeight = buttonTop + bOK->height() + 8;
    // Example: a prompt 300 wide at x 12 gives an edit 300 wide and a client width of 324, so half
    // is 162, OK's left edge is 83 and Cancel's is 166.
    const int clientWidth = editWidth + edValue->x() + 12;
    const int half = clientWidth / 2;
    bOK->move(half - 4 - bOK->width(), buttonTop);
    bCancel->move(half + 4, buttonTop);
    setFixedSize(clientWidth, clientHeight);
    // If the dialog has no screen yet, the primary screen is used; with neither, the dialog is not
    // moved.
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    edValue->setFocus();
}

void TInputForm::bOKClick() {
    okText_ = edValue->text();
    accept();
}
