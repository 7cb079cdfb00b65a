#pragma once
// Display preparation and redraw: measured points become the values of the
// current display type and their pixels, and the graph is kept consistent
// with the display description (DisplObj). The value conversions are pure
// functions; the rest draws on the graph canvas through ui/GrD.

#include "core/Complx.h"
#include "core/Konst.h"
#include "core/Sweeps.h"
#include "core/TauxD.h"
#include "ui/Displ.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// Points holding valid display data; DataValid is ShownPoints > 0.
extern int32_t ShownPoints;
extern bool DataValid;
void SetShownPoints(int32_t n);

// Frequency unit of the X axis in counts of 10 Hz (1, 100, 100000,
// 100000000 for Hz, kHz, MHz, GHz).
extern int32_t FreqDivisor;
// Conversion of the current Y unit variant: a factor, or decibels added.
extern Extended YFactor;
extern bool ChannelAxis;
extern bool XNotFrequency;
// Traces 1..6 drawn (1..4 reflectometer or its four detector channels, 5
// scalar, 6 spectrum analyzer), their pens.
extern TActiveTrace ActiveTraces;
extern std::array<TColor, TraceCount + 1> PortColor;
extern std::array<int32_t, TraceCount + 1> PortWidth;
// Point of each marker 1..9, -1 outside the X range.
extern std::array<int32_t, 10> MarkerIndex;

// --- Pure conversions ------------------------------------------------------

// Where a point goes: its display value and its world coordinates (X is
// only set for the circular charts, where it comes from the reflection).
struct TPointValue {
    Extended Value = 0;
    Extended X = 0, Y = 0;
    bool HasX = false;
};
// A reflection part beyond 1e15 or not a number is taken as 1e15.
complex SaneReflection(complex g);
// Reflection g shown in display type t (not Volts, LogVolts): circular
// charts (Oven: VSWR at (Im G, -Re G); others |G| at (Re G, Im G)), Mag,
// LogMag (-160 at |G|^2 <= 1e-16), VSWR, Phase in degrees; Delay takes
// groupDelay. False for a type the reflectometer never shows.
bool ReflectionValue(int t, complex g, Extended groupDelay, TPointValue& out);
// Detector volts v in Volts (factor) or LogVolts (10 log10 v + offset,
// -160 at v <= 1e-16).
Extended DetectorValue(int t, Extended volts, Extended yFactor);
// A scalar or spectrum level s (dB or dBm) in display type t; VSWR goes
// through the same linear magnitude 10^(s/20) as Mag. 2nd deriv takes
// secondDeriv. False for a type that shows no level.
bool LevelValue(int t, Extended s, Extended yFactor, Extended secondDeriv, Extended& value);

// Point nearest to pos among x[0..n-1] (ascending), -1 outside x[0]..x[n-1];
// a tie goes to the upper point.
int32_t NearestPoint(const Extended* x, int32_t n, Extended pos);
// Phase-reference distance: the least-squares slope of the unwrapped phase
// of g over u = -4 pi / lambda, times 1000; 0 with fewer than 2 points and
// "no value" (false) when the slope's denominator is 0 (one frequency).
bool PlaneExtensionOf(const complex* g, const Extended* lambda, int32_t n, Extended& value);

// Reference level (dBm, offset not yet taken off) that the plot top stands
// for in type t, and its inverse; any other type: the maximum, 20 dBm, and
// the top value back.
Extended TopToRefLevel(int t, Extended top, Extended yFactor);
Extended RefLevelToDisplay(int t, Extended dbm, Extended yFactor, Extended winYMax);

