#pragma once
// The texts walk of a started program: every window the menus and tool
// buttons open, opened as the user opens it, its boxes filled with the
// longest values they take (the others keep the default setup's), then each
// edit, label, button, group title, column title and cell measured against
// its box with the window's own font (support/TextCuts.h). Under the tests
// every family the windows ask for resolves to the desktop's DejaVu Sans; a
// failure names the font measured. A picture of each window goes under the
// build folder. The windows both programs share are listed here; each
// program's test adds its own.

#include "calib/DlgCable.h"
#include "calib/DlgEta.h"
#include "calib/Im3Frm.h"
#include "calib/ResonFrm.h"
#include "calib/RflCal.h"
#include "calib/ScCalFrm.h"
#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/NewStr.h"
#include "core/PwmFrm.h"
#include "core/TrkFrm.h"
#include "support/TextCuts.h"
#include "support/WizardDriver.h"
#include "ui/DbgFrm.h"
#include "ui/DlgAbout.h"
#include "ui/DlgFreq.h"
#include "ui/DlgMemo.h"
#include "ui/DlgScale.h"
#include "ui/InputFrm.h"
#include "ui/MrkFrm.h"
#include "ui/MswLst.h"
#include "ui/StatFrm.h"
#include "ui/UiPrompt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace windowwalk {

// The widest of the texts a number field shows, with the routine it is shown
// by: the extremes of its sign, digits and exponent.
inline QString WidestOf(const std::vector<std::string>& texts, const QFont& font) {
    QString widest;
    for (const std::string& t : texts) {
        const QString q = QString::fromLatin1(t.c_str());
        if (textcuts::Advance(font, q) > textcuts::Advance(font, widest))
            widest = q;
    }
    return widest;
}

inline std::vector<std::string> Text3Samples() {
    std::vector<std::string> out;
    for (Extended v : {-9999.999L, -0.09999L, -1.234567e-12L, -1.234567e12L, -123.4567L})
        out.push_back(FloatToText3(v));
    return out;
}

inline std::vector<std::string> FreSamples(bool blank = false, bool negative = false) {
    std::vector<std::string> out;
    for (int32_t count : {2147483647, 99999999, 123456789})
        out.push_back(FreToText(count, blank));
    if (negative)
        out.push_back(FreToText(-2123456789, blank));
    return out;
}

inline void Fill(const std::vector<QLineEdit*>& edits, const QString& text) {
    for (QLineEdit* e : edits)
        e->setText(text);
}

// Lets the layouts settle, writes the window's picture and measures it.
inline void CheckWindowTexts(QWidget* w, const std::string& picture) {
    ASSERT_NE(w, nullptr);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w, 2000));
    QCoreApplication::processEvents();
    QDir().mkpath(SELVIK_PICTURE_DIR);
    w->grab().save(QString(SELVIK_PICTURE_DIR) + "/" + QString::fromStdString(picture));
    const std::vector<std::string> cuts = TextCuts(w);
    std::string all;
    for (const std::string& c : cuts)
        all += "\n  " + c;
    EXPECT_TRUE(cuts.empty()) << "measured with " << FontMeasured(w) << ":" << all;
}

struct TWalkWindow {
    std::string name;
    // Opens the window and fills it; the window to measure. A modal window's
    // `open` runs the command that shows it and returns when it has closed.
    std::function<QWidget*()> open;
    // For a modal window: fills it once it is up, before it is measured.
    std::function<void(QWidget*)> fill = {};
    bool modal = false;
    // Left open for the next window of the walk (another page of it).
    bool keep = false;
};

// Opens, measures and closes each window in turn; the pictures are named
// with `prefix`. A modal window is closed as Esc closes it.
inline void WalkWindows(const std::vector<TWalkWindow>& windows, const std::string& prefix) {
    for (const TWalkWindow& w : windows) {
        SCOPED_TRACE(w.name);
        const std::string picture = prefix + w.name + ".png";
        if (w.modal) {
            bool seen = false;
            ModalDriver drive([&](QWidget* m) {
                if (seen)
                    return;
                seen = true;
                if (w.fill)
                    w.fill(m);
                CheckWindowTexts(m, picture);
                if (auto* d = qobject_cast<QDialog*>(m))
                    d->reject();
                else
                    m->close();
            });
            w.open();
            EXPECT_TRUE(seen) << "no window came up";
            continue;
        }
        QWidget* win = w.open();
        CheckWindowTexts(win, picture);
        if (win && !w.keep)
            win->hide();
    }
}

