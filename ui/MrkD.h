#pragma once
// Markers: nine per domain, held by their point index. The working set MrkSet
// is what drawing, readouts, gating and the marker windows use; it is swapped
// with the stored frequency-domain or time-domain set when the display moves
// between the two domains and before a setup is written.
//
// Glyphs are drawn with a not-XOR pen, so drawing one twice at the same place
// erases it; NewX/NewY is where a marker is to be drawn, DrawnX/DrawnY where
// its glyph now is. A row of -1000 means the marker is not on the graph.
// Every glyph drawn or erased tells the graph window its area
// (DisplayHooks.GraphAreaChanged), so a move shows without a full repaint.
//
// Arrays over markers are indexed 1..9 (index 0 unused) so that the marker
// number is the index everywhere, as in files and menus.

#include "core/Konst.h"

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

inline constexpr int TypMrkMax = 9;
inline constexpr int32_t MarkerOffGraph = -1000;

using TMrkBool = std::array<bool, TypMrkMax + 1>;
using TMrkIntg = std::array<int32_t, TypMrkMax + 1>;
using TMrkDev = std::array<uint8_t, TypMrkMax + 1>;
using TMrkReal = std::array<Extended, TypMrkMax + 1>;
// Bit n set: marker n.
using TypMrkSet = uint16_t;

inline constexpr bool InMrkSet(TypMrkSet s, int n) {
    return n >= 1 && n <= TypMrkMax && (s >> n) & 1u;
}
inline constexpr TypMrkSet MrkBit(int n) {
    return static_cast<TypMrkSet>(1u << n);
}

struct TypMrk {
    TMrkBool IsOn{};
    TMrkBool BLine{};
    bool Dashed = false;
    TMrkBool Allowed{};
    TypMrkSet Mset = 0;
    uint8_t Act = 9;
    bool Some = false;
    bool Bdelta = false;
    bool DeltaAllow = false;
    bool Brlc = false;
    TMrkIntg MrkChnl{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}; // trace 1..6
    TMrkDev MrkDev{};                               // 0 reflectometer, 1 scalar, 2 spectrum
    bool MinusRefOn = false;
    bool MinusRefEnabled = false;

    bool operator==(const TypMrk&) const = default;
};

extern TypMrk MrkSet, MrkSetFD, MrkSetTD;
extern bool MrkImpress;
extern int16_t CoarseStep;

// Positions kept per X kind: hertz, channel X value, point index, and the
// three time-domain kinds (time, air distance, line distance; index = kind).
extern TMrkReal FreqPos, ChnlPos, PointPos;
extern std::array<TMrkReal, 3> TdrPos;

// Screen state; each marker's point is MarkerIndex of the display (ui/TmerD.h).
extern TMrkIntg NewX, NewY, DrawnX, DrawnY;

// The two readout values of each marker (main value, and the first
// coordinate of the circular charts), filled by the readouts.
extern TMrkReal MrkValue, MrkValue2;

// The display-value vector each marker reads (one value per point).
extern std::array<Extended*, TypMrkMax + 1> MrkTrace;

// What the marker model needs from the marker window. The table's texts
// live in MrkTable (below); the window only shows them and keeps the Info
// column. Each hook does nothing (or answers false) until installed.
struct TMarkerHooks {
    std::function<bool()> MarkerWindowVisible;
    // Shows the marker window (which recomputes the allowed markers) and
    // gives the focus back to the main window.
    std::function<void()> ShowMarkerWindow;
    // MrkTable changed (rows, titles, texts or caption): shown again.
    std::function<void()> TableChanged;
    // Info cell of table row `row` cleared.
    std::function<void(int row)> ClearInfoCell;
    // Info texts moved one row down (row 1 emptied) or up, as the delta row
    // comes or goes.
    std::function<void(bool down)> ShiftInfoCells;
};
extern TMarkerHooks MarkerHooks;

