/*
 * Holds the display settings object DisplObj and the constant tables indexed by display type or X
 * kind: names, captions, units, readout decimals and default scales. TDispl::Init builds each
 * type's Y axis and each X axis from the default tables, then sets up the five Smith-chart zoom
 * levels; ComputeZoomGeometry clips each level's grid arcs to its zoom circle. WriteSetup and
 * ProcessKey work as a pair: every key written has a parsing branch, and per-type and per-axis
 * keys carry their index as a suffix. Limit values are kept per type and pass through two common
 * values, the Mag type's and the True TDR type's, so a limit set in one type can be carried over
 * to the others.
 */
#include "ui/Displ.h"

#include "core/Fyzika.h"
#include "core/NewStr.h"

#include <cmath>
#include <numbers>

// Null until a display object is created; the commands check it before using it.
TDispl* DisplObj = nullptr;
// This is the same value ProcessKey passes as the default when it reads LimLineColor.
TColor LimLineColor = 0xFF00;
int32_t LimLineStyle = 2;
// A constant table; TDispl::Init fills it again as its owner.
std::array<Extended, 11> CommonLogs = [] {
    // Entry 0 stays 0, and entries 1 to 10 hold log10 of their index. For example, entry 2 is
    // about 0.301 and entry 10 is 1.
    std::array<Extended, 11> t{};
    for (int i = 1; i <= 10; ++i)
        t[i] = std::log10(static_cast<Extended>(i));
    return t;
}();

// Each of these tables has one entry per display type, in type-number order, so a type number
// indexes them directly.
const std::array<const char*, DisplTypeCount> DisplTypeNames = {
    "Mag",      "LogMag",   "VSWR",     "Phase",    "Polar",     "Z-Smith",  "Y-Smith", "Oven",
    "LogPolar", "SwrPolar", "Power",    "LogPower", "Volts",     "LogVolts", "Delay",   "True TDR",
    "Abs TDR",  "Log TDR",  "VSWR TDR", "Counts",   "2nd deriv", "Temp"};
// An ampersand marks the menu item's accelerator letter.
const std::array<const char*, DisplTypeCount> DisplMenuCaptions = {
    "&Mag",     "&LogMag",   "V&SWR",      "Ph&ase",   "&Polar",  "&Z-Smith",
    "&Y-Smith", "&Oven",     "LogPolar",   "SwrPolar", "Po&wer",  "L&ogPower",
    "&Volts",   "LogVol&ts", "&Delay",     "True TDR", "Abs TDR", "Log TDR",
    "VSWR TDR", "&Counts",   "&2nd deriv", "T&emp"};
const std::array<const char*, DisplTypeCount> DisplYTitles = {
    "Mag",      "LogMag (dB)", "VSWR",        "Phase (Deg)",   "Mag",          "Mag",
    "Mag",      "VSWR",        "LogMag (dB)", "VSWR",          "Power",        "Power",
    "Voltage",  "Voltage",     "Delay (ns)",  "True TDR (mU)", "Abs TDR (mU)", "Log TDR (dB)",
    "VSWR TDR", "ADC Counts",  "2nd deriv",   "Temp"};
const std::array<const char*, DisplTypeCount> DisplYUnitCaptions = {
    "Mag",         "dB",   "VSWR",  "Degrees",  "Radius",    "Radius",     "Radius", "VSWR",
    "dB",          "VSWR", "Power", "LogPower", "Voltage",   "LogVoltage", "ns",     "milli-Units",
    "milli-Units", "dB",   "VSWR",  "Counts",   "2nd deriv", "Temp"};
const std::array<int32_t, DisplTypeCount> DisplReadoutDecimals = {3, 2, 2, 1, 3, 3, 3, 2, 2, 3, 3,
                                                                  2, 3, 2, 2, 1, 1, 2, 2, 1, 3, 2};
// The four time-domain types, in the order True, Abs, LogMag and Vswr.
const std::array<const char*, 4> TdrTypeSuffixes = {"(True)", "(Abs)", "(LogMag)", "(Vswr)"};

