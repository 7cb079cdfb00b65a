/*
 * Checks the display's marker logic against globals built fresh for each test: switching markers
 * on and off, which markers are allowed, stepping, the delta pair, trace channels per present
 * device, XOR drawing of glyphs, and writing and reading the setup section. The fixture creates
 * the globals and installs the reflectometer, scalar and spectrum modules, with only the scalar
 * not shown. It picks a LogMag display and routes the marker hooks to its own window flag and row
 * list. Tests call the free functions and then read the shared MrkSet, index and position arrays.
 * Drawing tests build a GraphRig and call ComputeLayout before any glyph lands on its image.
 */
#include "ui/MrkD.h"

#include "core/Globals.h"
#include "core/Kuf.h"
#include "core/NewStr.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "support/GraphRig.h"
#include "support/SectionFeed.h"
#include "support/TempHome.h"
#include "ui/TmerD.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Globals as the program has them, the reflectometer shown on a LogMag
// display, and a marker window that is open (counted hook calls).
class Markers : public ::testing::Test {
  protected:
    void SetUp() override {
        CreateGlobals();
        // The modules as the instrument's start-up makes them.
        KufObj->Refl = std::make_unique<TRefl>();
        KufObj->Skalar = std::make_unique<TSkalar>();
        KufObj->Spe = std::make_unique<TSpe>();
        KufObj->Refl->Present = true;
        KufObj->Refl->ShownNow = true;
        KufObj->Skalar->Present = true;
        KufObj->Skalar->ShownNow = false;
        KufObj->Spe->Present = true;
        KufObj->Spe->ShownNow = true;
        DisplObj->Typ = DtLogMag;
        // The hooks are reset first so nothing set by an earlier test remains. Both lambdas
        // capture this, so the window flag and the cleared-row list are this fixture's own.
        MarkerHooks = TMarkerHooks{};
        MarkerHooks.MarkerWindowVisible = [this] { return windowOpen; };
        MarkerHooks.ClearInfoCell = [this](int row) { clearedRows.push_back(row); };
    }
    void TearDown() override {
        // Cleared before FreeGlobals so that no hook keeps a lambda capturing this fixture after
        // the fixture is destroyed.
        MarkerHooks = TMarkerHooks{};
        FreeGlobals();
    }

    // Lists in ascending order the marker numbers 1..TypMrkMax whose IsOn flag is set in the
    // current MrkSet. Index 0 is never looked at.
    std::vector<int> OnMarkers() const {
        std::vector<int> on;
        for (int n = 1; n <= TypMrkMax; ++n)
            if (MrkSet.IsOn[n])
                on.push_back(n);
        return on;
    }

    TempHome home;
    // Read by the MarkerWindowVisible hook. Setting it to false makes UpdateMarkersAllowed refuse
    // markers 1..3 in AllowedFollowsTheDeviceAndTheMarkerWindow.
    bool windowOpen = true;
    // Row numbers passed to the ClearInfoCell hook, in call order. Switching on 1..2 and then 1..5
    // records 1..5, one entry for each newly switched marker.
    std::vector<int> clearedRows;
};

// Captures what WriteMarkersSetup writes. The round-trip test shows it uses CRLF line ends and
// ends with a blank line.
std::string Section() {
    std::ostringstream os;
    WriteMarkersSetup(os);
    return os.str();
}

// Hands each key/value pair that FeedSection yields to AnalyzeMarkersIni. SetupKeysOutOfRange
// passes text without a section header.
void ReadSection(const std::string& text) {
    FeedSection(text,
                [](const std::string& key, const std::string& v) { AnalyzeMarkersIni(key, v); });
}

