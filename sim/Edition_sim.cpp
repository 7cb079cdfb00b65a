#include "core/Edition.h"

#include "sim/Model.h"

namespace Edition {
const char* const ProgramWord = "Tollak";
const char* const UserSubfolder = "Korlin/Tollak";
const char* const AutoSetupFile = "Tollak0.stp";
const char* const LayoutFile = "Tollak0.ini";

void CreateEditionObjects() {
    CreateModelGlobals();
}
void FreeEditionObjects() {
    FreeModelGlobals();
}
} // namespace Edition
