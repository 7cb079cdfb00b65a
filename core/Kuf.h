#pragma once
// The measurement system: owns the module objects of the instrument (main and
// auxiliary generator, reflectometer, scalar analyzer, spectrum analyzer,
// data acquisition, tracking), knows which measuring functions are active,
// keeps one frequency plan per combination of active functions, builds the
// sweep frequency table and decodes the server's point frames. One global
// instance, KufObj.
//
// Frequencies are 32-bit counts of 10 Hz. Point indexes run 0..N-1 of the
// current table; every per-point array holds 2048 entries.

#include "calib/ScaCal.h"
#include "core/Complx.h"
#include "core/Daq_m.h"
#include "core/Dev.h"
#include "core/Konst.h"
#include "core/Track.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class TGen;
class TSpe;
class TRflCal;
class TScaDet;

inline constexpr int32_t KufMaxPts = 2048;

// Measuring functions: their bits in TKuf::DevComb (1..7).
inline constexpr uint8_t DevRefl = 1;
inline constexpr uint8_t DevScalar = 2;
inline constexpr uint8_t DevSpectr = 4;
// "REFL", "SCALAR", ... "REFL + SCALAR + SPECTR" for 1..7; empty otherwise.
std::string DevCombName(int comb);

// Distribution of a frequency plan.
enum TFreDistrib : uint8_t {
    FdSingle = 0,   // one frequency repeated Nsing times
    FdLinear = 1,   // Fstart..Fstop, Nlin points or step Fincrem
    FdLog = 2,      // Fstart..Fstop, Nlog points evenly on a log scale
    FdChannels = 3, // a linear plan made by the channel dialog
    FdList = 4,     // the user's list FrList
};

// One frequency plan. Wire form (inside the 41-byte plan block), 25 bytes
// little-endian: 0 Fdistri; 1..4 Fstart; 5..8 Fstop; 9..10 Nsing;
// 11..12 Nlin; 13..14 Nlog; 15 Bincr; 16..19 Fincrem; 20..23 Fsing;
// 24 MultiFre.
struct TFreAttr {
    uint8_t Fdistri = FdLinear;
    int32_t Fstart = 0;
    int32_t Fstop = 0;
    uint16_t Nsing = 401;
    uint16_t Nlin = 401;
    uint16_t Nlog = 401;
    bool Bincr = false;       // linear plan given by its increment
    int32_t Fincrem = 100000; // increment of the linear plan (1 MHz)
    int32_t Fsing = 0;
    bool MultiFre = false; // a list may repeat and disorder frequencies
};
inline constexpr int32_t FreAttrSize = 25;

// The frequency plan sent with code 78, 41 bytes little-endian: 0..24 the
// TFreAttr above; 25..28 lowest working frequency; 29..32 highest working
// frequency; 33..36 point limit; 37..40 frequency step.
inline constexpr int32_t PlanBlockSize = 41;
using TPlanBlock = std::array<uint8_t, PlanBlockSize>;
// The 41 bytes of plan `a` with the given working limits and step.
TPlanBlock MakePlanBlock(const TFreAttr& a, int32_t freMin, int32_t freMax, int32_t maxPts,
                         int32_t freStep);
// Reads the plan part of a block.
TFreAttr PlanOfBlock(const TPlanBlock& b);
// True when the plans differ in what their distribution uses, or when any of
// the four limits after the plan differ (a list always differs).
bool FreAttrDiffers(const TPlanBlock& a, const TPlanBlock& b);

// The measurement parameters sent with code 12, 46 bytes little-endian:
// 0 reflectometer active; 1..2 its averaging; 3..4 its measuring mode;
// 5 scalar active; 6..7 its averaging; 8..9 its measuring mode; 10 power-meter
// mode; 11..12 WhenModul; 13..16 TgateUs; 17..32 bytes 0..15 of the
// spectrum-analyzer setup; 33..45 the tracking record.
inline constexpr int32_t MeasParamsSize = 46;

