#pragma once
// The one-line text input window behind InputDialog.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

class TInputForm : public QDialog {
    Q_OBJECT
  public:
    explicit TInputForm(QWidget* parent = nullptr);

    // The edit's text at the moment OK was pressed.
    const QString& OkText() const { return okText_; }

    QLabel* lbPrompt = nullptr;
    QLineEdit* edValue = nullptr;
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormActivate();
    void bOKClick();

    QString okText_;
};

// The input window the program keeps for its whole run; null until the
// program creates it (InputDialog then makes one for the call).
extern TInputForm* InputForm;
