// The about box against the emulated instrument: the composition lists the
// modules that are there, the server line and the recommendation follow the
// server's answer, and the box lays itself out around them.

#include "ui/DlgAbout.h"

#include "core/Globals.h"
#include "core/Kuf.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/gen_m.h"
#include "support/EmuLink.h"
#include "support/UiApp.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

int Bottom(const QWidget* w) {
    return w->y() + w->height();
}

TEST(AboutBox, CompositionServerLineAndRecommendation) {
    UiApp();
    struct Case {
        const char* what;
        bool modules; // generators, analyzers and a calibrated reflectometer
        bool serverAnswers;
        const char* names;
        const char* lastIdentity;
        const char* recommendation;
    };
    const Case cases[] = {
        {"bare system against a server of version 29", false, true, "DAQ\nSERVER", "V 29  KVX test",
         ""},
        {"every module, server silent", true, false,
         "DAQ\nGEN\nAUX GEN\nSPECTR ANAL\nSCALAR ANAL\nREFL\nSERVER", "Not identified",
         "(Recommended: V 29 - some functions may not work now)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmuLink link(0.2);
        link.Emu().SetVersion(29);
        link.Emu().SetIdentity("KVX test");
        if (!c.serverAnswers)
            link.Emu().WithFaults([](TEmuFaults& f) { f.ShortReply = {42}; });
        ASSERT_NE(KufObj, nullptr);
        TKuf& k = *KufObj;
        // The modules as the start-up creates them.
        k.Init();
        for (auto& g : k.Gen)
            if (g)
                g->Present = c.modules;
        if (k.Spe)
            k.Spe->Present = c.modules;
        if (k.Skalar)
            k.Skalar->Present = c.modules;
        if (k.Refl)
            k.Refl->CalOK = c.modules;
        if (c.modules) {
            ASSERT_TRUE(k.Gen[0] && k.Gen[1] && k.Spe && k.Skalar && k.Skalar->Det && k.Refl);
        }

        TDlgAbou box;
        box.SetBestSrvNum(29);
        box.FormShow();
        EXPECT_EQ(box.lbDevInfo1->text().toStdString(), c.names);
        const QStringList ids = box.lbDevInfo2->text().split('\n');
        EXPECT_EQ(ids.size(), box.lbDevInfo1->text().split('\n').size());
        EXPECT_EQ(ids.back().toStdString(), c.lastIdentity);
        EXPECT_EQ(box.lbKufInfo->text().toStdString(), k.IdString());
        EXPECT_EQ(box.lbBestSrv->text().toStdString(), c.recommendation);
        // Thirteen pixels per line; the OK button 6 pixels below the last
        // text, the client 4 pixels below it; the second column beside the
        // first.
        const int lines = static_cast<int>(ids.size());
        EXPECT_EQ(box.lbDevInfo1->height(), 13 * lines);
        EXPECT_EQ(box.lbDevInfo2->height(), 13 * lines);
        const QWidget* last = *c.recommendation ? box.lbBestSrv : box.lbDevInfo1;
        EXPECT_EQ(box.bOk->y(), Bottom(last) + 6);
        EXPECT_EQ(box.height(), Bottom(box.bOk) + 4);
        EXPECT_EQ(box.lbDevInfo2->y(), box.lbDevInfo1->y());
        EXPECT_GE(box.lbDevInfo2->x(), box.lbDevInfo1->x() + box.lbDevInfo1->width() + 8);
        EXPECT_EQ(box.lbKufInfo->y(), box.lbSystem->y());
        EXPECT_EQ(box.lbDevInfo1->y(), box.lbCompo->y() + 16);
        EXPECT_EQ(box.Bevel1->x(), 2);
        EXPECT_EQ(box.Bevel1->width(), box.width() - 4);
        EXPECT_NEAR(box.bOk->x() + box.bOk->width() / 2.0, box.width() / 2.0, 1.0);
        EXPECT_TRUE(box.lbExeInfo->text().startsWith("("));
    }
}

} // namespace
