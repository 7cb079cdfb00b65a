#pragma once
// The scalar analyzer's detector: its law (voltage to dB), the frequency
// response polynomial with its power shift, type and serial number and the
// amplifier values its file carries. Read from "Sdet.cfg" in the user folder;
// a converter turns a "*.dcl" detector calibration into such a file.

#include "core/Adam.h"
#include "core/Det0.h"

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

// Why a "*.dcl" source was refused for its calibration frequency.
inline constexpr const char* DclFreqRangeText =
    "The calibration frequency of the source file is outside 0 to 21474836470 Hz.\r\n"
    "Nothing was imported.";

class TScaDet : public TAdam {
  public:
    TScaDet() { Init(); }

    // Start values, then the detector file from the user folder (Load).
    void Init();
    // The law as DetLawInit leaves it, the names and all start values.
    void SetDefaults();

    // Edition seam. Instrument: reads the detector file `name` at `place`;
    // a file that was read but is not of the logarithmic kind gives error
    // 115 and the start values; a missing file leaves everything as it was
    // with no error. Simulation: reads nothing, sets DetTyp "Simulated",
    // DetSerNum "none" and a logarithmic law. Both end with FreqCorr :=
    // FreqCorrDb(Fpow).
    void Load(const std::string& name, int32_t place);

    void ProcessKey(const std::string& key, const std::string& value) override;
    // The detector file's lines (the import is the only writer).
    void WriteConfig(std::ostream& os) const;

    void SetFpow(int32_t f);
    int32_t GetFpow() const { return Fpow; }
    // Frequency correction in dB at f (10 Hz counts): 0 when CalFreq is 0,
    // else PowShiftDB + P(1) - P(f / CalFreq). Leaves FreqCorr alone.
    Extended FreqCorrDb(int32_t f) const;

    // The "*.dcl" converter: asks for the source and the target file with
    // the shared file dialogs, then ImportDclFiles.
    void ImportDcl();
    // Reads `source` into a copy of the detector and writes the target file;
    // the copy becomes the detector in use only when the target was written
    // whole. Every failure leaves the detector and an existing target as
    // they were. A calibration frequency outside 0..2147483647 counts is
    // refused with DclFreqRangeText and error 114. True on success (after
    // the success message).
    bool ImportDclFiles(const std::string& source, const std::string& target);

    TDetLaw Law; // Law.Valid: the detector is calibrated
    TShortText<30> DetTyp;
    TShortText<30> DetSerNum;
    std::string DclPath = "1.dcl";    // last "*.dcl" chosen
    std::array<Extended, 3> HiStop{}; // HiStop1..3 at index 0..2
    std::array<Extended, 2> Ampli{};  // Ampli1..2 at index 0..1
    std::array<Extended, 5> Fresp{};  // P(x) = sum Fresp[i] x^i
    Extended PowShiftDB = 0;          // added to the frequency correction
    Extended FreqCorr = 0;            // correction in dB at Fpow
    int32_t CalFreq = 0;              // calibration frequency; 0: no correction
    int32_t Fpow = 0;                 // power-meter frequency
};
