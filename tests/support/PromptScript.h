#pragma once
// A scripted prompt handler for tests. It installs itself on construction
// and restores the previous handler on destruction. Answers are queued in the
// order the prompts are expected; every prompt shown is recorded with its
// texts, so a test can assert on exactly what the user would have seen.
//
// When the next queued answer does not fit the prompt (a text queued for a
// message box, a button the box does not offer) or the queue is empty, the
// prompt is answered like the quiet default (see ui/InpD.h) and recorded as
// unexpected; the queued answer stays for the next prompt.
//
//     PromptScript script;
//     script.Text("2.5").Button(mrYes);
//     ... code under test ...
//     EXPECT_TRUE(script.AllAnswered());
//     EXPECT_EQ(script.Prompts()[0].text, "Trace width (1 to 25) :");

#include "ui/InpD.h"

#include <deque>
#include <string>
#include <vector>

class PromptScript final : public TPromptHandler {
  public:
    enum class Kind { Input, Message, Timed, Beep, BusyOpen, BusyClose, File, Colour, Font };

    struct Prompt {
        Kind kind = Kind::Message;
        std::string caption; // input caption, busy notice caption
        std::string text;    // input prompt, message text, timed notice text
        std::string deflt;   // input default text
        TMsgDlgType type = TMsgDlgType::Custom;
        unsigned buttons = 0;
        int helpContext = 0;
        int ms = 0; // timed notice duration (as clamped by the caller)
        TBusyAnimation animation = TBusyAnimation::CopyFile;
        int result = mrNone;  // modal result given (input and message prompts)
        std::string answer;   // text given back (input prompts)
        bool expected = true; // false: answered like the quiet default
        TFileDlgParams file;  // settings of a file dialog
        uint32_t colour = 0;  // colour dialog: the colour it was preset to
        TFontRec font;        // font dialog: the font it was preset to
    };

    PromptScript();
    ~PromptScript() override;
    PromptScript(const PromptScript&) = delete;
    PromptScript& operator=(const PromptScript&) = delete;

    // Next input prompt: OK with this text.
    PromptScript& Text(const std::string& answer);
    // Next input prompt: Cancel.
    PromptScript& CancelInput();
    // Next message box: this modal result (its button must be offered).
    PromptScript& Button(int modalResult);
    // Next file dialog: this path chosen / cancelled.
    PromptScript& File(const std::string& path);
    // Next file dialog: this path chosen with filter `filterIndex` (1-based)
    // left selected.
    PromptScript& File(const std::string& path, int filterIndex);
    PromptScript& CancelFile();
    // Next file dialog: these files chosen (the first is the path given back
    // to a one-file caller).
    PromptScript& Files(const std::vector<std::string>& paths);
    // Next colour dialog: this colour chosen / cancelled.
    PromptScript& Colour(uint32_t colour);
    PromptScript& CancelColour();
    // Next font dialog: this font chosen / cancelled.
    PromptScript& Font(const TFontRec& font);
    PromptScript& CancelFont();

    const std::vector<Prompt>& Prompts() const { return prompts_; }
    // Prompts of one kind, in order.
    std::vector<Prompt> Of(Kind kind) const;
    // True when every queued answer was used and no prompt was unexpected.
    bool AllAnswered() const;
    // True when some prompt found no fitting answer.
    bool AnyUnexpected() const;
    void Clear();

    int InputDialog(const std::string& caption, const std::string& prompt, const std::string& deflt,
                    std::string& result) override;
    int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons,
                   int helpContext) override;
    void TimedMessage(const std::string& text, int ms) override;
    void Beep() override;
    void BusyOpen(const std::string& caption, TBusyAnimation animation) override;
    void BusyClose() override;
    bool FileDialog(const TFileDlgParams& params, std::string& path) override;
    bool FileDialogFilter(const TFileDlgParams& params, std::string& path,
                          int& filterIndex) override;
    bool FileDialogFiles(const TFileDlgParams& params, std::vector<std::string>& paths,
                         int& filterIndex) override;
    bool ColorDialog(uint32_t& colour) override;
    bool FontDialog(TFontRec& font) override;

  private:
    enum class Dlg { None, Colour, Font };
    struct Answer {
        bool isInput = false;
        bool isFile = false;
        int result = mrNone;
        std::string text;
        int filterIndex = 0; // 0: the dialog's own
        Dlg dialog = Dlg::None;
        uint32_t colour = 0;
        TFontRec font;
        std::vector<std::string> files; // several files chosen
    };
    static Answer MakeAnswer(bool isInput, bool isFile, int result, const std::string& text,
                             int filterIndex = 0);
    std::deque<Answer> answers_;
    std::vector<Prompt> prompts_;
    TPromptHandler* previous_ = nullptr;
};