// Indexed by X kind. The first three kinds (time, air distance, line distance) are the time-domain
// ones, and the three-entry Tdr tables below cover only those.
const std::array<const char*, XKindCount> XKindCaptions = {
    "Time (ns)", "Air dist (m)", "Line dist (m)", "Points",
    "Freq (Hz)", "Channels",     "Freq (Hz)",     "Power (dBm)"};
const std::array<const char*, XKindCount> XKindLabels = {
    "Time", "Air dist", "Line dist", "Points", "Re S11", "Channels", "Freq", "Power"};
const std::array<const char*, XKindCount> XKindUnitTexts = {"ns", "m", "m",  "",
                                                            "",   "",  "Hz", "dBm"};
const std::array<const char*, 3> TdrXKindSuffixes = {"", " Air", " Line"};
const std::array<const char*, 3> TdrXKindCloseSuffixes = {")", " Air)", " Line)"};
const std::array<const char*, 3> TdrXKindNames = {"Time", "Air Dist", "Line Dist"};
const std::array<const char*, 3> TdrXKindMarkerTitles = {"Time (ns)", "Air (m)", "Line (m)"};

namespace {

// One variant with factor 1. The prefixes and suffixes are empty, so Text gives just the base.
constexpr TUnits Plain(const char* base) {
    return TUnits{base, 1, {"", "", "", ""}, {"", "", "", ""}, {1, 1, 1, 1}};
}
constexpr TUnits Db() {
    return TUnits{"dB", 1, {"", "", "", ""}, {"", "", "", ""}, {0, 0, 0, 0}};
}
// Four variants: u, m, no prefix and k. Each factor is how many of the prefixed unit make one base
// unit, so m has 1e3 and k has 1e-3.
constexpr TUnits Prefixed(const char* base) {
    return TUnits{base, 4, {"u", "m", "", "k"}, {"", "", "", ""}, {1e6L, 1e3L, 1, 1e-3L}};
}

} // namespace

// One entry per display type. In the dB variants, the numbers are each suffix's shift in dB.
// LogPower's dBm, dBW and dBkW carry 0, -30 and -60, and LogVolts' dBuV, dBmV and dBV carry 120,
// 60 and 0.
const std::array<TUnits, DisplTypeCount> TypeUnits = {
    Plain(""),    // Mag
    Db(),         // LogMag
    Plain(""),    // VSWR
    Plain("Deg"), // Phase
    Plain(""), Plain(""), Plain(""), Plain(""),
    Db(),      // LogPolar
    Plain(""), // SwrPolar
    Prefixed("W"), TUnits{"dB", 3, {"", "", "", ""}, {"m", "W", "kW", ""}, {0, -30, -60, 0}},
    Prefixed("V"),
    // A fourth variant, kV, is never offered.
    TUnits{"dB", 3, {"", "", "", ""}, {"uV", "mV", "V", "kV"}, {120, 60, 0, -60}},
    TUnits{"s", 1, {"n", "", "", ""}, {"", "", "", ""}, {1, 1, 1, 1}}, // Delay
    TUnits{"U", 1, {"m", "", "", ""}, {"", "", "", ""}, {1, 1, 1, 1}}, // True TDR
    TUnits{"U", 1, {"m", "", "", ""}, {"", "", "", ""}, {1, 1, 1, 1}}, // Abs TDR
    Db(),                                                              // Log TDR
    Plain(""), Plain(""), Plain(""), Plain("")};

// One entry per X kind: time in ns, both distances in metres, and the other kinds without a unit.
const std::array<TUnits, XKindCount> XUnits = {
    TUnits{"s", 1, {"n", "", "", ""}, {"", "", "", ""}, {1, 1, 1, 1}},
    Plain("m"),
    Plain("m"),
    Plain(""),
    Plain(""),
    Plain(""),
    Plain(""),
    Plain("")};

