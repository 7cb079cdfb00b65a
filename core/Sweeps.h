#pragma once
// Stored sweeps: a measured sweep copied out of the measured-data buffers and
// kept in the units the measurement produced (reflection coefficient,
// scalar dB, spectrum dBm), converted to screen coordinates whenever the
// display changes. Three global stores: the memory sweeps MemSweeps (up to
// 1000 traces the user adds, each with comment, colour, width and
// visibility), the reference trace RefTrace and the all-sweeps recording
// AllSweeps (the complete sweeps of a run, written as one text table).
//
// A sweep holds nf points (at most 2048); its arrays hold exactly nf entries,
// so a store of many short sweeps stays small. Frequencies are counts of
// 10 Hz. Item i of a store is trace number i + 1 in every user-facing text.

#include "core/Complx.h"
#include "core/Konst.h"
#include "core/TauxD.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

inline constexpr int32_t SweepsMax = 1000; // sweeps a store holds
inline constexpr int32_t SweepPointsMax = 2048;

// Now as a day number (days since 30 Dec 1899, local time).
TDateTime NowDateTime();

// Display parameters of a screen conversion: the divisor that turns a
// frequency count into the X value, a linear (or logarithmic) X axis, a
// round chart, the display type, the Y unit's conversion (a factor, or
// decibels added for decibel units) and the traces the graph shows
// (ActiveTraces of the display).
struct TSweepView {
    Extended Fdelit = 1;
    bool Xlin = true;
    bool IsLocus = false;
    int32_t DisTyp = 0;
    Extended Prevod = 1;
    TActiveTrace Shown{};
};

class TOneSweep {
  public:
    // Fills the sweep from the measured-data buffers: Kedy := now, the
    // comment, nsrc points (clamped to 0..2048), the enables; the
    // frequencies, and the values of each enabled function, of points
    // 0..nsrc-1; colour and width; ShowMe := true; then GrConv.
    void NaplnSwp(const std::string& s, const int32_t* ff, const TSweepView& v, const complex* Rf,
                  const Extended* Sk, const Extended* Sp, int32_t nsrc, bool RfEna, bool SkEna,
                  bool SpEna, int32_t Cl, int32_t Wi);
    // Screen coordinates of every point for the display `v` (world window
    // of the graph): column of the frequency (of log10 of it, -1 for a
    // frequency of 0 or below), or of the reflection on a round chart; rows
    // of the enabled functions whose trace is shown, in the display type's
    // quantity. Parts beyond 1e15 (or not numbers) count as 1e15.
    void GrConv(const TSweepView& v);
    // Draws the sweep when ShowMe: a polyline per enabled function whose
    // trace is active (reflectometer 1, scalar 5, spectrum 6) in Color and
    // its two lighter or darker shades, in Width.
    void Kresli(const TActiveTrace& TraceActive) const;
    // The shade after `c` (0.8 toward the middle, each byte by the branch of
    // the same byte of `base`), as the second and third traces use it.
    static int32_t Shade(int32_t base, int32_t c);
    // The value at frequency count f for device Dev (0 reflectometer as
    // 20 log10 |G|, 1 scalar dB, 2 spectrum dBm), interpolated linearly in
    // frequency, the end values outside the sweep; 0 when the sweep does not
    // carry that device or has no point.
    Extended Interpl(int32_t f, int32_t Dev) const;
    // Copies everything but ShowMe.
    void Assign(const TOneSweep& src);
    // The memory-sweep text of this sweep (see SaveAscii).
    std::string AsciiText() const;
    // Writes AsciiText whole or not at all; false when it could not.
    bool SaveAscii(const std::string& path) const;

    std::string Info;
    TDateTime Kedy = 0;
    bool RflEna = false, SpeEna = false, SkaEna = false;
    int32_t Color = 0; // TColor: red in the low byte, then green, then blue
    int32_t Width = 0;
    bool ShowMe = false;
    uint16_t nf = 0;
    std::vector<int32_t> Fre;
    std::vector<complex> Rfl;
    std::vector<Extended> Ska, Spe;
    std::vector<int32_t> Xg, Yg0, Yg1, Yg2; // screen column; rows of refl, scalar, spectrum
};

// The memory sweeps.
class TSweeps {
  public:
    TSweeps() { Init(); }
    // The initial values of the fields below (Enabled stays).
    void Init();
    // Frees every sweep; IsActive stays.
    void Clear();
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // The sweep of item i, nullptr outside 0..Count-1.
    TOneSweep* Item(int32_t i);
    const std::string& ItemText(int32_t i) const;
    // The list text of item i (the comment as the list shows it); false
    // outside 0..Count-1.
    bool SetItemText(int32_t i, const std::string& text);

    // Adds a sweep from the buffers with comment s (also LastInfo and the
    // item text), the next palette colour (AutoColors) or LastColor, and
    // LastWidth. False, with nothing changed, when 1000 are stored.
    bool Pridaj(const std::string& s, const int32_t* ff, const TSweepView& v, const complex* Rf,
                const Extended* Sk, const Extended* Sp, int32_t nsrc, bool RfEna, bool SkEna,
                bool SpEna);
    // Appends a sweep built elsewhere, under the same limit.
    bool Append(std::unique_ptr<TOneSweep> sweep, const std::string& text);

