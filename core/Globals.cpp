/*
 * Builds the program's global objects once and tears them down in roughly the opposite order. A
 * file-local flag makes CreateGlobals and FreeGlobals idempotent: repeated creation does nothing,
 * and freeing before creation or a second time does nothing.
 */
#include "core/Globals.h"

#include "calib/Tdr.h"
#include "core/Cable1.h"
#include "core/Commun.h"
#include "core/Edition.h"
#include "core/Konst.h"
#include "core/Kuf.h"
#include "core/RS232.h"
#include "core/Sweeps.h"
#include "core/SysPorts.h"
#include "core/TauxD.h"
#include "core/Track.h"
#include "core/WinDirs.h"
#include "ui/Displ.h"
#include "ui/Dmodul.h"
#include "ui/GrD.h"
#include "ui/MrkD.h"
#include "ui/TauxD.h"
#include "ui/TmerD.h"

namespace {
bool created = false;
}

void CreateGlobals() {
    if (created)
        return;
    created = true;
    InitConstants();
    InitWinDirs();
    InitCommun();
    InitSysPorts();
    InitTrackDefaults();
    CableObj = new TCable;
    CreateSweepStores();
    InitMarkerSets();
    InstallMarkerHooks();
    TdrObj = new TTdr;
    InstallTdrHooks();
    KufObj = new TKuf;
    DisplObj = new TDispl;
    InstallDisplayIntoScaling();
    InstallStoredSweepHooks();
    AllocGraphXBuffer();
    AllocDataBuffers();
    SetDefaultMarkerTraces();
    CreateDmodul1();
    Edition::CreateEditionObjects();
}

void FreeGlobalObjects() {
    // Each pointer is reset after delete, and deleting a null pointer does nothing, so a second
    // call deletes nothing.
    delete KufObj;
    KufObj = nullptr;
    delete DisplObj;
    DisplObj = nullptr;
    delete TdrObj;
    TdrObj = nullptr;
    FreeDataBuffers();
}

void FreeGlobals() {
    if (!created)
        return;
    Edition::FreeEditionObjects();
    FreeDmodul1();
    FreeGraphXBuffer();
    FreeGlobalObjects();
    MrkTrace.fill(nullptr);
    FreeSweepStores();
    delete CableObj;
    CableObj = nullptr;
    // Cleared before the link shutdowns, which therefore run only when the globals had been
    // created.
    created = false;
    DoneRs232();
    DoneCommun();
}
