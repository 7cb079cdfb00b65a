#pragma once
// The program's link brought up against the instrument-server emulator: a
// temporary HOME, the globals, an "RS232.CFG" in the user folder naming the
// emulator's pseudo-terminal, and the link object Rs232Obj opened on it.
//
// Tests that script silence pass a wait scale below 1 (every protocol
// time-out shrinks by it) and a short per-byte read time-out; the program's
// own values are untouched. A download's 60 s limit is set apart
// (SetDownloadLimit), so its waits for acknowledgements keep their length.
//
//     EmuLink link(0.1);
//     link.Emu().WithFaults([](TEmuFaults& f) { f.Silent[42] = -1; });
//     EXPECT_FALSE(TransferServerInfo(v, id)) << link.Emu().Log();

#include "InstrEmu.h"
#include "TempHome.h"

#include <string>

class T232;

// A QCoreApplication for the test process (created once, kept).
void EnsureCoreApp();

class EmuLink {
  public:
    explicit EmuLink(double waitScale = 1.0, int readTimeoutMs = 300,
                     const std::string& extraConfig = {});
    ~EmuLink();
    EmuLink(const EmuLink&) = delete;
    EmuLink& operator=(const EmuLink&) = delete;

    InstrumentEmulator& Emu() { return emu_; }
    TempHome& Home() { return home_; }
    T232& Link();
    // The user folder (with trailing "/").
    std::string UserDir() const;

  private:
    TempHome home_;
    InstrumentEmulator emu_;
};
