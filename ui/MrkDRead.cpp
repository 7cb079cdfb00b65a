// Marker readouts (the texts of the marker table), the moves bound to keys,
// menus and the marker window, and the choice of shown traces.

#include "ui/MrkD.h"

#include "calib/TauxD.h"
#include "calib/Tdr.h"
#include "core/Complx.h"
#include "core/FreLong.h"
#include "core/Fyzika.h"
#include "core/Kuf.h"
#include "core/NewRut.h"
#include "core/NewStr.h"
#include "core/Spe_m.h"
#include "core/Sweeps.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "ui/Displ.h"
#include "ui/TmerD.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>

TMrkReal ChnlFreqPos{};
std::array<std::string, TypMrkMax + 1> MrkXText, MrkVal1Text, MrkVal2Text;
std::string DeltaXText, DeltaVal1Text, DeltaVal2Text;
bool AnyTraceShown = false;
// The table starts with two empty rows, the title row and one more, which is the least that
// PrepareMarkerTable ever keeps.
TMarkerTable MrkTable;

namespace {

bool ValidMarker(int n) {
    return n >= 1 && n <= TypMrkMax;
}

// The type is taken modulo DisplTypeCount so it can index Types and DisplReadoutDecimals. With no
// display object, LogMag is assumed.
int DisplayType() {
    return DisplObj ? DisplObj->Typ % DisplTypeCount : int{DtLogMag};
}

int XKind() {
    return DisplObj ? DisplObj->Types[DisplayType()].TypX : int{XkFreq};
}

int32_t PointCount() {
    return DisplObj ? DisplObj->Nx : 0;
}

// Texts are cut to MarkerTextMax bytes; shorter texts pass unchanged.
std::string Cut(std::string s) {
    if (s.size() > MarkerTextMax)
        s.resize(MarkerTextMax);
    return s;
}

// Infinite or undefined values (a lossless point's parallel resistance, a
// reactance at 0 Hz) get a text of their own instead of the formatter's.
std::string NonFinite(Extended x) {
    // Called only for non-finite x, so any value that is not NaN is an infinity and is named by
    // its sign.
    if (std::isnan(x))
        return "---";
    return x < 0 ? "-Inf" : "Inf";
}

// Finite values go to the fixed-decimals formatter, and infinities and NaN go to NonFinite. Either
// text is then cut to the table's length.
std::string Fixed(Extended x, int decimals) {
    return Cut(std::isfinite(x) ? FloatToTextFixed(x, decimals) : NonFinite(x));
}

std::string Sig2(Extended x) {
    return Cut(std::isfinite(x) ? FloatToTextSig(x, 2) : NonFinite(x));
}

// Time-domain X text: positions within a millionth of zero read "0".
std::string TdrXText(Extended x) {
    // Non-finite positions return the short NonFinite text uncut. Finite ones read "0" near zero,
    // so a tiny rounding residue shows no exponent.
    if (!std::isfinite(x))
        return NonFinite(x);
    return Cut(std::fabs(x) < 1e-6L ? "0" : FloatToText3(x));
}

// A channel X value counts as a whole channel within t of the nearest one
// (also for differences such as 12.2 - 10.2).
bool WholeChannel(Extended x, Extended t, int32_t& channel) {
    // Positions beyond 1e9 are refused so that the rounded value always fits the int32_t cast. For
    // example, 12.02 with 4 points per channel gives t = 0.125, which rounds to channel 12; 12.3
    // is between channels.
    if (!std::isfinite(x) || std::fabs(x) > 1e9L)
        return false;
    const Extended r = std::round(x);
    if (!(std::fabs(x - r) < t))
        return false;
    channel = static_cast<int32_t>(r);
    return true;
}

int32_t FrequencyAt(int32_t i) {
    // Out-of-range points and a missing sweep object read frequency 0, so callers never index past
    // the frequency table.
    if (!KufObj || i < 0 || i >= MaxPtsCount)
        return 0;
    return KufObj->Fr[i];
}

complex ReflectionAt(int32_t i) {
    if (!MeasRfl || i < 0 || i >= MaxPtsCount)
        return {0, 0};
    return MeasRfl[i];
}

Extended TraceAt(int n, int32_t i) {
    // Returns 0 when the marker has no bound vector or the point lies outside the display's
    // arrays.
    if (!MrkTrace[n] || i < 0 || i >= MaxTdr2Count)
        return 0;
    return MrkTrace[n][i];
}

const char* DeviceName(int dev) {
    switch (dev) {
    case 0:
        return "Refl";
    case 1:
        return "Sca";
    case 2:
        return "Spe";
    default:
        return "";
    }
}

bool DeltaRowShown() {
    return MrkSet.DeltaAllow;
}

// Rows are added on demand, so a write to any row number cannot fall outside Cells. The column
// must be 0..4.
std::string& TableCell(int col, int row) {
    if (row >= MrkTable.RowCount())
        MrkTable.Cells.resize(row + 1);
    return MrkTable.Cells[row][col];
}

// Stores the marker's X position in the table of the current X kind and makes its X text. For the
// delta, each marker of the pair reads the other's position as last stored there, so each refresh
// updates the delta.
void XPart(int n, int32_t i, int kind, bool delta) {
    const int32_t f = FrequencyAt(i);
    switch (kind) {
    case XkPoints:
        PointPos[n] = i;
        MrkXText[n] = IntToText(i);
        if (delta)
            DeltaXText = Cut(FloatToText3(PointPos[2] - PointPos[1]));
        break;
    case XkPolar:
    case XkFreq:
        FreqPos[n] = FreToHz(f);
        MrkXText[n] = FreToMHzText(f);
        if (delta)
            DeltaXText = DeltaFreqText(HzToFre(FreqPos[2] - FreqPos[1]));
        break;
    case XkChannel: {
        ChnlFreqPos[n] = FreToHz(f);
        MrkXText[n] = FreToMHzText(f);
        if (delta)
            DeltaXText = DeltaFreqText(HzToFre(ChnlFreqPos[2] - ChnlFreqPos[1]));
        // On the channel axis, the X value is a channel number, possibly between channels, while
        // the X text stays a frequency.
        ChnlPos[n] = DisplObj && i >= 0 && i < MaxTdr2Count ? DisplObj->XValues[i] : 0;
        const int32_t per = DisplObj ? std::max<int32_t>(DisplObj->Kanaly.GetNperChnl(), 1) : 1;
        // The tolerance is half a point's spacing. With 4 points per channel, t = 0.125, so only
        // the point nearest a whole channel reads its number.
        const Extended t = 0.5L / per;
        int32_t ch = 0;
        // Column 3 shows "Chnl" on this axis, so the channel number goes into the first value
        // text. Points between channels leave it empty.
        MrkVal1Text[n] = WholeChannel(ChnlPos[n], t, ch)
                             ? IntToText(DisplObj->Kanaly.DisplayChannel(ch))
                             : std::string();
        if (delta)
            DeltaVal1Text =
                WholeChannel(ChnlPos[2] - ChnlPos[1], t, ch) ? IntToText(ch) : std::string();
        break;
    }
    case XkTime:
    case XkAir:
    case XkLine:
        // The kind indexes TdrPos directly, which relies on the three time-domain kinds being
        // 0..2.
        TdrPos[kind][n] = DisplObj && i >= 0 && i < MaxTdr2Count ? DisplObj->XValues[i] : 0;
        MrkXText[n] = TdrXText(TdrPos[kind][n]);
        if (delta)
            DeltaXText = TdrXText(TdrPos[kind][2] - TdrPos[kind][1]);
        break;
    default:
        break;
    }
}

// Reads the marker's trace value and, when reference subtraction is enabled, subtracts the
// reference trace at this frequency for the marker's device. The type then decides which texts the
// two value columns get.
void ValuePart(int n, int32_t i, int type, bool delta) {
    const int32_t f = FrequencyAt(i);
    MrkValue[n] = TraceAt(n, i);
    if (MrkSet.MinusRefEnabled && RefTrace)
        MrkValue[n] -= RefTrace->Interpl(f, MrkSet.MrkDev[n]);
    const int D = DisplReadoutDecimals[type];
    const std::string V = Fixed(MrkValue[n], D);
    std::string DV;
    if (delta) {
        Extended d = MrkValue[2] - MrkValue[1];
        if (type == DtPhase)
            d = NormalizeAngle(AngleDegrees, true, d);
        DV = Fixed(d, D);
    }
    const complex G = ReflectionAt(i);
    switch (type) {
    case DtPolar:
        // On the polar chart, column 3 shows the trace value and column 4 shows the angle of the
        // reflection in degrees, with one decimal.
        MrkValue2[n] = ComplexArgDeg(G);
        MrkVal1Text[n] = V;
        MrkVal2Text[n] = Fixed(MrkValue2[n], 1);
        if (delta) {
            DeltaVal1Text = DV;
            DeltaVal2Text =
                Fixed(NormalizeAngle(AngleDegrees, true, MrkValue2[2] - MrkValue2[1]), 1);
        }
        break;
    case DtZSmith:
    case DtYSmith: {
        const bool y = type == DtYSmith;
        complex w;
        // Negating the reflection turns z = (1+G)/(1-G) into (1-G)/(1+G) = 1/z, so the Y chart
        // reads the normalized admittance. w counts as normalized to 50 ohms, as the scaling below
        // shows.
        ReflToImpedance(y ? complex{-G.re, -G.im} : G, ReprRect, w, 1, ReprRect);
        // With RLC readouts, Z gives R = 50·Re z ohms and L = X/ω in nH. For example, z = 1 + j1
        // at 100 MHz gives 50 ohms and 50/(1e-9·6.283e8) ≈ 79.6 nH. Y gives the parallel R = 50/Re
        // y, which is infinite when Re y is 0, and C = B/ω in pF.
        if (MrkSet.Brlc) {
            const Extended F = FreToHz(f);
            // Reactances at 0 Hz have no inductance or capacitance.
            const Extended omega = F != 0 ? 2 * std::numbers::pi_v<Extended> * F
                                          : std::numeric_limits<Extended>::quiet_NaN();
            if (y) {
                MrkValue2[n] = w.re != 0 ? 50 / w.re : std::numeric_limits<Extended>::infinity();
                MrkValue[n] = w.im / 50 / (1e-12L * omega);
            } else {
                MrkValue2[n] = 50 * w.re;
                MrkValue[n] = 50 * w.im / (1e-9L * omega);
            }
            MrkVal1Text[n] = Sig2(MrkValue2[n]);
            MrkVal2Text[n] = Sig2(MrkValue[n]);
        } else {
            MrkValue2[n] = w.re;
            MrkValue[n] = w.im;
            MrkVal1Text[n] = Fixed(w.re, 3);
            MrkVal2Text[n] = Fixed(w.im, 3);
        }
        if (delta) {
            DeltaVal1Text = Fixed(MrkValue2[2] - MrkValue2[1], 3);
            DeltaVal2Text = Fixed(MrkValue[2] - MrkValue[1], 3);
        }
        break;
    }
    case DtOven:
        // The angle of the reflection becomes a length in wavelengths: 0° reads 0.25, 180° reads 0
        // and -180° reads 0.5.
        MrkValue2[n] = 0.25L - ComplexArgDeg(G) / 720;
        MrkVal1Text[n] = Fixed(MrkValue2[n], 3);
        MrkVal2Text[n] = V;
        if (delta) {
            DeltaVal1Text = Fixed(MrkValue2[2] - MrkValue2[1], 3);
            DeltaVal2Text = DV;
        }
        break;
    case DtLogPolar:
    case DtSwrPolar:
        // Never offered; they have no readout.
        break;
    default:
        // Rectangular types put their value in the second text. FillMarkerRow moves it to column 3
        // when the table has no column 4.
        MrkVal2Text[n] = V;
        if (delta)
            DeltaVal2Text = DV;
        break;
    }
}

// The value title of a rectangular type.
std::string ValueTitle(int type) {
    switch (type) {
    case DtMag:
        return "Mag";
    case DtVswr:
    case DtVswrTdr:
        return "VSWR";
    case DtPhase:
        return "Degrees";
    case DtDelay:
        return "Delay (ns)";
    case Dt2ndDeriv:
        return "2nd deriv";
    default: {
        std::string unit;
        Extended conv = 1;
        if (DisplObj)
            DisplObj->GetUnitY(unit, conv);
        return unit;
    }
    }
}

} // namespace

