/*
 * Implements the scripted prompt handler. The builder methods queue Answers in a deque, and each
 * TPromptHandler override takes the front answer only when it fits that kind of prompt, recording
 * every call as a Prompt. A prompt with no fitting answer gets a cancel or default result and is
 * marked unexpected, and the queue is left untouched for the next prompt. The constructor installs
 * the script and the destructor restores the handler it found, so scripts must be destroyed in
 * reverse order of creation. FileDialog and FileDialogFilter both funnel into FileDialogFiles.
 */
#include "PromptScript.h"

namespace {

// Maps a modal result to its button flag, so that a queued Button answer can be matched against
// the buttons a message box offers. Results with no button here, such as mrNone, map to 0 and so
// never match any box.
unsigned ButtonOf(int modalResult) {
    switch (modalResult) {
    case mrOk:
        return mbOK;
    case mrCancel:
        return mbCancel;
    case mrAbort:
        return mbAbort;
    case mrRetry:
        return mbRetry;
    case mrIgnore:
        return mbIgnore;
    case mrYes:
        return mbYes;
    case mrNo:
        return mbNo;
    case mrAll:
        return mbAll;
    default:
        return 0;
    }
}

// A box that offers none of the closing buttons still shows OK.
unsigned OfferedButtons(unsigned buttons) {
    // Example: buttons = 0 offers no closing button, so mbOK is added and Button(mrOk) fits.
    // buttons = mbYes | mbNo is kept as is, so Button(mrOk) does not fit.
    constexpr unsigned closing =
        mbYes | mbNo | mbOK | mbCancel | mbAbort | mbRetry | mbIgnore | mbAll;
    return (buttons & closing) ? buttons : (buttons | mbOK);
}

} // namespace

PromptScript::Answer PromptScript::MakeAnswer(bool isInput, bool isFile, int result,
                                              const std::string& text, int filterIndex) {
    Answer a;
    a.isInput = isInput;
    a.isFile = isFile;
    a.result = result;
    a.text = text;
    a.filterIndex = filterIndex;
    return a;
}

// previous_ is read before SetPromptHandler replaces the handler, so the destructor can put the
// earlier one back.
PromptScript::PromptScript() : previous_(&PromptHandler()) {
    SetPromptHandler(this);
}

PromptScript::~PromptScript() {
    SetPromptHandler(previous_);
}

PromptScript& PromptScript::Text(const std::string& answer) {
    answers_.push_back(MakeAnswer(true, false, mrOk, answer));
    return *this;
}

PromptScript& PromptScript::CancelInput() {
    answers_.push_back(MakeAnswer(true, false, mrCancel, {}));
    return *this;
}

PromptScript& PromptScript::Button(int modalResult) {
    answers_.push_back(MakeAnswer(false, false, modalResult, {}));
    return *this;
}

PromptScript& PromptScript::File(const std::string& path) {
    answers_.push_back(MakeAnswer(false, true, mrOk, path));
    return *this;
}

PromptScript& PromptScript::File(const std::string& path, int filterIndex) {
    answers_.push_back(MakeAnswer(false, true, mrOk, path, filterIndex));
    return *this;
}

PromptScript& PromptScript::CancelFile() {
    answers_.push_back(MakeAnswer(false, true, mrCancel, {}));
    return *this;
}

PromptScript& PromptScript::Files(const std::vector<std::string>& paths) {
    // An empty list gives empty text and empty files, so FileDialogFiles falls back to the text
    // and hands back one empty path.
    Answer a = MakeAnswer(false, true, mrOk, paths.empty() ? std::string() : paths.front());
    a.files = paths;
    answers_.push_back(a);
    return *this;
}

PromptScript& PromptScript::Colour(uint32_t colour) {
    Answer a = MakeAnswer(false, false, mrOk, {});
    a.dialog = Dlg::Colour;
    a.colour = colour;
    answers_.push_back(a);
    return *this;
}

PromptScript& PromptScript::CancelColour() {
    Answer a = MakeAnswer(false, false, mrCancel, {});
    a.dialog = Dlg::Colour;
    answers_.push_back(a);
    return *this;
}

PromptScript& PromptScript::Font(const TFontRec& font) {
    Answer a = MakeAnswer(false, false, mrOk, {});
    a.dialog = Dlg::Font;
    a.font = font;
    answers_.push_back(a);
    return *this;
}

PromptScript& PromptScript::CancelFont() {
    Answer a = MakeAnswer(false, false, mrCancel, {});
    a.dialog = Dlg::Font;
    answers_.push_back(a);
    return *this;
}

std::vector<PromptScript::Prompt> PromptScript::Of(Kind kind) const {
    std::vector<Prompt> out;
    for (const Prompt& p : prompts_)
        if (p.kind == kind)
            out.push_back(p);
    return out;
}

bool PromptScript::AllAnswered() const {
    // Both conditions are needed: an empty queue alone does not show that every prompt found its
    // answer, because unexpected prompts consume nothing.
    return answers_.empty() && !AnyUnexpected();
}

bool PromptScript::AnyUnexpected() const {
    for (const Prompt& p : prompts_)
        if (!p.expected)
            return true;
    return false;
}

void PromptScript::Clear() {
    answers_.clear();
    prompts_.clear();
}

