/*
 * Puts Qt behind the program's prompt interface. TUiPrompts carries out each TPromptHandler call
 * with a Qt dialog or with the program's input and message forms, and InstallUiPrompts hands its
 * single instance to SetPromptHandler. Helper functions convert Latin-1 texts with CR/LF breaks
 * into Qt strings, convert filter strings into Qt's syntax, and convert fonts both ways between
 * TFontRec and QFont. Message boxes use one table to turn the program's button bits into standard
 * buttons and to turn the pressed button back into a result.
 */
#include "ui/UiPrompt.h"

#include "ui/DlgBusyM.h"
#include "ui/GrD.h"
#include "ui/InpD.h"
#include "ui/InputFrm.h"
#include "ui/MsgFrm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

// The Help button calls this with the box's help context; it does nothing until replaced.
std::function<void(int)> OnMessageHelp = [](int) {};

// Each byte becomes one character. CR LF is replaced before a lone CR, so "a\r\nb" becomes "a\nb"
// and not "a\n\nb".
QString PromptText(const std::string& text) {
    QString t = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

// A doubled ampersand shows as one, since the boxes display plain text.
QString MessageText(const std::string& text) {
    return PromptText(text).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// "Caption|*.a;*.b|Other|*.*" becomes "Caption (*.a *.b);;Other (*.*)".
QString QtFileFilter(const std::string& filter) {
    const QStringList parts =
        QString::fromLatin1(filter.data(), qsizetype(filter.size())).split(QLatin1Char('|'));
    QStringList out;
    // Parts go in caption/pattern pairs; an odd last part without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns =
            parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        QString caption = parts[i];
        // A caption's own pattern list is removed before Qt's is added: "Text (*.txt)|*.txt" gives
        // "Text (*.txt)", not the list twice.
        const qsizetype open = caption.indexOf(QLatin1Char('('));
        if (open >= 0)
            caption = caption.left(open).trimmed();
        out << QStringLiteral("%1 (%2)").arg(caption, patterns);
    }
    return out.join(QStringLiteral(";;"));
}

QFont ToQFont(const TFontRec& font) {
    QFont f(QString::fromLatin1(font.Name.c_str()));
    // The point size is at least 1, since setPointSize takes only positive sizes.
    f.setPointSize(std::max(font.Size, 1));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.StrikeOut);
    return f;
}

// Pixels are rounded to the nearest point: 13 px gives (936 + 48) / 96 = 10, where plain division
// would give 9.
TFontRec ToFontRec(const QFont& f) {
    TFontRec r;
    r.Name = f.family().toLatin1().toStdString();
    // A font set in pixels has no point size: 96 pixels to the inch.
    r.Size = f.pointSize() > 0 ? f.pointSize() : std::max(1, (f.pixelSize() * 72 + 48) / 96);
    r.Bold = f.bold();
    r.Italic = f.italic();
    r.Underline = f.underline();
    r.StrikeOut = f.strikeOut();
    return r;
}

namespace {

// One row per button: the program's bit, the Qt button and the result it returns.
struct TButtonMap {
    unsigned button;
    QMessageBox::StandardButton standard;
    int result;
};

// In the order the buttons stand in the box.
constexpr TButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbAll, QMessageBox::YesToAll, mrAll},
};

// The buttons that answer a box (Help leaves it up).
constexpr unsigned kAnswering =
    mbYes | mbNo | mbOK | mbCancel | mbAbort | mbRetry | mbIgnore | mbAll;

// How a box takes Esc and its close box. With Cancel, both are Cancel. A
// question with No takes Esc as No, and its close box as no answer at all
// (mrCancel), so that a caller can let a closed box change nothing. A box
// with one button takes both as that button. Any other box (OK, Abort,
// Ignore) stays up until a button is pressed: Qt would take its Abort, and
// ending the program is no answer to Esc.
class TMsgBox final : public QMessageBox {
  public:
    // popcount counts the answering bits. OK alone escapes, while OK with Ignore does not. For Yes
    // with No, Esc answers but the close box does not.
    explicit TMsgBox(unsigned buttons)
        : escapes_((buttons & (mbCancel | mbNo)) || std::popcount(buttons & kAnswering) == 1),
          closeAnswers_((buttons & mbCancel) || !(buttons & mbNo)) {}
    bool ClosedUnanswered() const { return closedUnanswered_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        // With no escape answer, Esc is swallowed here before QMessageBox can act on it.
        if (!escapes_ && e->matches(QKeySequence::Cancel))
            return;
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        if (!escapes_) {
            e->ignore();
            return;
        }
        // Checked before the base class handles the close, while a close-box close still has no
        // clicked button.
        if (!closeAnswers_ && !clickedButton())
            closedUnanswered_ = true;
        QMessageBox::closeEvent(e);
    }

