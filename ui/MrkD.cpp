/*
 * Keeps the graph markers: a working set MrkSet and two stored sets, MrkSetFD and MrkSetTD,
 * between which SwapMarkerSet copies according to whether the display is in the TDR domain.
 * Markers are numbered from 1 to TypMrkMax; they are switched on and off, made active and stepped
 * by index, and their glyphs are drawn on GraphCanvas in not-XOR so that drawing the same glyph
 * twice erases it. NewX/NewY hold where a glyph should go and DrawnX/DrawnY where it is now.
 * MoveMarker erases at the old place and draws at the new one. The display layer reaches this code
 * only through the DisplayHooks set by InstallMarkerHooks. The setup is written as an ini section
 * and read back key by key; AfterMarkersLoad then rebuilds the derived fields and loads the
 * working set.
 */
#include "ui/MrkD.h"

#include "core/Kuf.h"
#include "core/NewRut.h"
#include "core/NewStr.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "ui/Displ.h"
#include "ui/GrD.h"
#include "ui/TmerD.h"

#include <QRect>

#include <algorithm>
#include <cstdlib>

// MrkSet is the set every routine here reads and changes; the FD and TD sets are only copied to or
// from it by SwapMarkerSet.
TypMrk MrkSet, MrkSetFD, MrkSetTD;
bool MrkImpress = false;
int16_t CoarseStep = 5;
TMrkReal FreqPos{}, ChnlPos{}, PointPos{};
std::array<TMrkReal, 3> TdrPos{};
// A negative Y is treated as "no glyph on the graph", so every draw or erase step tests Y before
// touching pixels.
TMrkIntg NewX{}, NewY{}, DrawnX{}, DrawnY{};
TMrkReal MrkValue{}, MrkValue2{};
// One slot more than TypMrkMax so that marker numbers index it directly; slot 0 is not used by the
// loops here.
std::array<Extended*, TypMrkMax + 1> MrkTrace{};
TMarkerHooks MarkerHooks;