TEST_F(Markers, SwitchingOnAndOff) {
    MarkersOn(2);
    EXPECT_EQ(OnMarkers(), (std::vector<int>{1, 2}));
    EXPECT_EQ(MrkSet.Act, 2); // the highest allowed becomes active when 9 is not
    // Marker 1 is made active before MarkersOn(5), so the next checks show that switching more
    // markers on keeps an active marker that is already on.
    SetActiveMarker(1);
    // Marker 5 switches 1..5 on; the active marker stays.
    MarkersOn(5);
    EXPECT_EQ(OnMarkers(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(MrkSet.Act, 1);
    EXPECT_TRUE(MrkSet.Some);
    EXPECT_EQ(MrkSet.Mset, MrkBit(1) | MrkBit(2) | MrkBit(3) | MrkBit(4) | MrkBit(5));
    EXPECT_EQ(clearedRows, (std::vector<int>{1, 2, 3, 4, 5}));

    // Numbers outside 0..9 do nothing.
    for (int n : {-1, 10, 250, 255})
        MarkersOn(n);
    EXPECT_EQ(OnMarkers().size(), 5u);

    // NextMarkerOn adds marker 6. The two LastMarkerOff calls then remove the two highest, 6 and
    // 5, which leaves 1..4.
    NextMarkerOn();
    EXPECT_EQ(OnMarkers().size(), 6u);
    LastMarkerOff();
    LastMarkerOff();
    EXPECT_EQ(OnMarkers(), (std::vector<int>{1, 2, 3, 4}));

    // Delta readout ends when marker 1 goes off; the active marker moves to
    // the highest one left.
    MrkSet.Bdelta = true;
    // DeltaAllow is set here so that the check after MarkersOffFrom shows the switch-off cleared
    // it, rather than it never having been set.
    UpdateMarkerAllowed(1);
    EXPECT_TRUE(MrkSet.DeltaAllow);
    MarkersOffFrom(1);
    EXPECT_TRUE(OnMarkers().empty());
    EXPECT_FALSE(MrkSet.Bdelta);
    EXPECT_FALSE(MrkSet.DeltaAllow);
    EXPECT_FALSE(MrkSet.Some);
    // With no marker left on, Act falls back to 9.
    EXPECT_EQ(MrkSet.Act, 9);
}

TEST_F(Markers, AllowedFollowsTheDeviceAndTheMarkerWindow) {
    MarkersOn(3);
    MrkSet.MrkDev[2] = 1; // scalar analyzer, not in this display
    MrkSet.MrkDev[3] = 2; // spectrum analyzer, shown
    // Marker 1 keeps its default device and stays allowed. Marker 2's scalar device is present but
    // not shown, so it is refused.
    UpdateMarkersAllowed();
    EXPECT_TRUE(MrkSet.Allowed[1]);
    EXPECT_FALSE(MrkSet.Allowed[2]);
    EXPECT_TRUE(MrkSet.Allowed[3]);

    windowOpen = false;
    UpdateMarkersAllowed();
    for (int n = 1; n <= 3; ++n)
        EXPECT_FALSE(MrkSet.Allowed[n]) << n;
    // Nothing is drawn while the window is closed.
    GraphRig rig(300, 200);
    // The layout is computed for this rig before the snapshot, so any later difference can only
    // come from XorMarkers or DrawMarkers.
    ComputeLayout(false);
    const QImage before = rig.Image().copy();
    for (int n = 1; n <= 3; ++n) {
        NewX[n] = 20 * n;
        NewY[n] = 50;
    }
    XorMarkers();
    DrawMarkers();
    EXPECT_EQ(rig.Image(), before);
}

TEST_F(Markers, StepsStayInsideTheSweep) {
    MarkersOn(1);
    // Each case gives the start index, the step, the point count and the expected index. 4-10
    // clamps to 0, 395+10 clamps to 400 (count-1), 200+1 gives 201, 0-1 stays at 0, and a count of
    // 0 gives 0 instead of -1.
    struct Case {
        int from, step, count, to;
    } cases[] = {
        {4, -10, 401, 0}, {395, 10, 401, 400}, {200, 1, 401, 201}, {0, -1, 401, 0}, {5, 3, 0, 0},
    };
    for (const Case& c : cases) {
        MarkerIndex[MrkSet.Act] = c.from;
        StepActiveMarker(c.step, c.count);
        EXPECT_EQ(MarkerIndex[MrkSet.Act], c.to) << c.from << " " << c.step;
    }
    // ClampIndex(i, n) bounds i to 0..n-1: -5 becomes 0 and 12 becomes 9. With n = 0 the result is
    // 0.
    EXPECT_EQ(ClampIndex(-5, 10), 0);
    EXPECT_EQ(ClampIndex(12, 10), 9);
    EXPECT_EQ(ClampIndex(3, 0), 0);
}

TEST_F(Markers, DeltaPairTakesTheFirstMarkersPlace) {
    MarkersOn(1);
    MarkerIndex[1] = 37;
    FreqPos[1] = 1.5e9L;
    PointPos[1] = 37;
    MrkValue[1] = -12.5L;
    MrkSet.Bdelta = true;
    // With Bdelta set and marker 2 off, PrepareDeltaPair(1) switches marker 2 on and copies marker
    // 1's index, frequency and value, so both markers start at the same point.
    PrepareDeltaPair(1);
    EXPECT_TRUE(MrkSet.IsOn[2]);
    EXPECT_EQ(MarkerIndex[2], 37);
    EXPECT_EQ(FreqPos[2], 1.5e9L);
    EXPECT_EQ(MrkValue[2], -12.5L);
    // With both on nothing is copied.
    MarkerIndex[1] = 50;
    PrepareDeltaPair(1);
    EXPECT_EQ(MarkerIndex[2], 37);
}

TEST_F(Markers, TracesLeaveAbsentDevices) {
    // Channel 1 belongs to the reflectometer, 5 to the scalar and 6 to the spectrum analyzer. A
    // channel whose device is absent moves to one that is present. With the reflectometer absent,
    // 1 goes to 6, or to 5 when the spectrum analyzer is also absent. Channel 3 with every device
    // present stays 3.
    struct Case {
        bool refl, sca, spe;
        int from, to;
    } cases[] = {
        {false, true, true, 1, 6},  {false, true, false, 1, 5}, {true, false, true, 5, 1},
        {false, false, true, 5, 6}, {true, true, false, 6, 1},  {false, true, false, 6, 5},
        {true, true, true, 3, 3},
    };
    for (const Case& c : cases) {
        KufObj->Refl->Present = c.refl;
        KufObj->Skalar->Present = c.sca;
        KufObj->Spe->Present = c.spe;
        // Only marker 4's channel is set. The other markers keep their default channel 1.
        MrkSet.MrkChnl[4] = c.from;
        FixMarkerChannels();
        EXPECT_EQ(MrkSet.MrkChnl[4], c.to) << c.refl << c.sca << c.spe << " " << c.from;
    }
}

TEST_F(Markers, BuffersGiveTheFirstSixMarkersTheFirstDetector) {
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(MrkTrace[n], ShownDet1) << n;
        EXPECT_EQ(MrkSet.MrkChnl[n], 1);
    }
    EXPECT_EQ(MrkTrace[7], nullptr);
    // MrkSet and MrkSetFD are distinct here: MrkSet.Dashed starts true while MrkSetFD.Dashed is
    // false.
    EXPECT_TRUE(MrkSet.Dashed);
    EXPECT_FALSE(MrkSetFD.Dashed);
}

TEST_F(Markers, GlyphsEraseThemselvesAndSwapColours) {
    GraphRig rig(300, 200);
    ComputeLayout(false);
    MarkersOn(2);
    SetActiveMarker(2);
    const QImage blank = rig.Image().copy();
    NewX[1] = 40, NewY[1] = 60;
    NewX[2] = 120, NewY[2] = 80;
    XorMarkers();
    const QImage drawn = rig.Image().copy();
    EXPECT_NE(drawn, blank);
    rig.Save("markers_active_and_plus");
    // The active marker is a 7 x 7 square, the other a plus.
    const int x2 = PlotLeft + 120, y2 = PlotTop + 80;
    const int x1 = PlotLeft + 40, y1 = PlotTop + 60;
    // The square covers offsets -3..+3 around its centre, so +4 is outside it. The plus reaches
    // (+3, 0) on its arm but not the diagonal (+3, +3).
    EXPECT_NE(rig.At(x2 - 3, y2 - 3), clWhite);
    EXPECT_NE(rig.At(x2 + 3, y2 + 3), clWhite);
    EXPECT_EQ(rig.At(x2 + 4, y2 + 4), clWhite);
    EXPECT_NE(rig.At(x1 + 3, y1), clWhite);
    EXPECT_EQ(rig.At(x1 + 3, y1 + 3), clWhite);

    // Making marker 1 active swaps the shapes; erasing leaves the blank plot.
    SetActiveMarker(1);
    EXPECT_NE(rig.At(x1 + 3, y1 + 3), clWhite);
    EXPECT_EQ(rig.At(x2 + 3, y2 + 3), clWhite);
    NewX[1] = 200, NewY[1] = 30;
    // MoveMarker(1) removes marker 1's glyph from its old place, so the square at (x1+3, y1+3) is
    // gone.
    MoveMarker(1);
    EXPECT_EQ(rig.At(x1 + 3, y1 + 3), clWhite);
    EraseMarkers();
    // EraseMarkers clears every glyph still drawn, so the image equals the blank snapshot pixel
    // for pixel.
    EXPECT_EQ(rig.Image(), blank);

    // Every digit, as glyph and as base line, drawn twice restores the plot.
    MarkersOn(9);
    for (int n = 1; n <= 9; ++n) {
        for (bool bline : {false, true}) {
            MrkSet.BLine[n] = bline;
            // With the NotXor pen, the same glyph drawn twice at the same spot cancels out. That
            // is why the second call restores the blank image.
            GraphCanvas->PenMode = pmNotXor;
            DrawMarkerGlyph(n, 10 + 15 * n, 100);
            EXPECT_NE(rig.Image(), blank) << n;
            DrawMarkerGlyph(n, 10 + 15 * n, 100);
            EXPECT_EQ(rig.Image(), blank) << n << " " << bline;
        }
    }
}

TEST_F(Markers, SetupSectionRoundTrip) {
    MarkersOn(3);
    SetActiveMarker(2);
    MrkSet.BLine[3] = true;
    MrkSet.MrkChnl[2] = 6;
    MrkSet.Brlc = true;
    FreqPos[1] = 1.25e9L;
    PointPos[2] = 17;
    TdrPos[1][3] = 2.5L;
    MrkSetTD.IsOn[4] = true;
    MrkSetTD.Act = 4;
    // The section starts with its header and the active marker of each set. Long-double positions
    // use the E form (1.25E+9), booleans are written as TRUE/FALSE, and the text ends with CRLF
    // plus a blank line.
    const std::string first = Section();
    EXPECT_NE(first.find("[Markers setup]\r\nActiveFD=2\r\nActiveTD=4\r\nFDBdelta=FALSE\r\n"),
              std::string::npos);
    EXPECT_NE(first.find("FreMrk1=1.25E+9\r\n"), std::string::npos);
    EXPECT_NE(first.find("FDMrkChnl2=6\r\nFDBline2=FALSE\r\n"), std::string::npos);
    EXPECT_NE(first.find("LmrkAir3=2.5\r\nTDmrkIsOn3=FALSE\r\n"), std::string::npos);
    EXPECT_EQ(first.substr(first.size() - 4), "\r\n\r\n");

    // The sets are reset before reading, so whatever matches afterwards came from the text.
    // Writing again must reproduce the first text byte for byte.
    InitMarkerSets();
    ReadSection(first);
    AfterMarkersLoad();
    EXPECT_EQ(OnMarkers(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(MrkSet.Act, 2);
    EXPECT_TRUE(MrkSet.BLine[3]);
    EXPECT_EQ(MrkSet.MrkChnl[2], 6);
    EXPECT_EQ(FreqPos[1], 1.25e9L);
    EXPECT_EQ(Section(), first);
}

TEST_F(Markers, SetupKeysOutOfRange) {
    // ActiveFD 12 and the non-numeric ActiveTD both leave 1. Channel 9 is refused but 5 is kept,
    // and -5 and 2e12 leave their positions at 0. Yes, t and 1 each read as true.
    ReadSection("ActiveFD=12\nActiveTD=x\nFDMrkChnl3=9\nFDMrkChnl4=5\nFreMrk2=-5\n"
                "PointMrk10=4\nFDmrkIsOn5=Yes\nTDmrkIsOn1=t\nChnlMrk1=2e12\nSmithRLC=1\n");
    EXPECT_EQ(MrkSetFD.Act, 1);
    EXPECT_EQ(MrkSetTD.Act, 1);
    EXPECT_EQ(MrkSetFD.MrkChnl[3], 1);
    EXPECT_EQ(MrkSetFD.MrkChnl[4], 5);
    EXPECT_EQ(FreqPos[2], 0);
    EXPECT_EQ(ChnlPos[1], 0);
    EXPECT_TRUE(MrkSetFD.IsOn[5]);
    EXPECT_TRUE(MrkSetTD.IsOn[1]);
    EXPECT_TRUE(MrkSetFD.Brlc);
    // An active marker outside 1..9 after loading becomes the first one on.
    MrkSetFD.Act = 0;
    AfterMarkersLoad();
    EXPECT_EQ(MrkSetFD.Act, 5);
    EXPECT_EQ(MrkSetFD.Mset, MrkBit(5));
    EXPECT_EQ(MrkSet.Act, 5); // frequency-domain display loads its own set

    // A time-domain display swaps in the time-domain set.
    DisplObj->Typ = DtTrueTdr;
    // The TD set got marker 1 from TDmrkIsOn1, while marker 5 was only switched on in the FD set.
    SwapMarkerSet(true);
    EXPECT_TRUE(MrkSet.IsOn[1]);
    EXPECT_FALSE(MrkSet.IsOn[5]);
}

TEST_F(Markers, TheDisplayFindsAndPlacesMarkersByTheirPositions) {
    // Five points at 1..5 GHz; markers at 2.4 GHz, exactly between 3 and 4
    // GHz, and beyond the sweep.
    DisplObj->Typ = DtLogMag;
    DisplObj->Types[DtLogMag].TypX = XkFreq;
    DisplObj->Nx = 5;
    for (int i = 0; i < 5; ++i)
        DisplObj->XValues[i] = (i + 1) * 1e9L;
    MarkersOn(3);
    FreqPos[1] = 2.4e9L;
    FreqPos[2] = 3.5e9L;
    FreqPos[3] = 6e9L;
    // On a frequency axis the nearest XValues entry wins: 2.4 GHz gives index 1 (2 GHz). 3.5 GHz
    // ties 3 and 4 GHz and gives index 3. 6 GHz lies beyond the last point and gives -1.
    FindMarkerIndexes();
    EXPECT_EQ(MarkerIndex[1], 1);
    EXPECT_EQ(MarkerIndex[2], 3); // a tie goes to the upper point
    EXPECT_EQ(MarkerIndex[3], -1);

    // On the point axis the point positions count.
    DisplObj->Types[DtLogMag].TypX = XkPoints;
    for (int i = 0; i < 5; ++i)
        DisplObj->XValues[i] = i;
    PointPos[1] = 4;
    // On the point axis, PointPos 4 gives index 4 directly.
    FindMarkerIndexes();
    EXPECT_EQ(MarkerIndex[1], 4);

    // Placing draws the glyph at the trace's pixel of that point.
    GraphRig rig(300, 200);
    ComputeLayout(false);
    TraceScreenX[4] = 60;
    TraceScreenY[0][4] = 70;
    // PlaceMarker takes the trace-0 screen coordinates at marker 1's index 4 and records them in
    // DrawnX/DrawnY. The pixel four to the right of that point lies on the drawn glyph.
    PlaceMarker(1);
    EXPECT_EQ(DrawnX[1], 60);
    EXPECT_EQ(DrawnY[1], 70);
    EXPECT_NE(rig.At(PlotLeft + 60 + 4, PlotTop + 70), clWhite);
}

} // namespace
