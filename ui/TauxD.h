#pragma once
// The X axis of a frequency-domain display and its X values, and Autoscale:
// the display's scale fitted to the data on screen (a Y range for
// rectangular charts, the zoom level of the Smith and Oven charts, the range
// of the time-domain display). Everything works on DisplObj and KufObj.

#include "core/Konst.h"

#include <cstdint>
#include <functional>
#include <span>

// What Autoscale needs from the display preparation and the time-domain
// object. Each does nothing (or gives the stated default) until installed.
struct TAutoscaleHooks {
    // The display's data-valid flag (default false).
    std::function<bool()> DataValid;
    // Trace 1..6 is drawn (ActiveTraces; default false).
    std::function<bool(int trace)> TraceShown;
    // The X values of the time-domain result, one per shown point (default
    // none).
    std::function<std::span<const Extended>()> TdrXValues;
    // Redraws the whole graph in the given preparation mode.
    std::function<void(int mode)> RedrawAll;
};
extern TAutoscaleHooks AutoscaleHooks;

// Puts the display's data-valid flag, its shown traces and its redraws into
// the hooks of the smoothing (calib/TauxD.h) and of Autoscale; run with the
// globals. The time-domain X values are the time-domain object's to install.
void InstallDisplayIntoScaling();

// The X-axis kind of frequency-domain type t: 4 for the round charts, else
// by the active plan's distribution: 3 (point index) for a single frequency,
// 5 (channel) for channels, 6 (frequency) otherwise. Leaving the frequency
// axis makes the X axis of the current type's kind linear. With no
// permitted X axis: error 61 in DisplObj and kind 0, nothing else changed.
uint8_t CheckXAxis(uint8_t t);
// XValues and Nx of DisplObj for the current type's X kind: the point
// index, the frequency in Hz (kinds 4 and 6) or the channel number of every
// point of the frequency table; other kinds are left alone.
void FillXAxisValues();
// Extremes over the first MeasCount values of the shown traces: trace 1
// from YValues (from the four detector buffers for Volts and LogVolts,
// traces 1..4), trace 5 from ShownSca, trace 6 from ShownSpe, each only
// while its function is active. False, with min and max untouched, when no
// trace is shown or no point measured.
bool TraceValueRange(Extended& minimum, Extended& maximum);
// The Autoscale command. Without valid data an error box and nothing else;
// with no point to scale on, the scale stays as it is. Otherwise the new
// scale as a user entry would set it, then AutoscaleHooks.RedrawAll(4).
void AutoscaleTraces();
