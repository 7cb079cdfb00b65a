#pragma once
// Markers: nine per domain, held by their point index. The working set MrkSet
// is what drawing, readouts, gating and the marker windows use; it is swapped
// with the stored frequency-domain or time-domain set when the display moves
// between the two domains and before a setup is written.
//
// Glyphs are drawn with a not-XOR pen, so drawing one twice at the same place
// erases it; NewX/NewY is where a marker is to be drawn, DrawnX/DrawnY where
// its glyph now is. A row of -1000 means the marker is not on the graph.
//
// Arrays over markers are indexed 1..9 (index 0 unused) so that the marker
// number is the index everywhere, as in files and menus.

#include "core/Konst.h"

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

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

// What the marker model needs from the marker window, the readouts and the
// display. Each hook does nothing (or answers false) until installed.
struct TMarkerHooks {
    std::function<bool()> MarkerWindowVisible;
    // The marker window's table made ready for the markers that are on, and
    // refilled when the graph holds valid data.
    std::function<void()> PrepareMarkerWindow;
    std::function<void()> RefillMarkerWindow;
    // Info cell of table row `row` cleared.
    std::function<void(int row)> ClearInfoCell;
    // The delta row's first value cell cleared.
    std::function<void()> ClearDeltaCell;
    // Marker-number column rewritten after the active marker changed.
    std::function<void()> RewriteMarkerColumn;
    // Marker n's texts written into its table row.
    std::function<void(int n)> FillMarkerRow;
};
extern TMarkerHooks MarkerHooks;

// The three sets as at start: all markers off, active 9, trace 1, base lines
// dotted in the working set only; then ResetMarkers(true).
void InitMarkerSets();
// Markers 1..6 of the working set on trace 1, reading the first detector's
// shown values; run once the measured-data buffers exist.
void SetDefaultMarkerTraces();
// Connects the display's marker seams (erase, clear, draw, allowed, trace,
// move, position of the current X kind) to this unit.
void InstallMarkerHooks();
// Unit initialisation: positions and screen rows cleared, every marker off,
// active marker 9; point indexes 0 when clearIndexes.
void ResetMarkers(bool clearIndexes);
// load: the working set := the stored set of the current domain; otherwise
// the working set is stored there.
void SwapMarkerSet(bool load);
// Switches on markers 1..n; n outside 0..9 does nothing.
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

// "[Markers setup]" section.
void WriteMarkersSetup(std::ostream& os);
void AnalyzeMarkersIni(const std::string& key, const std::string& value);
void AfterMarkersLoad();