// A variant outside 0..3 falls back to variant 0. The text is prefix, then base, then suffix, so
// variant 1 of the Power units gives mW and variant 1 of the LogPower units gives dBW.
std::string TUnits::Text(int n) const {
    if (n < 0 || n > 3)
        n = 0;
    return std::string(Predpona[n]) + Zakl + Pripona[n];
}

// Only the base is compared, so every dB variant, such as dBm or dBuV, counts as decibels.
bool TUnits::IsDecibel() const {
    return std::string_view(Zakl) == "dB";
}

namespace {

// MinD and MaxD are the default Y range. MinU and MaxU become both MinUser/MaxUser and
// MinBack/MaxBack, and Lim becomes the type's LimVal.
struct TYDefault {
    Extended MinD, MaxD, MinU, MaxU, Lim;
    const char* Label;
    const char* Unit;
};
const std::array<TYDefault, DisplTypeCount> YDefaults = {{
    {0, 1, 0, 0.25L, 0.1L, "Mag", ""},
    {-120, 20, -60, 0, -20, "", "dB"},
    {1, 5, 1, 2, 1.2L, "VSWR", ""},
    {-180, 180, -10, 10, 0, "", "Deg"},
    {-1, 1, -0.25L, 0.25L, 0.1L, "Im S11", ""},
    {-1, 1, -0.25L, 0.25L, 0.1L, "", ""},
    {-1, 1, -0.25L, 0.25L, 0.1L, "", ""},
    {-1, 1, -0.2L, 0.2L, 0.1L, "", ""},
    {-40, 0, -10, 0, -20, "", ""},
    {-1, 1, -0.2L, 0.2L, 1.2L, "", ""},
    {0, 10000, 0, 1000, 100, "Pow", "W"},
    {-60, 20, -20, 0, 0, "Pow", "dB"},
    {-10, 10, 0, 1, 1, "V", "V"},
    {-8, 127, 25, 107, 0, "dBV", "dB"},
    {0, 100, 0, 10, 10, "", "ns"},
    {-1000, 1000, -50, 50, 15, "True", "mU"},
    {0, 1000, 0, 50, 15, "Abs", "mU"},
    {-60, 0, -40, -20, -20, "", "dB"},
    {1, 5, 1, 2, 1.05L, "VSWR", ""},
    {0, 4095, 0, 500, 2048, "Cnts", ""},
    {-1, 1, -0.1L, 0.1L, 0.05L, "2.deriv", ""},
    {-100, 100, 0, 100, 25, "Temp", "C"},
}};

// Default range and first user range for each X kind. The three all-zero rows have no range of
// their own.
struct TXDefault {
    Extended MinD, MaxD, MinU, MaxU;
};
const std::array<TXDefault, XKindCount> XDefaults = {{
    {0, 600, -2, 100},
    {0, 180, -1, 80},
    {0, 150, -1, 60},
    {0, 100, -10, 10},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {-50, 20, -10, 10},
}};

// One zoom level. R is the radius of the zoom circle, and NVswr is the number of nonzero leading
// VSWR values, with the rest padded with 0. Res and Rea hold five resistance and five reactance
// circle values.
struct TZoomDefault {
    Extended R;
    int32_t NVswr;
    std::array<Extended, 9> Vswr;
    std::array<Extended, 5> Res, Rea;
};
// Five levels, with zoom radii 1, 0.5, 0.3, 0.1 and 0.05. Each deeper level uses grid values
// closer to the chart centre.
const std::array<TZoomDefault, 5> ZoomDefaults = {{
    {1, 9, {1.2L, 1.5L, 2, 3, 4, 5, 7, 10, 20}, {0.2L, 0.5L, 1, 2, 5}, {0.2L, 0.5L, 1, 2, 5}},
    {0.5L,
     8,
     {1.2L, 1.4L, 1.6L, 1.8L, 2, 2.2L, 2.4L, 2.6L, 0},
     {0.4L, 0.6L, 1, 1.5L, 2.5L},
     {0.2L, 0.4L, 0.7L, 0.9L, 1.1L}},
    {0.3L,
     8,
     {1.1L, 1.2L, 1.3L, 1.4L, 1.5L, 1.6L, 1.7L, 1.8L, 0},
     {0.6L, 0.8L, 1, 1.3L, 1.6L},
     {0.1L, 0.2L, 0.3L, 0.4L, 0.5L}},
    {0.1L,
     4,
     {1.05L, 1.1L, 1.15L, 1.2L, 0, 0, 0, 0, 0},
     {0.85L, 0.9L, 1, 1.1L, 1.2L},
     {0.04L, 0.07L, 0.1L, 0.14L, 0.17L}},
    {0.05L,
     5,
     {1.02L, 1.04L, 1.06L, 1.08L, 1.1L, 0, 0, 0, 0},
     {0.92L, 0.96L, 1, 1.04L, 1.08L},
     {0.017L, 0.033L, 0.05L, 0.067L, 0.083L}},
}};

// The angles t (about centre c, radius rho) of the part of that circle lying
// within radius R of the origin: |c + rho e^(jt)| <= R.
bool ArcInside(complex c, Extended rho, Extended R, Extended& a0, Extended& a1) {
    // Squaring |c + rho e^(jt)| <= R gives A cos t + B sin t <= D, and the left side ranges from
    // -M to M.
    const Extended A = 2 * rho * c.re, B = 2 * rho * c.im;
    const Extended D = R * R - c.re * c.re - c.im * c.im - rho * rho;
    const Extended M = std::sqrt(A * A + B * B);
    // A circle touching the zoom circle from inside (every circle of level 1)
    // counts as whole despite rounding.
    if (D >= M - 1e-12L * (M + 1)) {
        a0 = 0;
        a1 = 2 * std::numbers::pi_v<Extended>;
        return true;
    }
    // When D is below -M, no point of the circle lies inside, so there is no arc.
    if (D < -M)
        return false;
    // A cos t + B sin t = M cos(t - phi) <= D.
    const Extended phi = std::atan2(B, A);
    // A point is inside when t - phi lies between alpha and 2pi - alpha. Example: resistance 1 at
    // zoom radius 0.5 (centre 0.5, radius 0.5) gives A 0.5, B 0, D -0.25 and M 0.5. Then alpha is
    // 2pi/3, and the arc runs from 2pi/3 to 4pi/3 through the origin.
    const Extended alpha = std::acos(D / M);
    a0 = phi + alpha;
    a1 = phi + 2 * std::numbers::pi_v<Extended> - alpha;
    return true;
}

// Boolean keys are written as TRUE or FALSE.
const char* Bool(bool b) {
    return b ? "TRUE" : "FALSE";
}

} // namespace

