// A first start of the simulation program and one sweep of its default
// model with the default layout: the graph window's information labels
// (time, generator power, power sum) stay in the margin above the plot,
// clear of the traces, of each other and of every text the chart draws
// itself (axis title, scale numbers, units, caption, legend), whatever the
// frame's size. Pictures of the graph window go under the build folder.

#include "sim/ProgramStart.h"

#include <QLabel>
#include <QRect>
#include <QSize>

#include <string>
#include <utility>
#include <vector>

namespace {

// The frame as the default layout places it (invalid size), or resized by
// the user before the start-up.
class DefaultModelSweep : public ProgramStartTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(DefaultModelSweep, InformationLabelsLeaveTheChartsOwnTextsClear) {
    const QSize frame = GetParam();
    StartAsTheProgramDoes(frame);
    std::vector<std::pair<QRect, std::string>> texts;
    GraphCanvas->TextLog = &texts;
    // The chart drawn anew with its texts noted: a sweep draws in the plot only.
    Use("Redraw1");
    // The spectrum analyzer and its power sum switched on, as a user would.
    SpectrumOn();
    Use("miViewSpePw");
    ASSERT_TRUE(Child1->lbSpePow->isVisible());
    SweepOnce();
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
        SCOPED_TRACE(l->objectName().toStdString() + " \"" + l->text().toStdString() + "\"");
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
            ? QString("default-sweep-labels-%1x%2.png").arg(frame.width()).arg(frame.height())
            : QString("default-sweep-labels.png");
    EXPECT_TRUE(Child1->grab().save(QString(SELVIK_PICTURE_DIR) + "/" + name));
    EXPECT_TRUE(prompts.Prompts().empty());
}

INSTANTIATE_TEST_SUITE_P(Frames, DefaultModelSweep,
                         ::testing::Values(QSize(), QSize(640, 480), QSize(1600, 1000)),
                         [](const ::testing::TestParamInfo<QSize>& p) {
                             return p.param.isValid() ? "Frame" + std::to_string(p.param.width()) +
                                                            "x" + std::to_string(p.param.height())
                                                      : std::string("DefaultFrame");
                         });

} // namespace
