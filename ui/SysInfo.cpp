/*
 * Builds the about box's module table from the measurement system object. The system identity
 * comes first, then one line for the data-acquisition card and one for each module that is
 * present. Every line is appended to the Names and Identities columns together, so the two columns
 * stay aligned and LineCount matches the number of lines.
 */
#include "ui/SysInfo.h"

#include "core/Daq_m.h"
#include "core/Globals.h"
#include "core/Kuf.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/gen_m.h"

namespace {

// Each added line starts with a CRLF. The first line, set directly in ComposeSystemInfo, has no
// separator, and every later line follows it.
void AddLine(TSystemInfo& info, const std::string& name, const std::string& identity) {
    info.Names += "\r\n" + name;
    info.Identities += "\r\n" + identity;
    ++info.LineCount;
}

} // namespace

TSystemInfo ComposeSystemInfo() {
    TSystemInfo info;
    if (!KufObj)
        return info;
    TKuf& k = *KufObj;
    info.System = k.IdString();
    info.Names = "DAQ";
    info.Identities = k.Daq.TypeName;
    if (!k.Daq.SerNo.str().empty())
        info.Identities += "  S/No=" + k.Daq.SerNo.str();
    info.LineCount = 1;
    if (k.Gen[0] && k.Gen[0]->Present)
        AddLine(info, "GEN", k.Gen[0]->IdString());
    if (k.Gen[1] && k.Gen[1]->Present)
        AddLine(info, "AUX GEN", k.Gen[1]->IdString());
    if (k.Spe && k.Spe->Present)
        AddLine(info, "SPECTR ANAL", k.Spe->IdString());
    // The scalar analyzer's line also needs its detector, because its identity is built from the
    // detector's type and serial number.
    if (k.Skalar && k.Skalar->Present && k.Skalar->Det)
        AddLine(info, "SCALAR ANAL",
                k.Skalar->Det->DetTyp.str() + "  S/No=" + k.Skalar->Det->DetSerNum.str());
    if (k.Refl && k.Refl->CalOK)
        AddLine(info, "REFL", k.Refl->IdString());
    return info;
}

void AddServerLine(TSystemInfo& info, const std::string& identity) {
    AddLine(info, "SERVER", identity);
}
