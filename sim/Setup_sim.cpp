// Simulation bodies of the setup writer and reader: the model's section
// comes after the recalibration standards and before the memory sweeps.

#include "ui/Setup.h"

#include "sim/Model.h"

namespace {

TEditionSection ModelSection() {
    TEditionSection s;
    if (!ModelObj)
        return s;
    s.Header = ModelObj->SetupHdr.str();
    s.Write = [](std::ostream& os) { ModelObj->WriteStp(os); };
    s.Key = [](const std::string& key, const std::string& value) {
        ModelObj->ProcessKey(key, value);
    };
    return s;
}

} // namespace

bool WriteSetupFile(const std::string& path, const std::string& info, uint16_t selection) {
    const TEditionSection s = ModelSection();
    return WriteSetupWith(path, info, selection, ModelObj ? &s : nullptr);
}

void LoadSetup(const std::string& path, uint16_t selection, bool& ok) {
    const TEditionSection s = ModelSection();
    LoadSetupWith(path, selection, ok, ModelObj ? &s : nullptr);
}
