#pragma once
// The display description: which of the 22 display types the graph shows,
// each type's Y axis, X-axis kind, caption and limit value, the eight X axes,
// the Smith and Oven zoom levels, the colours of frame, grid and text, and
// the world ranges of the plot. Beside it the vocabulary every window shares:
// names, captions, unit tables and readout decimals of the types and X kinds.
//
// Display values are computed in a type's base unit, then multiplied by the
// chosen unit variant's factor or, for decibel units, increased by its offset.

#include "core/Adam.h"
#include "core/Complx.h"
#include "core/Kanaly.h"
#include "core/Konst.h"

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Colour as 0x00BBGGRR, the form setup files keep.
using TColor = uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBtnFace = 0xF0F0F0;
inline constexpr TColor clWhite = 0xFFFFFF;

// Display types, index 0..21 (the byte Typ).
enum TDisplTypeIndex : uint8_t {
    DtMag = 0,
    DtLogMag = 1,
    DtVswr = 2,
    DtPhase = 3,
    DtPolar = 4,
    DtZSmith = 5,
    DtYSmith = 6,
    DtOven = 7,
    DtLogPolar = 8,
    DtSwrPolar = 9,
    DtPower = 10,
    DtLogPower = 11,
    DtVolts = 12,
    DtLogVolts = 13,
    DtDelay = 14,
    DtTrueTdr = 15,
    DtAbsTdr = 16,
    DtLogTdr = 17,
    DtVswrTdr = 18,
    DtCounts = 19,
    Dt2ndDeriv = 20,
    DtTemp = 21,
};
inline constexpr int DisplTypeCount = 22;

// X-axis kinds (OxInterv 0..7).
enum TOxInterv : uint8_t {
    XkTime = 0,
    XkAir = 1,
    XkLine = 2,
    XkPoints = 3,
    XkPolar = 4,
    XkChannel = 5,
    XkFreq = 6,
    XkPower = 7,
};
inline constexpr int XKindCount = 8;

// Sets over display types (bit t) and X kinds (bit j).
using TDisplTypeSet = uint32_t;
using TXKindSet = uint8_t;
inline constexpr TDisplTypeSet AllDisplTypes = (1u << DisplTypeCount) - 1;
inline constexpr TXKindSet AllXKinds = 0xFF;
constexpr TDisplTypeSet TypeBit(int t) {
    return 1u << t;
}
inline constexpr TDisplTypeSet RoundDisplayTypes =
    TypeBit(4) | TypeBit(5) | TypeBit(6) | TypeBit(7) | TypeBit(8) | TypeBit(9);
inline constexpr TDisplTypeSet TdrDisplayTypes =
    TypeBit(15) | TypeBit(16) | TypeBit(17) | TypeBit(18);
constexpr bool InTypeSet(TDisplTypeSet s, int t) {
    return t >= 0 && t < DisplTypeCount && (s >> t) & 1u;
}

// Vocabulary of the display types, indexed by type.
extern const std::array<const char*, DisplTypeCount> DisplTypeNames;     // graph caption, setups
extern const std::array<const char*, DisplTypeCount> DisplMenuCaptions;  // Display menu
extern const std::array<const char*, DisplTypeCount> DisplYTitles;       // export columns
extern const std::array<const char*, DisplTypeCount> DisplYUnitCaptions; // limit prompt
extern const std::array<int32_t, DisplTypeCount> DisplReadoutDecimals;   // marker readouts
// Suffixes of the time-domain types 15..18 (index type - 15).
extern const std::array<const char*, 4> TdrTypeSuffixes;

// Vocabulary of the X kinds.
extern const std::array<const char*, XKindCount> XKindCaptions; // file headers
extern const std::array<const char*, XKindCount> XKindLabels;
extern const std::array<const char*, XKindCount> XKindUnitTexts;
// Over the time-domain kinds 0..2: status-row and menu texts.
extern const std::array<const char*, 3> TdrXKindSuffixes;      // "", " Air", " Line"
extern const std::array<const char*, 3> TdrXKindCloseSuffixes; // ")", " Air)", " Line)"
extern const std::array<const char*, 3> TdrXKindNames;         // "Time", "Air Dist", ...
extern const std::array<const char*, 3> TdrXKindMarkerTitles;  // "Time (ns)", "Air (m)", ...