// --- Hooks of the units that draw and track with the display --------------
// Each does nothing (or gives the stated default) until installed.
struct TDisplayHooks {
    // Stored sweeps (reference trace and memory sweeps): shown with the
    // current display or not; screen conversion; drawing in list order.
    std::function<void(bool enabled)> StoredSweepsEnabled;
    std::function<void()> ConvertStoredSweeps;
    std::function<void()> DrawStoredSweeps;
    // Which traces the display shows (ActiveTraces and the devices'
    // ShownNow). Until installed: a device's trace is shown when it is
    // active, shown and able to show the current type.
    std::function<void()> UpdateShownTraces;
    // Markers: erase all, clear positions, draw all; marker n allowed, its
    // trace (1..6), moved to a pixel; readout of marker n at point i; the
    // X positions of the current axis group (nullptr: none); bookkeeping of
    // a prepared display (after the marker points were found and their
    // screen positions cleared); the reference-subtraction availability.
    std::function<void()> EraseMarkers;
    std::function<void()> ClearMarkerPositions;
    std::function<void()> DrawMarkers;
    std::function<bool(int n)> MarkerAllowed;
    std::function<int(int n)> MarkerTrace;
    std::function<void(int n, int32_t x, int32_t y)> MoveMarker;
    std::function<void(int n, int32_t i)> MarkerReadout;
    std::function<bool(int n, Extended& pos)> MarkerPosition;
    std::function<void()> MarkersPrepared;
    std::function<void()> RefSubtractionAvailability;
    // Time domain: result valid; the result conversion (rows of trace 1);
    // the X axis valid / rebuilt / converted to columns; the complete
    // spectrum waiting for its transform; the transform; its point count.
    std::function<bool()> TdrResultValid;
    std::function<void()> TdrConvertResult;
    std::function<bool()> TdrXAxisValid;
    std::function<void()> TdrRebuildXAxis;
    std::function<void()> TdrConvertX;
    std::function<bool()> TdrNeedsTransform;
    std::function<void()> RecomputeTdr;
    // Spectrum analyzer: its reference-level mark on the graph (shown,
    // rectangle in client pixels, colour, clickable, hint).
    std::function<void(bool shown, int x, int y, int w, int h, TColor colour, bool clickable,
                       const std::string& hint)>
        RefLevelMark;
    // The status window's spectrum-analyzer rows.
    std::function<void()> SpeStatusRows;
    // Marker window column titles; the status window's complete fill, run
    // by every preparation (the window fills itself only while it has not
    // been filled since its creation or its last refill request).
    std::function<void(const std::string& xTitle)> MarkerXTitle;
    std::function<void()> StatusFirstFill;
    // The graph window shows what was drawn.
    std::function<void()> GraphChanged;
    // The graph window shows what was drawn inside this client rectangle
    // (a marker glyph drawn or erased between full repaints).
    std::function<void(int x, int y, int w, int h)> GraphAreaChanged;
};
extern TDisplayHooks DisplayHooks;

// --- Preparation and redraw -------------------------------------------------

// Layout for the current display (square for the circular charts); the
// whole client cleared.
void RelayoutScreen();
// Mode 0 default scale, 1 user scale, 3 the scale the type last used,
// 4 polar autoscale.
void PrepareDisplay(int mode);
// Columns of count points: point index, channel X value, frequency / divisor
// (or its logarithm; -1 where it has none) by the current X kind.
void ConvertXToPixels(const int32_t* freqs, int32_t count, bool linear, int32_t* out,
                      int32_t divisor);
void ClearTracePixels();
// Display values and rows of sweep point i for every selected device.
void ConvertPointForDisplay(int32_t i);
void ConvertAllPoints();
void ConvertForDisplay();
void BlankAndRedraw();
void RedrawTraces(bool force);
void RedrawMeasured(bool withMarkers);
// Measured traces in not-XOR: a second call erases them.
void XorDrawTraces();
void DrawTraces(int32_t n);
void PlaceMarker(int n);
void RefreshMarkerReadout(int n);
void RedrawMarker(int n);
void RedrawAll(int mode);
void RepaintAll();
void DrawLegend();
void FindMarkerIndexes();
// Spectrum analyzer present: its reference level from the attenuator
// (manual gain) or, with automatic reference level, from the plot top;
// with send, up to `tries` attempts of sending its setup, then (retry) the
// question "SPE setting fail - retry"; without send its status rows
// refreshed. Then the reference-level mark.
void ApplySpeSettings(bool send, bool retry, int tries);
// The reference level mark of the spectrum analyzer.
void UpdateRefLevelMark();
// Ends a time-domain computation: without an error the result becomes
// valid and, with save (data loaded from a file), the spectrum is kept as
// the saved copy and written to the recovery file; an error is shown. The
// error is then cleared and the shown points follow the result.
void FinishTdr(bool save);
// Plane extension of the last sweep (see PlaneExtensionOf); 0 without one.
bool FindPlaneExtension(Extended& value);

// Setup flag: clear the traces before a run.
extern bool ClearBeforeRun;

// Wires the sweep loop's and the per-point processing's display hooks to
// these routines.
void InstallDisplayIntoSweep();
// Wires the stored-sweep hooks to the reference trace and the memory sweeps
// (core/Sweeps): usable with a frequency X axis or a round chart (the
// reference trace is hidden otherwise), converted with the display's world
// window, drawn reference first and the memory sweeps in list order over it
// while the store is usable and active. From CreateGlobals.
void InstallStoredSweepHooks();
// The current display as the stored sweeps convert to it: frequency
// divisor and linearity of the X axis, round chart, type, Y unit conversion
// and the traces shown.
TSweepView StoredSweepView();