namespace {

const char* BoolText(bool b) {
    return b ? "TRUE" : "FALSE";
}

bool TdrDomain() {
    return DisplObj && DisplObj->IsTdrDisplay();
}

bool ValidMarker(int n) {
    return n >= 1 && n <= TypMrkMax;
}

// The glyph at the drawn position, in not-XOR, when the marker may be drawn:
// called in pairs around a change it draws the glyph back.
void XorMarkerAt(int n) {
    // Skipping undrawn or not-allowed markers keeps the calls balanced: a pair that skips changes
    // no pixel. The caller's pen mode is put back afterwards.
    if (!GraphCanvas || !MrkSet.Allowed[n] || DrawnY[n] < 0)
        return;
    const TPenMode keep = GraphCanvas->PenMode;
    GraphCanvas->PenMode = pmNotXor;
    DrawMarkerGlyph(n, DrawnX[n], DrawnY[n]);
    GraphCanvas->PenMode = keep;
}

// The table is rebuilt every time, but it is filled only when DataValid is set.
void PrepareAndRefill() {
    PrepareMarkerTable();
    if (DataValid)
        FillMarkerTable();
    Call(MarkerHooks.TableChanged);
}

// Strokes of the digits above a marker, from the bottom-left start point.
struct TStroke {
    bool Line; // line by (dx, dy), else move by it
    int8_t dx, dy;
};
struct TDigit {
    int8_t StartDx, StartDy; // first move, relative to the point
    int8_t Count;
    TStroke S[7];
};
// Indexed by marker number, with entry 0 empty. For example, digit 1 moves to (x+1, y-7), draws 8
// pixels up to y-15, then draws a diagonal 4 left and 4 down.
constexpr TDigit Digits[10] = {
    {0, 0, 0, {}},
    {1, -7, 2, {{true, 0, -8}, {true, -4, 4}}},
    {2, -7, 5, {{true, -4, 0}, {true, 0, -4}, {true, 4, 0}, {true, 0, -4}, {true, -5, 0}}},
    {-2, -7, 5, {{true, 4, 0}, {true, 0, -8}, {true, -5, 0}, {false, 1, 4}, {true, 4, 0}}},
    {2, -7, 4, {{true, 0, -8}, {false, -4, 0}, {true, 0, 4}, {true, 4, 0}}},
    {2, -15, 5, {{true, -4, 0}, {true, 0, 4}, {true, 4, 0}, {true, 0, 4}, {true, -5, 0}}},
    {2, -15, 5, {{true, -4, 0}, {true, 0, 8}, {true, 4, 0}, {true, 0, -4}, {true, -4, 0}}},
    {2, -7, 2, {{true, 0, -8}, {true, -5, 0}}},
    {2, -7, 4, {{true, 0, -8}, {true, -4, 0}, {true, 0, 8}, {true, 4, 0}}},
    {-2, -7, 5, {{true, 4, 0}, {true, 0, -8}, {true, -4, 0}, {true, 0, 4}, {true, 4, 0}}},
};

void DrawDigit(int n, int x, int y) {
    const TDigit& d = Digits[n];
    GraphCanvas->MoveTo(x + d.StartDx, y + d.StartDy);
    for (int i = 0; i < d.Count; ++i) {
        if (d.S[i].Line)
            LineRel(d.S[i].dx, d.S[i].dy);
        else
            MoveRel(d.S[i].dx, d.S[i].dy);
    }
    // The table strokes for 8 draw only a closed 4-by-8 outline. This adds the middle bar at y-11,
    // halfway between y-7 and y-15.
    if (n == 8) {
        GraphCanvas->MoveTo(x + 1, y - 11);
        LineRel(-3, 0);
    }
}

// The glyph is drawn on the backing image only; the graph window repaints
// from it when told, and a move or erase between full repaints must be shown
// at both its old and its new place. Rows top..bottom and columns x-4..x+4 of
// the plot area (a pixel more each way for the pen).
void ShowGlyphArea(int x, int top, int bottom) {
    if (!DisplayHooks.GraphAreaChanged)
        return;
    // Covers columns x-5..x+5 (width 11) and rows top-1..bottom+1 (height bottom-top+3). The
    // rectangle is then clipped to the plot area, and nothing is reported when it falls wholly
    // outside.
    const QRect glyph(PlotLeft + x - 5, PlotTop + top - 1, 11, bottom - top + 3);
    const QRect shown = glyph.intersected(
        QRect(PlotLeft, PlotTop, PlotRight - PlotLeft + 1, PlotBottom - PlotTop + 1));
    if (!shown.isEmpty())
        DisplayHooks.GraphAreaChanged(shown.x(), shown.y(), shown.width(), shown.height());
}

} // namespace

void DrawMarkerGlyph(int n, int x, int y) {
    if (!GraphCanvas || !ValidMarker(n))
        return;
    TCanvas& c = *GraphCanvas;
    SelectArea(1);
    const TColor pen = n == MrkSet.Act ? ActiveMarkerColor : MarkerColor;
    c.PenColor = pen;
    c.BrushColor = pen;
    const bool round = DisplObj && DisplObj->IsRoundDisplay();
    // A base line is drawn only when BLine is set and the display is not round. Otherwise the
    // marker is a small glyph at (x, y).
    const bool base = MrkSet.BLine[n] && !round;
    if (base) {
        const TPenStyle keep = c.PenStyle;
        // The dotted style is used only for the vertical line; the old pen style is restored
        // before the digit, so the digit is always solid.
        if (MrkSet.Dashed) {
            c.PenStyle = psDot;
            c.BrushColor = BackgroundColor;
        }
        c.MoveTo(x, 13);
        c.LineTo(x, PlotHeight);
        c.PenStyle = keep;
        // The digit sits at row 24 (17+7), so its top stroke reaches row 24-15 = 9. That is why
        // the refreshed area starts at row 9.
        DrawDigit(n, x, 17 + 7);
    } else {
        // Filled by rows of single-pixel spans, so that every pixel is drawn
        // exactly once and a second not-XOR drawing restores it.
        const bool active = n == MrkSet.Act;
        // Span widths: the active marker fills rows -3..3 from x-3 to x+3. The other markers fill
        // rows -1..1 from x-4 to x+4, and rows ±2..±4 from x-1 to x+1. The +1 on LineTo makes each
        // span reach x+half.
        for (int dy = -4; dy <= 4; ++dy) {
            int half;
            if (active)
                half = std::abs(dy) <= 3 ? 3 : -1; // 7 x 7 square
            else
                half = std::abs(dy) <= 1 ? 4 : 1; // plus of two 3-pixel bars
            if (half < 0)
                continue;
            c.MoveTo(x - half, y + dy);
            c.LineTo(x + half + 1, y + dy);
        }
        DrawDigit(n, x, y);
    }
    c.BrushColor = BackgroundColor;
    // The refreshed rows run from the digit's top (y-15) down to the glyph's bottom (y+4), or from
    // row 9 to the bottom of the base line.
    ShowGlyphArea(x, base ? 9 : y - 15, base ? PlotHeight : y + 4);
}

