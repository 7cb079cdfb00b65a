#pragma once
// Frequency-response calibrations of the scalar analyzer and the spectrum
// analyzer: per kind ("Normal", referred to the generator output power, and
// "Semivector", referred to the incident power the reflectometer measures) a
// table of levels in dB over up to 2048 calibration frequencies, interpolated
// onto the sweep and subtracted from every reading.

#include "core/Adam.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int32_t ScaCalMaxPts = 2048;

// Calibration kind: 0 Normal, 1 Semivector.
using TSkCalTyp = uint8_t;
extern const std::array<const char*, 2> SkCalNames;      // "Normal", "Semivector"
extern const std::array<const char*, 2> SkCalMenuSuffix; // "   (Normal)", "   (Semiv)"

class TScaCal : public TAdam {
  public:
    TScaCal() { Init(); }

    // Kind 0, no calibration, correction off, tables allocated, then the
    // modelling defaults.
    void Init();
    // Descr "Just modeling"; both tables 2048 points evenly from 555 MHz to
    // 1 GHz at 0 dB; then CopyToWork. Have and CalIsOn stay.
    void SetDefaults();
    // Work of the selected kind := its calibration levels, entry for entry.
    void CopyToWork();
    // The correction goes off when the selected kind has no calibration.
    void CheckFlags();

    // Work[k][0..N-1] := the levels of kind k interpolated linearly onto the
    // N sweep frequencies (10 Hz counts); below the first and at or above the
    // last calibration frequency the end levels; equal or descending
    // neighbours give their mean. N is cut to 2048, N = 0 does nothing.
    void Interpolate(const int32_t* Freqs, int32_t N, int k);
    // Interpolate for each kind that has a calibration.
    void InterpolateBoth(const int32_t* Freqs, int32_t N);
    // Selects kind k and interpolates it, only when it has a calibration.
    void SelectAndInterpolate(int k, const int32_t* Freqs, int32_t N);
    // Switches the correction (off when the selected kind has no
    // calibration); interpolates when it ends up on.
    void ToggleCorrection(const int32_t* Freqs, int32_t N);
    // Asks "Clear <kind> calibration?" for each kind present; Yes removes it
    // (levels and work values zeroed, frequencies kept). Then CheckFlags.
    void ClearCalibrations();

    // A scalar or spectrum reading L (dB or dBm) at sweep point i with the
    // correction applied: minus the interpolated level, then for Normal
    // plus (CalPower[0] - genPowerDbm), for Semivector minus 10 log10 of the
    // incident power (floor -160 dB). L unchanged when the correction is off.
    Extended Correct(Extended L, int32_t i, Extended genPowerDbm, Extended incidentPower) const;

    TSkCalTyp CalTyp = 0;       // selected kind
    std::array<bool, 2> Have{}; // a calibration of the kind exists
    bool CalIsOn = false;       // the correction is applied
    TShortText<80> Descr;       // comment of the calibration
    // Per kind 2048 entries each; only the first NCal[k] count.
    std::array<std::vector<int32_t>, 2> CalFreq; // 10 Hz counts
    std::array<uint16_t, 2> NCal{};
    std::array<std::vector<Extended>, 2> CalVal; // levels, dB
    std::array<std::vector<Extended>, 2> Work;   // levels on the sweep
    std::array<double, 2> CalPower{};            // generator power at calibration, dBm
};

// Module numbers of RestoreCalFrequencies.
enum : int { CalModRefl = 0, CalModScalar = 1, CalModSpectrum = 2 };

// The windows restoring the calibration frequencies refreshes. Each does
// nothing until the UI installs it.
struct TScaCalHooks {
    // Second panel of the main window's status bar.
    std::function<void(const std::string&)> StatusText;
    // The graph is redrawn (redraw mode 3).
    std::function<void()> Redraw;
};
extern TScaCalHooks ScaCalHooks;

// When the module (0 reflectometer, 1 scalar analyzer, 2 spectrum analyzer)
// of the measurement system KufObj is active: its calibration frequencies
// become the user's list (FrList, Nlist, ListInfo := the calibration's
// comment), the current plan the list (distribution 4), the frequency table
// is rebuilt and sent (SetFrequencies(true)), a shown time-domain display
// clamps its band again, the measured-point count goes to 0 and the graph
// is redrawn. The reflectometer and the spectrum analyzer say so in the
// status bar. Otherwise nothing happens.
void RestoreCalFrequencies(int Module);