// Must run after every Val field is set. It fills each arc's radius, visibility, end angles and
// label position at every level.
void ComputeZoomGeometry(std::array<TSmithZoom, 5>& zoom) {
    for (TSmithZoom& z : zoom) {
        for (TSmithArc& a : z.Res) {
            const Extended r = a.Val;
            // A resistance circle r has centre r/(1+r) and radius 1/(1+r), and its label sits at
            // its leftmost point on the real axis. For r = 1 that is centre 0.5, radius 0.5 and
            // label at 0.
            a.Radius = 1 / (1 + r);
            a.Visible = ArcInside({r / (1 + r), 0}, a.Radius, z.R, a.A0, a.A1);
            a.LabelX = 1 - 2 / (1 + r);
            a.LabelY = 0;
        }
        for (TSmithArc& a : z.Rea) {
            // A reactance circle x has centre (1, 1/x) and radius 1/x. Example, x = 1 at level 1:
            // A 2, B 2, D -2, M 2.83, phi pi/4 and alpha 3pi/4, so the ends are pi and 3pi/2, at
            // (0, 1) and (1, 0), and the label goes to (0, 1.05).
            a.Radius = 1 / a.Val;
            a.Visible = ArcInside({1, a.Radius}, a.Radius, z.R, a.A0, a.A1);
            // Of the two ends on the zoom circle the label takes the upper one
            // (at level 1 the other end is the chart's right-hand point).
            Extended best = -1e30L;
            for (Extended t : {a.A0, a.A1}) {
                const Extended x = 1 + a.Radius * std::cos(t);
                const Extended y = a.Radius + a.Radius * std::sin(t);
                if (y > best) {
                    best = y;
                    // The label is placed 5% farther from the origin than the arc end.
                    a.LabelX = 1.05L * x;
                    a.LabelY = 1.05L * y;
                }
            }
        }
    }
}

