#pragma once
// The measured-data buffers shared by the sweep, the display, the analyses and
// the result files, and the two files in which a frequency list is kept: a
// text list (one frequency in Hz per line) and the binary "*.fre" file.

#include "core/Complx.h"
#include "core/Konst.h"

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// --- Measured-data buffers ------------------------------------------------
// One heap block each, index = sweep point (or display point for the Shown
// buffers); the sweep uses the first 2048 entries. AllocDataBuffers makes
// them zero-filled; they then live until FreeDataBuffers.
extern complex* MeasRfl;       // 2048: corrected (averaged) reflection
extern Extended* MeasIncident; // 8192: incident power returned with the reflection
extern Extended* MeasSca;      // 8192: scalar level, dB
extern Extended* MeasSpe;      // 8192: spectrum level, dBm
extern Extended* ScaAverage;   // 8192: scalar detector volts (averaged)
extern Extended* ShownDet1;    // 8192 each: detector values as the
extern Extended* ShownDet2;    //   Volts and LogVolts displays show them
extern Extended* ShownDet3;
extern Extended* ShownDet4;
extern Extended* ShownSca; // 8192: scalar value in the display's unit
extern Extended* ShownSpe; // 8192: spectrum value in the display's unit
inline constexpr int TraceCount = 6;
// Which traces a graph shows, index 1..6 (0 unused): 1..4 reflectometer (or
// its four detectors), 5 scalar analyzer, 6 spectrum analyzer.
using TActiveTrace = std::array<bool, TraceCount + 1>;
using TScreenColumn = std::array<int32_t, MaxTdr2Count>;
// Screen rows of the six traces (trace t at TraceScreenY[t - 1]); -1000 marks
// a point without a value, -1 a point not drawn.
extern TScreenColumn* TraceScreenY;

// Allocates the twelve blocks, zero-filled; blocks held before are freed.
void AllocDataBuffers();
// Frees them; safe when they were never allocated.
void FreeDataBuffers();

// --- Invalid reflection ---------------------------------------------------
// A reflection that could not be computed (the six-port equations' common
// denominator was zero) is stored as this marker instead of an infinity. It
// is finite on purpose: the pixel conversion clamps it, and result files
// keep their format (the marker is written as the number it is and reads
// back as the same marker). Displays draw no value for it (screen row -1000)
// and text exports write it like any other number.
inline constexpr Extended InvalidPointValue = 1e30L;
inline constexpr complex InvalidReflection{InvalidPointValue, InvalidPointValue};
// Anything this large is no measured reflection; the test survives a value
// that went through a file with fewer digits.
bool IsInvalidPoint(const complex& g);

// --- Files ------------------------------------------------------------------
// Writes a file whole or not at all (a temporary file renamed over the old
// one): false, with any previous file intact, when it could not.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteWholeFile(const std::string& path, const std::string& text);
// The whole file; false when it cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

// --- Text frequency lists -------------------------------------------------
// Most entries a frequency list holds.
inline constexpr int32_t FreListMax = 2048;

// Reads a text list: in each line the first "," becomes "."; a line that is
// not one number (Hz) is skipped; a frequency is kept only above the last one
// kept (the first above 0 counts); at most FreListMax are kept. Returns false
// when the file cannot be opened or read (`readFailed` tells which); `list`
// is filled only with what was kept.
bool ReadTxtFreList(const std::string& path, std::vector<int32_t>& list, bool& readFailed);
// Writes one line per count: the frequency in Hz as FloatToTextNorm gives it.
// The file is replaced only when every byte was written.
bool WriteTxtFreList(const std::string& path, const int32_t* counts, int32_t n);

// --- Binary frequency-list files ("*.fre") --------------------------------
// A sequence of 10-byte records, nothing else:
//   byte 0     tag (unsigned)
//   bytes 1..9 data: short text (length byte 0..8 + 8 characters), a
//              little-endian int32 (bytes 1..4) or a little-endian IEEE
//              double (bytes 1..8); unused bytes are written as 0.
// Tags: 0 identification "FREFILE3" (first record); 1 a piece of the
// comment (up to 8 characters, in order); 2 a list frequency (int32, 10 Hz);
// 3..6 a calibration value (double) and 7..10 a calibration frequency
// (int32) of scalar Normal, scalar Semivector, spectrum Normal and spectrum
// Semivector; 11..14 the generator power (double, dBm) of those four; 15..240
// are skipped; above 240 the file is invalid.
inline constexpr int FreRecSize = 10;
inline constexpr const char* FreFileId = "FREFILE3";

