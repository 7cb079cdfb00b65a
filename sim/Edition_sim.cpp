/*
 * Gives the simulation edition its program word, user subfolder, setup and layout file names and
 * description, and ties edition object lifetime to the model globals.
 */
#include "core/Edition.h"

#include "Version.h"

#include "sim/Model.h"

namespace Edition {
const char* const ProgramWord = "Tollak";
const char* const UserSubfolder = "Korlin/Tollak";
const char* const AutoSetupFile = "Tollak0.stp";
const char* const LayoutFile = "Tollak0.ini";
const char* const Description = TOLLAK_FILE_DESCRIPTION;

void CreateEditionObjects() {
    CreateModelGlobals();
}
void FreeEditionObjects() {
    FreeModelGlobals();
}
} // namespace Edition
