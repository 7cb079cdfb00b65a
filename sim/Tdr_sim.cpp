// Simulation body of the time-domain computation.

#include "sim/TdrSim.h"

#include "calib/Tdr.h"

#include <vector>

std::function<int32_t()> TdrModelMethod;

void ApplyTdrMethod(int32_t how, Extended& re, Extended& im) {
    if (how == 1) {
        re = 2 * (re * re + re + im * im);
        im = 0;
    } else if (how == 2) {
        re = 2 * re;
        im = 0;
    }
}

void TTdr::Compute(int32_t method, int32_t manip, Extended* re, Extended* im,
                   const Extended* winTab, bool step) {
    if (GetError() != 0)
        return;
    Invalidate("C");
    const int32_t how = TdrModelMethod ? TdrModelMethod() : 0;
    // The stored spectrum stays as measured; only its transform sees the method.
    std::vector<Extended> sr(SpecRe), si(SpecIm);
    for (int32_t i = 0; i <= LastBin && i < TdrBinCount; ++i)
        ApplyTdrMethod(how, sr[i], si[i]);
    TransformInput(method, manip, re, im, winTab, step, sr.data(), si.data());
    Transform(method, manip, step, re, im);
}
