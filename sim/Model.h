#pragma once
// The device under test of the simulation edition. For any frequency the
// model gives the reflection coefficient S11 and the transmission power ratio
// |S21|^2 of one of four devices (a constant, a resonator, the filter of
// FilterObj, two lines with discontinuities), with random noise that shrinks
// with the averaging count. Its settings travel only in the setup section
// "[System simulation setup]"; no configuration file is read or written.
//
// One global instance, ModelObj, created after FilterObj with the
// simulation edition's globals.

#include "core/Adam.h"
#include "core/Complx.h"

#include <cstdint>
#include <ostream>
#include <string>

// Model types (Typ).
constexpr uint8_t ModelConst = 0;
constexpr uint8_t ModelResonator = 1;
constexpr uint8_t ModelFilter = 2;
constexpr uint8_t ModelLines = 3;

// Time-domain methods (HowTdr).
constexpr uint8_t TdrVector = 0;
constexpr uint8_t TdrMarconi = 1;
constexpr uint8_t TdrWiltron = 2;

// The saved settings of the model with their defaults: the record that
// SetDefaults copies and that the model dialog edits a copy of.
struct TModelSetup {
    uint8_t Typ = ModelResonator;
    Extended RconstMag = 1;     // Const: |S11|, also taken as the power ratio
    Extended RconstArg = 0;     // Const: angle of S11, degrees
    Extended Freson = 9e8L;     // Resonator: F0, Hz
    Extended Coupling = 0.5L;   // Resonator: K
    Extended Quality = 123;     // Resonator: unloaded Q0
    bool DipS21 = true;         // Resonator: transmission dip, else peak
    Extended Length1 = 4;       // Lines: output line (next to the load), m
    Extended Length2 = 1;       // Lines: input line (next to the analyzer), m
    Extended Rload = 55;        // Lines: load, ohm
    Extended L1ser = 0;         // end network: series L, H
    Extended C1ser = 1e-6L;     // end network: series C, F
    Extended L1par = 0;         // end network: L of the branch across the load
    Extended C1par = 1e-12L;    // end network: C of that branch
    Extended L2ser = 0;         // junction: series L
    Extended C2ser = 1e-6L;     // junction: series C
    Extended L2par = 0;         // junction: L of the branch to ground
    Extended C2par = 5e-13L;    // junction: C of that branch
    Extended Runcert = 0.05L;   // reflection noise: 3-sigma radius at one averaging
    Extended TrUncert = 0.05L;  // transmission noise: mean noise power at one averaging
    uint8_t HowTdr = TdrVector; // time-domain method
};

class TModel : public TAdam, public TModelSetup {
  public:
    TModel();

    // SetDefaults, then the names and headers.
    void Init();
    // The default record; Invert keeps its value.
    void SetDefaults();

    // One key of the setup section. Unreadable or out-of-range values give
    // the key's default; a capacitance or load of exactly 0 is refused and
    // keeps the current value (the Lines formulas divide by them).
    void ProcessKey(const std::string& key, const std::string& value) override;
    // The setup section: header, the keys in their order, an empty line.
    void WriteStp(std::ostream& os) const;

    // S11 at f Hz with noise for averaging count n, and the simulated
    // incident-power figure P (about 0.123456). Draws P first, then, when
    // Runcert > 0, the noise radius and its angle. Runcert and TrUncert are
    // stored as their absolute values.
    void SimReflection(Extended f, int32_t n, complex& S11, Extended& P);
    // |S21|^2 at f Hz with noise for averaging count n.
    Extended SimTransmission(Extended f, int32_t n);

    // The noiseless values of the model type at f Hz. Frequencies below
    // 1 Hz are taken as 1 Hz, where the formulas stay finite.
    complex Reflection(Extended f) const;
    Extended Transmission(Extended f) const;

    bool Invert = false; // Resonator: transmission turned upside down; not saved

  private:
    complex LinesReflection(Extended f) const;
};

// Normally distributed, mean 0, standard deviation a/3 (a is the 3-sigma
// amplitude), from the program's pseudo-random generator.
Extended GaussNoise(Extended a);

extern TModel* ModelObj;

// Creates FilterObj and then ModelObj and installs the model's time-domain
// method for the simulated computation (TdrModelMethod); frees them again.
// Called by the globals.
void CreateModelGlobals();
void FreeModelGlobals();
