#pragma once
// Resonator evaluation of one sweep: resonance frequency, loaded and unloaded
// Q, coupling and the response at resonance. A reflection resonance is taken
// from the complex reflection coefficient; a transmission peak or an
// absorption dip from power ratios (10^(dB/10)) of the scalar or spectrum
// analyzer. The fits take frequencies in Hz.
//
// Every fit returns one of the codes below, sets Valid false first and true
// only on success (code 0). A result that is not a finite number makes the
// fit fail with the code of its method (simple methods 10, 3-point fit 4,
// Advanced 5, reflection 3); NaN inputs fail the same way rather than slip
// through a comparison.

#include "core/Complx.h"
#include "core/Konst.h"

#include <cstdint>
#include <span>
#include <string>

enum class TResponse : uint8_t { Refl = 0, Peak = 1, Dip = 2 };
enum class TMethod : uint8_t { Simple1 = 0, Simple2 = 1, Lorentz3 = 2, Advanced = 3 };

// Codes of the fits; ResonErrorText gives their texts.
enum : int32_t {
    ResonOk = 0,
    ResonFewMeasured = 1,   // fewer than 3 points
    ResonFewValid = 2,      // fewer than 3 points between the side points
    ResonNoCircle = 3,      // the circle (or the reflection fit) failed
    ResonLorentzFail = 4,   // 3-point fit inconsistent
    ResonIterationFail = 5, // Advanced did not converge or gave no sound result
    ResonBadRatio = 6,      // level ratio below 1
    ResonLevelNotFound = 7, // a side never reaches the level (or the level is huge)
    ResonSpanSmall = 8,     // reflection: a side never reaches the threshold
    ResonNotDetected = 9,   // extreme at the first or last point
    ResonInvalid = 10,      // e.g. a dip above 0 dB
};

// The text of a code, at most 80 characters; empty for an unknown code.
std::string ResonErrorText(int32_t code);

// The power ratio of a level in dB, 10^(|dB| / 10) >= 1.
Extended ResonLevelRatio(Extended db);

struct TReson {
    TResponse Typ = TResponse::Peak;
    Extended Fo = 0;  // resonance frequency, Hz
    Extended Ql = 0;  // loaded Q
    Extended Tr = 0;  // at resonance: power ratio (Peak, Dip), |reflection| (Refl)
    Extended Qo = 0;  // unloaded Q
    Extended Cpl = 0; // coupling factor
    bool Valid = false;

    // With u = Ql (f/Fo - Fo/f): Peak Tr / (1 + u^2), Dip 1 - (1 - Tr) / (1 + u^2).
    Extended Model(Extended f) const;
    // ((1 - c) - j c v) / ((1 + c) + j c v), c = 1/Cpl, v = Qo (f/Fo - Fo/f):
    // (Cpl - 1)/(Cpl + 1) at resonance, -1 far from it.
    complex ReflModel(Extended f) const;
    // The side frequencies, as f/Fo, where the model stands `levelDb` off its
    // extreme; their difference is b with Ql b = sqrt(r - 1) (Peak) or
    // sqrt((p - Tr)/(1 - p)), p = Tr r (Dip); 0 for Refl. False when the dip
    // level cannot be reached (p >= 1) or the side frequencies are not finite.
    bool SidePoints(Extended levelDb, Extended& x1, Extended& x2) const;
    // Cpl and Qo from Tr and Ql, with a = sqrt(Tr) (Tr clamped to
    // 1e-20..10): Cpl = (1 - a)/a; Peak Qo = Ql/(1 - a), Dip Qo = Ql/a, Refl
    // Qo unchanged.
    void Derive();
};

// Level crossing between (fa, va) and (fb, vb); the middle when va = vb.
Extended InterpolateLevel(Extended fa, Extended va, Extended fb, Extended vb, Extended level);

// Finds the extreme (maximum for Peak, minimum for Dip; first occurrence) as
// `centre`, then walks outwards from its neighbours until each side stands on
// a point strictly beyond the level max/r (Peak) or min*r (Dip). Codes 0, 1
// (n < 3), 6 (r < 1), 7 (a side reaches the end of the sweep first, or r is
// not finite), 9 (the extreme at either end).
int32_t PickResonPoints(std::span<const Extended> values, int32_t n, TResponse typ, Extended r,
                        int32_t& lower, int32_t& upper, int32_t& centre);

// Simple 1 (centre false: Fo at the extreme) and Simple 2 (centre true: Fo at
// the geometric mean of the side frequencies): the side frequencies f1, f2
// are the level crossings next to the picked points; compQ = Fo/(f2 - f1).
// Type from res.Typ (Peak or Dip). Codes of the picking, 10 for a dip whose
// level has no real solution (minimum above 0 dB).
int32_t SimpleFit(std::span<const Extended> freqHz, std::span<const Extended> values, int32_t n,
                  TReson& res, bool centre, Extended r, Extended& compQ);

// The Lorentz curve through the extreme and the two picked points. Codes of
// the picking, 4 when the three points fit no Lorentz curve.
int32_t FitLorentz3(std::span<const Extended> freqHz, std::span<const Extended> values, int32_t n,
                    TReson& res, Extended r);

// Least squares of the Lorentz curve over the points picked on `pickValues`
// (e.g. smoothed), fitted to `fitValues`, starting from the estimate in res
// (Fo, Ql, Tr; e.g. Simple 1 on the smoothed values). Newton steps on
// frequency and Q with the amplitude solved between them, at most 100.
// Codes of the picking, 2 (fewer than 3 points), 5 (no convergence or an
// unsound result).
int32_t FitAdvanced(std::span<const Extended> freqHz, std::span<const Extended> fitValues,
                    std::span<const Extended> pickValues, TReson& res, Extended r, int32_t n);

// Reflection resonance from the circle of the reflection coefficients: the
// points within a quarter turn of the one nearest the origin are normalised
// and their reactance fitted. Codes 0, 1, 2, 3, 8, 9. res.Typ is left alone.
int32_t FitReflResonance(std::span<const Extended> freqHz, std::span<const complex> refl, int32_t n,
                         TReson& res);
