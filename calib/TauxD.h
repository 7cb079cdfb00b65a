#pragma once
// Smoothing of the measured traces of the last sweep, and the two derived
// values that the display computes point by point: the group delay of the
// reflection and the second derivative of the scalar trace. They work on the
// measured-data buffers (core/TauxD.h), the sweep frequency table and the
// number of points of the last sweep (KufObj).

#include "core/Konst.h"

#include <cstdint>
#include <functional>
#include <span>

// Smoothing interval in percent of the number of points, 0..100 (main setup
// key "SmooWin"). 0 leaves the data unchanged.
extern uint16_t SmooWin;
inline constexpr uint16_t SmooWinDefault = 7;

// What the smoothing needs from the display. Each does nothing (or gives the
// stated default) until the display installs it (InstallDisplayIntoScaling,
// ui/TauxD.h, run with the globals).
struct TSmoothHooks {
    // The display's data-valid flag: some points hold valid display data
    // (default false: without a display there is nothing to smooth).
    std::function<bool()> DataValid;
    // Redraws the graph's traces and converts every point for display again.
    std::function<void()> RedrawConverted;
};
extern TSmoothHooks SmoothHooks;

bool SmoothDataValid();

// The Smooth command: "No data" (prompt layer) when the data-valid flag is
// off; otherwise SmoothMeasured and SmoothHooks.RedrawConverted.
void SmoothData();
// Over the points of the last sweep (KufObj->MeasCount): the reflection of
// an active reflectometer by magnitude and unwrapped phase, the scalar and
// spectrum levels of active analyzers by SmoothDbTrace. Nothing without a
// measurement system or valid data.
void SmoothMeasured();
// Smooths the first `n` levels in dB (dBm) on the linear amplitude scale,
// interval SmooWin; an amplitude at or below 1e-8 comes back as -160 dB.
// Nothing when the data-valid flag is off.
void SmoothDbTrace(std::span<Extended> db, int32_t n);

// Group delay in ns between sweep points i - 1 and i from the phase step of
// MeasRfl (taken into -pi..pi): -dphi / (2 pi df). 0 for i = 0, for a point
// outside the table and where both points share a frequency.
Extended GroupDelayAt(int32_t i);
// d2y/df2 in dB/MHz^2 of the parabola through the scalar levels of points
// i - 2, i - 1, i. 0 for i < 2, for a point outside the table and where two
// of the three points share a frequency.
Extended QuadTermAt(int32_t i);

// --- Time-domain mode ---------------------------------------------------------------

// The graph, marker, status and menu steps of loading TDR data and of
// entering time-domain mode. Each does nothing until the windows install it.
struct TTdrModeHooks {
    // Clears the graph and redraws grid and legend.
    std::function<void()> ClearGraph;
    // Finishes the computation: the result valid (or the error shown); with
    // save the spectrum is copied to its saved copy and "$$$.TDR" written.
    std::function<void(bool save)> FinishTdr;
    // Redraws the traces and converts the result for display.
    std::function<void()> RedrawResult;
    // Hides the graph window's power-sum label.
    std::function<void()> HidePowerSum;
    // Marks the status window for a complete refill at the next redraw.
    std::function<void()> StatusRefill;
    // Shows the status window's TDR page.
    std::function<void()> StatusTdrPage;
    // Stores the working marker set as the frequency-domain set.
    std::function<void()> StoreFreqMarkers;
    // Makes the time-domain marker set the working set.
    std::function<void()> LoadTimeMarkers;
    // Sets the main menu for time-domain mode.
    std::function<void()> TdrMenus;
    // Full redraw in the given preparation mode.
    std::function<void(int32_t mode)> RedrawAll;
};
extern TTdrModeHooks TdrModeHooks;

// The scalar analyzer's active flag when time-domain mode was entered (the
// spectrum analyzer keeps its own, TSpe::ActiveBeforeTdr); leaving the mode
// restores both.
extern bool SkalarActiveBeforeTdr;

// Load Results in time-domain mode (fromFile true: asks for a "*.tdr" file)
// and Recover (false: the last measured or loaded spectrum): reloads and
// recomputes (TTdr::Reload); on success a caption taken from the file clears
// the graph first, then the computation is finished with the recovery file
// written and the result redrawn. A failed load (not a cancelled one) shows
// "Error in TDR file".
void LoadTdrData(bool fromFile);
// Switches the display to the time-domain type TdrObj->TdrType, unless a
// time-domain type is shown: the spectrum and scalar analyzers are switched
// off (their flags kept), the frequency-domain markers stored and the
// time-domain ones taken, the measurement system's mode and the TDR band
// brought up to date, every TDR result invalid, and the graph redrawn.
void EnterTdrMode();