void InitMarkerSets() {
    // Dashed is turned on in the working set only; the stored FD and TD sets start with it off
    // until a setup is loaded or stored.
    MrkSet = MrkSetFD = MrkSetTD = TypMrk{};
    MrkSet.Dashed = true;
    MrkImpress = false;
    CoarseStep = 5;
    MrkTrace.fill(nullptr);
    MrkValue.fill(0);
    MrkValue2.fill(0);
    ResetMarkers(true);
}

// Only markers 1 to 6 get this default, whatever TypMrkMax is.
void SetDefaultMarkerTraces() {
    for (int n = 1; n <= 6; ++n) {
        MrkSet.MrkChnl[n] = 1;
        MrkTrace[n] = ShownDet1;
    }
}

void InstallMarkerHooks() {
    DisplayHooks.EraseMarkers = [] { EraseMarkers(); };
    DisplayHooks.ClearMarkerPositions = [] { ClearMarkerPositions(); };
    // Drawn in not-XOR so that the next move can erase them.
    DisplayHooks.DrawMarkers = [] { XorMarkers(); };
    // The display may pass any number, so each hook checks the range itself. MarkerTrace answers 1
    // for a bad number.
    DisplayHooks.MarkerAllowed = [](int n) { return ValidMarker(n) && MrkSet.Allowed[n]; };
    DisplayHooks.MarkerTrace = [](int n) { return ValidMarker(n) ? MrkSet.MrkChnl[n] : 1; };
    DisplayHooks.MoveMarker = [](int n, int32_t x, int32_t y) {
        if (!ValidMarker(n))
            return;
        NewX[n] = x;
        NewY[n] = y;
        MoveMarker(n);
    };
    DisplayHooks.MarkerPosition = [](int n, Extended& pos) {
        if (!ValidMarker(n) || !MrkSet.IsOn[n] || !DisplObj)
            return false;
        // Typ is taken modulo DisplTypeCount so that the type table is never indexed past its end.
        const int kind = DisplObj->Types[DisplObj->Typ % DisplTypeCount].TypX;
        if (DisplObj->IsTdrDisplay() && kind <= XkLine)
            pos = TdrPos[kind][n];
        else if (kind == XkChannel)
            pos = ChnlPos[n];
        else if (kind == XkPoints)
            pos = PointPos[n];
        else
            pos = FreqPos[n];
        return true;
    };
    InstallMarkerReadoutHooks();
}

// With clearIndexes false the markers keep their MarkerIndex, so they can be placed again at the
// same points. Positions, glyphs and the on flags are cleared either way, and Act is set to 9.
void ResetMarkers(bool clearIndexes) {
    for (int n = 1; n <= TypMrkMax; ++n) {
        if (clearIndexes)
            MarkerIndex[n] = 0;
        FreqPos[n] = ChnlPos[n] = PointPos[n] = 0;
        for (auto& row : TdrPos)
            row[n] = 0;
        NewY[n] = DrawnY[n] = MarkerOffGraph;
        NewX[n] = DrawnX[n] = MarkerOffGraph;
        MrkSet.IsOn[n] = false;
    }
    MrkSet.Mset = 0;
    MrkSet.Some = false;
    MrkSet.Bdelta = false;
    MrkSet.Act = 9;
}

void SwapMarkerSet(bool load) {
    TypMrk& stored = TdrDomain() ? MrkSetTD : MrkSetFD;
    if (load)
        MrkSet = stored;
    else
        stored = MrkSet;
}

