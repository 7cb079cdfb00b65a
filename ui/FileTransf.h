#pragma once
// The window that offers, at the start of an interactive run, to copy the
// instrument's configuration files into the user folder. "NO" is its
// default and cancel button: Enter, Esc and the window's close all leave the
// user's files alone.

#include <QDialog>

class QLabel;
class QPushButton;

// The help page of the window's Help button.
inline constexpr const char* FileTransfHelpKeyword = "How to Start Measurement";

class TFileTransf : public QDialog {
    Q_OBJECT
  public:
    explicit TFileTransf(QWidget* parent = nullptr);

    // Shown modally; mrYes or mrNo.
    int Ask();

    QLabel* lbPrompt = nullptr;
    QPushButton* bNo = nullptr;
    QPushButton* bYes = nullptr;
    QPushButton* bHelp = nullptr;

  protected:
    void reject() override;
    // Centred with its frame, once the window system has given it one, and
    // in front with the keyboard: the user answers it first.
    void showEvent(QShowEvent* event) override;

  private:
    // Sized for the texts in the fonts they are drawn with, never smaller
    // than the window's design size, and centred on the screen.
    void FitAndCentre();
};

// The start-up asks through this window from now on (FileTransfPromptHook).
void InstallFileTransfPrompt();
