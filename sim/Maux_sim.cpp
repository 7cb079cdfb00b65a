// Simulation bodies of the server command layer: nothing is sent or awaited.
// Each exchange succeeds at once and leaves the module records as the
// instrument's answer would have left them.

#include "core/Maux.h"

#include "core/Daq_m.h"
#include "core/Spe_m.h"
#include "core/gen_m.h"
#include "sim/SimIdentity.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

// --- Reading and waiting ----------------------------------------------------

bool ReadFrame(uint8_t* /*data*/, int32_t& /*len*/, uint8_t& /*code*/, int32_t /*timeoutMs*/) {
    return true;
}

bool WaitFrame(uint8_t /*code*/, int32_t /*timeoutMs*/, uint8_t* /*data*/, int32_t& /*len*/) {
    return true;
}

bool WaitAck(uint8_t /*code*/, int32_t /*timeoutMs*/, uint8_t& status) {
    status = AckStatus::Ok;
    return true;
}

bool AckOk(uint8_t /*code*/, int32_t /*timeoutMs*/) {
    return true;
}

// --- Exchanges ----------------------------------------------------------------

bool SendChunkSize(int32_t /*size*/) {
    return true;
}

bool TransferServerInfo(int32_t& version, std::string& identity) {
    version = 0;
    identity = "Not identified";
    return true;
}

// --- File transfer ----------------------------------------------------------

int32_t SendTextCommand(uint8_t /*code*/, const std::string& /*name*/) {
    return AckStatus::Ok;
}

int32_t SendBlocks(const uint8_t* /*data*/, int32_t /*n*/, uint8_t /*finalCode*/) {
    return 0;
}

bool DownloadConfigFiles(const std::string& /*targetFolder*/, TMissingSet& missing) {
    missing.reset();
    return true;
}

// --- System information and modules -----------------------------------------

bool TransferSystemInfo() {
    TDaq* daq = MauxModules.Daq;
    if (!daq)
        return false;
    daq->DevInfo.SerNo.clear();
    SimDaqDevInfo(daq->DevInfo);
    daq->CopyInfoToDev();
    return true;
}

bool SendGenCommand(int32_t slot, int32_t frequency, uint8_t outputOn, Extended power,
                    uint8_t suspended, uint8_t code) {
    TGen* gen = MauxGen(slot);
    if ((code != Cmd::SetGen && code != Cmd::SuspGen) || !gen)
        return false;
    gen->SetFre(gen->SnapFre(frequency));
    gen->SetPower(gen->QuantizePower(power));
    gen->SetPowerOn(outputOn);
    gen->SetSuspend(suspended);
    return ReadGenState(slot);
}

// The main window's generator buttons are left alone, as the instrument
// edition refreshes them only from a real reply.
bool ReadGenState(int32_t slot) {
    if (!MauxGen(slot))
        return false;
    if (MauxHooks.GenViews)
        MauxHooks.GenViews(slot);
    return true;
}

int32_t ReadGenSetup(int32_t /*index*/, TGen& generator) {
    generator.SetLimits(generator.FreMinDev, generator.FreMaxDev, 2048);
    return 0;
}

bool ReadSpeConfig() {
    TSpe* spe = MauxModules.Spe;
    if (!spe)
        return false;
    spe->SetLimits(spe->FreMinDev, spe->FreMaxDev, 2048);
    return true;
}

bool SendSpeSetup(uint8_t suspend, uint8_t code) {
    TSpe* spe = MauxModules.Spe;
    if ((code != Cmd::SpeSetup && code != Cmd::SuspSpe) || !spe)
        return false;
    if (code == Cmd::SuspSpe)
        spe->State = static_cast<uint8_t>((spe->State & ~1u) | (suspend & 1u));
    spe->SetRefLevel();
    if (MauxHooks.SpeRows)
        MauxHooks.SpeRows();
    return true;
}

int32_t ReadSpeSetup(uint8_t /*code*/) {
    if (MauxHooks.SpeRows)
        MauxHooks.SpeRows();
    return 0;
}

// The model answers every port: the dialog's test connects at once; a
// search attempt keeps the window alive for its pause.
int32_t PortDialogTest(bool search) {
    if (search) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 500) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    }
    return 0;
}

bool SendDaqSetup() {
    return true;
}

bool SendFreDistribBlock(const uint8_t* /*plan*/) {
    return true;
}

bool SendMeasParams() {
    return true;
}