// --- The table -------------------------------------------------------------

int TMarkerTable::ColumnCount() const {
    // Column 4 exists only while XNotFrequency is set.
    return XNotFrequency ? 5 : 4;
}

const std::string& TMarkerTable::Cell(int col, int row) const {
    // Out-of-range cells read as one shared empty string, so the window can ask for any cell of
    // its grid.
    static const std::string empty;
    if (row < 0 || row >= RowCount() || col < 0 || col >= 5)
        return empty;
    return Cells[row][col];
}

void WriteMarkerLeftColumns() {
    // With no marker on, only the delta label is cleared.
    if (!MrkSet.Some) {
        TableCell(0, 1).clear();
        return;
    }
    if (DeltaRowShown()) {
        TableCell(0, 1) = "2-1";
        const bool same = MrkSet.MrkDev[1] == MrkSet.MrkDev[2];
        // The delta row names a device only when markers 1 and 2 read the same device.
        TableCell(1, 1) = same ? DeviceName(MrkSet.MrkDev[1]) : "";
    }
    for (int n = 1; n <= TypMrkMax; ++n) {
        const int r = MrkTable.Riad[n];
        if (!MrkSet.IsOn[n] || r <= 0)
            continue;
        // The active marker's number is followed by " +".
        TableCell(0, r) = IntToText(n) + (n == MrkSet.Act ? " +" : "");
        TableCell(1, r) = DeviceName(MrkSet.MrkDev[n]);
    }
}

