#pragma once
// The spectrum-analyzer module: raw level readings of the sweep, the settings
// sent to the instrument, what the instrument reports about itself, a level
// offset and the frequency-response calibration.

#include "calib/ScaCal.h"
#include "core/Dev.h"
#include "core/Konst.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

// Raw readings are unsigned 16-bit: 0 is -150 dBm, 65535 is +50 dBm.
inline constexpr int32_t SpeMinDbm = -150;
inline constexpr int32_t SpeMaxDbm = 50;
inline constexpr Extended SpeCountsPerDb =
    65535.0L / static_cast<Extended>(SpeMaxDbm - SpeMinDbm); // 327.675

// Size of the setup record sent with the setup and suspend commands and read
// back from the instrument.
inline constexpr int SpeSetupSize = 17;

class TSpe : public TDev {
  public:
    // Construction runs Init, whose body belongs to the edition.
    TSpe();
    ~TSpe() override = default;

    // Edition contract: both bodies give the settings defaults and identity
    // below; the instrument edition leaves the module absent until the
    // instrument's configuration reply, the simulation edition makes it
    // present with its own limits (and so sets the working limits at once).
    void Init();
    // Settings defaults (SettingsCommon); the editions differ only in
    // Active: false in the instrument edition, true in the simulation.
    void SettingsDefaults();

    void ProcessKey(const std::string& key, const std::string& value) override;
    // The "[Spectrum analyzer setup]" section.
    void WriteSetup(std::ostream& os) const;

    // reading / 327.675 - 150 dBm.
    static Extended ReadingToDbm(uint16_t reading) { return reading / SpeCountsPerDb + SpeMinDbm; }
    // Attenuator and preamplifier from RefLevel (RefLevel itself unchanged).
    void SetRefLevel();
    // RefLevel from the attenuator and preamplifier set by hand.
    void RefLevelFromAtt();
    static int32_t MaxRefLevel() { return 20; }
    bool IsSuspended() const { return (State & 1) != 0; }
    uint8_t GetSuspend() const { return State & 1; }

    // Setup record, 17 bytes: 0 Active; 1 Att; 2..3 Avrg; 4 TcorWanted;
    // 5 GainCtrl; 6..9 RefLevel (Single); 10..13 LO2calPer; 14 Preamp;
    // 15 Rbw; 16 State.
    std::array<uint8_t, SpeSetupSize> SetupRecord() const;
    // Takes bytes 0..15 of a setup read back from the instrument. Refused
    // (false, nothing changed) when a value lies outside its range.
    bool TakeSetupRecord(const uint8_t* data, int len);

    std::array<uint16_t, 2048> Readings{};
    bool Active = false;
    uint8_t Att = 31;   // dB, 0..31
    uint16_t Avrg = 16; // 1..1024
    bool TcorWanted = true;
    uint8_t GainCtrl = 1; // 0 manual, 1 auto from RefLevel, 2 adaptive
    float RefLevel = 20;  // dBm, -40..20
    int32_t LO2calPer = 100;
    uint8_t Preamp = 0;      // 0..1
    uint8_t Rbw = 0;         // 0 "300 kHz", 1 "10 kHz"
    uint8_t State = 0;       // bit 0: suspended
    int32_t RefOffset = -21; // attenuator scale offset reported by the instrument
    int32_t IfFre = 0;       // image offset frequency reported by the instrument
    bool AutoRefLvl = true;
    Extended OfsetDB = 0; // dB added to every reading, -1000..1000
    TScaCal Cal;          // spectrum frequency-response calibration
    bool ActiveBeforeTdr = false;
    int32_t MinDbm = SpeMinDbm;
    int32_t MaxDbm = SpeMaxDbm;
    // Last byte of the instrument's configuration reply; kept, not used.
    uint8_t CfgSpare = 0;

  private:
    void InitCommon();
    // Every settings default but Active.
    void SettingsCommon();
};

// Texts of the values for the status rows.
std::string SpeRbwText(int rbw);
std::string SpeGainCtrlText(int gainCtrl);
std::string SpePreampText(int preamp);
std::string SpeAttText(int att);
std::string SpeAutoRefLvlText(bool autoRefLvl);
