// A first start of the simulation program and one sweep of its default
// model with the default layout: the graph window's information labels
// (time, generator power, power sum) stay in the margin above the plot,
// clear of the traces, of each other and of every text the chart draws
// itself (axis title, scale numbers, units, caption, legend), whatever the
// frame's size. Pictures of the graph window go under the build folder.
// The labels are measured in the font the test program finds (named in
// each failure): offscreen, and on an X server with the desktop's font.

#include "sim/ProgramStart.h"

#include <QAction>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QRect>
#include <QSize>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

// A frame size in the test's output; found beside QSize, in the global
// namespace.
static void PrintTo(const QSize& size, std::ostream* os) {
    if (size.isValid())
        *os << size.width() << "x" << size.height();
    else
        *os << "default frame";
}

namespace {

// The frame as the default layout places it (invalid size), or resized by
// the user before the start-up (kept inside the screen's work area).
class DefaultModelSweep : public ProgramStartTest, public ::testing::WithParamInterface<QSize> {
  protected:
    // `powerSumFont`: chosen for the power sum from its label's popup
    // before the sweep (null: the layout's font).
    void CheckLabelsLeaveTheChartsOwnTextsClear(const QString& picturePrefix,
                                                const TFontRec* powerSumFont = nullptr);
};
// The same on the X server's 1600 x 1000 screen.
class DefaultModelSweepX11 : public DefaultModelSweep {};

void DefaultModelSweep::CheckLabelsLeaveTheChartsOwnTextsClear(const QString& picturePrefix,
                                                               const TFontRec* powerSumFont) {
    const QSize frame = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartAsTheProgramDoes(frame));
    std::vector<std::pair<QRect, std::string>> texts;
    GraphCanvas->TextLog = &texts;
    // The chart drawn anew with its texts noted: a sweep draws in the plot only.
    Use("Redraw1");
    // The spectrum analyzer and its power sum switched on, as a user would.
    SpectrumOn();
    Use("miViewSpePw");
    ASSERT_TRUE(Child1->lbSpePow->isVisible());
    if (powerSumFont) {
        prompts.Font(*powerSumFont);
        QAction* font = nullptr;
        for (QAction* a : Child1->pmSpePow->actions())
            if (a->text() == "&Font...")
                font = a;
        ASSERT_NE(font, nullptr);
        font->trigger();
        ASSERT_EQ(prompts.Of(PromptScript::Kind::Font).size(), 1u);
        EXPECT_EQ(Child1->lbSpePow->font().pointSize(), powerSumFont->Size);
    }
    ASSERT_NO_FATAL_FAILURE(SweepOnce());
    ASSERT_EQ(KufObj->MeasCount, KufObj->N);
    // The chart drew its scale and title.
    ASSERT_FALSE(texts.empty());

    std::vector<QLabel*> shown;
    for (QLabel* l : {Child1->lbTime, Child1->lbGenPw, Child1->lbSpePow})
        if (l->isVisible())
            shown.push_back(l);
    // The time and the generator power as the setup says, the sum as switched.
    ASSERT_EQ(shown.size(), 3u);
    // The plot as the chart laid it out: its traces reach its top edge.
    const QRect plot(PlotLeft, PlotTop, PlotWidth, PlotHeight);
    for (QLabel* l : shown) {
        const QFontInfo font(l->font());
        SCOPED_TRACE(l->objectName().toStdString() + " \"" + l->text().toStdString() + "\" in " +
                     font.family().toStdString() + " " + std::to_string(font.pixelSize()) + " px");
        EXPECT_FALSE(l->text().isEmpty());
        const QRect r = l->geometry();
        EXPECT_TRUE(Child1->rect().contains(r));
        EXPECT_FALSE(r.intersects(plot)) << "label at " << r.x() << "," << r.y() << " " << r.width()
                                         << "x" << r.height() << ", plot top " << PlotTop;
        for (const auto& [where, text] : texts)
            EXPECT_FALSE(r.intersects(where))
                << "covers \"" << text << "\" at " << where.x() << "," << where.y() << " "
                << where.width() << "x" << where.height() << "; label at " << r.x() << "," << r.y()
                << " " << r.width() << "x" << r.height();
        for (QLabel* other : shown) {
            if (other != l) {
                EXPECT_FALSE(r.intersects(other->geometry())) << other->objectName().toStdString();
            }
        }
    }
    QDir().mkpath(SELVIK_PICTURE_DIR);
    const QString name =
        frame.isValid()
            ? QString("%1-%2x%3.png").arg(picturePrefix).arg(frame.width()).arg(frame.height())
            : picturePrefix + ".png";
    EXPECT_TRUE(Child1->grab().save(QString(SELVIK_PICTURE_DIR) + "/" + name));
    for (const PromptScript::Prompt& p : prompts.Prompts())
        EXPECT_EQ(p.kind, PromptScript::Kind::Font) << p.text;
}

TEST_P(DefaultModelSweep, InformationLabelsLeaveTheChartsOwnTextsClear) {
    CheckLabelsLeaveTheChartsOwnTextsClear("default-sweep-labels");
}

TEST_P(DefaultModelSweepX11, InformationLabelsLeaveTheChartsOwnTextsClear) {
    CheckLabelsLeaveTheChartsOwnTextsClear("default-sweep-labels-x11");
}

// A taller font for the power sum: the strip above the plot grows with it.
const TFontRec LargePowerSumFont{"Arial", 20, true};

TEST_P(DefaultModelSweep, ALargerPowerSumFontStaysAboveThePlot) {
    CheckLabelsLeaveTheChartsOwnTextsClear("large-power-sum-label", &LargePowerSumFont);
}

TEST_P(DefaultModelSweepX11, ALargerPowerSumFontStaysAboveThePlot) {
    CheckLabelsLeaveTheChartsOwnTextsClear("large-power-sum-label-x11", &LargePowerSumFont);
}

const auto FrameName = [](const ::testing::TestParamInfo<QSize>& p) {
    return p.param.isValid()
               ? "Frame" + std::to_string(p.param.width()) + "x" + std::to_string(p.param.height())
               : std::string("DefaultFrame");
};

INSTANTIATE_TEST_SUITE_P(Frames, DefaultModelSweepX11,
                         ::testing::Values(QSize(), QSize(640, 480), QSize(1600, 1000)), FrameName);

INSTANTIATE_TEST_SUITE_P(Frames, DefaultModelSweep,
                         ::testing::Values(QSize(), QSize(640, 480), QSize(1600, 1000)), FrameName);

} // namespace