void PrepareMarkerTable() {
    TMarkerTable& t = MrkTable;
    // Row 1 is reserved for the delta row when it is shown. For example, with the delta shown and
    // markers 2 and 5 on, marker 2 gets row 2 and marker 5 row 3, Nriad is 3, and Cells has 4
    // rows.
    t.Nriad = DeltaRowShown() ? 1 : 0;
    t.Riad.fill(0);
    for (int n = 1; n <= TypMrkMax; ++n)
        if (MrkSet.IsOn[n])
            t.Riad[n] = ++t.Nriad;
    // assign empties every cell, so value columns stay blank until FillMarkerTable or
    // FillMarkerRow runs. At least two rows are kept even with no marker on.
    t.Cells.assign(std::max(t.Nriad + 1, 2), {});
    t.Cells[0] = {"Mrk", "Dev", t.Meno2, t.Meno3, t.Meno4};
    WriteMarkerLeftColumns();
}

void FillMarkerTable() {
    for (int n = 1; n <= TypMrkMax; ++n)
        if (MrkSet.IsOn[n])
            RefreshMarkerReadout(n);
}

void FillMarkerRow(int n) {
    if (!ValidMarker(n))
        return;
    const int r = MrkTable.Riad[n];
    // A marker that is off has row 0 and gets no cells.
    if (r > 0) {
        TableCell(2, r) = MrkXText[n];
        if (XNotFrequency) {
            TableCell(3, r) = MrkVal1Text[n];
            TableCell(4, r) = MrkVal2Text[n];
        } else {
            TableCell(3, r) = MrkVal2Text[n];
        }
    }
    // The delta row is written only while both markers of the pair have a point on the graph.
    if (MrkSet.DeltaAllow && (n == 1 || n == 2) && MarkerIndex[1] >= 0 && MarkerIndex[2] >= 0) {
        TableCell(2, 1) = DeltaXText;
        if (XNotFrequency)
            TableCell(3, 1) = DeltaVal1Text;
        TableCell(XNotFrequency ? 4 : 3, 1) = DeltaVal2Text;
    }
}