TDispl::TDispl() {
    Init();
}

// Calls the base Init first, then resets every field to its default value.
void TDispl::Init() {
    TAdam::Init();
    Permitted = AllDisplTypes;
    PermittedX = AllXKinds;
    Kanaly.Init();
    for (int t = 0; t < DisplTypeCount; ++t) {
        const TYDefault& d = YDefaults[t];
        TDisplType& ty = Types[t];
        ty = TDisplType{};
        // Time-domain types start on line distance, and all other types start on frequency.
        ty.TypX = InTypeSet(TdrDisplayTypes, t) ? XkLine : XkFreq;
        ty.Y.MinDflt = d.MinD;
        ty.Y.MaxDflt = d.MaxD;
        // The backup bounds start equal to the user bounds, the same way ProcessKey keeps them
        // equal when loading.
        ty.Y.MinUser = ty.Y.MinBack = d.MinU;
        ty.Y.MaxUser = ty.Y.MaxBack = d.MaxU;
        ty.Y.Label = d.Label;
        ty.Y.UnitText = d.Unit;
        ty.LimVal = d.Lim;
    }
    for (int j = 0; j < XKindCount; ++j) {
        const TXDefault& d = XDefaults[j];
        TAxis& a = XAxes[j];
        a = TAxis{};
        a.MinDflt = d.MinD;
        a.MaxDflt = d.MaxD;
        a.MinUser = a.MinBack = d.MinU;
        a.MaxUser = a.MaxBack = d.MaxU;
        a.Label = XKindLabels[j];
        a.UnitText = XKindUnitTexts[j];
    }
    FrameColor = clBlack;
    GridColor = clBtnFace;
    TextColor = clGreen;
    Blimit = false;
    SetupHdr = "[Display setup]";
    Nx = 0;
    XValues.fill(0);
    YValues.fill(0);
    Typ = DtLogMag;
    iZsmith = iYsmith = iOven = 1;
    for (int l = 0; l < 5; ++l) {
        const TZoomDefault& d = ZoomDefaults[l];
        TSmithZoom& z = Zoom[l];
        z = TSmithZoom{};
        z.R = d.R;
        z.NVswr = d.NVswr;
        z.Vswr = d.Vswr;
        for (int k = 0; k < 5; ++k) {
            z.Res[k].Val = d.Res[k];
            z.Rea[k].Val = d.Rea[k];
        }
    }
    // The geometry is derived only after every Val has been copied in.
    ComputeZoomGeometry(Zoom);
    XTitle.clear();
    XMin = YMin = 0;
    XMax = YMax = 1;
    WinXMin = WinYMin = 0;
    WinXMax = WinYMax = 1;
    XUnitHz = 1;
    CeleX = CeleY = true;
    CeleR = false;
    for (int i = 1; i <= 10; ++i)
        CommonLogs[i] = std::log10(static_cast<Extended>(i));
}

// Only Z-Smith, Y-Smith and Oven keep a zoom index; every other type gives 1. A stored value
// outside 1..5 is clamped, so 7 gives 5 and 0 gives 1.
int TDispl::ZoomLevel() const {
    const uint8_t l = Typ == DtZSmith   ? iZsmith
                      : Typ == DtYSmith ? iYsmith
                      : Typ == DtOven   ? iOven
                                        : 1;
    return l < 1 ? 1 : l > 5 ? 5 : l;
}

