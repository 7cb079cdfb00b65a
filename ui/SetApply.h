#pragma once
// Bringing the instrument and the windows into line with the objects after a
// setup was read, or after a master calibration or recalibration was loaded
// from the menus: the reflectometer's master calibration, the acquisition,
// analyzer and generator settings sent with retries, tracking switched off
// where the hardware cannot follow, markers, limits and the time-domain band
// rechecked, windows refreshed. Also the small system checks around it.
//
// Widget-free: boxes go through the prompt layer, windows through
// ApplyHooks.
//
// Edition seam: LoadRflMasterCal has an instrument body (SetApply_hw.cpp)
// and a simulation body (sim/SetApply_sim.cpp). Both leave the reflectometer
// with CalOK telling whether a valid master calibration is in place and, when
// it is, the valid branch of AdoptMasterCal. Instrument: reads "RFL.CAL" from the user
// folder; a missing file says so when asked (showMsg), a defective one
// always, and both disable the reflectometer. Simulation: the synthetic
// calibration, always valid; no message exists.

#include <cstdint>
#include <functional>
#include <string>

// What the application needs from the windows. Each does nothing (or gives
// the stated default) until installed.
struct TApplyHooks {
    // The main window's device buttons: enabled from the present flags,
    // pressed from the active flags.
    std::function<void()> EnableDevButtons;
    std::function<void()> PressDevButtons;
    // The menus and tool buttons that follow setup values (UpdateSetupMenus).
    std::function<void()> SetupMenus;
    // The status window is set up again (when it exists) / its reflectometer
    // rows refreshed.
    std::function<void()> StatusSetup;
    std::function<void()> StatusReflRows;
    // Ends the program at once (Abort in the no-device box).
    std::function<void()> EndProgram;
    // The power (dBm) at which the reflectometer's master calibration was
    // taken; false when it is not known (then the generator power is not
    // compared).
    std::function<bool(long double& dBm)> CalPower;
    // The graph window's generator-power and spectrum-power labels shown
    // as the setup says (ShowGenPow; ShowSpePow with an active analyzer)
    // and refilled, when the window exists.
    std::function<void()> GraphLabels;
    // The no-device box (default: the prompt layer's box).
    std::function<int()> NoDeviceBox;
    // The power-meter window shown (on) or closed, as the menu items do.
    std::function<void(bool on)> PowerMeterWindow;
};
extern TApplyHooks ApplyHooks;

// Applies the object state to the instrument and the windows. Abort in the
// no-device box calls ApplyHooks.EndProgram and returns at once.
void ApplySetup();
// The reflectometer's calibrations after a setup was read (master
// calibration without messages, the recalibration reloaded when it was on).
void PrepareRflCal();
// Edition seam (see above).
void LoadRflMasterCal(bool showMsg);
// What both bodies do once a calibration was read: the reflectometer's type
// name and serial from the calibration's information text (`serialLen`
// characters after the "/"), CalOK := the calibration's loaded flag; when
// valid: recalibration off and disabled, the working range, mode bits,
// frequencies (not sent), TDR band, reference impedance and status rows.
void AdoptMasterCal(std::size_t serialLen);
// Splits a calibration's information text at its first "/": the type name
// before it and up to serialLen characters after it; without "/" the whole
// text is the name and the serial is empty.
void SplitCalInfo(const std::string& info, std::size_t serialLen, std::string& name,
                  std::string& serial);
// Tracking is possible with the present modules; when not, an adaptive
// analyzer gain control (2) becomes automatic (1).
bool CanTrack();
// After a tracking change: no points, the table rebuilt and sent (not for a
// time-domain display), redraw mode 3.
void RetuneFrequencies();
// The "No device is enabled" box: its modal result.
int NoDeviceDialog();
// Menus and tool buttons that depend on setup values.
void UpdateSetupMenus();
