// Loading measured results asks whether the file's comment and date become
// the graph's caption. The question is the program's real box; a user who
// closes it with its close box has answered nothing, so the choice made
// earlier (use the file's text, and ask again) stays. Esc is No, as in
// every question with a No.

#include "ProgramStart.h"

#include "core/TauxD.h"
#include "support/WizardDriver.h"
#include "ui/Displ.h"
#include "ui/UiPrompt.h"

#include <QMessageBox>
#include <QTest>

#include <string>
#include <vector>

namespace {

// The program's own message boxes on the screen; file dialogs and inputs
// answered by the test's script.
class BoxesOnScreen final : public TPromptHandler {
  public:
    explicit BoxesOnScreen(TPromptHandler& script) : script_(script) {
        InstallUiPrompts();
        ui_ = &PromptHandler();
        SetPromptHandler(this);
    }
    ~BoxesOnScreen() override { SetPromptHandler(&script_); }
    BoxesOnScreen(const BoxesOnScreen&) = delete;
    BoxesOnScreen& operator=(const BoxesOnScreen&) = delete;

    int InputDialog(const std::string& caption, const std::string& prompt, const std::string& deflt,
                    std::string& result) override {
        return script_.InputDialog(caption, prompt, deflt, result);
    }
    int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons,
                   int helpContext) override {
        return ui_->MessageDlg(text, type, buttons, helpContext);
    }
    void TimedMessage(const std::string& text, int ms) override { script_.TimedMessage(text, ms); }
    void Beep() override { script_.Beep(); }
    bool FileDialog(const TFileDlgParams& params, std::string& path) override {
        return script_.FileDialog(params, path);
    }
    bool FileDialogFilter(const TFileDlgParams& params, std::string& path,
                          int& filterIndex) override {
        return script_.FileDialogFilter(params, path, filterIndex);
    }

  private:
    TPromptHandler& script_;
    TPromptHandler* ui_ = nullptr;
};

std::string ShownCaption() {
    return std::string(DisplObj->Types[DisplObj->Typ % DisplTypeCount].Caption);
}

class AnnotationBox : public ProgramStartTest {
  protected:
    void TearDown() override {
        BidCaptionAsk = true;
        BidCaptionUse = false;
        ProgramStartTest::TearDown();
    }
};

TEST_F(AnnotationBox, ClosingTheQuestionKeepsTheEarlierChoice) {
    StartAsTheProgramDoes();
    SweepOnce();
    const std::string path = UserDir + "sweep.bid";
    prompts.File(path).Text("Stub");
    Use("sbSaveBin");
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(path)));

    struct Case {
        const char* what;
        bool closeBox; // else Esc
        bool use;      // the file's text is used from now on
    };
    const Case cases[] = {
        {"close box", true, true},
        {"Esc", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier the user answered Yes: use the file's text, ask next time.
        BidCaptionUse = true;
        BidCaptionAsk = true;
        DisplObj->Types[DisplObj->Typ % DisplTypeCount].Caption.clear();
        prompts.File(path);
        std::vector<std::string> boxes;
        {
            BoxesOnScreen screen(prompts);
            ModalDriver drive([&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box) {
                    if (auto* d = qobject_cast<QDialog*>(w))
                        d->done(0);
                    return;
                }
                boxes.push_back(box->text().toStdString());
                if (c.closeBox) {
                    box->close();
                } else {
                    PressIn(box, Qt::Key_Escape);
                }
                QCoreApplication::processEvents();
                if (box->isVisible()) {
                    ADD_FAILURE() << "the box stayed up";
                    box->done(0);
                }
            });
            Use("sbLoadBin");
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].rfind("Use file info for graph annotation [Stub   ", 0), 0u) << boxes[0];
        EXPECT_EQ(BidCaptionUse, c.use);
        EXPECT_TRUE(BidCaptionAsk);
        const std::string caption = ShownCaption();
        if (c.use)
            EXPECT_EQ(caption.rfind("Stub   ", 0), 0u) << caption;
        else
            EXPECT_EQ(caption, "");
    }
    EXPECT_TRUE(prompts.AllAnswered());
}

} // namespace