// Selection bits: 2 the list; 3 scalar Normal, 4 scalar Semivector,
// 5 spectrum Normal, 6 spectrum Semivector calibrations; on reading bits
// 7..10 admit the calibration frequencies (tags 7..10) of those four.
inline constexpr uint16_t FreSelList = 1u << 2;
inline constexpr uint16_t FreSelAll = 0x7FFC; // bits 2..14
// The four calibrations in file order.
enum TFreCalIndex { FreScaNormal = 0, FreScaSemi = 1, FreSpeNormal = 2, FreSpeSemi = 3 };
inline constexpr int FreCalCount = 4;

// One frequency-response calibration as it travels in the file.
struct TFreCal {
    bool Have = false;
    int32_t N = 0;
    std::array<int32_t, FreListMax> Freq{};
    std::array<Extended, FreListMax> Val{};
    double Power = 0; // generator power of the calibration, dBm
};

// What a binary frequency-list file carries.
struct TFreFileData {
    std::string Comment; // at most 255 characters
    int32_t NList = 0;
    std::array<int32_t, FreListMax> List{};
    std::array<TFreCal, FreCalCount> Cal;
};

// The file image of `d` for the selection: identification, comment pieces,
// the list (bit 2), then for each selected calibration that is present its
// frequencies, its values and its generator power.
std::vector<uint8_t> EncodeFreFile(const TFreFileData& d, uint16_t selection);

// What a read found, per item: list, then the four calibrations.
struct TFreReadResult {
    int32_t NList = 0;
    std::array<int32_t, FreCalCount> NVal{};
    std::array<int32_t, FreCalCount> NFreq{};
    std::array<bool, FreCalCount> PowerRead{};
};

// Decodes a file image into `d`, which holds the current values: the k-th
// record of a tag replaces entry k, entries beyond stay. Records of items
// that the selection does not name are skipped, generator powers included.
// False, with `d` unchanged, for an invalid image: a first record that is
// not the identification, an identification or comment length above 8, a
// tag above 240, more than 2048 records of one of the tags 2..10, or a
// trailing partial record. On success the counts and presence flags of the
// selected items follow the records (a calibration is present when it has
// values and as many frequencies), and the comment is the pieces joined.
bool DecodeFreFile(const uint8_t* data, std::size_t size, uint16_t selection, TFreFileData& d,
                   TFreReadResult& found);

// --- Frequency-list commands ---------------------------------------------------
// They work on the measurement system (KufObj): its user list (FrList,
// Nlist, ListInfo), the table as last built (FrBuilt, NBuilt) and the
// frequency-response calibrations of the scalar and the spectrum analyzer.

// The comment given to the last binary list written with a prompt.
extern std::string LastFreComment;

// Asks for a text list (open dialog starting at Path) and makes it the user
// list, its description cleared. False when cancelled, when the file cannot
// be opened ("File "..." cannot be opened") or read ("Incorrect frequency
// file :", Path restored), or when it holds no usable frequency.
bool LoadTxtFreList(std::string& Path);
// Asks for a file (save dialog) and writes the table as last built as a
// text list. A failed write restores Path, says "File cannot be created"
// and gives false.
bool SaveTxtFreList(std::string& Path);
// Writes (Load false) or reads a binary list. Quiet uses Path as it is and
// shows nothing (the companion file of a setup, comment = its file name);
// otherwise the dialogs ask for the file and, when writing, the comment.
// Writing puts the table as last built and the selected calibrations that
// are present; a failed write gives false (with "File cannot be created"
// unless Quiet), success sets every Found. Reading fills the selected items
// only from a valid file: Found[0] the list came with entries, Found[1..4]
// the four calibrations are present; an invalid file changes nothing,
// restores Path and (unless Quiet) says "Incorrect frequency file :". The
// analyzers whose calibrations were selected re-check their switches.
bool SaveLoadBinFreList(bool Load, bool Quiet, std::string& Path, std::array<bool, 13>& Found,
                        uint16_t Selection);