int PromptScript::InputDialog(const std::string& caption, const std::string& prompt,
                              const std::string& deflt, std::string& result) {
    Prompt p;
    p.kind = Kind::Input;
    p.caption = caption;
    p.text = prompt;
    p.deflt = deflt;
    // Only an input answer fits here; a button or file answer at the front stays queued for a
    // later prompt.
    if (!answers_.empty() && answers_.front().isInput) {
        p.result = answers_.front().result;
        // On Cancel the caller gets the default text back, not the queued text, which CancelInput
        // leaves empty anyway.
        p.answer = p.result == mrOk ? answers_.front().text : deflt;
        answers_.pop_front();
    } else {
        p.result = mrCancel;
        p.answer = deflt;
        p.expected = false;
    }
    result = p.answer;
    prompts_.push_back(p);
    return p.result;
}

int PromptScript::MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons,
                             int helpContext) {
    Prompt p;
    p.kind = Kind::Message;
    p.text = text;
    p.type = type;
    p.buttons = buttons;
    p.helpContext = helpContext;
    // Only a plain button answer fits: not an input, file, colour or font answer, and one whose
    // button the box offers. Otherwise the box's DefaultButtonResult is returned and the queue is
    // left as it was.
    if (!answers_.empty() && !answers_.front().isInput && !answers_.front().isFile &&
        answers_.front().dialog == Dlg::None &&
        (ButtonOf(answers_.front().result) & OfferedButtons(buttons))) {
        p.result = answers_.front().result;
        answers_.pop_front();
    } else {
        p.result = DefaultButtonResult(buttons);
        p.expected = false;
    }
    prompts_.push_back(p);
    return p.result;
}

// Timed notices, beeps and busy notices never consume an answer and always stay expected; they are
// only recorded.
void PromptScript::TimedMessage(const std::string& text, int ms) {
    Prompt p;
    p.kind = Kind::Timed;
    p.text = text;
    p.ms = ms;
    prompts_.push_back(p);
}

void PromptScript::Beep() {
    Prompt p;
    p.kind = Kind::Beep;
    prompts_.push_back(p);
}

void PromptScript::BusyOpen(const std::string& caption, TBusyAnimation animation) {
    Prompt p;
    p.kind = Kind::BusyOpen;
    p.caption = caption;
    p.animation = animation;
    prompts_.push_back(p);
}

void PromptScript::BusyClose() {
    Prompt p;
    p.kind = Kind::BusyClose;
    prompts_.push_back(p);
}

bool PromptScript::FileDialog(const TFileDlgParams& params, std::string& path) {
    // The filter is a local copy, so any filter index the answer selects is dropped for this
    // one-path caller.
    int filter = params.FilterIndex;
    return FileDialogFilter(params, path, filter);
}

bool PromptScript::FileDialogFilter(const TFileDlgParams& params, std::string& path,
                                    int& filterIndex) {
    std::vector<std::string> paths;
    const bool ok = FileDialogFiles(params, paths, filterIndex);
    // paths.front() has an element whenever ok is true, because FileDialogFiles always pushes at
    // least one path on mrOk.
    path = ok ? paths.front() : std::string();
    return ok;
}

bool PromptScript::FileDialogFiles(const TFileDlgParams& params, std::vector<std::string>& paths,
                                   int& filterIndex) {
    Prompt p;
    p.kind = Kind::File;
    p.caption = params.Title;
    p.file = params;
    // The dialog's own filter is kept unless an OK answer carries an index above 0. For example,
    // File("a", 2) sets 2, while File("a") leaves params.FilterIndex.
    filterIndex = params.FilterIndex;
    if (!answers_.empty() && answers_.front().isFile) {
        p.result = answers_.front().result;
        p.answer = p.result == mrOk ? answers_.front().text : std::string();
        if (p.result == mrOk && answers_.front().filterIndex > 0)
            filterIndex = answers_.front().filterIndex;
        paths.clear();
        if (p.result == mrOk) {
            paths = answers_.front().files;
            if (paths.empty())
                paths.push_back(p.answer);
        }
        answers_.pop_front();
    } else {
        p.result = mrCancel;
        p.expected = false;
        paths.clear();
    }
    prompts_.push_back(p);
    return p.result == mrOk;
}

bool PromptScript::ColorDialog(uint32_t& colour) {
    Prompt p;
    p.kind = Kind::Colour;
    // The preset colour is recorded before the answer may overwrite it. colour changes only on an
    // OK answer, so CancelColour leaves the caller's value as it was.
    p.colour = colour;
    p.result = mrCancel;
    if (!answers_.empty() && answers_.front().dialog == Dlg::Colour) {
        p.result = answers_.front().result;
        if (p.result == mrOk)
            colour = answers_.front().colour;
        answers_.pop_front();
    } else {
        p.expected = false;
    }
    prompts_.push_back(p);
    return p.result == mrOk;
}

bool PromptScript::FontDialog(TFontRec& font) {
    Prompt p;
    p.kind = Kind::Font;
    // As with the colour dialog, the preset font is recorded first, and font is replaced only on
    // OK.
    p.font = font;
    p.result = mrCancel;
    if (!answers_.empty() && answers_.front().dialog == Dlg::Font) {
        p.result = answers_.front().result;
        if (p.result == mrOk)
            font = answers_.front().font;
        answers_.pop_front();
    } else {
        p.expected = false;
    }
    prompts_.push_back(p);
    return p.result == mrOk;
}