// Turns on markers 1 to n, skipping any that are already allowed. For example, MarkersOn(3) with
// only marker 1 allowed turns on markers 2 and 3. When n is 0, only Some, the active marker and
// the table are updated.
void MarkersOn(int n) {
    if (n < 0 || n > TypMrkMax)
        return;
    for (int i = 1; i <= n; ++i) {
        if (MrkSet.Allowed[i])
            continue;
        MrkSet.IsOn[i] = true;
        MrkSet.Mset |= MrkBit(i);
        UpdateMarkerAllowed(i);
        // A marker that was off has no symbol on the graph, nor a drawn
        // place that is still true after a redraw or another display: it
        // is drawn at its point, as a full redraw draws it.
        if (MrkSet.Allowed[i] && DataValid) {
            // The index is clamped to 0..Nx-1 before placing, so a stored index from a longer
            // sweep cannot point past the data.
            const int32_t count = DisplObj ? DisplObj->Nx : 0;
            if (count > 0)
                MarkerIndex[i] = ClampIndex(MarkerIndex[i], count);
            PlaceMarker(i);
        }
        // When the delta row is allowed, the info cell number is shifted down by one.
        Call(MarkerHooks.ClearInfoCell, MrkSet.DeltaAllow ? i + 1 : i);
    }
    MrkSet.Some = MrkSet.Mset != 0;
    EnsureActiveMarker();
    PrepareAndRefill();
}

// Calling MarkersOn(i) also turns on any lower-numbered marker that is not yet allowed.
void NextMarkerOn() {
    for (int i = 1; i <= TypMrkMax; ++i)
        if (!MrkSet.IsOn[i]) {
            MarkersOn(i);
            return;
        }
}

// Each glyph is erased before Allowed is cleared, because XorMarkerAt draws only allowed markers.
// Clearing first would leave the glyph on the graph.
void MarkersOffFrom(int n) {
    for (int i = std::max(n, 1); i <= TypMrkMax; ++i) {
        if (!MrkSet.IsOn[i])
            continue;
        XorMarkerAt(i);
        NewY[i] = DrawnY[i] = MarkerOffGraph;
        MrkSet.IsOn[i] = false;
        MrkSet.Allowed[i] = false;
        MrkSet.Mset &= static_cast<TypMrkSet>(~MrkBit(i));
    }
    MrkSet.Some = MrkSet.Mset != 0;
    if (!MrkSet.Some) {
        MrkSet.Act = 9;
        if (MrkTable.RowCount() > 1)
            MrkTable.Cells[1][2].clear();
    }
    // The delta pair needs both marker 1 and marker 2, so turning off either one drops it.
    if (!MrkSet.IsOn[1] || !MrkSet.IsOn[2]) {
        MrkSet.Bdelta = false;
        MrkSet.DeltaAllow = false;
    }
    EnsureActiveMarker();
    PrepareAndRefill();
}

void MarkersOff() {
    MarkersOffFrom(1);
}

// Turns off only the highest marker that is on, since MarkersOffFrom finds no marker on above it.
void LastMarkerOff() {
    for (int i = TypMrkMax; i >= 1; --i)
        if (MrkSet.IsOn[i]) {
            MarkersOffFrom(i);
            return;
        }
}

// The glyph colour depends on Act at the moment of drawing. So both glyphs are first erased under
// the old Act, then Act and the table are changed, then both are drawn again in their new colours.
// Erasing after the change would use the wrong colour and leave pixels behind.
void SetActiveMarker(int n) {
    if (!ValidMarker(n) || !MrkSet.Allowed[n] || n == MrkSet.Act)
        return;
    const int old = MrkSet.Act;
    if (ValidMarker(old))
        XorMarkerAt(old);
    XorMarkerAt(n);
    MrkSet.Act = static_cast<uint8_t>(n);
    WriteMarkerLeftColumns();
    Call(MarkerHooks.TableChanged);
    if (ValidMarker(old))
        XorMarkerAt(old);
    XorMarkerAt(n);
}