// --- Measured-data files ("*.bid") ----------------------------------------
// A sequence of 10-byte records like "*.fre" (tag byte, 9 data bytes; bytes
// a form leaves unused are written 0 and ignored on reading):
//   0  short text "BIDFILE2" (first record)
//   1  short text, a piece of the comment (8 characters a piece, in order)
//   2  short text, a piece of the date and time of saving
//      ("05-Mar-2011 14:07:33")
//   3  int32 bytes 1..4: a point frequency (10 Hz)
//   4  two int32 (bytes 1..4, 5..8): channel band and sub-range
//   5  two int32: first and last channel
//   6  int32: points per channel
//   7  double bytes 1..8: a spectrum level (dBm)
//   8  double: a scalar level (dB)
//   9  double: the real part of a reflection coefficient
//  10  double: its imaginary part
//  11  int32: the combination of active functions (1..7), last
// Tags 12 and above make a file invalid.
inline constexpr const char* BidFileId = "BIDFILE2";

// What a results file carries. Empty value lists are not written; a list
// holds at most 2048 entries.
struct TBidData {
    std::string Comment; // at most 255 characters
    std::string DateText;
    std::vector<int32_t> Fre;
    bool Channels = false; // tags 4..6 (on reading: all three came)
    int32_t Band = 0, SubRng = 0, First = 0, Last = 0, NperChnl = 0;
    std::vector<double> Spe, Sca, RflRe, RflIm;
    int32_t Comb = 0; // 0: no tag 11 (reading); written as it is
};
std::vector<uint8_t> EncodeBidFile(const TBidData& d);
// False for an invalid image: no identification first, a tag of 12 or
// more, a text length above 8, a trailing partial record. Records beyond
// 2048 of a list are ignored; the comment keeps 255 characters.
bool DecodeBidFile(const uint8_t* data, std::size_t size, TBidData& d);

// Remembered values of the results files (setup keys "BidPath",
// "RefTrBidPath"); the comment last given; whether loading asks to use the
// file's comment and date as the graph caption, and the answer kept.
extern std::string BidPath;
extern std::string RefTrBidPath;
extern std::string LastBidComment;
extern bool BidCaptionAsk;
extern bool BidCaptionUse;

// What the results routines need from the automatic run, the display and
// the time-domain object. Each does nothing (or gives the stated default)
// until installed.
struct TResultHooks {
    // The automatic run's output file, its setup file and its A setting;
    // false when no automatic run is active (default).
    std::function<bool(std::string& outFile, std::string& setupFile, bool& addFreqData)> AutoRun;
    // The main window's device buttons after a file changed the active
    // functions.
    std::function<void()> DeviceButtons;
    // Display: n points hold valid display data.
    std::function<void(int32_t n)> SetShownPoints;
    // Display: the whole graph redrawn in preparation mode `mode`.
    std::function<void(int32_t mode)> RedrawAll;
    // Time-domain results: the number of result points when they are valid,
    // else 0 (default 0).
    std::function<int32_t()> TdrResultPoints;
    // The spectrum held for the transform, bins 0..last, and the grid step
    // (10 Hz counts); false when there is none.
    std::function<bool(std::vector<complex>& bins, int32_t& step)> TdrSpectrum;
};
extern TResultHooks ResultHooks;

// Saves (Load false) or loads the measured result. Saving: Quiet takes the
// automatic run's output file and comment; otherwise the save dialog and the
// comment prompt. Loading (always with the dialog) stages the whole file: a
// file that cannot be read or is invalid changes nothing ("Incorrect data
// file :"); one whose data do not fit the active functions (after its
// combination record) changes nothing either and says so, Ok false;
// otherwise the frequencies become the list (or channel) plan, the table is
// built and sent, the values fill the measured-data buffers, and the caption
// may follow the file. The result is false when nothing was done; Ok tells
// whether the data were taken (saving: true once written).
bool SaveLoadMeasData(bool Load, bool Quiet, std::string& Path, bool& Ok);

// --- Result text export ---------------------------------------------------
// Remembered paths (setup keys "GraDumpFile", "TxtDumpFile"), the comment
// last given and the answer to the frequency-domain question.
extern std::string GraDumpFile;
extern std::string TxtDumpFile;
extern std::string LastTxtComment;
extern bool AddFreqDomainData;

// The text of the shown result: the GRA layout (Gra) or the tab-separated
// one, with `comment` as written. Empty when there are no data.
std::string ResultText(bool Gra, const std::string& comment, bool addFreqDomain);
// Writes the shown result as a GRA or TXT file: in the automatic run into
// its output file with its comment, otherwise after the save dialog and the
// comment prompt. Reports "No measured data available" and "File cannot be
// created" (also when the file could not be written whole).
void SaveResultsAsText(bool Gra);