std::string DeltaFreqText(int32_t d) {
    if (d < 0)
        return "-" + FreToMHzText(d == INT32_MIN ? INT32_MAX : -d);
    return FreToMHzText(d);
}

void ComputeMarkerReadout(int n, int32_t i) {
    if (!ValidMarker(n) || !DisplObj)
        return;
    const bool delta = MrkSet.DeltaAllow && (n == 1 || n == 2);
    XPart(n, i, XKind(), delta);
    ValuePart(n, i, DisplayType(), delta);
    // The channel, point and frequency X texts come uncut from their formatters.
    MrkXText[n] = Cut(MrkXText[n]);
}

void MarkerColumnTitles() {
    TMarkerTable& t = MrkTable;
    const int type = DisplayType();
    const bool rlc = MrkSet.Brlc;
    // Polar, Smith and Oven charts have fixed titles. LogPolar and SwrPolar leave the titles as
    // they were, since they have no readout.
    switch (type) {
    case DtPolar:
        t.Meno3 = "Mag", t.Meno4 = "Phase";
        return;
    case DtZSmith:
        t.Meno3 = rlc ? "R (ohm)" : "Re Z", t.Meno4 = rlc ? "L (nH)" : "Im Z";
        return;
    case DtYSmith:
        t.Meno3 = rlc ? "R (ohm)" : "Re Y", t.Meno4 = rlc ? "C (pF)" : "Im Y";
        return;
    case DtOven:
        t.Meno3 = "L/Lambda", t.Meno4 = "VSWR";
        return;
    case DtLogPolar:
    case DtSwrPolar:
        return;
    default:
        break;
    }
    const std::string title = ValueTitle(type);
    // On the channel axis, column 3 holds the channel number and the value moves to column 4.
    if (XKind() == XkChannel) {
        t.Meno3 = "Chnl";
        t.Meno4 = title;
    } else {
        t.Meno3 = title;
        t.Meno4.clear();
    }
}