void EnsureActiveMarker() {
    if (ValidMarker(MrkSet.Act) && MrkSet.Allowed[MrkSet.Act])
        return;
    // Falls back to the highest-numbered allowed marker. If no marker is allowed, Act is left as
    // it is.
    for (int i = TypMrkMax; i >= 1; --i)
        if (MrkSet.Allowed[i]) {
            // The glyph's colour follows the active marker: erase it in the
            // old colour, draw it back in the new one.
            XorMarkerAt(i);
            MrkSet.Act = static_cast<uint8_t>(i);
            XorMarkerAt(i);
            return;
        }
}

// Worked numbers: i=120 and count=100 give 99. With count 0, count-1 is -1 and the max lifts the
// result to 0.
int32_t ClampIndex(int32_t i, int32_t count) {
    if (i > count - 1)
        i = count - 1;
    return std::max(i, 0);
}

// The upward step is summed in 64 bits, so a large d cannot overflow i. For example, i=98, d=5 and
// count=100 give 99. A downward step is clamped only at 0.
void StepActiveMarker(int d, int count) {
    if (!MrkSet.Some || !ValidMarker(MrkSet.Act))
        return;
    int32_t& i = MarkerIndex[MrkSet.Act];
    if (d < 0)
        i = std::max<int32_t>(i + d, 0);
    else
        i = std::max<int32_t>(std::min<int64_t>(int64_t{i} + d, count - 1), 0);
}

// Any m other than 1 is treated as 2. If either marker was off, the partner copies m's index,
// positions and values, so both start at the same point.
void PrepareDeltaPair(int m) {
    if (!MrkSet.Bdelta)
        return;
    if (m != 1)
        m = 2;
    const bool oneWasOff = !MrkSet.IsOn[1] || !MrkSet.IsOn[2];
    MarkersOn(m == 1 ? 2 : 1);
    if (!oneWasOff)
        return;
    const int other = m == 1 ? 2 : 1;
    MarkerIndex[other] = MarkerIndex[m];
    FreqPos[other] = FreqPos[m];
    ChnlPos[other] = ChnlPos[m];
    PointPos[other] = PointPos[m];
    MrkValue[other] = MrkValue[m];
    MrkValue2[other] = MrkValue2[m];
}

// Device numbers 0, 1 and 2 select the reflection, scalar and Spe parts; any other number is never
// shown.
bool MarkerDeviceShown(int dev) {
    if (!KufObj)
        return false;
    switch (dev) {
    case 0:
        return KufObj->Refl && KufObj->Refl->ShownNow;
    case 1:
        return KufObj->Skalar && KufObj->Skalar->ShownNow;
    case 2:
        return KufObj->Spe && KufObj->Spe->ShownNow;
    default:
        return false;
    }
}

// Unlike UpdateMarkersAllowed, this does not check whether the marker window is visible.
// DeltaAllow is recomputed even when n is out of range.
void UpdateMarkerAllowed(int n) {
    if (ValidMarker(n))
        MrkSet.Allowed[n] = MrkSet.IsOn[n] && MarkerDeviceShown(MrkSet.MrkDev[n]);
    MrkSet.DeltaAllow = MrkSet.Bdelta && MrkSet.Allowed[1] && MrkSet.Allowed[2];
}

void UpdateMarkersAllowed() {
    const bool visible = MarkerHooks.MarkerWindowVisible && MarkerHooks.MarkerWindowVisible();
    for (int n = 1; n <= TypMrkMax; ++n)
        MrkSet.Allowed[n] = visible && MrkSet.IsOn[n] && MarkerDeviceShown(MrkSet.MrkDev[n]);
    MrkSet.DeltaAllow = MrkSet.Bdelta && MrkSet.Allowed[1] && MrkSet.Allowed[2];
}

// Channels 1, 5 and 6 belong to the Refl, Skalar and Spe parts. A marker on a missing part is
// moved to one that is present; for example, channel 1 with no Refl goes to 6 if Spe is present,
// else to 5. Other channel numbers are left alone.
void FixMarkerChannels() {
    if (!KufObj)
        return;
    const bool refl = KufObj->Refl && KufObj->Refl->Present;
    const bool sca = KufObj->Skalar && KufObj->Skalar->Present;
    const bool spe = KufObj->Spe && KufObj->Spe->Present;
    for (int n = 1; n <= TypMrkMax; ++n) {
        int32_t& ch = MrkSet.MrkChnl[n];
        if (ch == 1 && !refl)
            ch = spe ? 6 : 5;
        else if (ch == 5 && !sca)
            ch = refl ? 1 : 6;
        else if (ch == 6 && !spe)
            ch = refl ? 1 : 5;
    }
}