// The three sets as at start: all markers off, active 9, trace 1, base lines
// dotted in the working set only; then ResetMarkers(true).
void InitMarkerSets();
// Markers 1..6 of the working set on trace 1, reading the first detector's
// shown values; run once the measured-data buffers exist.
void SetDefaultMarkerTraces();
// Connects the display's marker seams (erase, clear, draw, allowed, trace,
// move, position of the current X kind) to this unit, and the readout seams
// (InstallMarkerReadoutHooks).
void InstallMarkerHooks();
// Unit initialisation: positions and screen rows cleared, every marker off,
// active marker 9; point indexes 0 when clearIndexes.
void ResetMarkers(bool clearIndexes);
// load: the working set := the stored set of the current domain; otherwise
// the working set is stored there.
void SwapMarkerSet(bool load);
// Switches on markers 1..n; n outside 0..9 does nothing. With measured
// data, a marker switched on is drawn at its point (its index clamped into
// the points shown).
void MarkersOn(int n);
void NextMarkerOn();
void MarkersOffFrom(int n);
void MarkersOff();
void LastMarkerOff();
void SetActiveMarker(int n);
void EnsureActiveMarker();
void StepActiveMarker(int d, int count);
int32_t ClampIndex(int32_t i, int32_t count);
void PrepareDeltaPair(int m);
void UpdateMarkerAllowed(int n);
void UpdateMarkersAllowed();
// Whether device dev (0 reflectometer, 1 scalar, 2 spectrum) is shown in the
// current display.
bool MarkerDeviceShown(int dev);
void FixMarkerChannels();
void ClearMarkerPositions();
void MoveMarker(int n);
void DrawMarkers();
void XorMarkers();
void EraseMarkers();
// Glyph of marker n at (x, y) of the plot area with the canvas's current pen
// mode; the colours follow whether n is the active marker.
void DrawMarkerGlyph(int n, int x, int y);

// --- Readouts and moves --------------------------------------------------

// Texts of the marker table are cut to this length.
inline constexpr std::size_t MarkerTextMax = 20;

// Frequency in hertz of a marker read on the channel axis.
extern TMrkReal ChnlFreqPos;
// Texts of each marker's X column and two value columns, and of the delta
// row "2-1".
extern std::array<std::string, TypMrkMax + 1> MrkXText, MrkVal1Text, MrkVal2Text;
extern std::string DeltaXText, DeltaVal1Text, DeltaVal2Text;
// At least one of ActiveTraces (ui/TmerD.h) is shown.
extern bool AnyTraceShown;

// The widget-free content of the Markers window: column 0 marker number,
// 1 device, 2 X value, 3 and 4 values (column 4 only while XNotFrequency);
// row 0 the titles, row 1 the delta row "2-1" while DeltaAllow.
struct TMarkerTable {
    int32_t Nriad = 0;         // data rows
    TMrkIntg Riad{};           // row of each marker that is on, 0 otherwise
    std::string Meno2 = "MHz"; // title of the X column
    std::string Meno3, Meno4;  // titles of the value columns
    std::string Caption = "Markers";
    std::vector<std::array<std::string, 5>> Cells{2};

    int ColumnCount() const;
    int RowCount() const { return static_cast<int>(Cells.size()); }
    const std::string& Cell(int col, int row) const;
};
extern TMarkerTable MrkTable;

// Marker n read at point i: its X position (kept in the table of the
// current X kind) and X text, its values and texts, and the delta texts
// when the delta readout is shown and n is 1 or 2. A value that is not a
// number reads "---", an infinite one "Inf" or "-Inf".
void ComputeMarkerReadout(int n, int32_t i);
// Marker n's texts into its table row and, when due, the delta row.
void FillMarkerRow(int n);
// Every readout value "not a number" and its texts empty: what was read in
// a previous display is not a reading of the one being prepared.
void ClearMarkerReadouts();
// A frequency difference in 10 Hz counts as megahertz, "-" before negatives.
std::string DeltaFreqText(int32_t d);
// Titles of the value columns for the current display type.
void MarkerColumnTitles();
// The width sample of table column col; a title without a sample leaves
// text as the previous column made it.
void ColumnSampleText(int col, std::string& text);
// Rows for the markers that are on, titles, left columns; values emptied.
void PrepareMarkerTable();
// Values of every marker that is on (only with valid data).
void FillMarkerTable();
// Marker number and device columns.
void WriteMarkerLeftColumns();

// The moves of the keys, the Markers menu and the marker window.
void ToggleDeltaMarker();
void ShowNextMarker();
void SelectMarker(int n);
// The active marker one point (or CoarseStep points) right or left; only
// with valid data and the active marker allowed.
void MoveMarkerPoint(bool right);
void MoveMarkerStep(bool right);
// The active marker to the first maximum (or minimum) of its trace.
void MarkerToMaxMin(bool max);

// ActiveTraces, AnyTraceShown and each device's ShownNow for the current
// display type.
void UpdateShownTraces();
// Shown traces of active devices: bit t for trace t, and their count.
void ShownTraceSet(uint8_t& set, int& count);
// Marker devices and value vectors after a change of display or of a
// marker's trace; nothing changes when no trace is shown.
void UpdateMarkerTraces();
void BindMarkerTraces();
// Wires the display's, the sweep loop's and the time domain's marker seams
// to the readouts and moves.
void InstallMarkerReadoutHooks();

// "[Markers setup]" section.
void WriteMarkersSetup(std::ostream& os);
void AnalyzeMarkersIni(const std::string& key, const std::string& value);
void AfterMarkersLoad();
