#pragma once
// The globals of a fresh start of the simulation edition in an empty
// temporary home, and the measurement system built as its start-up builds it.

#include "core/Globals.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/WinDirs.h"
#include "support/EmuLink.h"
#include "support/TempHome.h"

#include <QDir>
#include <QStringList>

#include <string>

struct SimSystem {
    TempHome home;
    // `vantorCfg`: text of a "VANTOR.CFG" in the user folder (none when
    // empty).
    explicit SimSystem(const std::string& vantorCfg = {}) {
        EnsureCoreApp();
        FreeGlobals();
        MauxHooks = TMauxHooks{};
        CreateGlobals();
        QDir().mkpath(QString::fromStdString(UserDir));
        if (!vantorCfg.empty())
            home.WriteFile(UserDir.substr(home.Path().size() + 1) + "VANTOR.CFG", vantorCfg);
        KufObj->Init();
    }
    ~SimSystem() {
        FreeGlobals();
        MauxHooks = TMauxHooks{};
    }
    SimSystem(const SimSystem&) = delete;
    SimSystem& operator=(const SimSystem&) = delete;

    TKuf& K() { return *KufObj; }
    // The files in the user folder.
    QStringList UserFiles() const {
        return QDir(QString::fromStdString(UserDir)).entryList(QDir::Files);
    }
};