void ClearMarkerPositions() {
    for (int n = 1; n <= TypMrkMax; ++n)
        NewY[n] = DrawnY[n] = MarkerOffGraph;
}

void MoveMarker(int n) {
    if (!ValidMarker(n) || !MrkSet.Allowed[n])
        return;
    if (GraphCanvas) {
        GraphCanvas->PenMode = pmNotXor;
        if (DrawnY[n] >= 0)
            DrawMarkerGlyph(n, DrawnX[n], DrawnY[n]);
    }
    // The drawn place is recorded even without a canvas, so a later erase stays in step with the
    // positions.
    DrawnX[n] = NewX[n];
    DrawnY[n] = NewY[n];
    if (GraphCanvas) {
        if (NewY[n] >= 0)
            DrawMarkerGlyph(n, NewX[n], NewY[n]);
        // The canvas is left in copy mode with the trace pen colour, ready for trace drawing.
        GraphCanvas->PenMode = pmCopy;
        GraphCanvas->PenColor = TracePenColor;
    }
}

void DrawMarkers() {
    if (!GraphCanvas)
        return;
    // Draws in copy mode and leaves DrawnX/DrawnY as they were.
    GraphCanvas->PenMode = pmCopy;
    for (int n = 1; n <= TypMrkMax; ++n)
        if (MrkSet.Allowed[n] && NewY[n] >= 0)
            DrawMarkerGlyph(n, NewX[n], NewY[n]);
    GraphCanvas->PenColor = TracePenColor;
}

void XorMarkers() {
    for (int n = 1; n <= TypMrkMax; ++n) {
        if (!MrkSet.Allowed[n] || NewY[n] < 0)
            continue;
        // What is drawn here must be erasable by the next move.
        DrawnX[n] = NewX[n];
        DrawnY[n] = NewY[n];
        XorMarkerAt(n);
    }
    if (GraphCanvas)
        GraphCanvas->PenColor = TracePenColor;
}

// Drawn positions are kept, so a second call draws the same glyphs back.
void EraseMarkers() {
    for (int n = 1; n <= TypMrkMax; ++n)
        XorMarkerAt(n);
}

void WriteMarkersSetup(std::ostream& os) {
    // The working set is stored first, so the set of the current domain is written as it is now.
    // Positions are shared by both sets and written once per marker; only TdrPos row 1 is written,
    // as LmrkAir. Lines end in CR LF, and the section ends with an empty line.
    SwapMarkerSet(false);
    os << "[Markers setup]\r\n";
    os << "ActiveFD=" << IntToText(MrkSetFD.Act) << "\r\n";
    os << "ActiveTD=" << IntToText(MrkSetTD.Act) << "\r\n";
    os << "FDBdelta=" << BoolText(MrkSetFD.Bdelta) << "\r\n";
    os << "TDBdelta=" << BoolText(MrkSetTD.Bdelta) << "\r\n";
    os << "SmithRLC=" << BoolText(MrkSetFD.Brlc) << "\r\n";
    os << "FDDashed=" << BoolText(MrkSetFD.Dashed) << "\r\n";
    os << "TDDashed=" << BoolText(MrkSetTD.Dashed) << "\r\n";
    for (int i = 1; i <= TypMrkMax; ++i) {
        const std::string n = IntToText(i);
        os << "FreMrk" << n << '=' << FloatToText3(FreqPos[i]) << "\r\n";
        os << "ChnlMrk" << n << '=' << FloatToText3(ChnlPos[i]) << "\r\n";
        os << "PointMrk" << n << '=' << FloatToText3(PointPos[i]) << "\r\n";
        os << "FDmrkIsOn" << n << '=' << BoolText(MrkSetFD.IsOn[i]) << "\r\n";
        os << "FDMrkChnl" << n << '=' << IntToText(MrkSetFD.MrkChnl[i]) << "\r\n";
        os << "FDBline" << n << '=' << BoolText(MrkSetFD.BLine[i]) << "\r\n";
        os << "TDBline" << n << '=' << BoolText(MrkSetTD.BLine[i]) << "\r\n";
        os << "LmrkAir" << n << '=' << FloatToText3(TdrPos[1][i]) << "\r\n";
        os << "TDmrkIsOn" << n << '=' << BoolText(MrkSetTD.IsOn[i]) << "\r\n";
    }
    os << "\r\n";
}

