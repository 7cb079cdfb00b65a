#include "calib/ScaCal.h"

#include "core/FreLong.h"
#include "core/Fyzika.h"
#include "ui/InpD.h"

#include <algorithm>

const std::array<const char*, 2> SkCalNames = {"Normal", "Semivector"};
const std::array<const char*, 2> SkCalMenuSuffix = {"   (Normal)", "   (Semiv)"};

TScaCalHooks ScaCalHooks;

void TScaCal::Init() {
    TAdam::Init();
    CalTyp = 0;
    Have = {false, false};
    CalIsOn = false;
    Descr.clear();
    NCal = {0, 0};
    for (int k = 0; k < 2; ++k) {
        CalFreq[k].assign(ScaCalMaxPts, 0);
        CalVal[k].assign(ScaCalMaxPts, 0);
        Work[k].assign(ScaCalMaxPts, 0);
    }
    CalPower = {0, 0};
    SetDefaults();
}

void TScaCal::SetDefaults() {
    Descr = "Just modeling";
    for (int k = 0; k < 2; ++k) {
        NCal[k] = ScaCalMaxPts;
        for (int32_t j = 0; j < ScaCalMaxPts; ++j) {
            CalFreq[k][j] = HzToFre(555e6L + (1e9L - 555e6L) * j / 2047);
            CalVal[k][j] = 0;
        }
    }
    CopyToWork();
}

void TScaCal::CopyToWork() {
    const int k = CalTyp & 1;
    std::copy(CalVal[k].begin(), CalVal[k].end(), Work[k].begin());
}

void TScaCal::CheckFlags() {
    if (CalIsOn && !Have[CalTyp & 1])
        CalIsOn = false;
}

void TScaCal::Interpolate(const int32_t* Freqs, int32_t N, int k) {
    if (Freqs == nullptr || k < 0 || k > 1)
        return;
    N = std::min(N, ScaCalMaxPts);
    // The count may come from a file: never read past the table.
    const int32_t nc = std::min<int32_t>(NCal[k], ScaCalMaxPts);
    const std::vector<int32_t>& f = CalFreq[k];
    const std::vector<Extended>& v = CalVal[k];
    int32_t m = 0;
    for (int32_t j = 0; j < N; ++j) {
        const int32_t fs = Freqs[j];
        while (f[m] < fs && m < nc - 1)
            ++m;
        if (m == 0) {
            Work[k][j] = v[0];
            continue;
        }
        const Extended a = v[m - 1];
        const Extended b = v[m];
        if (fs >= f[m]) {
            Work[k][j] = b;
            continue;
        }
        const Extended c = static_cast<Extended>(f[m]) - f[m - 1];
        Work[k][j] = c > 0 ? a + (b - a) * (static_cast<Extended>(fs) - f[m - 1]) / c : (a + b) / 2;
    }
}

void TScaCal::InterpolateBoth(const int32_t* Freqs, int32_t N) {
    for (int k = 0; k < 2; ++k)
        if (Have[k])
            Interpolate(Freqs, N, k);
}

void TScaCal::SelectAndInterpolate(int k, const int32_t* Freqs, int32_t N) {
    if (k < 0 || k > 1 || !Have[k])
        return;
    CalTyp = static_cast<TSkCalTyp>(k);
    Interpolate(Freqs, N, k);
}

void TScaCal::ToggleCorrection(const int32_t* Freqs, int32_t N) {
    CalIsOn = Have[CalTyp & 1] ? !CalIsOn : false;
    if (CalIsOn)
        Interpolate(Freqs, N, CalTyp & 1);
}

void TScaCal::ClearCalibrations() {
    for (int k = 0; k < 2; ++k) {
        if (!Have[k])
            continue;
        if (AskYesNo(std::string("Clear ") + SkCalNames[k] + " calibration")) {
            Have[k] = false;
            std::fill(CalVal[k].begin(), CalVal[k].end(), 0);
            std::fill(Work[k].begin(), Work[k].end(), 0);
        }
    }
    CheckFlags();
}

Extended TScaCal::Correct(Extended L, int32_t i, Extended genPowerDbm,
                          Extended incidentPower) const {
    if (!CalIsOn || i < 0 || i >= ScaCalMaxPts)
        return L;
    const int k = CalTyp & 1;
    L -= Work[k][i];
    if (k == 0)
        return L + CalPower[0] - genPowerDbm;
    return L - PowerRatioToDb(incidentPower);
}

void RestoreCalFrequencies(int Module) {
    const TScaCalHooks& h = ScaCalHooks;
    if (Module < CalModRefl || Module > CalModSpectrum || !h.ModuleActive ||
        !h.ModuleActive(Module))
        return;
    std::vector<int32_t> freqs;
    int32_t n = 0;
    std::string comment;
    std::string status;
    if (Module == CalModRefl) {
        if (!h.ReflCal || !h.ReflCal(freqs, n, comment))
            return;
        status = "Reflectometer calibration frequencies restored";
    } else {
        TScaCal* cal = h.AnalyzerCal ? h.AnalyzerCal(Module) : nullptr;
        if (cal == nullptr)
            return;
        const int k = cal->CalTyp & 1;
        freqs = cal->CalFreq[k];
        n = cal->NCal[k];
        comment = cal->Descr;
        if (Module == CalModSpectrum)
            status = std::string(SkCalNames[k]) +
                     " calibration frequencies restored (spectrum analyzer)";
    }
    freqs.resize(ScaCalMaxPts, 0);
    n = std::clamp<int32_t>(n, 0, ScaCalMaxPts);
    if (h.SetFreqList)
        h.SetFreqList(freqs.data(), n, comment);
    if (!status.empty() && h.StatusText)
        h.StatusText(status);
    if (h.ListPlanApplied)
        h.ListPlanApplied();
}
