/*
 * Keeps a single global busy notice. OpenBusyNotice deletes any open one, creates a new top-most
 * dialog, centres it and paints it at once. CloseBusyNotice deletes it and clears the pointer.
 */
#include "ui/DlgBusyM.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TRobimM* RobimM = nullptr;

TRobimM::TRobimM(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint) {
    setObjectName("RobimM");
    setFixedSize(380, 112);
    lbInfo = new QLabel(this);
    lbInfo->setObjectName("lbInfo");
    lbInfo->setTextFormat(Qt::PlainText);
    Animate = new QProgressBar(this);
    Animate->setObjectName("Animate");
    Animate->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbInfo, 0, Qt::AlignTop);
    layout->addWidget(Animate, 1);
}

void TRobimM::Start(const QString& caption, TBusyAnimation animation) {
    setWindowTitle(caption);
    lbInfo->clear();
    Animation = animation;
    Animate->setRange(0, 0); // an endless bar moves by itself while events are handled
    // The notice is centred on its own screen, or on the primary screen when it has none yet.
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void OpenBusyNotice(const QString& caption, TBusyAnimation animation) {
    CloseBusyNotice();
    RobimM = new TRobimM;
    RobimM->Start(caption, animation);
    RobimM->show();
    // An immediate paint makes the notice visible before the caller's transfer can keep the event
    // loop busy.
    RobimM->repaint();
}

void CloseBusyNotice() {
    delete RobimM;
    RobimM = nullptr;
}
