// The frequency dialog's window and its frequency view, offscreen: typed
// boxes, Enter, Escape and the title-bar close, OK in a time-domain display,
// Help; the main window's Freq item and tool button open it.

#include "ui/DlgFreq.h"

#include "FreRig.h"
#include "HelpCapture.h"

#include "core/TauxD.h"
#include "support/PromptScript.h"
#include "support/TextCuts.h"
#include "support/UiApp.h"
#include "ui/DlgViewF.h"
#include "ui/Main.h"
#include "ui/TmerD.h"

#include <QAction>
#include <QButtonGroup>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
using namespace frerig;

void Open(TDlgFre& d) {
    d.show();
    QCoreApplication::processEvents();
}

// The focus moves as a Tab key moves it (sent straight to the box: the
// offscreen platform has no active window to move it in).
void Focus(QLineEdit* ed, QEvent::Type type) {
    QFocusEvent e(type, Qt::TabFocusReason);
    QCoreApplication::sendEvent(ed, &e);
}

// Types into a box as a user does: the focus comes in, the old text is
// replaced.
void TypeInto(TDlgFre& d, E e, const QString& text) {
    QLineEdit* ed = d.Edits.at(e);
    Focus(ed, QEvent::FocusIn);
    ed->selectAll();
    QTest::keyClicks(ed, text);
}

// The focus leaves the box.
void Leave(TDlgFre& d, E e) {
    Focus(d.Edits.at(e), QEvent::FocusOut);
}

std::string Text(TDlgFre& d, E e) {
    return d.Edits.at(e)->text().toStdString();
}

