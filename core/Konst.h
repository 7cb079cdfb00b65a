#pragma once
// Basic numeric types and the global constants computed once at start-up.

#include <cstdint>

// 80-bit x87 extended real on x86-64; calibration and display code rely on
// its precision.
using Extended = long double;