void TDispl::UseDefaultScale() {
    // For the three zoomable charts, the default is zoom index 1 and the Y range is left as it is.
    // Every other type takes its default Y range and sets the X axis's Blin. UseDflt is set in
    // every case.
    switch (Typ) {
    case DtZSmith:
        iZsmith = 1;
        break;
    case DtYSmith:
        iYsmith = 1;
        break;
    case DtOven:
        iOven = 1;
        break;
    default:
        YMin = CurY().MinDflt;
        YMax = CurY().MaxDflt;
        CurX().Blin = true;
        break;
    }
    CurY().UseDflt = true;
}

void TDispl::UseUserScale() {
    YMin = CurY().MinUser;
    YMax = CurY().MaxUser;
    CurY().UseDflt = false;
}

void TDispl::SetUserScale(Extended newMin, Extended newMax) {
    // Only stores the range; YMin and YMax keep their old values until UseUserScale applies it.
    CurY().MinUser = newMin;
    CurY().MaxUser = newMax;
    CurY().UseDflt = false;
}

void TDispl::GetUnitY(std::string& unitText, Extended& conversion) const {
    // A type out of range uses type 0's units, and a variant the type lacks uses variant 0. For
    // example, LogVolts with Nunit 2 gives dBV and 0.
    const TUnits& u = TypeUnits[Typ < DisplTypeCount ? Typ : 0];
    const int n = CurY().Nunit < u.Pocet ? CurY().Nunit : 0;
    unitText = u.Text(n);
    conversion = u.Prevod[n];
}

void TDispl::CheckTypes() {
    // An empty permitted set raises error 60 and permits every type again, so the search below
    // always finds one. A type that is not permitted gives way to the lowest permitted type.
    // Time-domain types are then limited to X kinds up to line distance.
    if ((Permitted & AllDisplTypes) == 0) {
        SetError(60);
        Permitted = AllDisplTypes;
    }
    if (!InTypeSet(Permitted, Typ)) {
        int t = 0;
        while (t < DisplTypeCount - 1 && !InTypeSet(Permitted, t))
            ++t;
        Typ = static_cast<uint8_t>(t);
    }
    if (IsTdrDisplay() && Types[Typ].TypX > XkLine)
        Types[Typ].TypX = XkLine;
}

void TDispl::WriteSetup(std::ostream& os) const {
    // Writes the header, the global keys, one commented block per permitted type and one per X
    // kind. Every line ends in CR LF, and indexed keys carry their number, as in MinUserY3.
    // MinBack and MaxBack are not written; ProcessKey sets them from the user values.
    os << "[Display setup]\r\n";
    os << "Typ=" << IntToText(Typ) << "\r\n";
    os << "iZsmith=" << IntToText(iZsmith) << "\r\n";
    os << "iYsmith=" << IntToText(iYsmith) << "\r\n";
    os << "iOven=" << IntToText(iOven) << "\r\n";
    os << "Blimit=" << Bool(Blimit) << "\r\n";
    os << "LimLineColor=" << IntToText(static_cast<int32_t>(LimLineColor)) << "\r\n";
    os << "LimLineStyle=" << IntToText(LimLineStyle) << "\r\n";
    os << "CeleX=" << Bool(CeleX) << "\r\n";
    for (int t = 0; t < DisplTypeCount; ++t) {
        if (!InTypeSet(Permitted, t))
            continue;
        const TDisplType& ty = Types[t];
        const std::string n = IntToText(t);
        os << "\r\n; " << DisplTypeNames[t] << "\r\n";
        os << "TypX" << n << '=' << IntToText(ty.TypX) << "\r\n";
        os << "Caption" << n << '=' << ty.Caption.str() << "\r\n";
        os << "LimVal" << n << '=' << FloatToTextNorm(ty.LimVal) << "\r\n";
        os << "MinUserY" << n << '=' << FloatToTextNorm(ty.Y.MinUser) << "\r\n";
        os << "MaxUserY" << n << '=' << FloatToTextNorm(ty.Y.MaxUser) << "\r\n";
        os << "UseDfltY" << n << '=' << Bool(ty.Y.UseDflt) << "\r\n";
        os << "NunitY" << n << '=' << IntToText(ty.Y.Nunit) << "\r\n";
    }
    for (int j = 0; j < XKindCount; ++j) {
        const TAxis& a = XAxes[j];
        const std::string n = IntToText(j);
        os << "\r\n; X: " << a.Label.str() << "\r\n";
        os << "MinUserX" << n << '=' << FloatToTextNorm(a.MinUser) << "\r\n";
        os << "MaxUserX" << n << '=' << FloatToTextNorm(a.MaxUser) << "\r\n";
        os << "BlinX" << n << '=' << Bool(a.Blin) << "\r\n";
        os << "FineLogDivX" << n << '=' << Bool(a.FineLogDiv) << "\r\n";
        os << "UseDfltX" << n << '=' << Bool(a.UseDflt) << "\r\n";
    }
    os << "\r\n";
}