// Point frame (payload of message 16): a flags byte, then the fields whose
// bits are set, in bit order, little-endian.
enum TPointFlag : uint8_t {
    PfIndex = 1u << 0,  // 16-bit point index (absent: 65535)
    PfFreq = 1u << 1,   // 32-bit actual frequency
    PfDet = 1u << 2,    // 4 x 32-bit six-port detector counts
    PfTemp = 1u << 3,   // 32-bit temperature-sensor count
    PfScalar = 1u << 4, // 32-bit scalar detector count
    PfStatus = 1u << 5, // status byte: bit 7 generator, bit 6 analyzer over-power
    PfSpe = 1u << 6,    // 16-bit spectrum-analyzer reading
    PfCheck = 1u << 7,  // check byte: 8-bit sum of all bytes before it
};
// Only this many bytes of a frame are looked at.
inline constexpr int32_t PointFrameMax = 64;
// Offset of the check byte (= length of the frame without it) for `flags`.
int32_t PointFrameCheckPos(uint8_t flags);

// Detector, scalar and temperature counts per volt.
inline constexpr Extended CountsPerVolt = 214748364.7L;

// Plane extension of the reflectometer.
struct TPlaneExt {
    Extended Value = 0;  // millimetres
    Extended Factor = 0; // Value * pi / 250, 0 when off
    bool On = false;     // Value is not 0
};

// The six-port reflectometer module.
class TRefl : public TMerak {
  public:
    TRefl();
    ~TRefl() override;

    // TMerak defaults, present, raw readings allocated (zeroed), calibration
    // object created and initialised, CalOK false, name "REFL", display
    // types, plane extension cleared.
    void Init();

    void InitPlaneExt() { SetPlaneExt(0); }
    void SetPlaneExt(Extended mm);
    Extended GetPlaneExt() const { return PlaneExt.Value; }
    Extended GetPlaneExtFactor() const { return PlaneExt.Factor; }

    // Raw count of detector det (1..4) at point p.
    int32_t& RawAt(int det, int p) { return Raw[static_cast<size_t>((det - 1) * KufMaxPts + p)]; }

    Extended SimVoltLimit = 9.0; // detector-voltage limit of the simulated acquisition
    std::vector<int32_t> Raw;    // 4 x 2048 counts, detector k at (k - 1) * 2048 + point
    // The master calibration and the recalibration, made by Init.
    std::unique_ptr<TRflCal> Cal;
    bool CalOK = false; // the master calibration is loaded
    TPlaneExt PlaneExt;
};

// The scalar network analyzer and power meter.
class TSkalar : public TMerak {
  public:
    TSkalar();
    ~TSkalar() override;

    // Edition seam. Both bodies: TMerak defaults, the detector initialised
    // (it reads its file), file name "SCA.CFG", name "SCALAR ANAL", buffers
    // allocated (zeroed) when not yet, Zeroed and PowMeas false, calibration
    // cleared and initialised, display types, offsets 0. Instrument: present
    // and Active follow the detector's valid flag. Simulation: both true.
    void Init();

    std::unique_ptr<TScaDet> Det;
    bool Zeroed = false;            // the power meter has been zeroed
    bool PowMeas = false;           // power-meter mode
    uint16_t Spare = 64;            // kept, not read
    std::vector<int32_t> Raw;       // 2048 counts
    std::vector<Extended> FreqCorr; // dB at each sweep frequency
    Extended OfsetDB = 0;           // dB added to scalar readings
    Extended PwmOfsetDB = 0;        // dB added to power-meter readings
    TScaCal Cal;                    // frequency-response calibration

  private:
    void InitCommon();
};

// What the measurement system needs from the display and the time-domain
// object. Each does nothing (or the stated default) until installed.
struct TKufHooks {
    // A time-domain display (types 15..18) is shown (default false).
    std::function<bool()> TdrDisplayShown;
    // The time-domain grid's measured bins: count, first frequency, step.
    std::function<void(int32_t& count, int32_t& first, int32_t& step)> TdrGrid;
    // Clamps the time-domain band to the new frequency range again.
    std::function<void()> TdrClampBand;
    // Refreshes the status window's time-domain frequency rows.
    std::function<void()> StatusTdrRows;
    // The recalibration was switched on or off: the time-domain band is
    // clamped again and every time-domain result marked invalid.
    std::function<void()> TdrRecalSwitched;
};
extern TKufHooks KufHooks;

