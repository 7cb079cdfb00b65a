#pragma once
// Channel plans: a sweep given as a range of GSM, DCS or PCS channels, with
// the conversion of channel numbers to frequencies (10 Hz counts) and the
// number of sweep points the plan asks for.

#include "core/Adam.h"

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

struct TSetup1 {
    int32_t Start = 0;  // first channel
    int32_t Stop = 0;   // last channel
    int32_t SubRng = 2; // 1 uplink, 2 downlink
};
// One setup per band; index 0 is band 1 (GSM).
using TChnSetup = std::array<TSetup1, 3>;

struct TChnBand {
    const char* Name;
    int32_t First, Last; // channel numbers
    int32_t Raster;      // channel spacing, counts
    int32_t UpBase;      // frequency of the first channel, counts
    int32_t DownBase;
};
// Bands 1 (GSM), 2 (DCS), 3 (PCS) at index 0..2.
extern const std::array<TChnBand, 3> ChnBands;
// Sub-range names at index 0 (uplink) and 1 (downlink).
extern const std::array<const char*, 2> ChnSubRngNames;

class TKanaly : public TAdam {
  public:
    TKanaly();

    // Back to the identity and defaults of construction.
    void Init();

    void SetBand(int32_t b); // clamped to 1..3
    uint8_t GetBand() const { return Band; }
    // Selects the band, then stores its channels clamped to the band and in
    // order, and the sub-range clamped to 1..2.
    void SetChannels(int32_t band, int32_t start, int32_t stop, int32_t subRng);
    // The same clamping and ordering for all three bands.
    void SetSetup(const TChnSetup& s);
    void GetSetup(TChnSetup& s) const { s = Setup; }

    int32_t GetStart() const { return Cur().Start; }
    int32_t GetStop() const { return Cur().Stop; }
    int32_t GetSubRng() const { return Cur().SubRng; }
    void SetSubRng(int32_t s);
    int32_t BandFirst() const { return CurBand().First; }
    int32_t BandLast() const { return CurBand().Last; }

    // 10 and more give 10, 5..9 give 5, 2..4 give 2, less give 1.
    void SetNperChnl(int32_t n);
    uint16_t GetNperChnl() const { return NperChnl; }

    // Frequency count of `channel` in the current band; sub-range 1 is the
    // uplink, anything else the downlink.
    int32_t ChannelToFre(int32_t channel, int32_t subRng) const;
    // GSM shows its negative (extended) channels as channel + 1024.
    int32_t DisplayChannel(int32_t channel) const;
    // Points of the plan: 1 for a single channel, else
    // |Stop - Start| * NperChnl + 1. May exceed what a sweep holds.
    uint16_t PointCount() const;
    // Channel number on the axis of point i of an n-point sweep. Equals
    // Start + i / NperChnl when the sweep holds PointCount points; a sweep
    // cut to fewer points spreads them over the same channels.
    Extended ChannelAtPoint(int32_t i, int32_t n) const;

    void WriteSetup(std::ostream& os) const;
    void ProcessKey(const std::string& key, const std::string& value) override;

    uint8_t Band = 1; // 1 GSM, 2 DCS, 3 PCS
    TChnSetup Setup;
    uint16_t NperChnl = 1; // sweep points per channel

  private:
    // Band is a public field: never index with it unchecked.
    int Idx() const { return Band < 1 ? 0 : Band > 3 ? 2 : Band - 1; }
    const TChnBand& CurBand() const { return ChnBands[Idx()]; }
    const TSetup1& Cur() const { return Setup[Idx()]; }
    TSetup1& Cur() { return Setup[Idx()]; }
};
