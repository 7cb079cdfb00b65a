#pragma once
// Calibration standards kits: the loads, shorts, opens, capacitors and
// inductors connected to the reflectometer port, with what is needed to
// compute the ideal reflection phase of each standard at any frequency.
//
// Two kinds exist: the recalibration kit ("*.eta", section
// "[Calibration standards]") and the master kit ("*.met", section
// "[Master cal standards]"). Both are text files of key=value lines.

#include "core/Adam.h"
#include "core/Konst.h"

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

// Highest standard index; Std[0] is the load slot.
constexpr int32_t EtaMaxStd = 14;

inline constexpr const char* EtaRecalHeader = "[Calibration standards]";
inline constexpr const char* EtaMasterHeader = "[Master cal standards]";

// One standard. Only the first letter of Typ matters to the computation:
// C capacitor, I inductor, O open, S short (loads have no phase).
struct TEtaStd {
    TShortText<10> Typ = "NoType";
    TShortText<80> Descr = "None";
    Extended Zchar = 50; // ohms, of the standard's own line
    Extended Value = 0;  // mm (open, short), pF (capacitor), nH (inductor)
    TShortText<3> Dime;  // unit text of Value
    TShortText<3> Attr = "6";
    Extended LoFre = 0;  // Hz; kept and shown only
    Extended HiFre = -1; // Hz, -1 = no upper limit; kept and shown only
    Extended Mag = 0;    // ideal reflection as last computed by a
    Extended Phase = 0;  // recalibration (radians)
};

// Result codes of LoadWithDialog / LoadFile.
enum TEtaLoadResult : int32_t {
    EtaLoadOk = 0, // read (or the dialog was cancelled)
    EtaLoadCannotOpen = 1,
    EtaLoadIsMaster = 2, // a recalibration kit was expected
    EtaLoadIsRecal = 3,  // a master kit was expected
    EtaLoadTooFew = 4,   // master kit with fewer than 4 standards
    EtaLoadNotKit = 5,   // no section of either kind, or a damaged kit
};

class TRflEta : public TAdam {
  public:
    explicit TRflEta(bool Master);

    // Copies the kit's data, not its name, file name or headers.
    void CopyFrom(const TRflEta& Other);

    // One key of the kit format; keys are compared in upper case.
    void ProcessKey(const std::string& key, const std::string& value) override;

    // Forgets the standards (Count 0, no load) before a kit is read over
    // this one; the other fields keep their values until keys replace them.
    void ClearStandards();
    // A standard index between 1 and Count that no "Typ" key has given: the
    // kit is damaged and must not be used.
    bool HasGap() const;

    // Key lines of the kit, "\r\n" line ends.
    void WriteKeys(std::ostream& F) const;
    // Section header, "CfgPath=" and the file name, then the key lines (the
    // kit's section of a setup file).
    void WriteWithPath(std::ostream& F) const;

    // Save dialog, then the kit file. Cancel changes nothing and counts as
    // success; a file that cannot be written is reported ("File rewrite
    // error") and gives false.
    bool SaveWithDialog(bool Master);
    // Open dialog, then LoadFile. Cancel gives EtaLoadOk and changes nothing.
    int32_t LoadWithDialog(bool Master);

    // Writes the kit file whole (header line and keys), or nothing.
    bool SaveFile(const std::string& path, bool Master) const;
    // Reads a kit file; FileName becomes `path` at once. Fields read before a
    // failure stay; callers keep a copy to restore.
    int32_t LoadFile(const std::string& path, bool Master);

    // Ideal reflection phase (radians, -pi..pi) of standard j at F Hz.
    // `valid` is false where the phase has no value: at or below the cutoff
    // of a waveguide, at zero frequency, for a capacitor of no capacitance;
    // the result is then 0.
    Extended StandardPhase(int32_t j, Extended F, bool& valid) const;
    Extended StandardPhase(int32_t j, Extended F) const;

    // One-line caption of standard j, with ".   Position #" Pos when WithPos.
    void StandardCaption(int32_t j, int32_t Pos, std::string& S, bool WithPos) const;
    // Asks the user (OK box) to connect standard j.
    void AskConnect(int32_t j, int32_t Pos, bool WithPos) const;

    TShortText<80> Info;
    TShortText<20> Conn;
    Extended Zref = 50;  // ohms; 1.0 (normalised) on a waveguide
    Extended Ofst = 0;   // mm of line in front of every standard
    Extended Cutoff = 0; // the number in Conn, 0 for a coaxial line
    uint8_t Count = 0;   // standards Std[1..Count]
    std::array<TEtaStd, EtaMaxStd + 1> Std{};
    // Fringing capacitance of coaxial opens:
    // C(f) = Copen0 1e-12 + Copen1 1e-18 f + Copen2 1e-24 f^2 + Copen3 1e-30 f^3.
    std::array<Extended, 4> Copen{};
    bool HasLoad = false;
    bool IsCoax = true;

  private:
    void ConnToCutoff();
    void BuiltInKit(bool Master);
    std::string OwnKeyValue(int32_t j) const;

    // Standard indexes 1..14 given by a "Typ" key since the standards were
    // last cleared (bit i for index i).
    uint32_t typSeen_ = 0;
};
