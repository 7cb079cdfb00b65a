/*
 * Keeps one channel range per band (GSM, DCS, PCS), each with an up- or downlink choice and a
 * point density, and holds every entry inside the band's channel limits from the constant table.
 * The current band selects the setup and the table row that ChannelToFre, PointCount and
 * ChannelAtPoint read. The setup goes to and from the configuration file as CRLF-ended key=value
 * lines, with the band number appended to each per-band key.
 */
#include "core/Kanaly.h"

#include "core/NewStr.h"

#include <algorithm>
#include <cstdlib>

// A raster of 20000 counts is 200 kHz. GSM channel 0 on the uplink is 88000000 + 50 × 20000 =
// 89000000 counts, which is 890 MHz.
const std::array<TChnBand, 3> ChnBands = {{
    {"GSM", -50, 125, 20000, 88000000, 92500000},
    {"DCS", 511, 886, 20000, 171000000, 180500000},
    {"PCS", 511, 811, 20000, 185000000, 193000000},
}};

const std::array<const char*, 2> ChnSubRngNames = {"Uplink", "Downlink"};

namespace {

void ClampSetup(TSetup1& s, const TChnBand& b) {
    s.Start = std::clamp(s.Start, b.First, b.Last);
    s.Stop = std::clamp(s.Stop, b.First, b.Last);
    // Ordered after clamping, so setups stored through SetChannels and SetSetup have Start <=
    // Stop.
    if (s.Stop < s.Start)
        std::swap(s.Start, s.Stop);
    s.SubRng = std::clamp(s.SubRng, 1, 2);
}

} // namespace

TKanaly::TKanaly() {
    Init();
}

void TKanaly::Init() {
    TAdam::Init();
    Name = "CHNLS";
    FileName = "CHNL.CFG";
    SetupHdr = "[Channels setup]";
    ConfigHdr = "[Channels configuration]";
    Band = 1;
    NperChnl = 1;
    for (std::size_t i = 0; i < Setup.size(); ++i)
        Setup[i] = {ChnBands[i].First, ChnBands[i].Last, 2};
}

void TKanaly::SetBand(int32_t b) {
    Band = static_cast<uint8_t>(std::clamp(b, 1, 3));
}

void TKanaly::SetChannels(int32_t band, int32_t start, int32_t stop, int32_t subRng) {
    SetBand(band);
    TSetup1& s = Cur();
    s = {start, stop, subRng};
    ClampSetup(s, CurBand());
}

void TKanaly::SetSetup(const TChnSetup& s) {
    for (std::size_t i = 0; i < Setup.size(); ++i) {
        Setup[i] = s[i];
        ClampSetup(Setup[i], ChnBands[i]);
    }
}

void TKanaly::SetSubRng(int32_t s) {
    Cur().SubRng = std::clamp(s, 1, 2);
}

void TKanaly::SetNperChnl(int32_t n) {
    if (n >= 10)
        NperChnl = 10;
    else if (n >= 5)
        NperChnl = 5;
    else if (n < 2)
        NperChnl = 1;
    else
        NperChnl = 2;
}

int32_t TKanaly::ChannelToFre(int32_t channel, int32_t subRng) const {
    const TChnBand& b = CurBand();
    const int64_t base = subRng == 1 ? b.UpBase : b.DownBase;
    const int64_t f = base + (static_cast<int64_t>(channel) - b.First) * b.Raster;
    return static_cast<int32_t>(std::clamp<int64_t>(f, INT32_MIN, INT32_MAX));
}

int32_t TKanaly::DisplayChannel(int32_t channel) const {
    // Only GSM (index 0) does this: channel -50 shows as 974.
    return Idx() == 0 && channel < 0 ? channel + 1024 : channel;
}

uint16_t TKanaly::PointCount() const {
    const TSetup1& s = Cur();
    if (s.Start == s.Stop)
        return 1;
    // A setup may hold the channels in either order.
    const int64_t span = std::llabs(static_cast<int64_t>(s.Stop) - s.Start);
    // Example Start 1, Stop 124, two points per channel: 123 × 2 + 1 = 247; the result is capped
    // at 65535.
    return static_cast<uint16_t>(std::min<int64_t>(span * NperChnl + 1, UINT16_MAX));
}

Extended TKanaly::ChannelAtPoint(int32_t i, int32_t n) const {
    const TSetup1& s = Cur();
    if (n <= 1)
        return s.Start;
    // Start 1 and Stop 3 with n = 5 points: point 3 is 1 + 3 × 2 / 4 = 2.5, the same as Start + i
    // / NperChnl for NperChnl 2.
    return s.Start + static_cast<Extended>(i) * (s.Stop - s.Start) / (n - 1);
}

void TKanaly::WriteSetup(std::ostream& os) const {
    os << SetupHdr << "\r\n";
    os << "Band=" << IntToText(Band) << "\r\n";
    os << "NperChnl=" << IntToText(NperChnl) << "\r\n";
    for (std::size_t i = 0; i < Setup.size(); ++i) {
        const std::string n = IntToText(static_cast<int32_t>(i + 1));
        os << "Start" << n << '=' << IntToText(Setup[i].Start) << "\r\n";
        os << "Stop" << n << '=' << IntToText(Setup[i].Stop) << "\r\n";
        os << "SubRng" << n << '=' << IntToText(Setup[i].SubRng) << "\r\n";
    }
    os << "\r\n";
}

void TKanaly::ProcessKey(const std::string& key, const std::string& value) {
    if (key == "Band") {
        Band = static_cast<uint8_t>(StrToIntRange(value, 1, 1, 3, 0));
        return;
    }
    if (key == "NperChnl") {
        NperChnl = static_cast<uint16_t>(StrToIntRange(value, NperChnl, 1, 10, 0));
        return;
    }
    for (const char* prefix : {"Start", "Stop", "SubRng"}) {
        if (key.rfind(prefix, 0) != 0)
            continue;
        std::string rest = key;
        int32_t b = 0;
        // A key with a known prefix but a bad index is dropped without trying the other prefixes.
        if (!ParseIndexedKey(rest, prefix, b, 1, 3))
            return;
        const TChnBand& band = ChnBands[b - 1];
        TSetup1& s = Setup[b - 1];
        const std::string p = prefix;
        // Each value is limited to its band here, but Start and Stop are not reordered as
        // ClampSetup does.
        if (p == "Start")
            s.Start = StrToIntRange(value, band.First, band.First, band.Last, 0);
        else if (p == "Stop")
            s.Stop = StrToIntRange(value, band.Last, band.First, band.Last, 0);
        else
            s.SubRng = StrToIntRange(value, 2, 1, 2, 0);
        return;
    }
}
