#pragma once
// The self-closing "Wait..." notice behind ShowTimedMessage.

#include <QDialog>

class QLabel;

class TMsgForm : public QDialog {
    Q_OBJECT
  public:
    explicit TMsgForm(QWidget* parent = nullptr);

    // Lays the notice out around its text, paints it and blocks for
    // LifeTimeMs (clamped into 0..10000) without handling any input.
    void FormActivate();

    QLabel* lbMsg = nullptr;
    int LifeTimeMs = 0;
};

// The notice the program keeps for its whole run; null until the program
// creates it (ShowTimedMessage then makes one for the call).
extern TMsgForm* MsgForm;
