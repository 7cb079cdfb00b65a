// Instrument body of the time-domain computation that the simulation edition
// replaces.

#include "calib/Tdr.h"

void TTdr::Compute(int32_t method, int32_t manip, Extended* re, Extended* im,
                   const Extended* winTab, bool step) {
    if (GetError() != 0)
        return;
    Invalidate("C");
    TransformInput(method, manip, re, im, winTab, step, SpecRe.data(), SpecIm.data());
    Transform(method, manip, step, re, im);
}
