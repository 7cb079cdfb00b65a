/*
 * Holds the user's requested generator and analyzer settings, the shared part of TGen's
 * initialisation, power quantisation and formatting, and the routines that each send one change.
 * Every routine looks up the generator slot through MauxGen and builds its request from the
 * generator's present state plus the one changed value. It then loops on a yes/no retry prompt
 * until the instrument confirms or the user declines. The frequency and power routines finish by
 * reading the value back from the generator.
 */
#include "core/gen_m.h"

#include "core/FreLong.h"
#include "core/Maux.h"
#include "core/NewRut.h"
#include "core/Spe_m.h"
#include "ui/InpD.h"

#include <algorithm>
#include <cmath>

int32_t GenFre[2] = {90000000, 90100000};
Extended GenPow[2] = {0, 0};
// By default the main generator's output is on and the auxiliary generator is suspended.
uint8_t GenOnOff[2] = {1, 0};
uint8_t GenSuspend[2] = {0, 1};
uint8_t SpeSuspend = 0;

void TGen::InitCommon() {
    TDev::Init();
    Name = "GEN";
    TypeName.clear();
    FreStep = 2;
    Fre = 0;
    Power = 0;
    PowerOn = 0;
    Suspend = 0;
    PowMin = 0;
    PowMax = 0;
    Adjustable = false;
}

// Counts whole 0.01 dB steps with RoundClamp, which is capped at 2147483647, converts the count
// back to dB, and keeps the result within PowMin..PowMax. After InitCommon both limits are 0, so
// every p gives 0 until limits are set.
Extended TGen::QuantizePower(Extended p) const {
    const Extended n = RoundClamp(p / GenPowerStep, 2147483647);
    return ClampExt(PowMin, n * GenPowerStep, PowMax);
}