void AnalyzeMarkersIni(const std::string& key, const std::string& value) {
    if (key == "ActiveFD" || key == "ActiveTD") {
        TypMrk& set = key == "ActiveFD" ? MrkSetFD : MrkSetTD;
        set.Act = static_cast<uint8_t>(StrToIntRange(value, 1, 1, 9, 0));
        return;
    }
    struct TFlag {
        const char* Key;
        bool* Field;
    };
    // Plain flag keys are mapped to their fields. The first match sets the field and ends the
    // call.
    const TFlag flags[] = {{"FDBdelta", &MrkSetFD.Bdelta},
                           {"TDBdelta", &MrkSetTD.Bdelta},
                           {"SmithRLC", &MrkSetFD.Brlc},
                           {"FDDashed", &MrkSetFD.Dashed},
                           {"TDDashed", &MrkSetTD.Dashed}};
    for (const TFlag& f : flags)
        if (key == f.Key) {
            *f.Field = StrIsTrue(value);
            return;
        }

    // Indexed keys, tested in this order by prefix.
    enum { kFre, kChnl, kPoint, kFdOn, kFdBline, kTdBline, kFdChnl, kAir, kTdOn };
    const char* prefixes[] = {"FreMrk",  "ChnlMrk",   "PointMrk", "FDmrkIsOn", "FDBline",
                              "TDBline", "FDMrkChnl", "LmrkAir",  "TDmrkIsOn"};
    // The first prefix the key starts with decides the field. A key whose index cannot be parsed
    // is dropped, without trying the other prefixes.
    for (int k = 0; k <= kTdOn; ++k) {
        if (key.rfind(prefixes[k], 0) != 0)
            continue;
        std::string rest = key;
        int32_t i = 0;
        if (!ParseIndexedKey(rest, prefixes[k], i, 1, TypMrkMax))
            return;
        int32_t err = 0;
        auto position = [&] { return StrToFloatRange(value, 0, err, 0, 0, 1e12L); };
        switch (k) {
        case kFre:
            FreqPos[i] = position();
            break;
        case kChnl:
            ChnlPos[i] = position();
            break;
        case kPoint:
            PointPos[i] = position();
            break;
        case kFdOn:
            MrkSetFD.IsOn[i] = StrIsTrue(value);
            break;
        case kFdBline:
            MrkSetFD.BLine[i] = StrIsTrue(value);
            break;
        case kTdBline:
            MrkSetTD.BLine[i] = StrIsTrue(value);
            break;
        case kFdChnl:
            MrkSetFD.MrkChnl[i] = StrToIntRange(value, 1, 1, 6, 0);
            break;
        case kAir:
            TdrPos[1][i] = position();
            break;
        case kTdOn:
            MrkSetTD.IsOn[i] = StrIsTrue(value);
            break;
        }
        return;
    }
}

void AfterMarkersLoad() {
    // Mset and Some are not stored in the setup, so they are rebuilt from IsOn. An out-of-range
    // Act becomes the lowest marker that is on, or 9 when none is on. Allowed is not recomputed
    // here.
    for (TypMrk* set : {&MrkSetFD, &MrkSetTD}) {
        set->Mset = 0;
        for (int n = 1; n <= TypMrkMax; ++n)
            if (set->IsOn[n])
                set->Mset |= MrkBit(n);
        set->Some = set->Mset != 0;
        if (!ValidMarker(set->Act)) {
            set->Act = 9;
            for (int n = 1; n <= TypMrkMax; ++n)
                if (set->IsOn[n]) {
                    set->Act = static_cast<uint8_t>(n);
                    break;
                }
        }
    }
    SwapMarkerSet(true);
}
