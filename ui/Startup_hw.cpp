/*
 * Instrument body of StartSystem. It opens the serial link, connects to the server, sends the
 * chunk size and checks the server version, then offers the configuration files when a person is
 * present. It then initializes the measurement system and gives the spectrum analyzer and both
 * generators their first settings. Last it builds the caption and calls FinishStartSystem. Each
 * failure returns through AbandonStartup with s marked.
 */
#include "ui/Startup.h"

#include "core/Commun.h"
#include "core/Daq_m.h"
#include "core/FilesWin.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/RS232.h"
#include "core/Spe_m.h"
#include "core/TrnsFil.h"
#include "core/gen_m.h"
#include "ui/AutoRun.h"
#include "ui/InpD.h"

void StartSystem(TStartup& s) {
    InitRs232Obj(0);
    int r = ConnectServer();
    if (r == mrOk) {
        if (!SendChunkSize(ChunkSize)) {
            AbandonStartup(s, "File chunk transfer error", true);
            return;
        }
    } else {
        AbandonStartup(s, "Communication via COM port fail", true);
        return;
    }
    // OK from the version box means installing a new server: the upload hook's answer replaces it,
    // and without the hook it counts as Ignore. Only Abort, from the box or the upload, ends
    // start-up here.
    r = CheckServerVersion();
    if (r == mrOk)
        r = StartupHooks.UploadServer ? StartupHooks.UploadServer() : mrIgnore;
    if (r == mrAbort) {
        // The version box's own answer: the report names why when we know.
        AbandonStartup(s, ArunErrStr, false);
        return;
    }
    if (!AutoRun)
        OfferFileTransfer();
    KufObj->Init();
    TransferSystemInfo();
    if (StartupHooks.BuildAdcMenu)
        StartupHooks.BuildAdcMenu();
    ReadSpeConfig();
    TKuf& k = *KufObj;
    if (k.Spe && k.Spe->Present)
        SetSpeSuspend(0);
    TGen* g0 = k.Gen[0].get();
    TGen* g1 = k.Gen[1].get();
    // A nonzero GenFre entry takes the place of the generator's own frequency; each present
    // generator is set with its present power.
    if (g0 && g0->Present)
        SetGenerator(0, GenFre[0] ? GenFre[0] : g0->GetFre(), 1, g0->GetPower(), 0);
    if (g1 && g1->Present)
        SetGenerator(1, GenFre[1] ? GenFre[1] : g1->GetFre(), 0, g1->GetPower(), 1);
    const bool gen0 = g0 && g0->Present;
    // The reflectometer counts as present only when both the acquisition device and generator 0
    // are present.
    k.Refl->Present = k.Daq.DevInfo.Present && gen0;
    k.Skalar->Init();
    if (gen0)
        k.Skalar->SetLimits(g0->FreMinDev, g0->FreMaxDev, g0->MaxPts);
    k.ResetPlans();
    std::string fileLine, description, version, copyright;
    GetProgramInfo(fileLine, description, version, copyright);
    s.Caption = k.TypeName + " Microwave Analyzer (" + CommInterfaceName(CommInterface) + ")" +
                " V " + version;
    FinishStartSystem(s);
}
