/*
 * Makes up raw readings and the synthetic reflectometer calibration for the simulation. The
 * converters scale volts and dBm into saturated integer counts. MakeSimMasterCal fills the point
 * inputs, solves each point, then copies the coefficients and the recalibration terms to the
 * sweep.
 */
#include "sim/SimAcq.h"

#include "calib/RflCal.h"
#include "core/Complx.h"
#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/NewRut.h"
#include "core/Spe_m.h"
#include "sim/Model.h"

#include <cmath>

// Symmetric, so that -2^31 never occurs.
int32_t VoltsToCount(Extended v) {
    // With CountsPerVolt from the header, 10 V gives 2147483647 and -12 V saturates at
    // -2147483647.
    return static_cast<int32_t>(RoundClamp(v * CountsPerVolt, 2147483647.0L));
}

uint16_t DbmToWord(Extended dbm) {
    // Clamped before the cast so the 16-bit result cannot wrap.
    const Extended w = ClampExt(0, (dbm - SpeMinDbm) * SpeCountsPerDb, 65535);
    return static_cast<uint16_t>(RoundClamp(w, 65535));
}

Extended SimSpeLevel(int32_t p, int32_t n) {
    // At p = n/2 the line is at -45 dBm before noise; n must be non-zero.
    return GaussNoise(2) - 30 * (1 + static_cast<Extended>(p) / n);
}

void MakeSimMasterCal(TRflCal& c) {
    c.Info = "Simulated/none";
    c.HdrStartHz = 1e5L;
    c.HdrStopHz = 1e10L;
    c.HdrInt1 = 0;
    c.HdrInt2 = 0;
    c.HdrReal1 = 0;
    c.HdrFlag1 = false;
    c.HdrFlag2 = false;
    c.Counts = {2, 4};
    c.Eta.Conn = "NM";

    c.NCal = MaxPtsCount;
    // Dividing by MaxPtsCount - 1 puts the last point exactly on HdrStopHz.
    const Extended step = (c.HdrStopHz - c.HdrStartHz) / (MaxPtsCount - 1);
    // The same six-port at every frequency: three detectors 120 degrees
    // apart around the origin, the reference far out.
    const Extended q[4][2] = {{2, 0}, {2, 120}, {2, 240}, {10, 90}};
    for (int32_t i = 0; i < MaxPtsCount; ++i) {
        c.CalFreq[static_cast<std::size_t>(i)] = HzToFre(c.HdrStartHz + i * step);
        for (int k = 0; k < 4; ++k) {
            // Holds magnitude and degrees until the next line converts it in place.
            complex z{q[k][0], q[k][1]};
            PolarDegToComplex(z);
            c.PointQ[static_cast<std::size_t>(k)] = z;
        }
        c.PointA = {1, 1, 1};
        c.PowerTerm[static_cast<std::size_t>(i)] = 1;
        // Reads the PointQ, PointA and PowerTerm values set just above, so they must be filled
        // first.
        c.SolvePoint(i);
    }
    c.Loaded = true;
    c.FileDate = 0;
    c.CopyCoefToSweep();

    c.Recal.Info = "Simulated recalibration data";
    c.E1re.fill(0.1L);
    c.E1im.fill(0.1L);
    c.E2re.fill(0.1L);
    c.E2im.fill(0);
    c.E3re.fill(-0.9L);
    c.E3im.fill(0);
    c.Recal.DatCas = 0;
    c.Recal.Enabled = true;
    c.Recal.IsOn = true;
    // Runs only after all six E arrays are filled.
    c.CopyRecalToSweep();
}
