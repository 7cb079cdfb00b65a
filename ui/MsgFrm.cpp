/*
 * Builds and shows the self-closing notice. The constructor makes a title-only, always-on-top
 * dialog with a plain-text label. FormActivate sizes the window around the label, centres it on
 * its screen, paints it and then holds the calling thread for the clamped lifetime.
 */
#include "ui/MsgFrm.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QThread>

TMsgForm* MsgForm = nullptr;

TMsgForm::TMsgForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint) {
    setObjectName("MsgForm");
    setWindowTitle("Wait...");
    QFont f("Verdana");
    f.setPixelSize(11);
    setFont(f);
    lbMsg = new QLabel(this);
    lbMsg->setObjectName("lbMsg");
    lbMsg->setTextFormat(Qt::PlainText);
}

void TMsgForm::FormActivate() {
    LifeTimeMs = LifeTimeMs < 0 ? 0 : (LifeTimeMs > 10000 ? 10000 : LifeTimeMs);
    lbMsg->adjustSize();
    const int clientHeight = 12 + lbMsg->height() + 12;
    // Labels up to 80 px wide get a fixed 105 px window. Wider ones get 12 px on each side, so a
    // 200 px label gives a 224 px window, with the label centred at x = 12.
    const int clientWidth = lbMsg->width() <= 80 ? 105 : lbMsg->width() + 24;
    lbMsg->move(clientWidth / 2 - lbMsg->width() / 2, 12);
    setFixedSize(clientWidth, clientHeight);
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Let the window system map the notice once, so it is seen; no input is
    // handled and nothing else runs while it stays up.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
    // The sleep runs on the calling thread, so the notice stays painted but gets no events until
    // LifeTimeMs has passed.
    QThread::msleep(static_cast<unsigned long>(LifeTimeMs));
}
