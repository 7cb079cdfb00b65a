#include "core/gen_m.h"

// Instrument edition: everything but the identity comes from the
// instrument's generator setup reply.
void TGen::Init() {
    TDev::Init();
    Name = "GEN";
    TypeName.clear();
    FreStep = 2;
    Fre = 0;
    Power = 0;
    PowerOn = 0;
    Suspend = 0;
    PowMin = 0;
    PowMax = 0;
    Adjustable = false;
}