void ColumnSampleText(int col, std::string& text) {
    struct TSample {
        const char* Title;
        const char* Col3; // nullptr: none
        const char* Col4;
    };
    // Each entry gives the widest text a column is meant to show under that title. A null sample
    // leaves the caller's text unchanged.
    static const TSample samples[] = {
        {"L/Lambda", "L/Lambda ", nullptr},  {"Mag", "+8.888", nullptr},
        {"R (ohm)", "R (ohm) ", nullptr},    {"Re Z", "+8.888", nullptr},
        {"VSWR", nullptr, "VSWR "},          {"Phase", nullptr, "+888.8 "},
        {"L (nH)", nullptr, "+8.88E-8 "},    {"C (pF)", nullptr, "+8.88E-8 "},
        {"Im Z", nullptr, "+8.888 "},        {"uW", "8888.888 ", "8888.888 "},
        {"mW", "8888.888 ", "8888.888 "},    {"uV", "8888.888 ", "8888.888 "},
        {"mV", "8888.888 ", "8888.888 "},    {"W", "888.888 ", "888.888 "},
        {"kW", "888.888 ", "888.888 "},      {"V", "888.888 ", "888.888 "},
        {"kV", "888.888 ", "888.888 "},      {"dB", "-888.80 ", "-888.80 "},
        {"dBV", "-888.80 ", "-888.80 "},     {"dBm", "-888.80 ", "-888.80 "},
        {"dBmV", "-888.80 ", "-888.80 "},    {"dBuV", "888.88 ", "888.88 "},
        {"dBW", "888.88 ", "888.88 "},       {"dBkW", "+888.88 ", "+888.88 "},
        {"Degrees", "Degrees ", "Degrees "}, {"Delay (ns)", "Delay (ns) ", "Delay (ns) "},
        {"Chnl", "Chnl ", nullptr},
    };
    switch (col) {
    case 0:
        text = "Mrk ";
        return;
    case 1:
        text = "Dev ";
        return;
    case 2:
        // The X column reads point indexes when titled "Point" and frequencies otherwise.
        text = MrkTable.Meno2 == "Point" ? "Point " : "8888.888 ";
        return;
    case 3:
    case 4: {
        const std::string& title = col == 3 ? MrkTable.Meno3 : MrkTable.Meno4;
        for (const TSample& s : samples)
            if (title == s.Title) {
                const char* sample = col == 3 ? s.Col3 : s.Col4;
                if (sample)
                    text = sample;
                return;
            }
        return;
    }
    default:
        return;
    }
}

void ClearMarkerReadouts() {
    for (int n = 1; n <= TypMrkMax; ++n) {
        MrkValue[n] = MrkValue2[n] = std::numeric_limits<Extended>::quiet_NaN();
        MrkXText[n].clear();
        MrkVal1Text[n].clear();
        MrkVal2Text[n].clear();
    }
    DeltaXText.clear();
    DeltaVal1Text.clear();
    DeltaVal2Text.clear();
}

// --- Moves -----------------------------------------------------------------

