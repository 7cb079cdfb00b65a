#pragma once
// The status window as the program sets it up, for tests of the windows and
// commands that refresh its rows: made over the current globals, its
// refresh hooks installed, every row filled once; the window, the hooks it
// took over and the calibration's row refresh are put back at the end.
//
//     StatusWindow status;
//     ...run the wizard...
//     EXPECT_EQ(status.Row(PgRefl, 5), (Row{"Recalib", "ON ( a.rcl )"}));

#include "calib/RflCal.h"
#include "calib/TauxD.h"
#include "calib/Tdr.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "ui/Main.h"
#include "ui/StatFrm.h"
#include "ui/TmerD.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <string>
#include <utility>

// Shows the page and points at the name of `row` (a value row takes clicks
// only under the pointing hand), then clicks it.
inline void ClickStatusRow(TStatForm& stat, int page, int row, int x = 10) {
    stat.SetActivePage(page);
    TStatGrid* g = stat.Grid(page);
    const QPoint at(x, g->CellRect(0, row).center().y());
    QTest::mouseMove(g, at);
    QMouseEvent move(QEvent::MouseMove, at, g->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(g, &move);
    QTest::mouseClick(g, Qt::LeftButton, Qt::NoModifier, at);
}

struct StatusWindow {
    using Row = std::pair<std::string, std::string>; // name, value

    StatusWindow() {
        StatForm = new TStatForm;
        InstallStatusHooks();
        StatForm->FillStatusAll();
    }
    ~StatusWindow() {
        delete StatForm;
        StatForm = old_;
        MainHooks = main_;
        DisplayHooks = display_;
        TdrModeHooks = tdrMode_;
        KufHooks = kuf_;
        TdrHooks = tdr_;
        MauxHooks = maux_;
        if (TRflCal* c = Cal())
            c->RefreshStatusRow = rflRow_;
    }
    StatusWindow(const StatusWindow&) = delete;
    StatusWindow& operator=(const StatusWindow&) = delete;

    TStatForm& Form() const { return *StatForm; }
    Row At(int page, int row) const {
        TStatGrid* g = StatForm->Grid(page);
        return {g->Cell(0, row), g->Cell(1, row)};
    }
    // Overwrites a row's value, so that a later check sees whether it was
    // written again.
    void Stale(int page, int row) const { StatForm->Grid(page)->SetCell(1, row, "stale"); }

  private:
    static TRflCal* Cal() {
        return KufObj && KufObj->Refl && KufObj->Refl->Cal ? KufObj->Refl->Cal.get() : nullptr;
    }
    TStatForm* old_ = StatForm;
    TMainHooks main_ = MainHooks;
    TDisplayHooks display_ = DisplayHooks;
    TTdrModeHooks tdrMode_ = TdrModeHooks;
    TKufHooks kuf_ = KufHooks;
    TTdrHooks tdr_ = TdrHooks;
    TMauxHooks maux_ = MauxHooks;
    std::function<void(int32_t)> rflRow_ = Cal() ? Cal()->RefreshStatusRow : nullptr;
};