// Escape, the close button of the title bar and Cancel put everything back,
// whatever was typed, picked or loaded, and send nothing.
TEST(DlgFreWindow, EveryWayOutButOkLeavesThePlanAsItWas) {
    UiApp();
    const std::vector<std::pair<const char*, std::function<void(TDlgFre&)>>> ways = {
        {"Escape", [](TDlgFre& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"title bar", [](TDlgFre& d) { d.close(); }},
        {"Cancel", [](TDlgFre& d) { d.BCancel->click(); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        FreRig r;
        // A logarithmic frequency axis on a user scale.
        DisplObj->CurX().Blin = false;
        DisplObj->CurY().UseDflt = false;
        const Snapshot before(*r.k);
        TDlgFre d(*r.k, *DisplObj);
        Open(d);
        ASSERT_EQ(d.pcFreq->currentIndex(), ShLin);
        TypeInto(d, E::LinFstop, "30G");
        Leave(d, E::LinFstop);
        EXPECT_EQ(Text(d, E::LinFstop), "3GHz");
        d.Presets[FullBandPreset]->click();
        d.pcFreq->setCurrentIndex(ShChnls);
        d.rgPoints->button(3)->click();
        TypeInto(d, E::ChnStart, "3");
        r.Emu().ClearCodesSeen();
        leave(d);
        // The box that had the focus loses it as the window goes.
        Leave(d, E::ChnStart);
        QCoreApplication::processEvents();
        EXPECT_FALSE(d.isVisible());
        ExpectSame(before, Snapshot(*r.k));
        EXPECT_TRUE(r.Emu().CodesSeen().empty());
    }
}

// A value typed and confirmed with Enter is taken by OK without leaving the
// box; the table goes to the server.
TEST(DlgFreWindow, EnterConfirmsTheBoxAndSends) {
    UiApp();
    FreRig r;
    TDlgFre d(*r.k, *DisplObj);
    Open(d);
    d.pcFreq->setCurrentIndex(ShLog);
    EXPECT_EQ(r.k->Plan().Fdistri, FdLog);
    TypeInto(d, E::LogFstart, "10 ");
    Leave(d, E::LogFstart);
    TypeInto(d, E::LogNPoints, "21");
    QTest::keyClick(d.Edits.at(E::LogNPoints), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(r.k->Plan().Fdistri, FdLog);
    ASSERT_EQ(r.k->N, 21);
    EXPECT_EQ(r.k->Fr[0], 10 * MHz);
    EXPECT_EQ(r.k->Fr[20], 600 * MHz);
    const TEmuBytes sent = r.Emu().PlanBlock();
    EXPECT_EQ(sent, TEmuBytes(r.k->PlanBlock.begin(), r.k->PlanBlock.end())) << r.Emu().Log();
}

// The sheet shown follows the plan; a sheet brought to front by the program
// changes nothing, one picked by the user changes the distribution.
TEST(DlgFreWindow, SheetsAndButtonsFollowThePlan) {
    UiApp();
    FreRig r;
    r.k->Plan().Fdistri = FdList;
    TDlgFre d(*r.k, *DisplObj);
    Open(d);
    EXPECT_EQ(d.pcFreq->currentIndex(), ShList);
    EXPECT_FALSE(d.bOk->isEnabled());
    EXPECT_EQ(d.lbInfoTxt->text(), "List is empty: LOAD freq or choose another sheet");
    EXPECT_FALSE(d.bMrkSwp->isEnabled());
    PromptScript script;
    script.Button(mrOk);
    d.Presets[1]->click(); // GSM lies inside 1 MHz .. 3 GHz
    EXPECT_EQ(d.pcFreq->currentIndex(), ShLin);
    EXPECT_EQ(Text(d, E::LinFstart), "880MHz");
    EXPECT_TRUE(d.bOk->isEnabled());
    d.pcFreq->setCurrentIndex(ShSingle);
    EXPECT_EQ(r.k->Plan().Fdistri, FdSingle);
    EXPECT_FALSE(d.bViewF->isEnabled());
    d.RBIncrement->click();
    EXPECT_TRUE(r.k->Plan().Bincr);
    EXPECT_TRUE(d.Edits.at(E::LinIncrement)->isEnabled());
    EXPECT_FALSE(d.Edits.at(E::LinNPoints)->isEnabled());
    d.reject();
}

// Long values, typed as a user types them, are shown whole and from their
// first digit on every sheet, in the desktop's font: a centre of 1.2678125
// GHz after a 5 GHz span, and a band from 20.88888888 GHz down to 999.99999
// MHz (a negative span, the widest centre and increment).
TEST(DlgFreWindow, LongValuesShowWholeFromTheirFirstDigit) {
    UiApp();
    struct Case {
        const char* name;
        std::vector<std::pair<E, QString>> typed;
        E box;
        const char* shows;
    };
    const std::vector<Case> cases = {
        {"centre after a wide span",
         {{E::LinBandwidth, "5G"}, {E::LinFcenter, "1.2678125G"}},
         E::LinFcenter,
         "1.2678125GHz"},
        {"stop below start",
         {{E::LinFstart, "20.88888888G"}, {E::LinFstop, "999.99999M"}},
         E::LinBandwidth,
         "-19.88888889GHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreRig r(1 * MHz, 21 * GHz);
        TDlgFre d(*r.k, *DisplObj);
        Open(d);
        for (const auto& [box, text] : c.typed) {
            TypeInto(d, box, text);
            Leave(d, box);
        }
        EXPECT_EQ(Text(d, c.box), c.shows);
        for (int sheet = ShSingle; sheet <= ShList; ++sheet) {
            const QSignalBlocker quiet(d.pcFreq);
            d.pcFreq->setCurrentIndex(sheet);
            QCoreApplication::processEvents();
            std::vector<std::string> cuts;
            for (const QLineEdit* ed : d.findChildren<QLineEdit*>()) {
                if (!ed->isVisibleTo(&d))
                    continue;
                textcuts::CheckEdit(ed, cuts);
                EXPECT_EQ(ed->cursorPosition(), 0) << ed->text().toStdString();
            }
            EXPECT_TRUE(cuts.empty()) << "sheet " << sheet << ", " << FontMeasured(&d) << ": "
                                      << (cuts.empty() ? "" : cuts.front());
        }
        d.reject();
    }
}

// The view opened from the dialog shows the built table.
TEST(DlgFreWindow, ViewShowsTheBuiltTable) {
    UiApp();
    FreRig r;
    TDlgFre d(*r.k, *DisplObj);
    Open(d);
    QTimer::singleShot(0, d.View(), [&d] { d.View()->bClose->click(); });
    d.bViewF->click();
    const TFreView& v = d.View()->View();
    EXPECT_EQ(v.Count, 101);
    EXPECT_EQ(d.View()->SGViewFreq->model()->columnCount(), 8);
    EXPECT_EQ(d.View()->SGViewFreq->model()->index(1, 1).data().toString(), "500 MHz");
    EXPECT_EQ(d.View()->SGViewFreq->model()->index(0, 2).data().toString(), " #");
    d.reject();
}

// The Freq item and the tool button open the dialog modally through the main
// window's command table.
TEST(DlgFreWindow, FreqItemAndButtonOpenTheDialog) {
    UiApp();
    FreRig r;
    TForm1 form;
    CreateDlgFre(form);
    ASSERT_NE(DlgFre, nullptr);
    for (const char* item : {"Freq1", "sbFreq1"}) {
        SCOPED_TRACE(item);
        EXPECT_TRUE(form.HasCommand(std::string(item) + "Click"));
        bool shown = false;
        QTimer::singleShot(0, DlgFre, [&shown] {
            shown = DlgFre->isVisible() && DlgFre->isModal();
            DlgFre->reject();
        });
        form.Item(item)->trigger();
        EXPECT_TRUE(shown);
    }
    delete DlgFre;
    EXPECT_EQ(DlgFre, nullptr);
}

// OK takes the plan in every display; the table is rebuilt and sent only
// while a frequency display is shown (a time-domain display plans its own
// frequencies). Either way the measured points are dropped.
TEST(DlgFreWindow, OkInATimeDomainDisplayTakesThePlanButSendsNothing) {
    UiApp();
    const int types[] = {DtLogMag, DtTrueTdr, DtVswrTdr};
    for (const int type : types) {
        SCOPED_TRACE(DisplTypeNames[type]);
        FreRig r;
        const bool tdr = InTypeSet(TdrDisplayTypes, type);
        DisplObj->Typ = static_cast<uint8_t>(type);
        r.k->MeasCount = 101;
        SetShownPoints(101);
        const Snapshot before(*r.k);
        const TEmuBytes sentBefore = r.Emu().PlanBlock();
        r.Emu().ClearCodesSeen();
        TDlgFre d(*r.k, *DisplObj);
        Open(d);
        TypeInto(d, E::LinFstart, "700");
        Leave(d, E::LinFstart);
        TypeInto(d, E::LinFstop, "800M");
        Leave(d, E::LinFstop);
        TypeInto(d, E::LinNPoints, "51");
        d.bOk->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        const TFreAttr& a = r.k->Plan();
        EXPECT_EQ(a.Fdistri, FdLinear);
        EXPECT_EQ(a.Fstart, 700 * MHz);
        EXPECT_EQ(a.Fstop, 800 * MHz);
        EXPECT_EQ(a.Nlin, 51);
        EXPECT_EQ(r.k->MeasCount, 0);
        EXPECT_EQ(ShownPoints, 0);
        if (tdr) {
            EXPECT_TRUE(r.Emu().CodesSeen().empty()) << r.Emu().Log();
            EXPECT_EQ(r.Emu().PlanBlock(), sentBefore);
            EXPECT_EQ(r.k->N, before.n);
            EXPECT_EQ(r.k->Fr, before.fr);
            EXPECT_EQ(r.k->PlanBlock, before.block);
        } else {
            ASSERT_EQ(r.k->N, 51);
            EXPECT_EQ(r.k->Fr[0], 700 * MHz);
            EXPECT_EQ(r.k->Fr[50], 800 * MHz);
            EXPECT_EQ(r.Emu().PlanBlock(), TEmuBytes(r.k->PlanBlock.begin(), r.k->PlanBlock.end()))
                << r.Emu().Log();
        }
    }
}

// A list loaded in the dialog is the user's: OK builds a table without its
// repeated entry, but the list keeps every entry and its count for the next
// time the dialog is opened.
TEST(DlgFreWindow, OkBuildsTheTableAndKeepsTheListAsLoaded) {
    UiApp();
    FreRig r;
    const std::vector<int32_t> loaded = {1 * MHz, 3 * MHz, 4 * MHz, 4 * MHz};
    TFreFileData file;
    file.Comment = "four";
    file.NList = static_cast<int32_t>(loaded.size());
    std::copy(loaded.begin(), loaded.end(), file.List.begin());
    const std::vector<uint8_t> bytes = EncodeFreFile(file, FreSelList);
    const std::string path = r.File("four.fre", std::string(bytes.begin(), bytes.end()));

    TDlgFre d(*r.k, *DisplObj);
    Open(d);
    PromptScript script;
    script.File(path);
    QTest::mouseClick(d.bLoadBin, Qt::LeftButton);
    ASSERT_EQ(d.pcFreq->currentIndex(), ShList);
    EXPECT_EQ(d.edListNPoints->text(), "4");
    QTest::mouseClick(d.bOk, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(script.AllAnswered());

    // The table: the repeated 4 MHz once.
    EXPECT_EQ(r.k->Plan().Fdistri, FdList);
    EXPECT_EQ(std::vector<int32_t>(r.k->Fr.begin(), r.k->Fr.begin() + r.k->N),
              (std::vector<int32_t>{1 * MHz, 3 * MHz, 4 * MHz}));
    // The list as loaded, also when the dialog is opened again.
    Open(d);
    EXPECT_EQ(d.pcFreq->currentIndex(), ShList);
    EXPECT_EQ(d.edListNPoints->text(), "4");
    EXPECT_EQ(r.k->Nlist, 4);
    EXPECT_EQ(std::vector<int32_t>(r.k->FrList.begin(), r.k->FrList.begin() + 4), loaded);
    QTest::mouseClick(d.bOk, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.k->N, 3);
    EXPECT_EQ(r.k->Nlist, 4);
    EXPECT_EQ(std::vector<int32_t>(r.k->FrList.begin(), r.k->FrList.begin() + 4), loaded);
}

// Help opens the page on choosing frequencies through the program's help
// wiring, and leaves the dialog and the plan as they were.
TEST(DlgFreWindow, HelpOpensItsPage) {
    UiApp();
    FreRig r;
    TForm1 form;
    CreateDlgFre(form);
    ASSERT_NE(DlgFre, nullptr);
    HelpCapture help;
    const Snapshot before(*r.k);
    Open(*DlgFre);
    PromptScript script;
    DlgFre->bHelp->click();
    EXPECT_TRUE(script.Prompts().empty());
    ASSERT_EQ(help.opened.size(), 1u);
    EXPECT_EQ(help.opened[0], HelpCapture::Page("How to Select Measurement Frequencies"));
    EXPECT_TRUE(QFileInfo(help.opened[0].toLocalFile()).isFile());
    EXPECT_TRUE(DlgFre->isVisible());
    DlgFre->reject();
    ExpectSame(before, Snapshot(*r.k));
    delete DlgFre;
}

} // namespace