// Units of one type or X kind: the text of variant n is Predpona[n] + Zakl +
// Pripona[n]; a linear unit multiplies a base-unit value by Prevod[n], a
// decibel unit (Zakl "dB") adds Prevod[n] decibels.
using TUnitCount = int32_t;  // 1..4
using TUnitInterv = int32_t; // 0..3
using TUnitF = std::array<Extended, 4>;
struct TUnits {
    const char* Zakl;
    TUnitCount Pocet;
    std::array<const char*, 4> Predpona;
    std::array<const char*, 4> Pripona;
    TUnitF Prevod;

    std::string Text(int n) const;
    bool IsDecibel() const;
};
extern const std::array<TUnits, DisplTypeCount> TypeUnits;
extern const std::array<TUnits, XKindCount> XUnits;

// Common logarithms log10(1) .. log10(10) at index 1..10 (index 0 unused),
// filled by TDispl::Init, read by the logarithmic grids.
extern std::array<Extended, 11> CommonLogs;

struct TAxis {
    Extended MinDflt = 0, MaxDflt = 1;
    Extended MinUser = 0, MaxUser = 1;
    Extended MinBack = 0, MaxBack = 1; // the user scale before the last change
    TShortText<30> Label;
    uint8_t Nunit = 0; // chosen unit variant
    TShortText<30> UnitText;
    bool Blin = true;       // linear; only the frequency X axis is ever drawn logarithmic
    bool FineLogDiv = true; // log divisions at 1..9 of each decade, not decades only
    bool UseDflt = true;    // the default scale is in use
};

struct TDisplType {
    uint8_t TypX = XkFreq;
    TAxis Y;
    TShortText<80> Caption; // user caption drawn with the graph
    Extended LimVal = 0;    // limit line, in the type's display units
};

// A constant-resistance circle or constant-reactance arc of a Smith zoom
// level, with its geometry against the zoom circle of radius R: the part
// inside runs from angle A0 to A1 (radians, about the arc's own centre);
// LabelX/LabelY is where its value is written (resistance: the left axis
// crossing, LabelY 0; reactance: 1.05 times the arc's end on the zoom circle).
struct TSmithArc {
    Extended Val = 0;
    Extended Radius = 0;
    Extended A0 = 0, A1 = 0;
    Extended LabelX = 0, LabelY = 0;
    bool Visible = false; // some part lies inside the zoom circle
};

struct TSmithZoom {
    Extended R = 1; // the chart spans -R..R on both axes
    int32_t NVswr = 0;
    std::array<Extended, 9> Vswr{};
    std::array<TSmithArc, 5> Res; // centre (r/(1+r), 0), radius 1/(1+r)
    std::array<TSmithArc, 5> Rea; // centre (1, 1/x), radius 1/x; mirror for -x
};

// Geometry of the five zoom levels from their values (run by TDispl::Init).
void ComputeZoomGeometry(std::array<TSmithZoom, 5>& zoom);

// Limit line pen, process-wide (setup keys "LimLineColor", "LimLineStyle").
extern TColor LimLineColor;  // 0xFF00 at start
extern int32_t LimLineStyle; // 0..6: 1 dashed, 2 dotted, others solid; 2 at start

class TDispl : public TAdam {
  public:
    TDispl();
    // Back to the state of construction.
    void Init();

    void UseDefaultScale();
    void UseUserScale();
    void SetUserScale(Extended newMin, Extended newMax);
    bool IsRoundDisplay() const { return InTypeSet(RoundDisplayTypes, Typ); }
    bool IsTdrDisplay() const { return InTypeSet(TdrDisplayTypes, Typ); }
    // Unit text and conversion of the current type's chosen variant.
    void GetUnitY(std::string& unitText, Extended& conversion) const;
    // Makes Typ a permitted type (error 60 and all permitted when the set is
    // empty); a time-domain type gets a time-domain X kind.
    void CheckTypes();

    // "[Display setup]" section; see ProcessKey for the keys.
    void WriteSetup(std::ostream& os) const;
    void ProcessKey(const std::string& key, const std::string& value) override;

    // Limit values of related types: Mag carries the reflection types' common
    // value, True TDR the time-domain types'.
    void LimitToCommon();
    void LimitFromCommon();
    void LimitToAllTypes();

    // Grids and charts; they draw on the graph canvas (ui/GrD).
    void ScaleRectChart();
    void ScalePhaseChart();
    // Polar autoscale: the window end of a grid over -m..m becomes the user
    // range -R..R and the square radius.
    void ScaleRoundChart();
    void SetSquareScale(Extended R);
    void ScaleSmithChart();
    // Grid of the current type, then the limit line.
    void DrawGrid();
    void DrawLimitLine();
    void DrawAxisLabels();

