#pragma once
// The four detectors of the six-port reflectometer: each law's coefficients
// are polynomials in the instrument's temperature-sensor voltage, filled from
// the detector block of the master calibration file, and a linear model turns
// that voltage into degrees Celsius.

#include "core/Adam.h"
#include "core/Det0.h"

#include <array>
#include <cstdint>

constexpr int RflDetTempDeg = 6; // highest degree of a temperature polynomial

struct TRflDetector {
    TDetLaw Law;
    // Degree of the temperature polynomial of coefficient k.
    std::array<int32_t, DetLawMaxPolyn + 1> Deg{};
    // T[k][m]: coefficient of Vt^m in the polynomial of c_k.
    std::array<std::array<double, RflDetTempDeg + 1>, DetLawMaxPolyn + 1> T{};
    Extended DetCode = 1.0L; // read by the consistency check only
};

struct TTempModel {
    Extended Vt = 0;      // corrected sensor voltage
    Extended TempC = 25;  // degrees Celsius
    Extended Slope = 250; // TempC = Slope * Vt + Offset
    Extended Offset = 50;
    int32_t K0 = 2500;     // N * Slope, stored as read
    int32_t K1 = 500;      // N * Offset, stored as read
    Extended A = 0, B = 0; // the values read, divided by N
    int32_t N = 10;
    Extended Vofs = 1.235L; // sensor voltage offset
};

// Deg all 0, T all 0 except T[0][0] = T[1][0] = 1 (c0 and c1 evaluate to 1).
void DetectorClearTables(TRflDetector& D);
// sum T[k][m] x^m for m = 0..Deg[k].
Extended DetectorCoefAt(const TRflDetector& D, int k, Extended x);
// Vt := V + 1.235 - Vofs.
void TempDelta(TTempModel& Temp, Extended V);
// TempC := Slope * Vt + Offset; returns TempC.
Extended LinearTerm(TTempModel& Temp);

class TRflDet : public TAdam {
  public:
    TRflDet();

    // Reads the detector block that follows the "<" line of the master
    // calibration file; error 62 when its first line lacks Sig. The file is
    // left at the start of the line after the block.
    void ReadDetectorFile(TTextFile& f);

    // Seam between the editions. Instrument: when TempValid, sets every
    // law's coefficients Nstart..Npolyn from the temperature polynomials at
    // Temp.Vt. Simulation: resets each law's polynomial (DetLawResetPolyn)
    // whatever TempValid says. Neither reports an error.
    void EvalTemperature();

    // True when the four detectors' code values belong together: whole
    // numbers from 1 to 999999999 that agree in every decimal digit but the
    // last, the last digits all different.
    bool CheckDetectorCodes() const;

    TShortText<30> Sig;       // text the first line of a block must contain
    TShortText<80> BlockInfo; // second line of the block
    bool TempValid = false;   // block accepted, every section calibrated
    Extended BlockReal1 = 0;
    TShortText<30> BlockText;
    Extended BlockReal2 = 0;
    Extended BlockReal3 = 0;
    int32_t BlockMode = 2; // 1..3
    TShortText<8> BlockCode;
    Extended CoefDivisor = 1.0L;
    // Dets[0..2] are detectors 1 to 3, Dets[3] the reference detector 4.
    std::array<TRflDetector, 4> Dets;
    TTempModel Temp;

  private:
    void InvalidateBlock();
};