class TKuf : public TDev {
  public:
    // Module pointers stay null until Init, which talks to the server and
    // makes this the measurement system that the server exchanges use.
    TKuf();
    ~TKuf() override;
    TKuf(const TKuf&) = delete;
    TKuf& operator=(const TKuf&) = delete;

    // Edition seam. Creates and initialises the modules (reading both
    // generators' setups from the server), builds the default table and
    // plans and reads "VANTOR.CFG" from the user folder. Instrument: the
    // system is present exactly when that file was found. Simulation: type
    // name "Simulated", object name "Simul", always present.
    void Init();

    // One line of "VANTOR.CFG" or of the "[Measurement system setup]" section.
    void ProcessKey(const std::string& key, const std::string& value) override;
    // The analyzer's and the acquisition card's sections, then our own.
    // A list plan is written, and left, as linear.
    void WriteSetup(std::ostream& os);

    // Fills MeasParams from the modules.
    void SaveModuleState();
    // WhenModul 0 becomes 2; both meters' measuring mode := 2.
    void SetMeasMode();
    bool IsGenOn(int i) const;
    // Which generators take part in the current combination.
    void GenUse();
    // The working range, point limit and grid step of the active modules:
    // 0, or a tracking error 119..122 (range left as it was). Frequency-
    // incompatible modules set error 93 without returning it.
    int32_t CommonRange();
    // The tracking law of the current type (reads the analyzer's
    // configuration from the server first).
    bool TrackingLaw(TTrkLaw& law);
    // Generator range permitted by tracking: 0, 119, 120, 121 or 122.
    int32_t CommonRangeTracking(int32_t& lo, int32_t& hi);
    // Absent modules inactive, inactive ones hidden, one module made active
    // when none is. True when no active flag changed.
    bool NormaliseActive();
    bool NoDeviceEnabled() const;
    // DevComb from the usable active modules; RestoreMode the reverse.
    void UpdateMode();
    void RestoreMode();
    // Every plan linear over the combined range with 401 points.
    void ResetPlans();
    void ListPlansToLinear();
    // Loads a recalibration file and adopts its range; false (error 80 in
    // the calibration object) when the file was not taken. A path names the
    // file to take without a dialog (the setup's reload); an empty path asks
    // for it, starting at the last recalibration file.
    bool LoadRecal(const std::string& path);

    // The table from the active plan (or the time-domain grid). A list plan
    // takes list[0..count-1], which ValidatePlan may shorten in place.
    void BuildFrequencies(int32_t* list, int32_t& count);
    // BuildFrequencies over a copy of the user's list: FrList and Nlist keep
    // every entry as the user gave it; only the table drops repeated or
    // falling entries.
    void BuildFromUserList();
    // Normalises plan comb (1..7) and, for lists, list[0..count-1] itself.
    void ValidatePlan(int comb, int32_t* list, int32_t& count);
    // Builds the table, sends it when asked, and puts the calibrations and
    // the guide wavelengths on it.
    void SetFrequencies(bool send);
    // The scalar detector's frequency correction at every table frequency.
    void ScaFreqCorr();
    // Decodes one point frame (len bytes, at most PointFrameMax looked at).
    // ok: the frame is whole and its check byte (when flagged) is right;
    // otherwise nothing is stored. p: the point index (65535 when absent).
    // Per-point fields are stored only for p inside the table (p < N);
    // Temperature and the over-power flags are taken from any good frame.
    void DecodePointFrame(const uint8_t* frame, int32_t len, int32_t& p, bool& ok);
    // Edition seam. Reflection G of sweep point i and the incident power
    // that goes with it; called only while the reflectometer is active.
    // Instrument: the four detector counts of point i through the detector
    // laws (the reference voltage floored at 1e-8 V) and the master
    // calibration's sweep coefficients. Simulation: the device-under-test
    // model's reflection. Both end with CorrectReflection. A point whose
    // six-port denominator is zero gives InvalidReflection (TauxD.h) and
    // Power 0.
    void ReflectionAt(int32_t i, complex& G, Extended& Power);
    // The corrections after the six-port equations, in this order: the
    // recalibration when it is on, the plane extension when it is on, the
    // renormalisation when it is switched on for the active index (1 while
    // the recalibration is on). An invalid reflection is left as it is, and
    // a result that is not finite becomes InvalidReflection.
    void CorrectReflection(complex& G, int32_t i);

