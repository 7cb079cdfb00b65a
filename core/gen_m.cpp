#include "core/gen_m.h"

#include "core/FreLong.h"
#include "core/NewRut.h"

#include <cmath>

int32_t GenFre[2] = {90000000, 90100000};
Extended GenPow[2] = {0, 0};
uint8_t GenOnOff[2] = {1, 0};
uint8_t GenSuspend[2] = {0, 1};
uint8_t SpeSuspend = 0;

Extended TGen::QuantizePower(Extended p) const {
    const Extended n = RoundClamp(p / GenPowerStep, 2147483647);
    return ClampExt(PowMin, n * GenPowerStep, PowMax);
}

std::string TGen::PowerToText(Extended p) {
    // Two decimals, halves away from zero; a float power times 100 is exact
    // in the extended format, so its ties are found exactly.
    const long long hundredths = std::llround(p * 100);
    if (hundredths == 0)
        return "0 dBm";
    const long long a = hundredths < 0 ? -hundredths : hundredths;
    std::string t = (hundredths < 0 ? "-" : "") + std::to_string(a / 100);
    const long long frac = a % 100;
    if (frac != 0) {
        t += '.';
        t += static_cast<char>('0' + frac / 10);
        if (frac % 10 != 0)
            t += static_cast<char>('0' + frac % 10);
    }
    return t + " dBm";
}

std::string TGen::StateText(int32_t f, Extended p, uint8_t on, uint8_t suspend) const {
    auto items = [](int32_t fre, Extended pow, bool isOn, bool isSusp) {
        return FreToMHzText(fre) + " MHz, " + PowerToText(pow) + ", Power " +
               (isOn ? "ON" : "OFF") + ", Suspend " + (isSusp ? "YES" : "NO");
    };
    return "Values to set: " + items(f, p, on == 1, suspend == 1) + "\r\n" +
           "Actual values: " + items(Fre, Power, GetPowerOn() != 0, GetSuspend() != 0);
}
