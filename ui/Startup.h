#pragma once
// Bringing the instrument up after the main window exists: the link, the
// server's identity and version, the offer to fetch the configuration files,
// the measurement system, the first module settings, the caption and the
// automatic setup. Widget-free: what it needs of the windows comes through
// StartupHooks, what it decides comes back in TStartup.
//
// Edition seam: StartSystem has an instrument body (Startup_hw.cpp) and a
// simulation body (sim/Startup_sim.cpp). Both fill TStartup as described
// there; the simulation body has no link, version check or file transfer,
// so only the no-device answer can end it.
//
// During an unattended run (AutoRun) nothing waits for a person: every
// failure is printed on standard error and written to the run's report, the
// file-transfer offer and the server upload never happen, and a server
// version outside the accepted set or a missing measuring function ends the
// start-up.

#include <functional>
#include <string>

struct TStartup {
    bool AbortPgm = false;      // start-up abandoned: close at once, write nothing
    bool MustTerminate = false; // the program ends without asking
    bool BSaveStp = false;      // start-up completed
    std::string Caption;        // the main window's caption once known
};

// What start-up needs from the windows and later units; each does nothing
// (or the stated default) until installed.
struct TStartupHooks {
    // The A/D range items, after the system information arrived.
    std::function<void()> BuildAdcMenu;
    // Loads the reflectometer's master calibration for the start.
    std::function<void()> PrepareRflCal;
    // The no-device box: its modal result (default: the box of the prompt
    // layer with Abort, Ignore and Help).
    std::function<int()> NoDeviceDialog;
    // The start-up pruning of the menus.
    std::function<void()> HideUnusedMenus;
    // Loads a setup file and applies it.
    std::function<void(const std::string& path)> LoadSetup;
    // Offers a new server program after the version box's OK: 3 when one was
    // sent and the instrument restarts, else 5.
    std::function<int()> UploadServer;
};
extern TStartupHooks StartupHooks;

// The server versions this program works with.
bool AcceptedServerVersion(int32_t version);
// "23, 24, 25, 26, 27, 28, 29".
std::string AcceptedVersionList();
// The version box's text for what the server said (answered false: "Not
// identified.").
std::string ServerVersionText(bool answered, int32_t version, const std::string& identity);

// 5 when the server's version is accepted; otherwise the version box's
// answer (1 install a new server, 3 abort, 5 ignore). Unattended: 3 without
// a box, the reason in ArunErrStr.
int CheckServerVersion();

// Edition seam (see above). Returns with `s` filled; on an abandoned start-up
// AbortPgm and MustTerminate are set and, in an unattended run, the report
// has been written.
void StartSystem(TStartup& s);

// The part both bodies share, after the caption is known: the master
// calibration, the active measuring functions, the no-device check, the
// menus, the automatic setup, and BSaveStp.
void FinishStartSystem(TStartup& s);

// Ends the start-up for `reason` (kept in ArunErrStr): in an unattended run
// printed and written to the report, otherwise told in an error box when
// `box`; sets AbortPgm and MustTerminate.
void AbandonStartup(TStartup& s, const std::string& reason, bool box);
