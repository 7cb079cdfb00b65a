#pragma once
// The debug window: a plain text memo under a small tool bar (clear, save,
// font, wrap, line length, line count). It is created hidden and nothing in
// the program writes into it or shows it from a menu; its settings file
// "DbgFrm.ini" in the user folder is rewritten at every shutdown and never
// read back.

#include <QWidget>

#include <cstdint>
#include <string>

class QPlainTextEdit;
class QToolBar;
class QToolButton;

class TDbgForm : public QWidget {
    Q_OBJECT
  public:
    explicit TDbgForm(QWidget* parent = nullptr);
    ~TDbgForm() override;

    QPlainTextEdit* Memo1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* bClr = nullptr;
    QToolButton* bSave = nullptr;
    QToolButton* bFont = nullptr;
    QToolButton* bWrap = nullptr;
    QToolButton* bLinLen = nullptr;
    QToolButton* bLines = nullptr;

    int32_t LineLen = 80;
    int32_t MxLines = 0;
    // The settings file (the user folder + "DbgFrm.ini").
    std::string IniFile;

    void bClrClick();
    void bSaveClick();
    void bFontClick();
    void bWrapClick();
    void bLinLenClick();
    void bLinesClick();
    // Erases the settings file's sections and writes "DbgForm" whole.
    // False when the file could not be written.
    bool WriteStp();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void Captions();
};

// The one debug window; null until the program creates it.
extern TDbgForm* DbgForm;