void ToggleDeltaMarker() {
    // Switching off is always allowed. Switching on needs markers 1 and 2 both allowed.
    if (!MrkSet.Bdelta && !(MrkSet.Allowed[1] && MrkSet.Allowed[2]))
        return;
    const bool wasOn = MrkSet.Bdelta;
    MrkSet.Bdelta = MrkSet.DeltaAllow = !wasOn;
    // The Info texts move before the table is rebuilt when the delta row goes, and after it is
    // rebuilt when the row comes, so they stay beside their markers.
    if (wasOn)
        Call(MarkerHooks.ShiftInfoCells, false);
    PrepareMarkerTable();
    if (!wasOn) {
        Call(MarkerHooks.ShiftInfoCells, true);
        // m is 2 when marker 2 is active and 1 otherwise; the pair's indexes are clamped into the
        // shown points before the markers are placed.
        const int m = MrkSet.Act == 2 ? 2 : 1;
        MarkersOn(m);
        MarkerIndex[1] = ClampIndex(MarkerIndex[1], PointCount());
        MarkerIndex[2] = ClampIndex(MarkerIndex[2], PointCount());
        PlaceMarker(MrkSet.Act);
        PrepareDeltaPair(m);
        PlaceMarker(MrkSet.Act);
        MarkersOn(m);
    }
    if (DataValid)
        FillMarkerTable();
    Call(MarkerHooks.TableChanged);
}

void ShowNextMarker() {
    NextMarkerOn();
    const int a = MrkSet.Act;
    if (!ValidMarker(a))
        return;
    // The newly switched-on marker's index is clamped into the shown points, so it cannot sit
    // beyond the data.
    MarkerIndex[a] = ClampIndex(MarkerIndex[a], PointCount());
    RedrawMarker(a);
    Call(MarkerHooks.TableChanged);
}

void SelectMarker(int n) {
    if (!ValidMarker(n))
        return;
    // The marker window is opened first when it is hidden.
    if (!(MarkerHooks.MarkerWindowVisible && MarkerHooks.MarkerWindowVisible()))
        Call(MarkerHooks.ShowMarkerWindow);
    if (MrkSet.IsOn[n]) {
        SetActiveMarker(n);
        return;
    }
    // MarkersOn switches markers 1..n on, so selecting 5 with none on turns on 1 to 5.
    MarkersOn(n);
    SetActiveMarker(n);
    const int a = MrkSet.Act;
    MarkerIndex[a] = ClampIndex(MarkerIndex[a], PointCount());
    RedrawMarker(a);
    Call(MarkerHooks.TableChanged);
}

namespace {

// Does nothing without valid data, or when the active marker is invalid or not allowed on this
// display.
void StepAndRedraw(int d) {
    const int a = MrkSet.Act;
    if (!DataValid || !ValidMarker(a) || !MrkSet.Allowed[a])
        return;
    StepActiveMarker(d, PointCount());
    RedrawMarker(a);
    Call(MarkerHooks.TableChanged);
}

} // namespace

void MoveMarkerPoint(bool right) {
    StepAndRedraw(right ? 1 : -1);
}

void MoveMarkerStep(bool right) {
    // CoarseStep is ShownPoints/50 clamped to 5..2048, as set by SweepHooks.MarkerStep; for 1000
    // points it is 20.
    StepAndRedraw(right ? CoarseStep : -CoarseStep);
}

void MarkerToMaxMin(bool max) {
    const int a = MrkSet.Act;
    if (!DataValid || !ValidMarker(a) || !MrkSet.Allowed[a] || !MrkTrace[a])
        return;
    // Only the points shown, capped at the length of the display arrays, are searched.
    const int32_t n = std::min(ShownPoints, MaxTdr2Count);
    Extended lo = 0, hi = 0;
    int32_t iLo = 0, iHi = 0;
    MinMaxOfVector(std::span<const Extended>(MrkTrace[a], n), n, lo, hi, iLo, iHi);
    MarkerIndex[a] = max ? iHi : iLo;
    RedrawMarker(a);
    Call(MarkerHooks.TableChanged);
}

// --- Shown traces and marker bindings --------------------------------------

