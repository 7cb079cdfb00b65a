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
// stated default) until the display installs it.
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
