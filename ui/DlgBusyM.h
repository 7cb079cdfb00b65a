#pragma once
// The "System Busy" notice shown while files travel to or from the
// instrument. It is not modal: the transfer runs under it and lets window
// events through, so the moving bar shows that the program is alive.

#include "ui/InpD.h"

#include <QDialog>

class QLabel;
class QProgressBar;

class TRobimM : public QDialog {
    Q_OBJECT
  public:
    explicit TRobimM(QWidget* parent = nullptr);

    // Caption, empty info line, and the animation started.
    void Start(const QString& caption, TBusyAnimation animation);

    QLabel* lbInfo = nullptr;
    // Both animations show the same endless bar.
    QProgressBar* Animate = nullptr;
    TBusyAnimation Animation = TBusyAnimation::CopyFile;
};

// The one notice open, or null.
extern TRobimM* RobimM;

// Opens the notice (replacing one still open) / closes it when one is open.
void OpenBusyNotice(const QString& caption, TBusyAnimation animation);
void CloseBusyNotice();
