#pragma once
// Signal generators: what the instrument last confirmed (frequency, power,
// output on, suspended), the power range and whether the level can be set;
// the user-level setting routines that send one change and offer a retry;
// and the check of the generator power against the reflectometer
// calibration's power.

#include "core/Dev.h"
#include "core/Konst.h"

#include <cstdint>
#include <string>

// Power grid of the generators, dB.
inline constexpr Extended GenPowerStep = 0.01L;

// A confirmed setting, as the instrument reports it (10-byte state reply:
// 0..3 frequency, 4..7 power as Single, 8 output on, 9 suspended).
struct TGenState {
    int32_t Fre = 0;
    float Power = 0;
    uint8_t PowerOn = 0;
    uint8_t Suspend = 0;
};

class TGen : public TDev {
  public:
    TGen() { Init(); }
    ~TGen() override = default;

    // Edition contract: both bodies start from InitCommon (name "GEN", empty
    // type name, a 20 Hz step, no power range). The instrument edition
    // leaves everything else to the instrument's generator setup reply; the
    // simulation edition makes the generator present with the type name
    // "Simulated", serial "none", reported limits 15.625 MHz to 2.52 GHz and
    // an adjustable power of -40 to +10 dBm (working limits come from
    // ReadGenSetup). The measurement system re-initialises a generator in
    // place when it probes the other index.
    void Init();

    // Nearest frequency of the generator's grid within its working limits.
    int32_t SnapFre(int32_t f) const { return TDev::SnapFre(f); }
    // p on the 0.01 dB grid, clamped into PowMin..PowMax.
    Extended QuantizePower(Extended p) const;

    void SetFre(int32_t f) {
        Fre = f;
        MenuFre = f;
    }
    void SetPower(Extended p) { Power = static_cast<float>(p); }
    void SetPowerOn(uint8_t b) { PowerOn = b; }
    void SetSuspend(uint8_t b) { Suspend = b; }
    void SetAll(const TGenState& s) {
        SetFre(s.Fre);
        SetPower(s.Power);
        SetPowerOn(s.PowerOn);
        SetSuspend(s.Suspend);
    }
    int32_t GetFre() const { return Fre; }
    float GetPower() const { return Power; }
    uint8_t GetPowerOn() const { return PowerOn & 1; }
    uint8_t GetSuspend() const { return Suspend & 1; }
    bool IsSuspended() const { return (Suspend & 1) != 0; }

    void SetPowerLimits(bool adjustable, Extended minimum, Extended maximum) {
        Adjustable = adjustable;
        PowMin = minimum;
        PowMax = maximum;
    }
    Extended GetPowMin() const { return PowMin; }
    Extended GetPowMax() const { return PowMax; }
    bool IsPowerAdjustable() const { return Adjustable; }
    // p within the power limits with a tolerance of 0.01 dB.
    bool PowerInRange(Extended p) const {
        return PowMin < p + GenPowerStep && PowMax > p - GenPowerStep;
    }

    // "-3 dBm", "7.5 dBm", "0 dBm": 2 decimals, trailing zeros dropped.
    static std::string PowerToText(Extended p);
    // Two lines: "Values to set: ..." for the arguments and "Actual values: ..."
    // for what the generator holds.
    std::string StateText(int32_t f, Extended p, uint8_t on, uint8_t suspend) const;

    int32_t Fre = 0;
    float Power = 0;
    uint8_t PowerOn = 0;
    uint8_t Suspend = 0;
    Extended PowMin = 0;
    Extended PowMax = 0;
    bool Adjustable = false;

  private:
    void InitCommon();
};

// Settings the user asked for (index 0 main, 1 auxiliary generator), kept
// apart from the confirmed ones and saved in the main setup section.
extern int32_t GenFre[2];
extern Extended GenPow[2];
extern uint8_t GenOnOff[2];
extern uint8_t GenSuspend[2];
extern uint8_t SpeSuspend;

// User-level setting routines. `index` is the generator's slot (0 main,
// 1 auxiliary) among the modules the measurement system installed for the
// server protocol (MauxModules); a slot without a generator does nothing.
// Each sends one request (the generator setting, code 8, or the suspend
// request, code 32; the analyzer's suspend request, code 33) and, while the
// instrument does not confirm it, asks whether to retry (the quiet prompt
// handler declines). They return after a confirmation or a declined retry.

// Asks for a frequency within the generator's working limits, then sends it
// with the generator's present power, output and suspend state. Returns the
// generator's confirmed frequency (`deflt` without a generator).
int32_t SetGenFreqRetry(int index, const std::string& prompt, int32_t deflt);
// Sends `power` with the generator's present frequency, output and suspend
// state. Returns the generator's confirmed power (`power` without one).
Extended SetGenPowerRetry(int index, Extended power);
// Asks for a power within PowMin..PowMax (proposing `proposed` on the grid),
// then SetGenPowerRetry.
Extended EnterGenPower(int index, Extended proposed);
// GenOnOff[index] := the opposite of the confirmed output state, then sent.
void ToggleGenOnOff(int index);
// GenSuspend[index] := the opposite of the confirmed suspend state, then the
// suspend request with GenOnOff[index].
void ToggleGenSuspend(int index);
// SpeSuspend := the opposite of the analyzer's suspend state, then sent.
void ToggleSpeSuspend();

// Edition seam. When the main generator's level is adjustable, the
// reflectometer is active and the generator's power differs (on the 0.01 dB
// grid) from `calPower`, the power at which the reflectometer's master
// calibration was taken, offers to set the generator (GenPow[0] :=
// EnterGenPower(0, calPower)). The simulation edition does nothing.
void CheckGenCalPower(bool reflActive, Extended calPower);
// The two powers fall on different points of the 0.01 dB grid (a 4-byte
// generator power against an extended calibration power never compares
// exactly equal).
bool GenCalPowerDiffers(Extended genPower, Extended calPower);