void UpdateShownTraces() {
    // Traces 1..4 belong to the reflectometer, and only trace 1 is shown except on the Volts and
    // LogVolts displays, which show all four detectors. Trace 5 is the scalar, hidden during power
    // measurement, and trace 6 is the spectrum.
    ActiveTraces.fill(false);
    AnyTraceShown = false;
    if (!KufObj || !DisplObj)
        return;
    TKuf& k = *KufObj;
    const int t = DisplayType();
    if (TRefl* r = k.Refl.get()) {
        r->ShownNow = r->Active && r->Show && r->DisplayTypes.test(t);
        if (r->ShownNow) {
            const int last = t == DtVolts || t == DtLogVolts ? 4 : 1;
            for (int c = 1; c <= last; ++c)
                ActiveTraces[c] = true;
        }
    }
    if (TSkalar* s = k.Skalar.get()) {
        s->ShownNow = s->Active && s->Show && s->DisplayTypes.test(t) && !s->PowMeas;
        ActiveTraces[5] = s->ShownNow;
    }
    if (TSpe* s = k.Spe.get()) {
        s->ShownNow = s->Active && s->Show && s->DisplayTypes.test(t);
        ActiveTraces[6] = s->ShownNow;
    }
    AnyTraceShown =
        std::any_of(ActiveTraces.begin() + 1, ActiveTraces.end(), [](bool b) { return b; });
}

void ShownTraceSet(uint8_t& set, int& count) {
    set = 0;
    count = 0;
    if (!KufObj)
        return;
    const TKuf& k = *KufObj;
    // Traces 1..4 count as active with the reflectometer, 5 with the scalar and 6 with the
    // spectrum.
    const bool active[TraceCount + 1] = {false,
                                         k.Refl && k.Refl->Active,
                                         k.Refl && k.Refl->Active,
                                         k.Refl && k.Refl->Active,
                                         k.Refl && k.Refl->Active,
                                         k.Skalar && k.Skalar->Active,
                                         k.Spe && k.Spe->Active};
    // For example, traces 1 and 5 shown and active give set 0x22 and count 2.
    for (int t = 1; t <= TraceCount; ++t)
        if (ActiveTraces[t] && active[t]) {
            set |= static_cast<uint8_t>(1u << t);
            ++count;
        }
}

void UpdateMarkerTraces() {
    uint8_t set = 0;
    int count = 0;
    ShownTraceSet(set, count);
    if (count == 0)
        return;
    // Time-domain displays read only reflectometer trace 1, so each marker is moved there.
    if (DisplObj && DisplObj->IsTdrDisplay()) {
        for (int n = 1; n <= TypMrkMax; ++n) {
            MrkSet.MrkDev[n] = 0;
            MrkSet.MrkChnl[n] = 1;
        }
    } else {
        for (int n = 1; n <= TypMrkMax; ++n) {
            const int32_t ch = MrkSet.MrkChnl[n];
            // Other displays derive each marker's device from its trace: 6 is spectrum, 5 is
            // scalar, and anything else is the reflectometer.
            MrkSet.MrkDev[n] = ch == 6 ? 2 : ch == 5 ? 1 : 0;
        }
        // The delta readout survives only while both markers 1 and 2 are on.
        MrkSet.Bdelta = MrkSet.Bdelta && MrkSet.IsOn[1] && MrkSet.IsOn[2];
    }
    UpdateMarkersAllowed();
    BindMarkerTraces();
}

void BindMarkerTraces() {
    const int t = DisplayType();
    const bool volts = t == DtVolts || t == DtLogVolts;
    Extended* const det[4] = {ShownDet1, ShownDet2, ShownDet3, ShownDet4};
    for (int n = 1; n <= TypMrkMax; ++n) {
        const int32_t ch = MrkSet.MrkChnl[n];
        // Volts displays read each detector's own vector, while other types read the display's Y
        // values for any reflectometer trace. A trace outside 1..6 keeps its previous binding.
        if (ch >= 1 && ch <= 4)
            MrkTrace[n] = volts ? det[ch - 1] : DisplObj ? DisplObj->YValues.data() : nullptr;
        else if (ch == 5)
            MrkTrace[n] = ShownSca;
        else if (ch == 6)
            MrkTrace[n] = ShownSpe;
    }
}

// --- Seams -------------------------------------------------------------------

