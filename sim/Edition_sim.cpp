#include "core/Edition.h"

namespace Edition {
const char* const ProgramWord = "Tollak";
const char* const UserSubfolder = "Korlin/Tollak";
const char* const AutoSetupFile = "Tollak0.stp";
const char* const LayoutFile = "Tollak0.ini";
} // namespace Edition