void TDispl::ProcessKey(const std::string& key, const std::string& value) {
    // Keys that match nothing are ignored. Each value is parsed within bounds, with the present
    // value or a fixed default passed along; zoom indices are bounded to 1..5.
    const auto zoom = [&](uint8_t& level) {
        level = static_cast<uint8_t>(StrToIntRange(value, level, 1, 5, 0));
    };
    const auto real = [&](Extended current) {
        int32_t err = 0;
        // Real values are bounded to plus or minus 1e38, and the parse error is discarded.
        return StrToFloatRange(value, 0, err, current, -1e38L, 1e38L);
    };
    // Exact keys are tested first. A key such as TypX3 matches none of them and reaches the prefix
    // loops.
    if (key == "Typ") {
        Typ = static_cast<uint8_t>(StrToIntRange(value, Typ, 0, DisplTypeCount - 1, 0));
        return;
    }
    if (key == "iZsmith")
        return zoom(iZsmith);
    if (key == "iYsmith")
        return zoom(iYsmith);
    if (key == "iOven")
        return zoom(iOven);
    if (key == "Blimit") {
        Blimit = StrIsTrue(value);
        return;
    }
    if (key == "LimLineColor") {
        LimLineColor = static_cast<TColor>(StrToIntRange(value, 0xFF00, 0, 16777215, 0));
        return;
    }
    if (key == "LimLineStyle") {
        LimLineStyle = StrToIntRange(value, 0, 0, 6, 0);
        return;
    }
    if (key == "CeleX") {
        CeleX = StrIsTrue(value);
        return;
    }

    static const char* const typeKeys[] = {"TypX",   "MinUserY", "MaxUserY", "UseDfltY",
                                           "NunitY", "Caption",  "LimVal"};
    for (const char* prefix : typeKeys) {
        // This is a starts-with test. ParseIndexedKey then reads the number after the prefix, and
        // an index outside the table drops the key, so MinUserY3 sets type 3.
        if (key.rfind(prefix, 0) != 0)
            continue;
        std::string rest = key;
        int32_t t = 0;
        if (!ParseIndexedKey(rest, prefix, t, 0, DisplTypeCount - 1))
            return;
        TDisplType& ty = Types[t];
        const std::string_view p = prefix;
        if (p == "TypX") {
            ty.TypX = static_cast<uint8_t>(StrToIntRange(value, ty.TypX, 0, XKindCount - 1, 0));
        } else if (p == "MinUserY") {
            // Loading a user bound also sets its backup to the same value.
            ty.Y.MinUser = ty.Y.MinBack = real(ty.Y.MinUser);
        } else if (p == "MaxUserY") {
            ty.Y.MaxUser = ty.Y.MaxBack = real(ty.Y.MaxUser);
        } else if (p == "UseDfltY") {
            ty.Y.UseDflt = StrIsTrue(value);
        } else if (p == "NunitY") {
            // The variant is bounded by the type's own count, so LogVolts accepts 0 to 2.
            ty.Y.Nunit =
                static_cast<uint8_t>(StrToIntRange(value, 0, 0, TypeUnits[t].Pocet - 1, 0));
        } else if (p == "Caption") {
            ty.Caption = value;
        } else {
            // The only prefix left here is LimVal.
            ty.LimVal = real(ty.LimVal);
        }
        return;
    }
    static const char* const xKeys[] = {"MinUserX", "MaxUserX", "BlinX", "FineLogDivX", "UseDfltX"};
    for (const char* prefix : xKeys) {
        if (key.rfind(prefix, 0) != 0)
            continue;
        std::string rest = key;
        int32_t j = 0;
        if (!ParseIndexedKey(rest, prefix, j, 0, XKindCount - 1))
            return;
        TAxis& a = XAxes[j];
        const std::string_view p = prefix;
        if (p == "MinUserX")
            a.MinUser = a.MinBack = real(a.MinUser);
        else if (p == "MaxUserX")
            a.MaxUser = a.MaxBack = real(a.MaxUser);
        else if (p == "BlinX")
            a.Blin = StrIsTrue(value);
        else if (p == "FineLogDivX")
            a.FineLogDiv = StrIsTrue(value);
        else
            a.UseDflt = StrIsTrue(value);
        return;
    }
}