void InstallMarkerReadoutHooks() {
    DisplayHooks.MarkerReadout = [](int n, int32_t i) {
        ComputeMarkerReadout(n, i);
        FillMarkerRow(n);
        Call(MarkerHooks.TableChanged);
    };
    DisplayHooks.UpdateShownTraces = [] { UpdateShownTraces(); };
    DisplayHooks.MarkerXTitle = [](const std::string& title) { MrkTable.Meno2 = title; };
    // Runs after the marker points were found and their positions cleared,
    // so that a change of the active marker draws nothing stale.
    DisplayHooks.MarkersPrepared = [] {
        // Readouts are cleared before the titles and rows are rebuilt. The titles come before the
        // table, because PrepareMarkerTable copies them into row 0.
        ClearMarkerReadouts();
        UpdateMarkerTraces();
        MarkerColumnTitles();
        PrepareMarkerTable();
        EnsureActiveMarker();
        Call(MarkerHooks.TableChanged);
    };
    DisplayHooks.RefSubtractionAvailability = [] {
        MrkSet.MinusRefEnabled = UpdateMrkFormCaption();
    };

    SweepHooks.MarkerStep = [] {
        // For example, 1000 shown points give a coarse step of 20, and 100 points give the minimum
        // of 5.
        CoarseStep = static_cast<int16_t>(std::clamp(ShownPoints / 50, 5, 2048));
    };
    SweepHooks.MarkersAtPoint = [](int32_t p) {
        // Redraws each allowed marker sitting on the point just measured, so its glyph follows the
        // new value.
        for (int n = 1; n <= TypMrkMax; ++n)
            if (MrkSet.Allowed[n] && MarkerIndex[n] == p)
                RedrawMarker(n);
    };
    // The measured points become the valid display data that the marker
    // moves and finds work on.
    SweepHooks.SweepMarkers = [](int32_t measCount) {
        SetShownPoints(measCount);
        for (int n = 1; n <= TypMrkMax; ++n)
            if (MrkSet.Allowed[n] && MarkerIndex[n] >= 0 && MarkerIndex[n] < measCount)
                PlaceMarker(n);
    };
    SweepHooks.RunEndDisplay = [](int32_t measCount) {
        SetShownPoints(measCount);
        RedrawMeasured(true);
        FillMarkerTable();
        Call(MarkerHooks.TableChanged);
    };
    SweepHooks.MarkerRefState = [](bool& wanted, bool& stored, bool& logMagOverFrequency) {
        wanted = MrkSet.MinusRefOn;
        stored = MrkSet.MinusRefEnabled;
        logMagOverFrequency = DisplayType() == DtLogMag && XKind() == XkFreq;
        // The hook always answers, so the sweep loop always has the three states.
        return true;
    };
    SweepHooks.StoreMarkerRefState = [](bool state) { MrkSet.MinusRefEnabled = state; };
    SweepHooks.MarkersCaption = [](const std::string& caption) {
        MrkTable.Caption = caption;
        Call(MarkerHooks.TableChanged);
    };

    // The time-domain object counts markers from 0.
    TdrHooks.MarkerPositions = [](int32_t kind) -> Extended* {
        // The pointer is advanced one place so that the time-domain object's element 0 is marker
        // 1. Kinds other than time, air and line give nullptr.
        return kind >= XkTime && kind <= XkLine ? TdrPos[kind].data() + 1 : nullptr;
    };
    TdrHooks.MarkerOn = [](int32_t m) { return ValidMarker(m) && MrkSet.IsOn[m]; };
    TdrHooks.ActiveMarker = [] {
        // Answers 0 when the active marker is invalid or off.
        return ValidMarker(MrkSet.Act) && MrkSet.IsOn[MrkSet.Act] ? int32_t{MrkSet.Act} : 0;
    };
    TdrHooks.FindMarkerIndexes = [] { FindMarkerIndexes(); };
    // The working set is copied whole into the frequency-domain store before the time domain is
    // entered, and the time-domain set is then loaded the same way.
    TdrModeHooks.StoreFreqMarkers = [] { MrkSetFD = MrkSet; };
    TdrModeHooks.LoadTimeMarkers = [] { MrkSet = MrkSetTD; };
}
