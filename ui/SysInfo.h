#pragma once
// The composition of the measurement system as the about box shows it: the
// system's identity and two columns, the module names and their identities.
//
// Edition seam: SystemInfoText and RecommendationText have an instrument
// body (ui/SysInfo_hw.cpp: asks the instrument for its system information
// and its server's version and identity) and a simulation body
// (sim/SysInfo_sim.cpp: the simulated system information, "SERVER" with
// "Simulated" and version 0, and never a recommendation). Both fill the
// module lines with ComposeSystemInfo.

#include <cstdint>
#include <string>

struct TSystemInfo {
    uint16_t ServerVersion = 0; // 0 when the server was not identified
    std::string System;         // the measurement system's identity
    std::string Names;          // "DAQ", "GEN", ... one per line ("\r\n")
    std::string Identities;     // the same lines' identities
    int LineCount = 0;
};

// The system line and the lines of the data-acquisition card and of each
// present module, from the measurement system object as it is now (no
// instrument exchange); the server line is not added. Without a
// measurement system the text is empty.
TSystemInfo ComposeSystemInfo();

// Appends the server line (line count grows by one).
void AddServerLine(TSystemInfo& info, const std::string& identity);

// The whole composition, the server line last (edition seam).
TSystemInfo SystemInfoText();

// The about box's recommendation for the recommended server version `best`
// against the server's `version`; empty for none (edition seam).
std::string RecommendationText(uint16_t best, uint16_t version);
