#pragma once
// The cable on the reflectometer port: its maker and model, line constants,
// loss model and measured attenuation, and the switches and length of the
// time-domain cable loss and delay corrections. One global instance,
// CableObj, created with the other globals.

#include "core/Adam.h"

#include <ostream>
#include <string>

struct TCableData {
    TShortText<30> Manuf = "No name";
    TShortText<10> Size = "No size";
    TShortText<30> Model = "Airline";
    std::string Info = "Theoretical lossless airline 3mm/7mm";
    Extended Z = 50;       // characteristic impedance, ohm
    Extended C = 65.57L;   // capacitance per metre
    Extended V = 1;        // velocity factor
    Extended K0 = 0;       // DC loss coefficient (SI)
    Extended Kc = 0;       // conductor loss coefficient (SI)
    Extended Kd = 0;       // dielectric loss coefficient (SI)
    bool Cor = false;      // cable loss correction on
    bool CorPhase = false; // cable delay correction on
    Extended CorL = 10;    // length to correct, m
    Extended TestL = 10;   // test length, m
    Extended TestF = 1e9L; // test frequency, Hz
    Extended F1 = 1e6L;    // frequencies of the attenuation data, Hz
    Extended F2 = 2e9L;
    Extended A1 = 0; // attenuation at F1 and F2, dB
    Extended A2 = 0;
    std::string SubDir = "Cables\\"; // subfolder of the cable catalogues
    std::string XmlPathName = "Andrew.xml";
};

// The record every cable starts from and the key handler falls back to.
extern const TCableData CableDefaults;

class TCable : public TAdam {
  public:
    TCable();

    // Identity and the default record; the catalogue path points into the
    // cable subfolder.
    void Init();

    // The section with every real at full precision (FloatToTextNorm).
    void WriteSetup(std::ostream& os) const;
    // A bad or out-of-range real gives the default record's value.
    void ProcessKey(const std::string& key, const std::string& value) override;

    TCableData Data;
};

extern TCable* CableObj;
