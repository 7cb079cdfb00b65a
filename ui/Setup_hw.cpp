// Instrument bodies of the setup writer and reader: the shared sections only.

#include "ui/Setup.h"

bool WriteSetupFile(const std::string& path, const std::string& info, uint16_t selection) {
    return WriteSetupWith(path, info, selection, nullptr);
}

void LoadSetup(const std::string& path, uint16_t selection, bool& ok) {
    LoadSetupWith(path, selection, ok, nullptr);
}
