#pragma once
// Texts that differ between the instrument edition and the simulation edition.
// Each edition library defines them once (Edition_hw.cpp, sim/Edition_sim.cpp);
// shared code never asks which edition it is in.

namespace Edition {
extern const char* const ProgramWord;   // "Selvik" or "Tollak": titles, captions
extern const char* const UserSubfolder; // below the home folder
extern const char* const AutoSetupFile; // automatic setup in the user folder
extern const char* const LayoutFile;    // window layout in the user folder
extern const char* const Description;   // the program's description (program information)

// Objects that only one edition has (the simulation's filter and model),
// created after every shared global and freed before them. The instrument
// edition has none.
void CreateEditionObjects();
void FreeEditionObjects();
} // namespace Edition
