#pragma once
// Reflection, impedance and VSWR relations, decibel and dBm conversions with
// their floors, and the wavelength in a waveguide.
//
// The guard values are part of the contract: calibration and display code
// depend on the exact substitutes returned near the singular points.

#include "core/Complx.h"

#include <cstdint>
#include <span>

// Impedance of reflection G (given in representation codeIn) against the real
// reference Z0, returned in codeOut. When both parts of 1 - G are within 0.001
// of zero, Z is (99999.999, 99999.999), shown as an open circuit.
void ReflToImpedance(complex G, int32_t codeIn, complex& Z, Extended Z0, int32_t codeOut);
// G = (Z - Z0) / (Z + Z0), with the same representation codes.
void ImpedanceToRefl(complex Z, int32_t codeIn, complex& G, Extended Z0, int32_t codeOut);

constexpr Extended OpenImpedancePart = 99999.999L;
constexpr Extended VswrOfTotalReflection = 9999.999L;

// VSWR of a reflection magnitude; 9999.999 within 1e-4 of 1, and positive
// above 1 as well (active loads, calibration overshoot).
Extended ReflToVswr(Extended g);
// Reflection magnitude of a VSWR; below 1 or not a number counts as 1.
Extended VswrToRefl(Extended s);

Extended VoltRatioToDb(Extended x);  // 20 log10 x; -160 for x <= 1e-8
Extended PowerRatioToDb(Extended x); // 10 log10 x; -160 for x <= 1e-16
Extended DbToVoltRatio(Extended x);  // 10^(x/20)
Extended WattToDbm(Extended p);      // -160 dBm below 1e-19 W
Extended DbmToVolt(Extended l);      // RMS volts of l dBm in 50 ohms
Extended VoltToDbm(Extended v);      // volts floored at 1e-15

// Guide wavelength in metres at f Hz. cutoff: 0 (|cutoff| < 1e-10) for a TEM
// line, > 0 the broad-wall width of a rectangular guide in mm, < 0 the
// negated cutoff frequency in Hz. -1 at or below cutoff or for f <= 0 on TEM.
Extended GuideWavelength(Extended cutoff, Extended f);

// GuideWavelength of each frequency count (10 Hz) fr[0..count-1] into
// lambda; count is limited to the shorter of the two vectors.
void GuideWavelengths(std::span<const int32_t> fr, std::span<Extended> lambda, int32_t count,
                      Extended cutoff);
