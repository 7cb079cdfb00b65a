#pragma once
// The instrument's data-acquisition card: the device information it reports
// (presence, type, serial number, names of its input ranges) and the setup
// record choosing between automatic ranging and one common input range.
// The server exchanges that carry both records live in the command layer
// (core/Maux.h); this unit decodes and encodes them and checks what the
// instrument sent.

#include "core/Dev.h"

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

constexpr int32_t DaqDevInfoSize = 351;
constexpr int32_t DaqSetupSize = 18;
constexpr int DaqMaxRanges = 8;

// The system-information block, 351 bytes on the wire:
//   0   present flag (1 byte)
//   1   type name, short string of 255 (256 bytes)
//   257 serial number, short string of 20 (21 bytes)
//   278 number of input ranges (1 byte)
//   279 8 range names, short strings of 8 (9 bytes each)
struct TDaqDevInfo {
    bool Present = false;
    std::string TypeName; // at most 255 characters
    TShortText<20> SerNo;
    uint8_t NRanges = 4; // 0..8 once checked
    std::array<TShortText<8>, DaqMaxRanges> RangeNames;
};

// The setup record, 18 bytes, sent unchanged and replaced by the read-back;
// the bytes the program does not interpret pass through as they came.
//   0 AutoRng, 1..3 passed, 4 DefRng, 5..6 passed (signed 16-bit),
//   7..8 passed (16-bit), 9 ComRng, 10..17 passed
struct TDaqSetup {
    uint8_t AutoRng = 1;                   // automatic range selection
    std::array<uint8_t, 3> Pass1{0, 0, 0}; // bytes 1..3
    uint8_t DefRng = 7;                    // range the A/D "&Defaults" restores
    int16_t Pass5 = -1;                    // bytes 5..6
    uint16_t Pass7 = 2047;                 // bytes 7..8
    uint8_t ComRng = 7;                    // common input range
    std::array<uint8_t, 8> Pass10{};       // bytes 10..17

    std::array<uint8_t, DaqSetupSize> ToBytes() const;
    // False, and nothing changed, unless exactly 18 bytes are given.
    bool FromBytes(const uint8_t* data, int32_t len);
};

class TDaq : public TDev {
  public:
    TDaq() { Init(); }

    // Edition seam. Instrument: identity and defaults, type name "Device
    // Info not Loaded", serial "none", absent, four unnamed ranges.
    // Simulation: type name "Simulated", present, the ranges "5 mV",
    // "50 mV", "500 mV", "5 V". Both mirror the device fields in DevInfo.
    void Init();

    // The system-information reply: false, and nothing changed, unless
    // exactly 351 bytes came. The range count is clamped to 0..8.
    bool LoadDevInfo(const uint8_t* data, int32_t len);
    // A failed system-information request: absent, no serial number, the
    // type name "Unknown - system info transfer fail".
    void MarkInfoFailed();
    // The TDev fields follow the block: present flag, type name, serial.
    void CopyInfoToDev();

    // Name of range i; empty for an index outside the reported ranges.
    std::string RangeName(int32_t i) const;
    // Highest index ComRng may take: NRanges - 1, and 0 when there are none.
    int32_t MaxComRng() const;

    void WriteSetup(std::ostream& os) const;
    void ProcessKey(const std::string& key, const std::string& value) override;

    TDaqDevInfo DevInfo;
    TDaqSetup DaqSetup;

  private:
    void InitShared();
};
