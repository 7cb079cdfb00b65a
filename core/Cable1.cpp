/*
 * Resets the cable record to its defaults and turns it into setup text and back. Init copies
 * CableDefaults. WriteSetup writes one key line per field, and ProcessKey reads the same keys
 * back, so a written section restores the same record.
 */
#include "core/Cable1.h"

#include "core/NewStr.h"

// Value-initialised, so it holds exactly the member initialisers of TCableData. Init copies it,
// and the key handler falls back to it.
const TCableData CableDefaults{};

TCable* CableObj = nullptr;

TCable::TCable() {
    Init();
}

void TCable::Init() {
    TAdam::Init();
    Name = "Cbl";
    FileName = "CBL.CFG";
    SetupHdr = "[Cable setup]";
    ConfigHdr = "[Cable configuration]";
    Data = CableDefaults;
    // The copy above holds only the bare catalogue name; prefixing SubDir turns it into a path
    // inside the cable subfolder.
    Data.XmlPathName = CableDefaults.SubDir + CableDefaults.XmlPathName;
}

void TCable::WriteSetup(std::ostream& os) const {
    // Every line ends in CR LF, whatever the platform.
    auto text = [&os](const char* key, const std::string& v) { os << key << '=' << v << "\r\n"; };
    auto real = [&text](const char* key, Extended v) { text(key, FloatToTextNorm(v)); };
    auto flag = [&text](const char* key, bool v) { text(key, v ? "TRUE" : "FALSE"); };
    const TCableData& d = Data;
    os << SetupHdr << "\r\n";
    text("Manuf", d.Manuf);
    text("Size", d.Size);
    text("Model", d.Model);
    text("Info", d.Info);
    real("CharImped", d.Z);
    real("VelFactor", d.V);
    real("CapacPerM", d.C);
    real("DcLossSI", d.K0);
    real("CondLossSI", d.Kc);
    real("DielLossSI", d.Kd);
    flag("Cor", d.Cor);
    flag("CorPhase", d.CorPhase);
    real("CorLength", d.CorL);
    real("TestLength", d.TestL);
    real("TestFreq", d.TestF);
    real("Freq1", d.F1);
    real("Freq2", d.F2);
    real("Atten1", d.A1);
    real("Atten2", d.A2);
    text("XmlPathName", d.XmlPathName);
    os << "\r\n";
}

void TCable::ProcessKey(const std::string& key, const std::string& value) {
    TCableData& d = Data;
    const TCableData& def = CableDefaults;
    // The parse status is dropped; only the returned value is used.
    auto real = [&value](Extended deflt, Extended lo, Extended hi) {
        int32_t err = 0;
        return StrToFloatRange(value, 0, err, deflt, lo, hi);
    };
    // This is the shared upper bound. Each real has a lower bound of 0, except CharImped (0.1),
    // VelFactor (0.1 up to 1) and CapacPerM (1e-12), which are kept positive.
    constexpr Extended Big = 1e12L;
    // The texts are stored through TShortText, so Manuf and Model are cut to 30 characters and
    // Size to 10. Info and XmlPathName are plain strings and are kept whole.
    if (key == "Manuf")
        d.Manuf = value;
    else if (key == "Model")
        d.Model = value;
    else if (key == "Size")
        d.Size = value;
    else if (key == "Info")
        d.Info = value;
    else if (key == "XmlPathName")
        d.XmlPathName = value;
    else if (key == "CharImped")
        d.Z = real(def.Z, 0.1L, Big);
    else if (key == "VelFactor")
        d.V = real(def.V, 0.1L, 1);
    else if (key == "CapacPerM")
        d.C = real(def.C, 1e-12L, Big);
    else if (key == "DcLossSI")
        d.K0 = real(def.K0, 0, Big);
    else if (key == "CondLossSI")
        d.Kc = real(def.Kc, 0, Big);
    else if (key == "DielLossSI")
        d.Kd = real(def.Kd, 0, Big);
    else if (key == "Cor")
        d.Cor = StrIsTrue(value);
    else if (key == "CorPhase")
        d.CorPhase = StrIsTrue(value);
    else if (key == "CorLength")
        d.CorL = real(def.CorL, 0, Big);
    else if (key == "TestLength")
        d.TestL = real(def.TestL, 0, Big);
    else if (key == "TestFreq")
        d.TestF = real(def.TestF, 0, Big);
    else if (key == "Freq1")
        d.F1 = real(def.F1, 0, Big);
    else if (key == "Freq2")
        d.F2 = real(def.F2, 0, Big);
    else if (key == "Atten1")
        d.A1 = real(def.A1, 0, Big);
    else if (key == "Atten2")
        d.A2 = real(def.A2, 0, Big);
}