  private:
    const bool escapes_;
    const bool closeAnswers_;
    bool closedUnanswered_ = false;
};

class TUiPrompts final : public TPromptHandler {
  public:
    int InputDialog(const std::string& caption, const std::string& prompt, const std::string& deflt,
                    std::string& result) override {
        // Uses the shared input form when it exists, otherwise a temporary one that lives for this
        // call only.
        std::unique_ptr<TInputForm> own;
        TInputForm* form = InputForm;
        if (!form) {
            own = std::make_unique<TInputForm>();
            form = own.get();
        }
        form->setWindowTitle(PromptText(caption));
        form->lbPrompt->setText(MessageText(prompt));
        form->edValue->setText(QString::fromLatin1(deflt.data(), qsizetype(deflt.size())));
        // Accepted gives mrOk and anything else mrCancel; a cancelled dialog hands back deflt as
        // the result.
        const int modal = form->exec() == QDialog::Accepted ? mrOk : mrCancel;
        const QByteArray text = form->OkText().toLatin1();
        result = modal == mrOk ? std::string(text.constData(), std::size_t(text.size())) : deflt;
        return modal;
    }

    int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons,
                   int helpContext) override {
        // A box with no answering button (Help alone, say) gets OK, so it can always be answered.
        if (!(buttons & kAnswering))
            buttons |= mbOK;
        TMsgBox box(buttons);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.setTextFormat(Qt::PlainText);
        box.setText(MessageText(text));
        switch (type) {
        case TMsgDlgType::Warning:
            box.setIcon(QMessageBox::Warning);
            box.setWindowTitle("Warning");
            break;
        case TMsgDlgType::Error:
            box.setIcon(QMessageBox::Critical);
            box.setWindowTitle("Error");
            break;
        case TMsgDlgType::Information:
            box.setIcon(QMessageBox::Information);
            box.setWindowTitle("Information");
            break;
        case TMsgDlgType::Confirmation:
            box.setIcon(QMessageBox::Question);
            box.setWindowTitle("Confirm");
            break;
        case TMsgDlgType::Custom:
            box.setIcon(QMessageBox::NoIcon);
            box.setWindowTitle(QGuiApplication::applicationDisplayName());
            break;
        }
        // Adding in table order fixes the order the buttons stand in.
        for (const TButtonMap& b : kButtons)
            if (buttons & b.button)
                box.addButton(b.standard);
        if (buttons & mbAll)
            box.button(QMessageBox::YesToAll)->setText("All");
        if (buttons & mbHelp) {
            // Help opens the help and leaves the box up.
            QAbstractButton* help = box.addButton(QMessageBox::Help);
            // Every connection on the button's click is removed, so only OnMessageHelp with this
            // context runs.
            QObject::disconnect(help, &QAbstractButton::clicked, nullptr, nullptr);
            QObject::connect(help, &QAbstractButton::clicked,
                             [helpContext] { OnMessageHelp(helpContext); });
        }
        // Enter presses OK first, then Yes, then Retry, whichever the box has.
        if (buttons & mbOK)
            box.setDefaultButton(QMessageBox::Ok);
        else if (buttons & mbYes)
            box.setDefaultButton(QMessageBox::Yes);
        else if (buttons & mbRetry)
            box.setDefaultButton(QMessageBox::Retry);
        // The last branch matches only when exactly one answering bit is set; (Ignore) alone gives
        // Ignore as the escape button.
        if (buttons & mbCancel)
            box.setEscapeButton(QMessageBox::Cancel);
        else if (buttons & mbNo)
            box.setEscapeButton(QMessageBox::No);
        else
            for (const TButtonMap& b : kButtons)
                if ((buttons & kAnswering) == b.button)
                    box.setEscapeButton(b.standard);
        box.exec();
        // The close box on a Yes/No question yields mrCancel even though the box has no Cancel
        // button.
        if (box.ClosedUnanswered())
            return mrCancel;
        // Only a pressed button whose bit was requested counts as the answer.
        const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
        for (const TButtonMap& b : kButtons)
            if (pressed == b.standard && (buttons & b.button))
                return b.result;
        // Closed by other means: the same answer as when nobody is asked.
        return DefaultButtonResult(buttons);
    }

    // Uses the shared message form or a temporary one. It is shown, FormActivate runs with
    // LifeTimeMs set to ms, and the form is hidden again before the call returns.
    void TimedMessage(const std::string& text, int ms) override {
        std::unique_ptr<TMsgForm> own;
        TMsgForm* form = MsgForm;
        if (!form) {
            own = std::make_unique<TMsgForm>();
            form = own.get();
        }
        form->setWindowTitle("Wait...");
        form->lbMsg->setText(MessageText(text));
        form->LifeTimeMs = ms;
        form->show();
        form->FormActivate();
        form->hide();
    }

    void Beep() override { QApplication::beep(); }

    void BusyOpen(const std::string& caption, TBusyAnimation animation) override {
        OpenBusyNotice(PromptText(caption), animation);
    }

    void BusyClose() override { CloseBusyNotice(); }

    bool FileDialog(const TFileDlgParams& params, std::string& path) override {
        // A local copy of the index, so this caller never sees which filter was chosen.
        int filter = params.FilterIndex;
        return FileDialogFilter(params, path, filter);
    }

    bool FileDialogFilter(const TFileDlgParams& params, std::string& path,
                          int& filterIndex) override {
        std::vector<std::string> paths;
        // Cleared first, so a cancelled dialog leaves the path empty.
        path.clear();
        if (!FileDialogFiles(params, paths, filterIndex))
            return false;
        path = paths.front();
        return true;
    }

    bool FileDialogFiles(const TFileDlgParams& params, std::vector<std::string>& paths,
                         int& filterIndex) override {
        // Preset to the requested index; it changes only when an accepted filter is found in the
        // list.
        filterIndex = params.FilterIndex;
        paths.clear();
        QFileDialog dlg(QApplication::activeWindow(), PromptText(params.Title),
                        QString::fromStdString(params.InitialDir), QtFileFilter(params.Filter));
        dlg.setAcceptMode(params.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving, or opening a file that need not exist, takes any name; otherwise the file must
        // exist.
        if (params.Save || !params.FileMustExist)
            dlg.setFileMode(QFileDialog::AnyFile);
        else
            dlg.setFileMode(params.MultiSelect ? QFileDialog::ExistingFiles
                                               : QFileDialog::ExistingFile);
        if (!params.OverwritePrompt)
            dlg.setOption(QFileDialog::DontConfirmOverwrite);
        if (!params.DefaultExt.empty())
            dlg.setDefaultSuffix(QString::fromStdString(params.DefaultExt));
        if (!params.FileName.empty())
            dlg.selectFile(QString::fromStdString(params.FileName));
        const QStringList filters = dlg.nameFilters();
        // The index is 1-based; one outside 1..count keeps Qt's own choice.
        if (params.FilterIndex >= 1 && params.FilterIndex <= filters.size())
            dlg.selectNameFilter(filters[params.FilterIndex - 1]);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        // The chosen filter is turned back into a 1-based index.
        const qsizetype chosen = filters.indexOf(dlg.selectedNameFilter());
        if (chosen >= 0)
            filterIndex = static_cast<int>(chosen) + 1;
        for (const QString& f : dlg.selectedFiles())
            paths.push_back(QFileInfo(f).absoluteFilePath().toStdString());
        return true;
    }

    bool ColorDialog(uint32_t& color) override {
        const QColor chosen = QColorDialog::getColor(ToQColor(color), QApplication::activeWindow());
        // An invalid colour means the dialog was cancelled; color is left unchanged.
        if (!chosen.isValid())
            return false;
        color = ToTColor(chosen);
        return true;
    }

    bool FontDialog(TFontRec& font) override {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, ToQFont(font), QApplication::activeWindow());
        if (!ok)
            return false;
        const uint32_t colour = font.Color; // the dialog has no colour
        font = ToFontRec(chosen);
        font.Color = colour;
        return true;
    }
};

// The single handler, with static storage, so the pointer given to SetPromptHandler stays valid.
TUiPrompts uiPrompts;

} // namespace

void InstallUiPrompts() {
    SetPromptHandler(&uiPrompts);
}
