// The selvik program with a scripted user at its port dialog: when the
// dialog comes up, the device path in SELVIK_PICK_PORT is typed in and
// Continue pressed, and the dialog's message goes to standard error. Later
// questions (the transfer prompt, boxes) are answered No.
// Everything else is the program itself.

#include "core/DlgCom.h"
#include "ui/FileTransf.h"
#include "ui/First.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

class PortPicker : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* d = qobject_cast<TDlgComPort*>(watched)) {
                QPointer<TDlgComPort> dlg(d);
                QTimer::singleShot(0, [dlg] {
                    if (!dlg)
                        return;
                    std::fprintf(stderr, "port dialog: %s\n",
                                 dlg->lbMsg->text().simplified().toLocal8Bit().constData());
                    dlg->edDevice->setText(qEnvironmentVariable("SELVIK_PICK_PORT"));
                    dlg->bContinue->click();
                });
            }
        if (event->type() == QEvent::Show)
            if (auto* prompt = qobject_cast<TFileTransf*>(watched)) {
                QPointer<TFileTransf> p(prompt);
                QTimer::singleShot(0, [p] {
                    if (p)
                        p->bNo->click();
                });
            }
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                QPointer<QMessageBox> b(box);
                QTimer::singleShot(0, [b] {
                    if (!b)
                        return;
                    std::fprintf(stderr, "box: %s\n",
                                 b->text().simplified().toLocal8Bit().constData());
                    if (QAbstractButton* no = b->button(QMessageBox::No))
                        no->click();
                    else if (QAbstractButton* ok = b->button(QMessageBox::Ok))
                        ok->click();
                });
            }
        return false;
    }
};

void InstallPortPicker() {
    QCoreApplication::instance()->installEventFilter(new PortPicker);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallPortPicker)

int main(int argc, char** argv) {
    return RunProgram(argc, argv);
}