    // The active plan.
    TFreAttr& Plan() { return Fattr[DevComb]; }

    // --- Simulated acquisition ---------------------------------------------
    // Defined by the simulation edition only (sim/Kuf_sim.cpp): the sweep
    // loop there calls them in place of the server's sweep start and point
    // frames; the instrument edition has no body for them.
    //
    // Error 87 when none of the reflectometer, scalar analyzer and spectrum
    // analyzer is active, else 85 when the table is empty; nothing else
    // changes then and the result is false. Otherwise MeasCount 0, SimPos
    // -1, SimDrift 0, and an active spectrum analyzer's Rbw 0 ("300 kHz").
    bool SimStart();
    // SimPos := the next point (0 after N - 1) and its raw data: with the
    // reflectometer active a new temperature at the run's first point and
    // every 2048 points after; with the spectrum analyzer active its reading;
    // with the reflectometer or scalar analyzer active the detector voltages,
    // the counts of the active ones and the point's status byte (bits 1, 2,
    // 4, 8 for detectors 1..4 beyond Refl->SimVoltLimit, 0x10 for a scalar
    // over-range). At most nine Gaussian draws, no allocation.
    void SimStep();
    int32_t GetSimPos() const { return SimPos; }
    // The power meter counts as zeroed.
    void SimZeroPwm();

    int32_t SimPos = -1;                   // point generated last; -1 after SimStart
    uint16_t SimDrift = 0;                 // points left until the next temperature reading
    std::array<Extended, 4> SimVolts{};    // detectors 1..4 at index 0..3, volts
    std::array<Extended, 3> SimScaVolts{}; // scalar channels 1..3 at index 0..2, volts

    Extended Temperature = 0; // volts of the last temperature reading
    uint8_t NumGen = 0;
    std::array<std::unique_ptr<TGen>, 2> Gen; // main (0), auxiliary (1)
    std::unique_ptr<TRefl> Refl;
    TDaq Daq;
    std::array<uint8_t, KufMaxPts> Status{};
    bool EquOfsRng = true;
    uint8_t WhenModul = 2; // DC-offset removal: 0 none, 1 each sweep, 2 each point
    VectMaxL Fr{};         // the sweep frequency table
    uint16_t N = 0;
    VectMaxL FrList{}; // the user's list
    uint16_t Nlist = 0;
    std::string ListInfo;
    uint16_t MeasCount = 0; // points of the current sweep received
    int32_t TgateUs = 16;
    bool TempValid = false;
    bool SweepActive = false;
    bool Running = false;
    std::array<uint8_t, MeasParamsSize> MeasParams{};
    std::array<bool, 2> GenUsed{};
    bool GenOverPower = false;
    bool SpeOverPower = false;
    TPlanBlock PlanBlock{};
    std::unique_ptr<TSpe> Spe;
    std::unique_ptr<TSkalar> Skalar;
    TTrkMode Trk;
    VectMaxL FrBuilt{}; // the table as built, before point frames changed Fr
    uint16_t NBuilt = 0;
    uint8_t GenPowStep = 1; // 0.1 dB
    VectMaxF Lambda{};      // guide wavelength at each table frequency, m
    uint8_t DevComb = 1;
    std::array<TFreAttr, 8> Fattr{}; // index 1..7 by DevComb
    int32_t GenStep = 0;

  private:
    // Steps of SimStep (simulation edition only).
    void SimTemperature();
    void SimDetectors();
    void SimFlags();
    void SimScalar();

    // Construction steps before and after reading "VANTOR.CFG".
    void InitModules();
    void InitGenerators();
    // Reads "VANTOR.CFG" from the user folder, leaving Err as it was; true
    // when the file was found. The gate time then starts from its default.
    bool ReadSystemConfig();
    // The server exchanges read and fill our modules and data; the last
    // measurement system initialised is the one they use.
    void InstallLinkHooks();
    void RemoveLinkHooks();
    bool ProcessPlanKey(const std::string& key, const std::string& value);
    void WritePlan(std::ostream& os, int n);
};

// Created by CreateGlobals (constructed by the start-up), freed by FreeGlobals.
extern TKuf* KufObj;
