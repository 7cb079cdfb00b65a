/*
 * Defines the instrument edition's texts for titles, user files and program information; its
 * object hooks create and free nothing.
 */
#include "core/Edition.h"

#include "Version.h"

namespace Edition {
const char* const ProgramWord = "Selvik";
const char* const UserSubfolder = "Korlin/Selvik";
const char* const AutoSetupFile = "Selvik0.stp";
const char* const LayoutFile = "Selvik0.ini";
const char* const Description = SELVIK_FILE_DESCRIPTION;

void CreateEditionObjects() {}
void FreeEditionObjects() {}
} // namespace Edition
