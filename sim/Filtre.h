#pragma once
// LC ladder filters of the simulation edition: the maximally flat and
// Chebyshev low-pass prototypes, their low-pass, high-pass and band-pass
// ladders with real element values, the analysis of the prototype ladder at
// any frequency, the element report and the GRA sweep text.
//
// One global instance, FilterObj, serves the filter window and the
// device-under-test model of type Filter; the model reads g, n, InputBranch
// and the band fields as they were last set.
//
// Refusals (CalcFilter, MakeGraFile) show their message through the prompt
// layer (ui/InpD.h) and compute nothing; everything else reports no errors.

#include "core/Complx.h"
#include "core/Konst.h"

#include <array>
#include <cstdint>
#include <string>

// Prototype kind: 0 maximally flat, 1 Chebyshev.
using TFilType = int32_t;
// Filter order, the number of reactive branches.
using TFilRad = int32_t;
constexpr TFilRad FilRadMin = 1;
constexpr TFilRad FilRadMax = 21;
// Branch index 0..22: 0 the source, 1..n the reactive branches, n+1 the load.
using TBranchInt = int32_t;
constexpr int32_t BranchCount = FilRadMax + 2;
using TProtot = std::array<Extended, BranchCount>;
// Kind of the first reactive branch: 0 parallel (shunt), 1 series.
using TInputBranch = int32_t;
// Element kind of a branch, index into BranchTypeTexts.
enum TBranchType : int32_t {
    btResist = 0,
    btConduct = 1,
    btInduct = 2,
    btCapac = 3,
    btSerReson = 4,
    btParReson = 5
};
// Response type: 0 low-pass, 1 band-pass, 2 band-stop, 3 high-pass.
using TResponse = int32_t;
constexpr TResponse RespLowPass = 0;
constexpr TResponse RespBandPass = 1;
constexpr TResponse RespBandStop = 2;
constexpr TResponse RespHighPass = 3;
// Frequency unit of texts and of the analysis: 0 kHz, 1 MHz, 2 GHz.
using TFunit = int32_t;

extern const char* const FilTypeTexts[2];
extern const char* const InputBranchTexts[2];
extern const char* const BranchTypeTexts[6];
extern const char* const ResponseTexts[4];
extern const char* const UnitTexts[3];
extern const Extended UnitFactors[3];
extern const char* const ImmitTexts[2]; // indexed by IsImped

// Shown when band-stop synthesis is asked for.
extern const char* const BandStopMessage;

struct TOneBranch {
    Extended lpp = 0;     // the branch's prototype value g
    bool IsImped = false; // impedance in series with the line; else admittance to ground
    TBranchType typ = btResist;
    Extended R = 0; // ohm
    Extended L = 0; // H
    Extended C = 0; // F
};
using TBranches = std::array<TOneBranch, BranchCount>;

class TFilter {
  public:
    // Chebyshev, order 5, 0.2 dB, parallel input branch, low-pass at 500 MHz
    // in 50 ohm, with its prototype and elements computed.
    TFilter();

    // Rppl := Att; RippleFactor := 10^(Att/10) - 1.
    void SetRipple(Extended Att);
    // Ftype, n and InputBranch clamped into their ranges; the maximally flat
    // kind always gets 3 dB (its band edge is the 3 dB point).
    void InitProto(int32_t Typ, int32_t Rad, int32_t Inp, Extended Att);
    void GetProto(int32_t& Typ, int32_t& Rad, Extended& Att, TProtot& Prot) const;
    // InitProto, then g0..g(n+1) and the branch kinds.
    void CalcProto(int32_t Typ, int32_t Rad, int32_t Inp, Extended Att);
    // IsImped alternates along the ladder; the source is an impedance when
    // the first reactive branch is parallel.
    void FillBranchIsImped();
    void CalcLowPass();
    void CalcHighPass();
    void CalcBandPass();
    // Element values for Fresp. False, with a message and nothing computed,
    // for band-stop, for a band edge or bandwidth of zero and for a band-pass
    // centre at or below half the bandwidth.
    bool CalcFilter();

    // Prototype (normalised) frequency of f in Hz for Fresp. Where the
    // mapping divides by zero at f = 0 it gives its limit, -1e99 (stop
    // band); band-stop gives 0 (a through line) at f = 0 and at its centre.
    Extended GetFproto(Extended f) const;
    // Attenuation of the prototype in dB at prototype frequency f, from the
    // closed-form response.
    Extended ProtoAtten(Extended f) const;
    // Solves the prototype ladder at prototype frequency f from the load
    // towards the source: Trans is 1 / (source quantity), Immit the input
    // immittance (an admittance when the input branch is parallel).
    void ProtoAnal(Extended f, complex& Trans, complex& Immit) const;
    // S11 and S21 of the prototype ladder between its terminations.
    void ProtoSparam(Extended f, complex& S11, complex& S21) const;

    // The element report; every line is preceded by CR LF.
    std::string ShowFilter() const;
    // "Prototype: g0=1 g1=..." on one line.
    std::string ShowProtoLine() const;
    // Recomputes the filter and replaces ss with its GRA sweep text over
    // |Fstart|..|Fstop| (swapped when reversed) at nf points (at least 2).
    // False, ss unchanged, when the synthesis is refused (CalcFilter) or the
    // range is empty (start equals stop), which is refused with a message.
    bool MakeGraFile(int32_t Typ, int32_t Rad, int32_t Inp, Extended Att, Extended Fstart,
                     Extended Fstop, int32_t nf, std::string& ss);

    Extended GetRipple() const { return Rppl; }
    Extended GetRippleFactor() const { return RippleFactor; }

    TFilType Ftype = 1;
    TFilRad n = 5;
    TProtot g{};
    TInputBranch InputBranch = 0;
    Extended Zref = 50;
    Extended Fedge = 5e8L;
    Extended Fcent = 9e8L;
    Extended Bw = 2e7L;
    TBranches Br{};
    TResponse Fresp = RespLowPass;
    TFunit Funit = 1;
    Extended Fstart = 8.8e8L;
    Extended Fstop = 9.2e8L;
    int32_t Fpts = 201;

  private:
    // Terminations of every response: resistances or conductances.
    void CalcTerminations();
    void SetBranch(int32_t i, TBranchType typ);
    // Empty when the bands of Fresp can be synthesised, else the refusal.
    std::string BandFault() const;

    Extended f0 = 0, f1 = 0, f2 = 0, w0 = 0, rbw = 0;
    Extended Rppl = 0.2L;
    Extended RippleFactor = 0;
};

// "##0.000" with one blank and the unit: fF, pF, nF, uF, mF or F.
std::string FormatCapacitance(Extended C);
// The same with pH, nH, uH, mH or H.
std::string FormatInductance(Extended L);

// Created by the simulation edition's globals before ModelObj.
extern TFilter* FilterObj;
