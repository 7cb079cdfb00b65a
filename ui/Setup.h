#pragma once
// Setup files ("*.stp"): the whole working state of the program as text, a
// main section of our own followed by every configurable object's section,
// with a binary companion (".fre") that carries the exact frequency table and
// the scalar and spectrum calibrations. The automatic setup in the user
// folder (Edition::AutoSetupFile) is read at start-up and written at the end;
// only it records the remembered file paths.
//
// Widget-free: dialogs and messages go through the prompt layer, what the
// windows must follow goes through SetupHooks.
//
// Edition seam: WriteSetupFile and LoadSetup have an instrument body
// (Setup_hw.cpp) and a simulation body (sim/Setup_sim.cpp). Both run the
// shared writer and reader below; the simulation adds the model's section
// "[System simulation setup]" after the recalibration standards and before
// the memory sweeps, in writing and in the reader's dispatch.

#include "core/Konst.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

using TColor = uint32_t;

// --- Values of the main section ------------------------------------------------
// Paths remembered only by the automatic setup (the others live beside their
// units: BidPath, RefTrBidPath, GraDumpFile, TxtDumpFile, AllSweepsPath).
extern std::string UserStpFile; // last user setup ("1.stp")
extern std::string TxtFrePath;  // text frequency list ("1.txt")
extern std::string BinFrePath;  // binary frequency list ("1.fre")
extern std::string BmpPath, JpgPath, GifPath;
extern std::string CPowPath;                  // kept and written back ("1.pw")
extern std::string SetupInfo;                 // comment of the setup last loaded
extern std::string LastStpComment;            // comment last given in the save dialog
extern int32_t PicTyp;                        // 0 BMP, 1 JPEG, 2 GIF
extern int32_t SampRate;                      // kept and written back
extern int32_t DAcounts;                      // kept and written back
extern bool ShowTime, ShowGenPow, ShowSpePow; // graph window labels
extern bool SpeSumAllFre;
extern TColor MainFormColor; // 0x00BBGGRR

// The calibrations and the list a setup's companion carries (bits 2..14).
inline constexpr uint16_t SetupItemSelection = 0x7FFC;
inline constexpr uint16_t SetupSelList = 1u << 2;

// What setups need from the windows. Each does nothing (or gives the stated
// default) until installed.
struct TSetupHooks {
    // The main window's colour changed (key "MainFormColor").
    std::function<void(TColor colour)> SetMainFormColor;
    // The main window's colour now (default: MainFormColor).
    std::function<TColor()> MainFormColorNow;
    // Recomputes the screen layout and redraws everything (mode 3).
    std::function<void()> RedrawScreen;
    // The main window keeps its own copies of some main-section values
    // (picture type, label switches): taken before a setup is written, given
    // back after one was read.
    std::function<void()> FromWindows;
    std::function<void()> ToWindows;
};
extern TSetupHooks SetupHooks;

// Set while a quick load runs: it behaves as an automatic run does (no
// missing-file message, no generator-power check).
extern bool QuickLoadActive;

// True for the automatic setup's file name (folder ignored).
bool IsAutoSetupName(const std::string& path);
// A name without a folder is taken in the user folder.
std::string SetupPathInUserDir(const std::string& path);

// The main section, header and empty line included; the path keys only when
// `autoSetup`.
void WriteMainSection(std::ostream& os, bool autoSetup, const std::string& info);
// One key of the main section; unknown keys and indexes are ignored, values
// outside their range take the table's fallback.
void AnalyzeMainIni(const std::string& key, const std::string& value);

// A section that only one edition has: its header line and the key handler.
struct TEditionSection {
    std::string Header;
    std::function<void(std::ostream& os)> Write;
    std::function<void(const std::string& key, const std::string& value)> Key;
};

// The whole setup text as WriteSetupFile writes it (CR LF line ends).
std::string SetupText(bool autoSetup, const std::string& info, const TEditionSection* extra);
// Feeds setup text to the objects (any of CR LF, LF line ends); the object
// state before is kept where the text has no key.
void ReadSetupText(const std::string& text, const TEditionSection* extra);

// Shared bodies of the edition seam: the file whole or not at all, then the
// companion. False when the setup could not be written (reported for user
// setups only; the automatic setup never replaces the previous file then).
bool WriteSetupWith(const std::string& path, const std::string& info, uint16_t selection,
                    const TEditionSection* extra);
void LoadSetupWith(const std::string& path, uint16_t selection, bool& ok,
                   const TEditionSection* extra);

// Edition seam (see above). WriteSetupFile's result tells whether the file
// was written.
bool WriteSetupFile(const std::string& path, const std::string& info, uint16_t selection);
// Reads a setup and its companion and applies the result (ApplySetup), also
// when the file could not be read; ok tells whether it was read.
void LoadSetup(const std::string& path, uint16_t selection, bool& ok);

// The File menu's "S&ave Setup" and "L&oad Setup".
void SaveSetupDialog();
void LoadSetupDialog();
// Quick load (F6, F7, F8): the last user setup's name with its last
// characters replaced by `suffix` ("11", "22", "33"). True on success.
bool LoadSetupByName(const std::string& suffix);
