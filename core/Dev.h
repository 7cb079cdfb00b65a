#pragma once
// TDev: what every instrument module has on top of TAdam (presence, type
// name, serial number, frequency limits, point limit, frequency grid), and
// TMerak: the settings shared by the reflectometer and the scalar analyzer.
// Frequencies are counts of 10 Hz.

#include "core/Adam.h"

#include <bitset>
#include <cstdint>
#include <string>

class TDev : public TAdam {
  public:
    TDev() = default;

    // Edition seam: TAdam::Init and the defaults below (InitDefaults). The
    // instrument body leaves Present false until the instrument reports the
    // device; the simulation body makes every device present.
    void Init();

    // TypeName + "  S/No=" + SerNo.
    std::string IdString() const;
    // Stores the working limits and marks them set.
    void SetLimits(int32_t freMin, int32_t freMax, uint16_t maxPts);
    // The limits the instrument reported.
    int32_t GetFreMin() const { return FreMinDev; }
    int32_t GetFreMax() const { return FreMaxDev; }
    // The grid frequency (multiple of FreStep) nearest to `fre`, a remainder
    // of exactly half a step rounding toward zero, then clamped into
    // [FreMin, FreMax] (FreMin wins when they cross). Without a grid
    // (FreStep <= 0) only the clamp applies.
    int32_t SnapFre(int32_t fre) const;

    bool Present = false;            // the device exists in the instrument
    bool Show = true;                // its traces are drawn
    std::string TypeName = "NoName"; // type name as reported
    TShortText<20> SerNo;            // serial number as reported
    bool LimitsSet = false;          // SetLimits has run
    int32_t FreMin = 0;              // working limits: sweeps are built and clamped with them
    int32_t FreMax = 0;
    uint16_t MaxPts = 0;   // most sweep points the device accepts
    int32_t FreMinDev = 0; // limits reported by the instrument
    int32_t FreMaxDev = 0;
    int32_t FreStep = 0;           // step of the device's frequency grid
    int32_t MenuFre = 0;           // frequency in menu captions (generator only)
    std::bitset<256> DisplayTypes; // display types that can show this device
    bool ShownNow = false;         // its trace belongs to the current display type

  protected:
    // What both Init bodies set: TAdam::Init, Present false and the defaults.
    void InitDefaults();
};

class TMerak : public TDev {
  public:
    TMerak() = default;

    // TDev::Init and the defaults below.
    void Init();

    bool Active = true; // takes part in sweeps
    uint8_t AkoMer = 2; // measuring method 0..2
    uint16_t Avrg = 16; // averaging count 1..4095
};
