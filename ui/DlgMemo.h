#pragma once
// The memo: a rich-text notepad that stays on top of the main window, keeps
// its place in the window-layout file (section "MemoForm") and saves and
// loads its text as Rich Text Format (ui/RtfText.h). Its text lives as long
// as the program; hiding the window keeps it.

#include "ui/RtfText.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QFont;
class QMenuBar;
class QTextEdit;
class TIniFile;

class TMemoForm : public QWidget {
    Q_OBJECT
  public:
    explicit TMemoForm(QWidget* parent = nullptr);
    ~TMemoForm() override;

    QMenuBar* MainMenu1 = nullptr;
    QTextEdit* Redit1 = nullptr;
    QAction *File1 = nullptr, *Load1 = nullptr, *Save1 = nullptr;
    QAction *Edit1 = nullptr, *Copy2 = nullptr, *Past1 = nullptr, *Time1 = nullptr,
            *Date1 = nullptr, *Font1 = nullptr;

    // The font chosen for the selection; false when cancelled. Set to the
    // shared font dialog by default.
    std::function<bool(QFont& font)> ChooseFont;

    void Load1Click();
    void Save1Click();
    void Copy2Click();
    void Past1Click();
    void Time1Click();
    void Date1Click();
    void Font1Click();

    // The content as runs of one format / replaced by runs.
    std::vector<TRtfRun> Runs() const;
    void SetRuns(const std::vector<TRtfRun>& runs);
    // Writes the content to `path` as RTF, whole or not at all.
    bool SaveRtf(const std::string& path) const;
    // Replaces the content by the RTF file's text. A file that is not RTF
    // leaves the memo unchanged; a damaged one loads what was read. Both
    // are reported with a message; false when nothing was loaded.
    bool LoadRtf(const std::string& path);

    // Reads the section "MemoForm" (place clamped to the screen and the main
    // window's size; see the layout file).
    void FormCreate(const TIniFile* layout, const QSize& screen, const QSize& mainWindow);
    void WriteLayout(TIniFile& ini) const;

  protected:
    bool event(QEvent* event) override;
};

// The one memo; null until the program creates it.
extern TMemoForm* MemoForm;
