/*
 * Sets the default state of instrument devices, builds their identity text and snaps frequencies
 * to the device grid within the working limits.
 */
#include "core/Dev.h"

#include <cstdint>

void TDev::InitDefaults() {
    TAdam::Init();
    Present = false;
    Show = true;
    TypeName = "NoName";
    SerNo.clear();
    LimitsSet = false;
    FreMin = 0;
    FreMax = 0;
    MaxPts = 0;
    FreMinDev = 0;
    FreMaxDev = 0;
    FreStep = 0;
    MenuFre = 0;
    DisplayTypes.reset();
    ShownNow = false;
}

std::string TDev::IdString() const {
    return TypeName + "  S/No=" + SerNo;
}

void TDev::SetLimits(int32_t freMin, int32_t freMax, uint16_t maxPts) {
    FreMin = freMin;
    FreMax = freMax;
    MaxPts = maxPts;
    LimitsSet = true;
}

int32_t TDev::SnapFre(int32_t fre) const {
    // 64-bit so that rounding up next to the top of the range cannot overflow.
    int64_t f = fre;
    if (FreStep > 0) {
        const int64_t s = FreStep;
        const int64_t n = f / s;
        const int64_t r = f % s;
        // Example with FreStep 100: 1250 has remainder 50, which is not above 50, so it gives
        // 1200; 1251 gives 1300.
        f = (r > s / 2) ? (n + 1) * s : n * s;
    }
    if (f < FreMin)
        return FreMin;
    if (f > FreMax)
        return FreMax;
    return static_cast<int32_t>(f);
}

void TMerak::Init() {
    // TDev::Init runs first, so the generic defaults are set before the measuring defaults.
    TDev::Init();
    Active = true;
    AkoMer = 2;
    Avrg = 16;
}