void TDispl::LimitToCommon() {
    // Converts the present type's limit into the reflection magnitude held by Mag, or the
    // milli-units held by True TDR. Other types, including Mag and True TDR themselves, change
    // nothing. Example: VSWR 1.5 gives (1.5 - 1)/(1.5 + 1) = 0.2, and VSWR TDR 1.05 gives about
    // 24.4.
    const Extended v = Types[Typ < DisplTypeCount ? Typ : 0].LimVal;
    Extended& mag = Types[DtMag].LimVal;
    Extended& tdr = Types[DtTrueTdr].LimVal;
    switch (Typ) {
    case DtLogMag:
    case DtLogPolar:
        mag = DbToVoltRatio(v);
        break;
    case DtVswr:
    case DtOven:
    case DtSwrPolar:
        mag = (v - 1) / (v + 1);
        break;
    case DtPolar:
    case DtZSmith:
    case DtYSmith:
        mag = v;
        break;
    case DtAbsTdr:
        tdr = v;
        break;
    case DtLogTdr:
        tdr = 1000 * DbToVoltRatio(v);
        break;
    case DtVswrTdr:
        tdr = 1000 * (v - 1) / (v + 1);
        break;
    default:
        break;
    }
}

void TDispl::LimitFromCommon() {
    // Does the reverse of LimitToCommon for the present type, reading the two common values.
    if (Typ >= DisplTypeCount)
        return;
    Extended& v = Types[Typ].LimVal;
    const Extended mag = Types[DtMag].LimVal;
    const Extended tdr = Types[DtTrueTdr].LimVal;
    switch (Typ) {
    case DtLogMag:
    case DtLogPolar:
        v = VoltRatioToDb(mag);
        break;
    case DtVswr:
    case DtOven:
    case DtSwrPolar:
        v = ReflToVswr(mag);
        break;
    case DtPolar:
    case DtZSmith:
    case DtYSmith:
        v = mag;
        break;
    case DtAbsTdr:
        v = tdr;
        break;
    case DtLogTdr:
        v = VoltRatioToDb(tdr / 1000);
        break;
    case DtVswrTdr:
        v = ReflToVswr(tdr / 1000);
        break;
    default:
        break;
    }
}

void TDispl::LimitToAllTypes() {
    // Typ is set to each type in turn so LimitFromCommon can be reused, then restored, so the
    // displayed type does not change.
    const uint8_t keep = Typ;
    for (int t = 0; t < DisplTypeCount; ++t) {
        Typ = static_cast<uint8_t>(t);
        LimitFromCommon();
    }
    Typ = keep;
}