    TAxis& CurY() { return Types[Typ < DisplTypeCount ? Typ : 0].Y; }
    const TAxis& CurY() const { return Types[Typ < DisplTypeCount ? Typ : 0].Y; }
    TAxis& CurX() { return XAxes[Types[Typ < DisplTypeCount ? Typ : 0].TypX % XKindCount]; }
    const TAxis& CurX() const {
        return XAxes[Types[Typ < DisplTypeCount ? Typ : 0].TypX % XKindCount];
    }
    // Zoom level (1..5) of the current Smith or Oven chart; 1 for other types.
    int ZoomLevel() const;

    uint8_t Typ = DtLogMag;
    std::array<TDisplType, DisplTypeCount> Types;
    std::array<TAxis, XKindCount> XAxes;
    TDisplTypeSet Permitted = AllDisplTypes;
    TXKindSet PermittedX = AllXKinds;
    VectMaxTdr2F XValues{}; // X of points that are not frequencies
    VectMaxTdr2F YValues{}; // display value of each point (trace 1)
    int32_t Nx = 0;         // valid entries of XValues
    TKanaly Kanaly;
    uint8_t iZsmith = 1, iYsmith = 1, iOven = 1;
    TShortText<50> XTitle;
    Extended XMin = 0, XMax = 1, YMin = 0, YMax = 1;
    Extended WinXMin = 0, WinXMax = 1, WinYMin = 0, WinYMax = 1;
    TColor FrameColor = clBlack, GridColor = clBtnFace, TextColor = clGreen;
    bool Blimit = false;
    std::array<TSmithZoom, 5> Zoom;                 // levels 1..5 at index 0..4
    Extended XUnitHz = 1;                           // hertz per X unit of the frequency axis
    bool CeleX = true, CeleY = true, CeleR = false; // spans of whole grid divisions
};

// --- Grids ------------------------------------------------------------------

// Grid of one axis: the step and the window start, first interior line, last
// interior line and window end (start and end are grid lines themselves). On
// a logarithmic axis the values are values, not logarithms, and Step is 1
// (a decade of the world coordinate).
struct TGridAxis {
    Extended Step = 1;
    Extended Lo = 0, First = 0, Last = 1, Hi = 1;
    bool Log = false;
};
// A range with a negligible span becomes -1..1 (|Min| < 0.5) or 0.5 Min ..
// 1.5 Min, ordered; the pair is ordered; a range that is not finite counts
// as -1..1.
void ZeroSpanRange(Extended& minimum, Extended& maximum);
// Grid of about nDiv divisions over minimum..maximum; linear also when a
// logarithmic axis has minimum <= 0. Ends for any range up to +-1e38.
TGridAxis NiceGrid(bool linear, bool fineLogDiv, int nDiv, Extended minimum, Extended maximum);

// The grids last chosen (ApplyScale).
extern Extended XStep, YStep;
extern Extended XGridLo, XLineFirst, XLineLast, XGridHi;
extern Extended YGridLo, YLineFirst, YLineLast, YGridHi;

// Tick tables: entry 0 the window start at the plot's left (bottom) edge,
// then the interior grid lines in order, the window end last; Pixel is the
// column (row) in the plot.
struct TTick {
    Extended Value = 0;
    int32_t Pixel = 0;
};
inline constexpr int TickMax = 31;
extern std::array<TTick, TickMax> XTicks, YTicks;
extern int NXTicks, NYTicks;

// Which axis numbers fit: centres and widths in pixels along the axis. The
// first is always shown, each next one only with more than 5 pixels between
// it and the last shown; the last is always shown, hiding the one before it
// when that one crowds it.
std::vector<bool> ChooseAxisNumbers(const std::vector<int>& centres,
                                    const std::vector<int>& widths);
// Text of an axis number: "0" ("1" on a logarithmic axis) below a millionth
// of the step, else three significant digits (10^value on a log axis).
std::string AxisNumberText(Extended value, Extended step, bool log);

// Chooses the drawn windows from the current ranges and the grids, stores
// them in DisplObj, sets the world window and draws grid and labels.
void ApplyScale(bool xLinear, bool yLinear);

// What the grids ask of other units; each gives the stated default until
// installed.
struct TDisplHooks {
    // The time-domain envelope is switched on (default false).
    std::function<bool()> TdrEnvelopeOn;
};
extern TDisplHooks DisplHooks;

// The one display description, made by CreateGlobals.
extern TDispl* DisplObj;