    // Accessors by item index; outside 0..Count-1 they change nothing and
    // give the stated default.
    std::string GetInfo(int32_t i) const; // ""
    bool SetInfo(int32_t i, const std::string& cmnt);
    int32_t GetColor(int32_t i) const; // 0
    bool SetColor(int32_t i, int32_t cl);
    int32_t GetWidth(int32_t i) const;    // 1
    bool SetWidth(int32_t i, int32_t wi); // wi > 0 only
    bool GetVisible(int32_t i) const;     // false
    bool SetVisible(int32_t i, bool vi);
    // Deletes item i; IsActive then follows whether any is left.
    bool Remove(int32_t i);
    void RemoveAll();
    void GrConverAll(const TSweepView& v);
    // Kresli on every sweep in list order (later ones drawn over earlier).
    void KresliAll(const TActiveTrace& TraceActive) const;

    // The "[MemSweep setup]" section: header, AutoColors, LastColor,
    // LastWidth, NoComment, an empty line (CR LF line ends).
    std::string SetupSection() const;
    // One key of that section; other keys are ignored.
    void AnalyzeIni(const std::string& sa, const std::string& s);

    // Asks for a file (save dialog from Path) and writes sweep i; Path
    // becomes the chosen name. False when cancelled, for i < 0, or when
    // the file could not be written (said in a message).
    bool Save(int32_t i, std::string& Path);
    // Asks for a memory-sweep text file and adds it (see ReadAsciiSweep);
    // every refusal is explained in a message and changes nothing.
    bool LoadAscii(std::string& Path, const TSweepView& v);

    bool Enabled = false;
    bool IsActive = false;
    bool AutoColors = true;
    int32_t LastColorIndx = 3;
    int32_t LastColor = 0;
    int32_t LastWidth = 1;
    std::string LastInfo;
    std::string StpHeader = "[MemSweep setup]";
    bool NoComment = false;

  private:
    std::vector<std::pair<std::string, std::unique_ptr<TOneSweep>>> items_;
};

// What a memory-sweep text file gave: its points and its look, or the
// message that refused it.
struct TAsciiSweep {
    std::string Comment;
    std::vector<int32_t> Fre;
    std::vector<complex> Rfl;
    std::vector<Extended> Ska, Spe;
    bool RflValid = false, SkaColumn = false, SpeColumn = false;
    bool HaveColor = false;
    int32_t Color = 0;
    bool HaveWidth = false;
    int32_t Width = 0;
    std::string Warning; // shown, the load goes on
    std::string Error;   // shown, the load ends
};
// Reads the lines of a memory-sweep text file. lastColor and lastWidth
// stand in for colour and width values that cannot be read. More than 2048
// data rows refuse the file.
TAsciiSweep ReadAsciiSweep(const std::vector<std::string>& lines, int32_t lastColor,
                           int32_t lastWidth);

// A recorded sweep: values only.
struct TBareSweep {
    // Kedy := now; the enables; the enabled functions' first nsrc values.
    void NaplnBareSwp(const complex* Rf, const Extended* Sk, const Extended* Sp, int32_t nsrc,
                      bool RfEna, bool SkEna, bool SpEna);
    TDateTime Kedy = 0;
    bool RflEna = false, SpeEna = false, SkaEna = false;
    std::vector<complex> Rfl;
    std::vector<Extended> Ska, Spe;
};

// The all-sweeps recording.
class TAllSweeps {
  public:
    void Init() {}
    void Clear() { items_.clear(); }
    void RemoveAll() { Clear(); }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    const TBareSweep* Item(int32_t i) const;
    // The frequencies shared by the recorded sweeps.
    void NaplnFre(const int32_t* ff, int32_t nsrc);
    // 0 added; 1 the store is full; 2 out of memory.
    int PridajBareSweep(const std::string& s, const complex* Rf, const Extended* Sk,
                        const Extended* Sp, int32_t nsrc, bool RfEna, bool SkEna, bool SpEna);
    // The table text (lines "Info=", "Start=", "Stop=", the header and a
    // row per frequency); the functions written follow the first sweep.
    std::string TableText() const;
    // Asks for the comment and the file (save dialog from Path), writes the
    // table whole or not at all; Path becomes the chosen name. False with
    // nothing stored, when cancelled, or when the write failed (said in a
    // message).
    bool Save(std::string& Path);

    std::string Info;
    uint16_t nf = 0;
    std::vector<int32_t> Fre;

  private:
    std::vector<std::unique_ptr<TBareSweep>> items_;
};

// The global stores (CreateSweepStores / FreeSweepStores, from CreateGlobals).
extern TSweeps* MemSweeps;
extern TOneSweep* RefTrace;
extern TAllSweeps* AllSweeps;
// The all-sweeps table's path (automatic setup key "AllSweepsFile").
extern std::string AllSweepsPath;
void CreateSweepStores();
void FreeSweepStores();
