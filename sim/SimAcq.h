#pragma once
// The simulated acquisition: the raw data a point frame would have brought
// (six-port detector counts, temperature, scalar count, spectrum reading,
// status bits), made up along the sweep, and the synthetic master
// calibration that makes the reflectometer calibrated from 100 kHz to
// 10 GHz. The traces themselves come from the device-under-test model; these
// raw data only fill what readers of raw data look at.

#include "core/Konst.h"

#include <cstdint>

class TRflCal;

// v * 214748364.7 (so +-10 V span the signed 32-bit range), saturated at
// +-2147483647 and rounded half to even.
int32_t VoltsToCount(Extended v);

// A spectrum level in dBm as the analyzer's 16-bit reading: (L + 150) *
// 327.675, clamped into 0..65535, rounded half to even; the inverse of
// TSpe::ReadingToDbm.
uint16_t DbmToWord(Extended dbm);

// The simulated spectrum level of point p of n, dBm: a line falling from
// -30 dBm at the first point to about -60 dBm at the last, with noise of
// 3-sigma amplitude 2 dB.
Extended SimSpeLevel(int32_t p, int32_t n);

// Fills `c` with the synthetic master calibration and recalibration terms:
// Info "Simulated/none", 2048 points from 100 kHz to 10 GHz, each solved from
// the q-points 2 at 0, 120 and 240 degrees and 10 at 90 degrees with unit
// weights; Loaded, no file date, the coefficients copied to the sweep. The
// recalibration ("Simulated recalibration data", E1 = 0.1 + 0.1j, E2 = 0.1,
// E3 = -0.9 at every point, so G becomes (G - 0.1 - 0.1j)/(0.1 G + 0.9)) is
// enabled, switched on and copied to the sweep.
void MakeSimMasterCal(TRflCal& c);