// The frequency dialog's box `e` typed into and left as a user does (the
// focus events sent straight to the box, as a Tab key moves them).
inline void TypeAndLeave(TDlgFre& d, TFreEdit e, const QString& text) {
    QLineEdit* ed = d.Edits.at(e);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(ed, &in);
    ed->setText(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(ed, &out);
}

// Brings sheet `s` of the frequency dialog to front as the program does,
// which is no change of the distribution.
inline void FrontSheet(TDlgFre& d, TFreSheet s) {
    const QSignalBlocker quiet(d.pcFreq);
    d.pcFreq->setCurrentIndex(s);
}

// How the walk reaches the program: a menu item or tool button used as the
// user uses it, and one sweep to its end.
struct TWalkProgram {
    std::function<void(const char*)> use;
    std::function<void()> sweep;
};

// The windows both programs open from their menus and tool buttons.
inline std::vector<TWalkWindow> SharedWalkWindows(const TWalkProgram& p) {
    using E = TFreEdit;
    std::vector<TWalkWindow> w;
    w.push_back({"im3-calculator", [p]() -> QWidget* {
                     p.use("miIm3Frm");
                     TIm3Frm& f = *Im3Frm;
                     // Pout and IM3 alike give an IP3 of the same value, shown bold.
                     Fill({f.edOutPw, f.edIm3Pw, f.edIp3}, "-888.88");
                     QTest::mouseClick(f.bEvalIp3, Qt::LeftButton);
                     EXPECT_EQ(f.edIp3->text(), "-888.88");
                     EXPECT_TRUE(f.edIp3->font().bold());
                     return &f;
                 }});
    w.push_back({"cable-manager",
                 []() -> QWidget* {
                     TDlgCbl& d = *DlgCbl;
                     d.FormShow();
                     const QFont& font = d.edCharImp->font();
                     Fill({d.edCharImp, d.edCapac, d.edVeloc, d.edTestL, d.edTestAtt,
                           d.edTestAttPerM, d.edLoAtt, d.edHiAtt},
                          WidestOf(Text3Samples(), font));
                     Fill({d.edTestF, d.edLoFreq, d.edHiFreq}, WidestOf(FreSamples(), font));
                     // A loss factor as the finder computes it, to thirteen digits.
                     Fill({d.edCondLoss, d.edDielLoss},
                          WidestOf({FloatToTextExp(-1.234567890123e-12L, 13, true)}, font));
                     return &d;
                 },
                 {},
                 false,
                 true});
    w.push_back({"cable-manager-finder",
                 []() -> QWidget* {
                     QTest::mouseClick(DlgCbl->bFindLossFact, Qt::LeftButton);
                     return DlgCbl;
                 },
                 {},
                 false,
                 true});
    w.push_back({"cable-catalogue", []() -> QWidget* {
                     DlgCbl->pcCable->setCurrentIndex(1);
                     return DlgCbl;
                 }});
    w.push_back({"recalibration-standards", []() -> QWidget* {
                     DlgRflEta->PriradEtaPtrTyp(&KufObj->Refl->Cal->Recal.Et, 0);
                     DlgRflEta->NaplnForm();
                     return DlgRflEta;
                 }});

    // The frequency dialog as the user met it: a 5 GHz span, then a centre
    // of 1.2678125 GHz; every box shows its value from the first digit.
    w.push_back({"frequency-menu-typed",
                 []() -> QWidget* {
                     TDlgFre& d = *DlgFre;
                     d.show();
                     FrontSheet(d, ShLin);
                     TypeAndLeave(d, E::LinBandwidth, "5G");
                     TypeAndLeave(d, E::LinFcenter, "1.2678125G");
                     for (const auto& [e, ed] : d.Edits)
                         EXPECT_EQ(ed->cursorPosition(), 0) << ed->text().toStdString();
                     return &d;
                 },
                 {},
                 false,
                 true});
    // Then each sheet with the widest values its boxes take.
    const auto sheet = [](TFreSheet s, std::function<void(TDlgFre&)> fill) {
        return [s, fill]() -> QWidget* {
            TDlgFre& d = *DlgFre;
            FrontSheet(d, s);
            fill(d);
            return &d;
        };
    };
    const auto counts = [](TDlgFre& d, std::vector<E> boxes, const char* text) {
        for (E e : boxes)
            d.Edits.at(e)->setText(text);
    };
    w.push_back({"frequency-menu-single",
                 sheet(ShSingle,
                       [counts](TDlgFre& d) {
                           d.Edits.at(E::SingleFreq)
                               ->setText(WidestOf(FreSamples(), d.Edits.at(E::SingleFreq)->font()));
                           counts(d, {E::SingleNPoints}, "2048");
                       }),
                 {},
                 false,
                 true});
    w.push_back(
        {"frequency-menu-lin",
         sheet(ShLin,
               [counts](TDlgFre& d) {
                   const QFont& font = d.Edits.at(E::LinFstart)->font();
                   for (E e : {E::LinFstart, E::LinFstop, E::LinFcenter, E::LinIncrement})
                       d.Edits.at(e)->setText(WidestOf(FreSamples(), font));
                   d.Edits.at(E::LinBandwidth)->setText(WidestOf(FreSamples(false, true), font));
                   counts(d, {E::LinNPoints}, "2048");
               }),
         {},
         false,
         true});
    w.push_back({"frequency-menu-log",
                 sheet(ShLog,
                       [counts](TDlgFre& d) {
                           const QFont& font = d.Edits.at(E::LogFstart)->font();
                           for (E e : {E::LogFstart, E::LogFstop})
                               d.Edits.at(e)->setText(WidestOf(FreSamples(), font));
                           counts(d, {E::LogNPoints}, "2048");
                       }),
                 {},
                 false,
                 true});
    w.push_back({"frequency-menu-channels",
                 sheet(ShChnls,
                       [counts](TDlgFre& d) {
                           counts(d, {E::ChnStart}, "-50");
                           counts(d, {E::ChnStop}, "886");
                       }),
                 {},
                 false,
                 true});
    w.push_back({"frequency-menu-list", sheet(ShList, [](TDlgFre& d) {
                     Fill({d.edListFstart, d.edListFstop},
                          WidestOf(FreSamples(true), d.edListFstart->font()));
                     d.edListNPoints->setText("2048");
                 })});

    w.push_back({"scale-menu", []() -> QWidget* { return DlgScales; }});
    w.push_back({"system-status", []() -> QWidget* { return StatForm; }});
    w.push_back({"w-meter", []() -> QWidget* { return PwmForm; }});
    w.push_back({"scalar-calibration", []() -> QWidget* { return ScCalF; }});
    w.push_back({"tracking-setup", []() -> QWidget* {
                     TrackFrm->show();
                     // The IF of type 9 shows negative.
                     std::vector<std::string> fres = FreSamples(true);
                     fres.push_back(FreToText(-2147483647, true));
                     TrackFrm->edFshift->setText(WidestOf(fres, TrackFrm->edFshift->font()));
                     return TrackFrm;
                 }});
    w.push_back({"about", []() -> QWidget* { return DlgAbou; }});
    w.push_back({"debug-info", []() -> QWidget* { return DbgForm; }});
    w.push_back({"memo", []() -> QWidget* { return MemoForm; }});
    w.push_back({"memory-sweeps-list", [p]() -> QWidget* {
                     p.use("sbAddMem");
                     p.use("miMemList");
                     return MswList;
                 }});
    w.push_back({"resonator", [p]() -> QWidget* {
                     p.use("miReson");
                     return ResonForm;
                 }});
    // Nine markers on a measured sweep, with their Info column.
    w.push_back({"markers-window", [p]() -> QWidget* {
                     p.sweep();
                     p.use("AllMrkOn");
                     if (!MrkForm->isVisible())
                         p.use("ViewMrk");
                     MrkForm->SetInfoVisible(true);
                     return MrkForm;
                 }});
    w.push_back({"markers-manager",
                 [p]() -> QWidget* {
                     p.use("miMrkMngr");
                     return nullptr;
                 },
                 {},
                 true});
    // The program's input window, as the items that ask for a value open
    // it, holding the widest frequency.
    w.push_back({"input-window",
                 [p]() -> QWidget* {
                     TPromptHandler& script = PromptHandler();
                     InstallUiPrompts();
                     p.use("PwmFr");
                     SetPromptHandler(&script);
                     return nullptr;
                 },
                 [](QWidget* m) {
                     auto* f = qobject_cast<TInputForm*>(m);
                     ASSERT_NE(f, nullptr);
                     f->edValue->setText(WidestOf(FreSamples(), f->edValue->font()));
                 },
                 true});
    return w;
}

} // namespace windowwalk
