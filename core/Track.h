#pragma once
// Tracking: the spectrum analyzer tuned in step with the main generator.
//
// The instrument server does the tuning itself from the 13-byte tracking
// record; the program keeps the mode with its per-type parameters, works out
// the tracking law and from it the generator range in which every tuned
// frequency stays inside the modules' ranges.

#include "core/Konst.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

class TRecWriter;
class TSpe;
class TGen;

// Tracking type 0..12; 0 is off. Type 12 (image tracking) lives in the
// tables and in setups but is never selected.
using TTrkInt = uint8_t;
inline constexpr int TrkTypeCount = 13;
inline constexpr int TrkTypeMaxSelectable = 11;

struct TTrkParams {
    int16_t m = 0;   // multiplier M
    int16_t s = 0;   // divider D
    int32_t f0 = 0;  // frequency shift Fo, 10 Hz counts
    int32_t f0a = 0; // IM3 difference FD, mixer IF or LO, 10 Hz counts
    bool operator==(const TTrkParams&) const = default;
};

// Radio item of the window to tracking type and back.
using TTrkMap = std::array<int32_t, TrkTypeCount>;

// The parameters each type had when last used; filled from TrkDefaults by
// InitTrackDefaults (one of the globals made at start-up).
extern std::array<TTrkParams, TrkTypeCount> TrkParTable;
extern const std::array<TTrkParams, TrkTypeCount> TrkDefaults;
void InitTrackDefaults();

// Caption of the type's radio item ("OFF", "Basic", ...); empty for type 12.
std::string TrkItemText(int type);
// The window's status line for the type.
std::string TrkStatusText(int type);
// Prompt for entering the type's parameter; empty for types 0 and 1.
std::string TrkPrompt(int type);

// True for the types that drive the auxiliary generator (6..11).
inline bool TrkUsesAux(int type) {
    return type >= 6 && type <= 11;
}

// The tracking mode held by the measurement system.
class TTrkMode {
  public:
    TTrkMode() { Init(); }
    // Type 0 with the parameters remembered for it.
    void Init();
    // Type clamped into 0..11; the parameters become that type's remembered ones.
    void SetType(int type);
    // Sets the current parameters and remembers them for the current type.
    void SetParams(const TTrkParams& params);
    TTrkInt GetType() const { return typ_; }
    TTrkParams GetParams() const { return par_; }
    TTrkInt GetTypeParams(TTrkParams& params) const {
        params = par_;
        return typ_;
    }
    // False only when type and all four parameters equal the current ones.
    bool Differs(int type, const TTrkParams& params) const;
    // The text the display appends to the level axes' title.
    std::string Caption() const;

    // Wire form, 13 bytes little-endian: 0 type; 1..2 m; 3..4 s; 5..8 f0;
    // 9..12 f0a.
    void AppendRecord(TRecWriter& w) const;

  private:
    TTrkInt typ_ = 0;
    TTrkParams par_;
};

// Output of the tracking law for a generator frequency f_gen:
//   f_spe = SpeRatio * f_gen + SpeOffset,  f_aux = AuxRatio * f_gen + AuxOffset,
// the generator's own frequency GenRatio * f_gen + GenOffset. Offsets are
// 10 Hz counts.
struct TTrkLaw {
    Extended SpeRatio = 1;
    Extended SpeOffset = 0;
    bool SpeConst = false;
    Extended AuxRatio = 1;
    Extended AuxOffset = 0;
    bool AuxConst = false;
    Extended GenRatio = 1;
    Extended GenOffset = 0;
};

// Works out the law of the current mode. Image tracking (type 12) takes its
// shift from the analyzer's intermediate frequency `ifFre` and stores it as
// the type's parameters. Returns false when a divider (or the image type's
// multiplier) of 0 leaves no law; the outputs are then those of type 0.
bool TrackingLawOf(TTrkMode& trk, int32_t ifFre, TTrkLaw& law);

// The generator range permitted by the tracking law, from the device ranges
// of the analyzer and the generators. Returns 0 with lo..hi set, or 119 (off),
// 120 (analyzer frequency out of its range), 121 (auxiliary generator out of
// its range), 122 (no frequency permitted, also for a zero divider).
// The caller refreshes the analyzer's configuration from the instrument
// first (the measurement system does, through the server protocol).
int32_t CommonRangeTracking(TTrkMode& trk, const TSpe& spe, const TGen& gen0, const TGen& gen1,
                            int32_t& lo, int32_t& hi);

// Setup keys of the tracking mode, read by the measurement system's key
// handler: "TrkType", "TrkM_n", "TrkS_n", "TrkF0_n", "TrkF0a_n" (n 0..11).
// Returns true when the key belongs to tracking (handled or rejected).
// `canTrack`: the analyzer and the main generator are present; `haveAux`:
// the auxiliary generator is present.
bool TrkProcessKey(TTrkMode& trk, const std::string& key, const std::string& value, bool canTrack,
                   bool haveAux);
// The setup lines of the tracking mode: "TrkType=", an empty line, then for
// each type 0..12 a group of "TrkM_n", "TrkS_n", "TrkF0_n", "TrkF0a_n" and
// an empty line.
void TrkWriteSetup(std::ostream& os, const TTrkMode& trk);
