/*
 * Converts the data-acquisition setup record and the system-information block between fixed-size
 * byte images and TDaqSetup or TDaqDevInfo. It also keeps TDaq's device fields, range names and
 * saved setup keys in step with them. Decoding rejects a wrong length outright and decodes into a
 * local before storing, so a bad reply leaves the previous values in place.
 */
#include "core/Daq_m.h"

#include "core/NewStr.h"
#include "core/RecIO.h"

#include <algorithm>

std::array<uint8_t, DaqSetupSize> TDaqSetup::ToBytes() const {
    // Fields go out in wire order: 1 + 3 + 1 + 2 + 2 + 1 + 8 = 18 bytes.
    TRecWriter w;
    w.U8(AutoRng);
    w.Bytes(Pass1.data(), Pass1.size());
    w.U8(DefRng);
    w.I16(Pass5);
    w.U16(Pass7);
    w.U8(ComRng);
    w.Bytes(Pass10.data(), Pass10.size());
    std::array<uint8_t, DaqSetupSize> out{};
    std::copy(w.Data().begin(), w.Data().end(), out.begin());
    return out;
}

bool TDaqSetup::FromBytes(const uint8_t* data, int32_t len) {
    if (data == nullptr || len != DaqSetupSize)
        return false;
    TRecReader r(data, static_cast<std::size_t>(len));
    AutoRng = r.U8();
    r.Bytes(Pass1.data(), Pass1.size());
    DefRng = r.U8();
    Pass5 = r.I16();
    Pass7 = r.U16();
    ComRng = r.U8();
    r.Bytes(Pass10.data(), Pass10.size());
    return true;
}

void TDaq::InitShared() {
    TDev::Init();
    Name = "DAQ";
    SetupHdr = "[DAQ Setup]";
    ConfigHdr = "";
    DevInfo = TDaqDevInfo{};
    DaqSetup = TDaqSetup{};
}

bool TDaq::LoadDevInfo(const uint8_t* data, int32_t len) {
    if (data == nullptr || len != DaqDevInfoSize)
        return false;
    TRecReader r(data, static_cast<std::size_t>(len));
    // The block is decoded into a local and assigned to DevInfo only after the reader reports no
    // failure.
    TDaqDevInfo d;
    d.Present = r.U8() != 0;
    d.TypeName = r.ShortStr(255);
    d.SerNo = r.ShortStr(20);
    // The count indexes the name table: never trust more than it holds.
    d.NRanges = static_cast<uint8_t>(std::min<int>(r.U8(), DaqMaxRanges));
    for (auto& n : d.RangeNames)
        n = r.ShortStr(8);
    if (r.Failed())
        return false;
    DevInfo = d;
    return true;
}

void TDaq::MarkInfoFailed() {
    // The request clears the serial number before it asks.
    DevInfo.SerNo.clear();
    DevInfo.Present = false;
    DevInfo.TypeName = "Unknown - system info transfer fail";
}

void TDaq::CopyInfoToDev() {
    Present = DevInfo.Present;
    TypeName = DevInfo.TypeName;
    SerNo = DevInfo.SerNo;
}

std::string TDaq::RangeName(int32_t i) const {
    if (i < 0 || i >= std::min<int>(DevInfo.NRanges, DaqMaxRanges))
        return {};
    return DevInfo.RangeNames[i];
}

int32_t TDaq::MaxComRng() const {
    // Example: NRanges 4 gives 3; NRanges 0 gives max(-1, 0) = 0, so ComRng 0 stays allowed.
    return std::max<int32_t>(std::min<int>(DevInfo.NRanges, DaqMaxRanges) - 1, 0);
}

void TDaq::WriteSetup(std::ostream& os) const {
    // Only AutoRng and ComRng are saved; the blank line closes the section.
    os << SetupHdr << "\r\n";
    os << "AutoRng=" << (DaqSetup.AutoRng != 0 ? "TRUE" : "FALSE") << "\r\n";
    os << "ComRng=" << IntToText(DaqSetup.ComRng) << "\r\n";
    os << "\r\n";
}

void TDaq::ProcessKey(const std::string& key, const std::string& value) {
    // ComRng goes through StrToIntRange with 0..MaxComRng as bounds and the current value as
    // fallback, so the result depends on the range count already loaded.
    if (key == "AutoRng")
        DaqSetup.AutoRng = StrIsTrue(value) ? 1 : 0;
    else if (key == "ComRng")
        DaqSetup.ComRng =
            static_cast<uint8_t>(StrToIntRange(value, DaqSetup.ComRng, 0, MaxComRng(), 0));
}