std::string TGen::PowerToText(Extended p) {
    // Two decimals, halves away from zero; a float power times 100 is exact
    // in the extended format, so its ties are found exactly.
    if (!std::isfinite(p))
        p = 0;
    // The clamp keeps llround within the range of long long. Example: p = -7.5 gives -750
    // hundredths, so a = 750, then "-7", and frac 50 adds ".5", giving "-7.5 dBm". A value of
    // 0.004 rounds to 0 and yields "0 dBm".
    const long long hundredths = std::llround(std::clamp<Extended>(p, -1e15L, 1e15L) * 100);
    if (hundredths == 0)
        return "0 dBm";
    const long long a = hundredths < 0 ? -hundredths : hundredths;
    std::string t = (hundredths < 0 ? "-" : "") + std::to_string(a / 100);
    const long long frac = a % 100;
    if (frac != 0) {
        t += '.';
        t += static_cast<char>('0' + frac / 10);
        // The second decimal is written only when it is non-zero, so frac 50 gives ".5" while frac
        // 5 gives ".05".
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
    // The requested line counts a flag as set only when it equals exactly 1. The actual line uses
    // the getters, which look only at bit 0.
    return "Values to set: " + items(f, p, on == 1, suspend == 1) + "\r\n" +
           "Actual values: " + items(Fre, Power, GetPowerOn() != 0, GetSuspend() != 0);
}

namespace {
const char* YesNo(bool b) {
    return b ? "YES" : "NO";
}

// Sends until the instrument confirms or the user declines a retry.
template <class Send> void RetryUntilConfirmed(Send send, const std::string& question) {
    // Always sends once. The prompt appears only after a failed send, and a Yes sends the same
    // request again.
    while (!send()) {
        if (!AskYesNo(question))
            break;
    }
}
} // namespace

int32_t SetGenFreqRetry(int index, const std::string& prompt, int32_t deflt) {
    TGen* gen = MauxGen(index);
    if (!gen)
        return deflt;
    bool outOfRange = false;
    // The dialog bounds the entry by the generator's working limits FreMin..FreMax, and `deflt` is
    // the value it proposes.
    const int32_t f = InputFrequency(prompt, deflt, gen->FreMin, outOfRange, 1, gen->FreMax);
    // Only the frequency changes. Power, output and suspend are taken from the generator as it
    // stands, so they are resent unchanged.
    RetryUntilConfirmed(
        [&] {
            return SendGenCommand(index, f, gen->GetPowerOn(), gen->GetPower(), gen->GetSuspend(),
                                  Cmd::SetGen);
        },
        "Frequency setting fail (" + FreToMHzText(f) + " MHz) - retry");
    return gen->GetFre();
}

Extended SetGenPowerRetry(int index, Extended power) {
    TGen* gen = MauxGen(index);
    if (!gen)
        return power;
    RetryUntilConfirmed(
        [&] {
            return SendGenCommand(index, gen->GetFre(), gen->GetPowerOn(), power, gen->GetSuspend(),
                                  Cmd::SetGen);
        },
        "Power level setting fail (" + TGen::PowerToText(power) + ") - retry");
    return gen->GetPower();
}

Extended EnterGenPower(int index, Extended proposed) {
    TGen* gen = MauxGen(index);
    if (!gen)
        return proposed;
    Extended multiplier = 1;
    char suffix = ' ';
    // The proposal is put on the 0.01 dB grid and into the limits before it is shown. The
    // multiplier and suffix are local and are dropped afterwards.
    const Extended p =
        InputValueRange("Generator output power (dBm)", multiplier, suffix, gen->GetPowMin(),
                        gen->GetPowMax(), gen->QuantizePower(proposed));
    return SetGenPowerRetry(index, p);
}

void ToggleGenOnOff(int index) {
    TGen* gen = MauxGen(index);
    if (!gen)
        return;
    // The new state is the opposite of the generator's confirmed output, not of GenOnOff. The
    // request is stored in GenOnOff before sending, so it stays recorded even if every retry is
    // declined.
    const uint8_t on = gen->GetPowerOn() ? 0 : 1;
    GenOnOff[index] = on;
    RetryUntilConfirmed(
        [&] {
            return SendGenCommand(index, gen->GetFre(), on, gen->GetPower(), gen->GetSuspend(),
                                  Cmd::SetGen);
        },
        std::string("Switching generator power ") + (on ? "ON" : "OFF") + " fail - retry");
}

void ToggleGenSuspend(int index) {
    TGen* gen = MauxGen(index);
    if (!gen)
        return;
    const uint8_t suspend = gen->GetSuspend() ? 0 : 1;
    GenSuspend[index] = suspend;
    RetryUntilConfirmed(
        [&] {
            // Unlike the power toggle, this request carries the requested output GenOnOff[index]
            // rather than the confirmed one, and uses the suspend command code.
            return SendGenCommand(index, gen->GetFre(), GenOnOff[index], gen->GetPower(), suspend,
                                  Cmd::SuspGen);
        },
        std::string("Generator \"Suspend=") + YesNo(suspend) + "\" command fail - retry");
}

void ToggleSpeSuspend() {
    const TSpe* spe = MauxModules.Spe;
    if (!spe)
        return;
    // Flips the analyzer's confirmed state and records the request in SpeSuspend, which is
    // captured as a copy for the retry loop.
    SpeSuspend = spe->IsSuspended() ? 0 : 1;
    const uint8_t suspend = SpeSuspend;
    RetryUntilConfirmed([&] { return SendSpeSetup(suspend, Cmd::SuspSpe); },
                        std::string("Spectrum analyzer \"Suspend=") + YesNo(suspend) +
                            "\" command fail - retry");
}

// Compares step counts instead of the raw values, so representation error in the float power
// cannot cause a mismatch. Example: 7.5 against 7.5 gives 750 and 750 (equal), while 7.5 against
// 7.52 gives 750 and 752 (differs).
bool GenCalPowerDiffers(Extended genPower, Extended calPower) {
    return RoundClamp(genPower / GenPowerStep, 2147483647) !=
           RoundClamp(calPower / GenPowerStep, 2147483647);
}
