#include "core/Dev.h"

void TDev::Init() {
    TAdam::Init();
    Present = false;
    Show = true;
    TypeName = "NoName";
    SerNo.clear();
    LimitsSet = false;
    FreMin = 0;
    FreMax = 0;
    MaxPts = 0;
    FreMinDev = 0;
    FreMaxDev = 0;
    FreStep = 0;
    MenuFre = 0;
    DisplayTypes.reset();
    ShownNow = false;
}
