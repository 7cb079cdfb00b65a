#pragma once
// Driving a modal wizard from a test. ModalDriver polls for the active modal
// window and hands it to the test's step function whenever the previous
// step has returned (a step that starts a sweep runs window messages inside
// it; the driver does not re-enter then). WizardPrompts answers the prompt
// layer through the test's functions and records every text shown.
//
//     ModalDriver drive([&](QWidget* w) { if (auto* f = qobject_cast<TRclF*>(w)) ...; });
//     WizardPrompts prompts;
//     prompts.onMessage = [&](const std::string& text, unsigned buttons) { return mrOk; };

#include "ui/InpD.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

// Presses a key where the user's key goes: the focused control of the
// window `w`, or the window itself.
inline void PressIn(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && w->isAncestorOf(focus) ? focus : w, key, mods);
    QCoreApplication::processEvents();
}

class ModalDriver {
  public:
    explicit ModalDriver(std::function<void(QWidget*)> step) : step_(std::move(step)) {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (busy_ || !w || !w->isVisible())
                return;
            busy_ = true;
            step_(w);
            busy_ = false;
        });
        timer_.start();
    }
    ~ModalDriver() { timer_.stop(); }
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

  private:
    std::function<void(QWidget*)> step_;
    QTimer timer_;
    bool busy_ = false;
};

class WizardPrompts final : public TPromptHandler {
  public:
    WizardPrompts() { SetPromptHandler(this); }
    ~WizardPrompts() override { SetPromptHandler(nullptr); }
    WizardPrompts(const WizardPrompts&) = delete;
    WizardPrompts& operator=(const WizardPrompts&) = delete;

    // Message boxes and questions: the modal result (default: the quiet
    // default's button). Inputs: the text answered with OK (default: Cancel).
    // File dialogs: the path chosen (default: cancelled).
    std::function<int(const std::string& text, unsigned buttons)> onMessage;
    std::function<bool(const std::string& prompt, std::string& answer)> onInput;
    std::function<bool(const TFileDlgParams& p, std::string& path)> onFile;
    std::vector<std::string> texts; // every message, input prompt and timed notice

    int InputDialog(const std::string&, const std::string& prompt, const std::string& deflt,
                    std::string& result) override {
        texts.push_back(prompt);
        result = deflt;
        if (onInput && onInput(prompt, result))
            return mrOk;
        result = deflt;
        return mrCancel;
    }
    int MessageDlg(const std::string& text, TMsgDlgType, unsigned buttons, int) override {
        texts.push_back(text);
        return onMessage ? onMessage(text, buttons) : DefaultButtonResult(buttons);
    }
    void TimedMessage(const std::string& text, int) override { texts.push_back(text); }
    void Beep() override {}
    bool FileDialog(const TFileDlgParams& p, std::string& path) override {
        path.clear();
        return onFile && onFile(p, path);
    }
    bool Shown(const std::string& start) const {
        for (const std::string& t : texts)
            if (t.rfind(start, 0) == 0)
                return true;
        return false;
    }
};
