/*
 * Keeps the two calibration tables of the scalar and spectrum analyzers and applies them. Init and
 * SetDefaults fill the tables, Interpolate maps a table onto the sweep frequencies into Work, and
 * Correct subtracts Work at each point while CalIsOn is set. CheckFlags and ToggleCorrection
 * switch that flag off whenever the selected kind has no calibration. RestoreCalFrequencies reads
 * a module's calibration frequencies back into the user's frequency list.
 */
#include "calib/ScaCal.h"

#include "calib/RflCal.h"
#include "core/FreLong.h"
#include "core/Fyzika.h"
#include "core/Kuf.h"
#include "core/Spe_m.h"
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
            // Point j lies 445 MHz × j / 2047 above 555 MHz, so j = 0 is 555 MHz, j = 1023 is
            // about 777.4 MHz and j = 2047 is 1 GHz.
            CalFreq[k][j] = HzToFre(555e6L + (1e9L - 555e6L) * j / 2047);
            CalVal[k][j] = 0;
        }
    }
    CopyToWork();
}

void TScaCal::CopyToWork() {
    const int k = CalTyp & 1;
    // The whole 2048-entry vector is copied, not only the first NCal entries.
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
    // m only moves forward, so the sweep frequencies must rise, and one pass covers the sweep and
    // the table together. Example with a table of 100 and 200 at 0 and -2 dB: 50 gives 0 (m stays
    // 0), 150 gives 0 + (-2)(150 - 100)/100 = -1, and 250 gives -2.
    for (int32_t j = 0; j < N; ++j) {
        const int32_t fs = Freqs[j];
        // With fewer than two table points m stays 0, and every point takes the first level.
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
    // Without a calibration of the selected kind, the switch always lands on off.
    CalIsOn = Have[CalTyp & 1] ? !CalIsOn : false;
    if (CalIsOn)
        Interpolate(Freqs, N, CalTyp & 1);
}

void TScaCal::ClearCalibrations() {
    for (int k = 0; k < 2; ++k) {
        if (!Have[k])
            continue;
        // Each kind is asked about separately; answering No keeps that kind.
        if (AskYesNo(std::string("Clear ") + SkCalNames[k] + " calibration")) {
            Have[k] = false;
            std::fill(CalVal[k].begin(), CalVal[k].end(), 0);
            std::fill(Work[k].begin(), Work[k].end(), 0);
        }
    }
    // Switches the correction off if the selected kind was just cleared.
    CheckFlags();
}

Extended TScaCal::Correct(Extended L, int32_t i, Extended genPowerDbm,
                          Extended incidentPower) const {
    if (!CalIsOn || i < 0 || i >= ScaCalMaxPts)
        return L;
    const int k = CalTyp & 1;
    // Normal example: L = -10, Work = -2, calibration power 0 dBm and generator -3 dBm give -10 +
    // 2 + 0 + 3 = -5. A generator set lower than at calibration raises the result by the
    // difference.
    L -= Work[k][i];
    if (k == 0)
        return L + CalPower[0] - genPowerDbm;
    return L - PowerRatioToDb(incidentPower);
}

void RestoreCalFrequencies(int Module) {
    TKuf* k = KufObj;
    // All three modules must exist, even though only one of them is read.
    if (k == nullptr || !k->Refl || !k->Skalar || !k->Spe)
        return;
    const int32_t room = static_cast<int32_t>(k->FrList.size());
    std::string status;
    auto takeList = [&](const auto& freqs, int32_t n, const std::string& info) {
        // n is clamped to the range from 0 to the smaller of the list's room and the source's
        // size.
        n = std::clamp<int32_t>(n, 0, std::min<int32_t>(room, static_cast<int32_t>(freqs.size())));
        // The whole buffer, as the list has always been copied.
        const int32_t all = std::min<int32_t>(room, static_cast<int32_t>(freqs.size()));
        std::copy(freqs.begin(), freqs.begin() + all, k->FrList.begin());
        k->Nlist = static_cast<uint16_t>(n);
        k->ListInfo = info;
    };
    switch (Module) {
    case CalModRefl: {
        if (!k->Refl->Active || !k->Refl->Cal)
            return;
        const TRflCal& cal = *k->Refl->Cal;
        takeList(cal.CalFreq, cal.NCal, cal.Info.str());
        status = "Reflectometer calibration frequencies restored";
        break;
    }
    case CalModScalar:
    case CalModSpectrum: {
        const bool scalar = Module == CalModScalar;
        if (!(scalar ? k->Skalar->Active : k->Spe->Active))
            return;
        const TScaCal& cal = scalar ? k->Skalar->Cal : k->Spe->Cal;
        const int t = cal.CalTyp & 1;
        takeList(cal.CalFreq[t], cal.NCal[t], cal.Descr.str());
        // Only the spectrum analyzer sets a status text; for the scalar analyzer status stays
        // empty and nothing is shown.
        if (!scalar)
            status = std::string(SkCalNames[t]) +
                     " calibration frequencies restored (spectrum analyzer)";
        break;
    }
    default:
        return;
    }
    if (!status.empty() && ScaCalHooks.StatusText)
        ScaCalHooks.StatusText(status);
    // The plan switches to the list distribution before SetFrequencies, so the rebuilt table comes
    // from the list just filled.
    k->Plan().Fdistri = FdList;
    k->SetFrequencies(true);
    // The time-domain band is clamped only when that display is shown and both hooks are
    // installed.
    if (KufHooks.TdrDisplayShown && KufHooks.TdrDisplayShown() && KufHooks.TdrClampBand)
        KufHooks.TdrClampBand();
    k->MeasCount = 0;
    if (ScaCalHooks.Redraw)
        ScaCalHooks.Redraw();
}
