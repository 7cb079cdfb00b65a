#pragma once
// Basic numeric types and the global constants computed once at start-up.

#include <cstdint>

// 80-bit x87 extended real on x86-64; calibration and display code rely on
// its precision.
using Extended = long double;

// Date and time as a day count since 30 December 1899, the fraction being the
// time of day; stored this way in result files.
using TDateTime = double;

// Set by InitConstants(), the first thing CreateGlobals() does. They carry
// their values from the start as well, so pure maths used before start-up
// (tests, tools) still sees the right numbers.
extern Extended Ln10;           // ln 10
extern Extended TenOverLn10;    // 10 / ln 10: 10*log10(x) = ln(x) * TenOverLn10
extern Extended TwentyOverLn10; // 20 / ln 10
extern Extended Ln10Over20;     // ln 10 / 20: 10^(x/20) = exp(x * Ln10Over20)
extern Extended TwoPi;          // 2 pi
extern Extended Sqrt2;          // sqrt 2
extern Extended K50;            // 10*log10(0.05) dB: dBm to volts in 50 ohms

void InitConstants();
