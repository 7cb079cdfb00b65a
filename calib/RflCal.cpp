/*
 * Holds a reflectometer calibration. ReadMasterCal parses a text calibration file, solves eleven
 * coefficients per frequency point from that point's four q-points and three weights, and installs
 * them with a per-point power term into twelve calibration arrays over CalFreq. Each calibration
 * array has a sweep copy, filled by CopyCoefToSweep or InterpolateToSweep; RatiosToReflection,
 * ApplyRecal and the export read those copies, so the copies must be refreshed whenever the grid
 * or the sweep changes. ComputeRecal fits three complex error terms per frequency from measured
 * standards, with or without a sliding load, and RecalFileBytes and ReadRecalFile move those terms
 * through fixed-size binary records. Rho is chosen by the recalibration state: index 0 while it is
 * off, and index 1, whose Zref and Cutoff come from the recalibration file, while it is on.
 */
#include "calib/RflCal.h"

#include "core/ErrList.h"
#include "core/FilesWin.h"
#include "core/FreLong.h"
#include "core/Fyzika.h"
#include "core/NewRut.h"
#include "core/NewStr.h"
#include "core/RecIO.h"
#include "core/SaveFile.h"
#include "ui/InpD.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Used only to turn the exported half phase of S21 from radians into degrees.
constexpr Extended Pi = 3.14159265358979323846264338327950288L;

// The twelve coefficient arrays, their sweep copies, and the six
// recalibration arrays with theirs, in matching order.
constexpr VectMaxF TRflCal::*CoefArrays[12] = {
    &TRflCal::C1, &TRflCal::C2, &TRflCal::C3, &TRflCal::C4,  &TRflCal::C5,  &TRflCal::C6,
    &TRflCal::C7, &TRflCal::C8, &TRflCal::C9, &TRflCal::C10, &TRflCal::C11, &TRflCal::PowerTerm};
// Entry k here must stay the sweep copy of CoefArrays[k], because every copy and interpolation
// loop pairs the two tables by position.
constexpr VectMaxF TRflCal::*SwCoefArrays[12] = {
    &TRflCal::SwC1, &TRflCal::SwC2,  &TRflCal::SwC3,  &TRflCal::SwC4,
    &TRflCal::SwC5, &TRflCal::SwC6,  &TRflCal::SwC7,  &TRflCal::SwC8,
    &TRflCal::SwC9, &TRflCal::SwC10, &TRflCal::SwC11, &TRflCal::SwPowerTerm};
// The real and imaginary parts of E1, E2 and E3, in this order, which is also the order of the six
// terms in each point record of the .rcl file.
constexpr VectMaxF TRflCal::*RecalArrays[6] = {&TRflCal::E1re, &TRflCal::E1im, &TRflCal::E2re,
                                               &TRflCal::E2im, &TRflCal::E3re, &TRflCal::E3im};
constexpr VectMaxF TRflCal::*SwRecalArrays[6] = {&TRflCal::SwE1re, &TRflCal::SwE1im,
                                                 &TRflCal::SwE2re, &TRflCal::SwE2im,
                                                 &TRflCal::SwE3re, &TRflCal::SwE3im};

// Turns a signed index into a subscript; callers range-check first, since a negative value would
// wrap to a huge size_t.
std::size_t Ix(int32_t i) {
    return static_cast<std::size_t>(i);
}

// Stops at the first NaN or infinity; an empty range (n of 0) counts as finite.
bool AllFinite(const Extended* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Moves past the line end whose first character `c` has just been read, or
// to the start of the next line when `c` is an ordinary character.
void FinishLine(TTextFile& F, char c) {
    if (c == '\n')
        return;
    // A carriage return consumes its partner only when the next character is itself a line end, so
    // a bare CR does not swallow the next line's first character.
    if (c == '\r') {
        char lf = 0;
        if (!F.Eof() && F.Eoln())
            F.ReadChar(lf);
        return;
    }
    // Any other character leaves the rest of its line to be skipped.
    F.SkipLine();
}

// Block comments "(", "{" and "S": the character after the opening one is
// examined, then the first character of each following line, until the
// closing character is found; that line is skipped.
void SkipBlock(TTextFile& F, char closing) {
    char c = 0;
    while (!F.Eof()) {
        if (!F.ReadChar(c))
            return;
        const bool found = std::toupper(static_cast<unsigned char>(c)) == closing;
        // The line is finished whether or not its first character closes the block, so a closing
        // line is consumed before returning.
        FinishLine(F, c);
        if (found)
            return;
    }
}

// Whether the least-squares rows 1..rows of `d` determine their k unknowns:
// the normal equations, scaled to a unit diagonal so that the pivots compare
// with 1 whatever the units of the columns, keep a pivot well above rounding
// at every step of the elimination. An absolute floor cannot see a rank that
// rounding has made non-zero.
bool FitDetermined(const TLinFitData& d, int32_t rows, int32_t k) {
    constexpr int32_t maxK = 6;
    // Only six unknowns fit the fixed arrays, and fewer rows than unknowns can never determine
    // them, so both cases answer false at once.
    if (k < 1 || k > maxK || rows < k)
        return false;
    // Builds the k-by-k normal matrix X^T X from columns 1..k of rows 1..rows; X is 1-based in
    // both rows and columns.
    std::array<std::array<Extended, maxK>, maxK> n{};
    for (int32_t i = 0; i < k; ++i)
        for (int32_t j = 0; j < k; ++j) {
            Extended sum = 0;
            for (int32_t r = 1; r <= rows; ++r)
                sum += d.X[Ix(r)][Ix(i + 1)] * d.X[Ix(r)][Ix(j + 1)];
            n[Ix(i)][Ix(j)] = sum;
        }
    std::array<Extended, maxK> scale{};
    for (int32_t i = 0; i < k; ++i) {
        const Extended diag = n[Ix(i)][Ix(i)];
        // A column of zeros (diagonal 0) or one that overflowed (infinite or NaN) leaves its
        // unknown free; the negated comparison also catches NaN.
        if (!std::isfinite(diag) || !(diag > 0))
            return false;
        // Example: a diagonal of 4 gives a scale of 0.5, and the scaled entry 4·0.5·0.5 is 1.
        scale[Ix(i)] = 1 / std::sqrt(diag);
    }
    for (int32_t i = 0; i < k; ++i)
        for (int32_t j = 0; j < k; ++j)
            n[Ix(i)][Ix(j)] *= scale[Ix(i)] * scale[Ix(j)];
    // Because every scaled diagonal is 1, this floor is relative: a smaller pivot means that
    // column is, to rounding, a combination of the earlier ones.
    constexpr Extended negligible = 1e-12L;
    for (int32_t i = 0; i < k; ++i) {
        int32_t best = i;
        for (int32_t r = i + 1; r < k; ++r)
            if (std::fabs(n[Ix(r)][Ix(i)]) > std::fabs(n[Ix(best)][Ix(i)]))
                best = r;
        if (!(std::fabs(n[Ix(best)][Ix(i)]) > negligible))
            return false;
        // Partial pivoting: the largest remaining entry of the column is swapped up before the
        // rows below are eliminated.
        std::swap(n[Ix(i)], n[Ix(best)]);
        for (int32_t r = i + 1; r < k; ++r) {
            const Extended f = n[Ix(r)][Ix(i)] / n[Ix(i)][Ix(i)];
            for (int32_t j = i; j < k; ++j)
                n[Ix(r)][Ix(j)] -= f * n[Ix(i)][Ix(j)];
        }
    }
    return true;
}

// Number of standards with distinct ideal reflections among G[first..last].
int32_t DistinctStandards(const complex* G, int32_t first, int32_t last) {
    int32_t distinct = 0;
    // Each reflection is counted the first time it appears; a later one within 1e-9 of any earlier
    // one in the range is a duplicate. Example: G = 1, -1, 1 gives 2.
    for (int32_t j = first; j <= last; ++j) {
        bool seen = false;
        for (int32_t i = first; i < j && !seen; ++i)
            seen = std::hypot(G[Ix(j)].re - G[Ix(i)].re, G[Ix(j)].im - G[Ix(i)].im) <= 1e-9L;
        if (!seen)
            ++distinct;
    }
    return distinct;
}

// One calibration point as read, before it is accepted.
struct TReadPoint {
    int32_t fre = 0;
    std::array<Extended, 11> c{};
    // A point line without a power term keeps this value of 1.
    Extended power = 1;
};

} // namespace

// --- Construction -------------------------------------------------------------

void TRflCal::InitCommon() {
    // Resets to no points (NCal 0) and not loaded, with a 50 ohm system and 50 ohm references, so
    // Rho is 0 and nothing is renormalised. Recalibration starts disabled and off.
    Name = "Rfl Cal";
    FileName = "RFL.CAL";
    SetupHdr = "[Reflectometer calibration]";
    ConfigHdr = "[Reflectometer calibration]";
    Info.clear();
    Loaded = false;
    Zref = {50, 50};
    Cutoff = {0, 0};
    Rho = {0, 0};
    Renorm = {false, false};
    Zsys = 50;
    NCal = 0;
    Recal.Path = "1.eta";
    Recal.Info.clear();
    Recal.Enabled = false;
    Recal.IsOn = false;
    Recal.WasEnabled = false;
    Recal.WasOn = false;
}

void TRflCal::StatusRow(int32_t row) const {
    // The status callback is optional; without one, no refresh happens.
    if (RefreshStatusRow)
        RefreshStatusRow(row);
}

// --- Solving one point ----------------------------------------------------------

bool SolveSixPortPoint(const std::array<complex, 4>& q, const std::array<Extended, 3>& a,
                       std::array<Extended, 11>& c) {
    // Columns 1..4 hold the system and columns 5..8 the identity. Rows 1..3 are one detector each,
    // divided by its weight: q = 0.5 with a = 2 gives 0.125, -0.5, 0, 0.5.
    TNormMatrix M{};
    for (int32_t k = 0; k < 3; ++k) {
        const Extended ak = a[Ix(k)];
        // A zero weight has no detector equation at all.
        if (!(std::fabs(ak) > 0) || !std::isfinite(ak))
            return false;
        const complex qk = q[Ix(k)];
        auto& row = M[Ix(k + 1)];
        row[1] = ComplexAbs2(qk) / ak;
        row[2] = -2 * qk.re / ak;
        row[3] = -2 * qk.im / ak;
        row[4] = 1 / ak;
    }
    // A reference q-point at the origin makes w = -1/q4 the division guard's
    // substitute, not a detector: no solution.
    if (!(ComplexAbs2(q[3]) >= 1e-40L))
        return false;
    complex w;
    ComplexInv(q[3], w);
    w.re = -w.re;
    w.im = -w.im;
    auto& row4 = M[4];
    // Row 4 uses w = -1/q4: q4 = 2 gives w = -0.5 and the row 1, -1, 0, 0.25.
    row4[1] = 1;
    row4[2] = 2 * w.re;
    row4[3] = -2 * w.im;
    row4[4] = ComplexAbs2(w);
    for (int32_t r = 1; r <= 4; ++r)
        for (int32_t k = 1; k <= 4; ++k)
            M[Ix(r)][Ix(4 + k)] = r == k ? 1 : 0;
    if (!GaussSolve(M, 4, 4))
        return false;
    // M now holds N = M^-1 in columns 5..8.
    auto N = [&M](int32_t r, int32_t col) { return M[Ix(r)][Ix(4 + col)]; };
    // Every coefficient is divided by N(1,4), which makes the constant of the denominator row 1.
    // That constant is the "+ 1" that RatiosToReflection adds to t.
    const Extended d = N(1, 4);
    if (!(std::fabs(d) > 0))
        return false;
    std::array<Extended, 11> out{};
    // out[0..2] come from row 1 (C1..C3), out[3..6] from row 2 (C4..C7) and out[7..10] from row 3
    // (C8..C11), matching CoefArrays.
    for (int32_t k = 1; k <= 3; ++k)
        out[Ix(k - 1)] = N(1, k) / d;
    for (int32_t k = 1; k <= 4; ++k) {
        out[Ix(2 + k)] = N(2, k) / d;
        out[Ix(6 + k)] = N(3, k) / d;
    }
    // c is written only when all eleven values are finite, so a failure leaves the caller's array
    // unchanged.
    if (!AllFinite(out.data(), out.size()))
        return false;
    c = out;
    return true;
}

bool TRflCal::SolvePoint(int32_t i) {
    std::array<Extended, 11> c{};
    // Solves from the members PointQ and PointA. An index outside 0..MaxPtsIntHigh or an
    // unsolvable point sets error 64 and writes nothing.
    if (i < 0 || i > MaxPtsIntHigh || !SolveSixPortPoint(PointQ, PointA, c)) {
        SetError(64);
        return false;
    }
    // Only C1..C11 at index i change; PowerTerm and the sweep copies are left as they were.
    for (int32_t k = 0; k < 11; ++k)
        (this->*CoefArrays[k])[Ix(i)] = c[Ix(k)];
    return true;
}

// --- Reading "RFL.CAL" ----------------------------------------------------------

void TRflCal::ReadMasterCal(TTextFile& F) {
    // Everything is read into local state and installed only when the whole
    // file was read, so a damaged file leaves the calibration as it was.
    std::vector<TReadPoint> points;
    points.reserve(MaxPtsCount);
    std::vector<int32_t> singular;
    int32_t pointsRead = 0;
    // Header values start from the current ones, so a file without a '$', '%' or 'C' line keeps
    // them.
    TShortText<80> info = Info;
    Extended hdrStart = HdrStartHz, hdrStop = HdrStopHz;
    int32_t hdrInt1 = HdrInt1;
    int16_t hdrInt2 = HdrInt2;
    Extended hdrReal1 = HdrReal1, hdrReal2 = HdrReal2, hdrReal3 = HdrReal3;
    bool hdrFlag1 = HdrFlag1, hdrFlag2 = HdrFlag2;
    std::array<int32_t, 2> counts = Counts;

    bool failed = false;
    // Clears any I/O result left by earlier operations, so it is not charged to this read.
    F.TakeIoResult();
    // failed is sticky: once any I/O result is non-zero, every later ok() returns false.
    auto ok = [&F, &failed]() {
        if (F.TakeIoResult() != 0)
            failed = true;
        return !failed;
    };
    // The I/O result is fetched after every read, failed or not: a failed
    // read leaves it pending and must mark the file as failed.
    auto readReal = [&F, &ok](Extended& v) {
        F.ReadReal(v);
        return ok();
    };
    auto readInt = [&F, &ok](int32_t& v) {
        F.ReadInt(v);
        return ok();
    };
    // The rest of the current line.
    auto readRest = [&F, &ok](std::string& rest) {
        F.ReadLine(rest);
        return ok();
    };

    // pointsRead counts the '*' lines read, solvable or not, so at most MaxPtsCount point lines
    // are considered even when some are dropped.
    while (!failed && !F.Eof() && pointsRead < MaxPtsCount) {
        char c0 = 0;
        const bool got = F.ReadChar(c0);
        if (!ok() || !got)
            break;
        // Only the first character of a line selects its kind, in either case; a line starting
        // with 'e' or 'E' ends the file.
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(c0)));
        if (c == '\r' || c == '\n')
            continue;
        if (c == 'E')
            break;
        switch (c) {
        case '(':
            SkipBlock(F, ')');
            break;
        case '{':
            SkipBlock(F, '}');
            break;
        case 'S':
            SkipBlock(F, '=');
            break;
        case '$': {
            Extended r[5] = {};
            int32_t n1 = 0, n2 = 0;
            // Header line: two reals, two integers and three reals, then the rest of the line. A
            // failed read leaves failed set, and the whole file is then rejected.
            if (!readReal(r[0]) || !readReal(r[1]) || !readInt(n1) || !readInt(n2) ||
                !readReal(r[2]) || !readReal(r[3]) || !readReal(r[4]))
                break;
            hdrStart = r[0];
            hdrStop = r[1];
            hdrInt1 = n1;
            // The second integer keeps only its low 16 bits.
            hdrInt2 = static_cast<int16_t>(n2);
            hdrReal1 = r[2];
            hdrReal2 = r[3];
            hdrReal3 = r[4];
            std::string rest;
            if (!readRest(rest))
                break;
            std::string token;
            // The two flags are the first two comma-separated tokens after the numbers.
            ExtractToken(rest, ',', token);
            hdrFlag1 = StrIsTrue(token);
            ExtractToken(rest, ',', token);
            hdrFlag2 = StrIsTrue(token);
            break;
        }
        case '%': {
            std::string rest;
            if (!readRest(rest))
                break;
            std::string token;
            ExtractToken(rest, ',', token);
            // Only the first comma-separated field of the line, trimmed, becomes the info text.
            info = Trimmed(token);
            break;
        }
        case '*': {
            // Counted before reading, so a line that fails or turns out singular still uses up one
            // of the MaxPtsCount places.
            ++pointsRead;
            int32_t number = 0;
            Extended hz = 0;
            std::array<Extended, 4> mag{}, deg{};
            std::array<Extended, 3> a{};
            // Point line: an index (read but not used), the frequency in Hz, four magnitudes, four
            // angles in degrees and three weights.
            if (!readInt(number) || !readReal(hz))
                break;
            // A failed read ends only its own loop; the later loops test failed first, so no
            // further read is tried.
            for (auto& m : mag)
                if (!readReal(m))
                    break;
            for (auto& d : deg)
                if (failed || !readReal(d))
                    break;
            for (auto& w : a)
                if (failed || !readReal(w))
                    break;
            if (failed)
                break;
            // The power term is optional and belongs to this line only: a
            // point line without it never takes a number from the next line.
            std::string rest;
            if (!readRest(rest))
                break;
            TReadPoint p;
            std::string token;
            ExtractWord(rest, token);
            // A missing or non-numeric power term becomes 1.
            if (!TextToReal(token, p.power))
                p.power = 1.0L;
            p.fre = HzToFre(hz);
            std::array<complex, 4> q{};
            // Each q-point is made from its magnitude and angle, then converted in place by
            // PolarDegToComplex before solving.
            for (std::size_t k = 0; k < 4; ++k) {
                q[k] = ComplexMake(mag[k], deg[k]);
                PolarDegToComplex(q[k]);
            }
            // A singular point is dropped but remembered by its frequency for the warning below;
            // it does not fail the read.
            if (SolveSixPortPoint(q, a, p.c))
                points.push_back(p);
            else
                singular.push_back(p.fre);
            break;
        }
        case '<':
            // A detector file starts on the next line and is read from the same stream.
            F.SkipLine();
            if (!ok())
                break;
            Det.ReadDetectorFile(F);
            DetCheck = Det.CheckDetectorCodes();
            // The I/O result of the detector read is discarded, so a detector problem does not
            // fail the calibration read.
            F.TakeIoResult();
            break;
        case 'C': {
            int32_t v[3] = {};
            if (!readInt(v[0]) || !readInt(v[1]) || !readInt(v[2]))
                break;
            // Of the three integers, only the first and the third are kept.
            counts = {v[0], v[2]};
            F.SkipLine();
            ok();
            break;
        }
        default:
            // "!" comments and unknown line kinds.
            F.SkipLine();
            ok();
            break;
        }
    }

    // At most twelve frequencies are listed: with 15 singular points, twelve are shown and ", ..."
    // follows.
    if (!singular.empty()) {
        SetError(64);
        std::string list;
        const std::size_t shown = std::min<std::size_t>(singular.size(), 12);
        for (std::size_t k = 0; k < shown; ++k)
            list += (k ? ", " : "") + FreToText(singular[k], true);
        if (shown < singular.size())
            list += ", ...";
        MessageDlg("Master calibration: the equations of " +
                       IntToText(static_cast<int32_t>(singular.size())) +
                       " point(s) cannot be solved; they were left out:\r\n" + list,
                   TMsgDlgType::Warning, mbOK);
    }

    // A read error, or no solvable point at all, sets error 63 (after any error 64 above) and
    // clears Loaded; the arrays and header keep their previous contents.
    if (failed || points.empty()) {
        SetError(63);
        Loaded = false;
        return;
    }

    Info = info;
    HdrStartHz = hdrStart;
    HdrStopHz = hdrStop;
    HdrInt1 = hdrInt1;
    HdrInt2 = hdrInt2;
    HdrReal1 = hdrReal1;
    HdrReal2 = hdrReal2;
    HdrReal3 = hdrReal3;
    HdrFlag1 = hdrFlag1;
    HdrFlag2 = hdrFlag2;
    Counts = counts;
    // Accepted points keep file order, and InterpolateToSweep's search relies on CalFreq
    // ascending.
    NCal = static_cast<uint16_t>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        CalFreq[i] = points[i].fre;
        for (int32_t k = 0; k < 11; ++k)
            (this->*CoefArrays[k])[i] = points[i].c[Ix(k)];
        PowerTerm[i] = points[i].power;
    }
    Loaded = true;
    // The sweep copies start out equal to the calibration grid.
    CopyCoefToSweep();
}

// --- Sweep copies ---------------------------------------------------------------

void TRflCal::CopyCoefToSweep() {
    // Copies whole arrays, all twelve including PowerTerm.
    for (int32_t k = 0; k < 12; ++k)
        this->*SwCoefArrays[k] = this->*CoefArrays[k];
}

// The reverse copy, which makes interpolated coefficients the calibration itself.
void TRflCal::CopySweepToCoef() {
    for (int32_t k = 0; k < 12; ++k)
        this->*CoefArrays[k] = this->*SwCoefArrays[k];
}

// Copies only the recalibration terms.
void TRflCal::CopyRecalToSweep() {
    for (int32_t k = 0; k < 6; ++k)
        this->*SwRecalArrays[k] = this->*RecalArrays[k];
}

void TRflCal::CopyPoint(int32_t Src, int32_t Dst) {
    // Any out-of-range index makes the call do nothing.
    if (Src < 0 || Src > MaxPtsIntHigh || Dst < 0 || Dst > MaxPtsIntHigh)
        return;
    // Takes calibration point Src into sweep slot Dst, for all twelve coefficient arrays and all
    // six recalibration arrays.
    for (int32_t k = 0; k < 12; ++k)
        (this->*SwCoefArrays[k])[Ix(Dst)] = (this->*CoefArrays[k])[Ix(Src)];
    for (int32_t k = 0; k < 6; ++k)
        (this->*SwRecalArrays[k])[Ix(Dst)] = (this->*RecalArrays[k])[Ix(Src)];
}

void TRflCal::InterpolateToSweep(const int32_t* Freqs, int32_t First, int32_t Last) {
    // A null frequency list leaves the sweep copies untouched.
    if (Freqs == nullptr)
        return;
    // Clamps the range to valid sweep slots; Freqs must have entries First..Last.
    First = std::max(First, 0);
    Last = std::min(Last, MaxPtsIntHigh);
    const int32_t nCal = std::min<int32_t>(NCal, MaxPtsCount);
    // m only moves forward, so one pass covers the sweep, but this relies on both
    // Freqs[First..Last] and CalFreq ascending.
    int32_t m = 0;
    for (int32_t j = First; j <= Last; ++j) {
        const int32_t fs = Freqs[j];
        // m stops at the first calibration point at or above fs, or at the last point.
        while (m < nCal - 1 && CalFreq[Ix(m)] < fs)
            ++m;
        // When fs is at or below the first calibration frequency, or there is only one point,
        // point 0 is copied; nothing is extrapolated.
        if (m == 0) {
            CopyPoint(0, j);
            continue;
        }
        const int32_t f0 = CalFreq[Ix(m - 1)];
        const int32_t f1 = CalFreq[Ix(m)];
        // Example: CalFreq 100, 200, 300 and fs 250 stop m at 2, so f0 is 200 and f1 is 300,
        // giving a + (b - a)·50/100, the midpoint. fs 350 also stops at 2 and returns the last
        // point's value.
        auto value = [&](Extended a, Extended b) -> Extended {
            if (fs >= f1)
                return b;
            // The difference is taken in 64 bits, so far-apart frequencies cannot overflow.
            const int64_t c = static_cast<int64_t>(f1) - f0;
            if (c > 0)
                return a + (b - a) * static_cast<Extended>(static_cast<int64_t>(fs) - f0) /
                               static_cast<Extended>(c);
            // Two equal calibration frequencies give the average of their values.
            return (a + b) / 2;
        };
        for (int32_t k = 0; k < 12; ++k) {
            const VectMaxF& src = this->*CoefArrays[k];
            (this->*SwCoefArrays[k])[Ix(j)] = value(src[Ix(m - 1)], src[Ix(m)]);
        }
        for (int32_t k = 0; k < 6; ++k) {
            const VectMaxF& src = this->*RecalArrays[k];
            (this->*SwRecalArrays[k])[Ix(j)] = value(src[Ix(m - 1)], src[Ix(m)]);
        }
    }
}

void TRflCal::RatiosToReflection(int32_t i, Extended r1, Extended r2, Extended r3, complex& G,
                                 Extended& t) const {
    // Reads the sweep copies at slot i; t is the common denominator and is returned as well.
    // PowerTerm plays no part here.
    const std::size_t p = Ix(i);
    t = SwC1[p] * r1 + SwC2[p] * r2 + SwC3[p] * r3 + 1;
    G.re = (SwC4[p] * r1 + SwC5[p] * r2 + SwC6[p] * r3 + SwC7[p]) / t;
    G.im = (SwC8[p] * r1 + SwC9[p] * r2 + SwC10[p] * r3 + SwC11[p]) / t;
}

// --- Reference impedance --------------------------------------------------------

void TRflCal::ZrefReflection(int32_t k) {
    // Only indices 0 and 1 exist.
    if (k < 0 || k > 1)
        return;
    const std::size_t i = Ix(k);
    if (Zref[i] == Zsys) {
        Rho[i] = 0;
        Renorm[i] = false;
    } else {
        // Example: Zref 75 with Zsys 50 gives (75 - 50)/(75 + 50) = 0.2.
        Rho[i] = (Zref[i] - Zsys) / (Zref[i] + Zsys);
        Renorm[i] = true;
    }
}

void TRflCal::SetZref(int32_t k) {
    if (k < 0 || k > 1)
        return;
    // The chosen reference becomes the system impedance, so its own Rho becomes 0. Example: Zref
    // 50 and 75 with k 1 make Zsys 75, Rho[1] 0 and Rho[0] (50 - 75)/(50 + 75) = -0.2.
    Zsys = Zref[Ix(k)];
    ZrefReflection(1);
    ZrefReflection(0);
    StatusRow(4);
}

void TRflCal::Renormalise(complex& G) const {
    // Maps G to (G + rho)/(1 + rho·G). With rho 0, G is unchanged; with rho 0.2, G = 0 becomes
    // 0.2.
    const Extended rho = Rho[Recal.IsOn ? 1 : 0];
    const complex num = ComplexMake(G.re + rho, G.im);
    const complex den = ComplexMake(1 + rho * G.re, rho * G.im);
    ComplexDiv(num, den, G);
}

// --- Recalibration --------------------------------------------------------------

void TRflCal::ApplyRecal(complex& G, int32_t i) const {
    // Maps a measured value G to (G - E1)/(E2·G - E3), using the sweep copies at slot i. This
    // inverts the model that ComputeRecal fits.
    const std::size_t p = Ix(i);
    const complex A = ComplexMake(SwE1re[p], SwE1im[p]);
    const complex B = ComplexMake(SwE2re[p], SwE2im[p]);
    const complex C = ComplexMake(SwE3re[p], SwE3im[p]);
    complex num, den;
    ComplexSub(G, A, num);
    ComplexMul(B, G, den);
    ComplexSub(den, C, den);
    ComplexDiv(num, den, G);
}

std::string TRflCal::RecalKitFault() const {
    const TRflEta& et = Recal.Et;
    // An empty result means the kit can be used; otherwise the result is the reason shown to the
    // user.
    if (et.Count == 0)
        return "The recalibration kit holds no standards besides the load.";
    if (et.HasGap())
        return "The recalibration kit is damaged: its standards are not numbered 1 to " +
               IntToText(et.Count) + ".";
    return {};
}

bool TRflCal::CheckRecalKit() const {
    const std::string why = RecalKitFault();
    if (why.empty())
        return true;
    MessageDlg(why + "\r\nPlease load another calibration kit.", TMsgDlgType::Error, mbOK);
    return false;
}

bool TRflCal::ComputeRecal(const int32_t* Freqs, int32_t N, int32_t NPos) {
    TRflEta& et = Recal.Et;
    // Cleared first, so an old reason never goes with a later failure.
    RecalRefusal.clear();
    // The caller shows the refusal: one box with its own text and this
    // reason.
    auto refuse = [this](int32_t err, std::string why) {
        RecalRefusal = std::move(why);
        SetError(err);
        return false;
    };
    if (std::string why = RecalKitFault(); !why.empty())
        return refuse(70, std::move(why));
    // Only the first standards have measurement buffers.
    const int32_t count = std::min<int32_t>(et.Count, RecalMaxStd);
    // A circle needs three or more sliding positions; with fewer, the fixed load, if the kit has
    // one, joins the standards instead.
    const bool slide = NPos >= 3;
    const bool useLoad = !slide && et.HasLoad;
    const char* missing = "The measurements of the standards are missing.";
    // The slide-position limit is checked even when no sliding load is used.
    if (Freqs == nullptr || N < 1 || N > MaxPtsCount || NPos > RecalMaxSlidePos)
        return refuse(9, missing);
    for (int32_t j = 1; j <= count; ++j)
        if (!LoadBuf[Ix(j)])
            return refuse(9, missing);
    // Needed position buffers: NPos of them when sliding, only the first (the fixed load) when the
    // load is used, and none otherwise.
    for (int32_t p = 1; p <= (slide ? NPos : (useLoad ? 1 : 0)); ++p)
        if (!SlideBuf[Ix(p)])
            return refuse(9, missing);

    // Every standard must have a phase at every frequency before anything
    // is computed.
    for (int32_t k = 0; k < N; ++k) {
        const Extended F = FreToHz(Freqs[k]);
        for (int32_t j = 1; j <= count; ++j) {
            bool valid = false;
            et.StandardPhase(j, F, valid);
            if (!valid) {
                std::string caption;
                et.StandardCaption(j, 0, caption, false);
                return refuse(79, "The phase of standard #" + IntToText(j) + " (" +
                                      Trimmed(caption) + ") is not defined at " +
                                      FreToText(Freqs[k], true) +
                                      ":\r\nthe frequency is at or below the cutoff of the "
                                      "line, or zero.");
            }
        }
    }

    // Standards that cannot determine the three terms at a frequency refuse
    // the whole computation: a fit would return meaningless terms.
    auto undetermined = [&refuse](int32_t fre) {
        return refuse(64, "The standards measured at " + FreToText(fre, true) +
                              " cannot determine the three error terms: at least three "
                              "standards with distinct reflections and distinct measurements "
                              "are needed.");
    };
    auto unsolved = [&refuse](int32_t fre) {
        return refuse(64, "The equations of the standards measured at " + FreToText(fre, true) +
                              " cannot be solved.");
    };

    // Results are collected locally and installed only after every frequency succeeds, so any
    // refusal leaves the error terms, CalFreq and NCal unchanged.
    std::vector<complex> e1(Ix(N)), e2(Ix(N)), e3(Ix(N));
    // One fit buffer serves every frequency; only rows 1..row of the current frequency are used.
    auto fit = std::make_unique<TLinFitData>();
    for (int32_t k = 0; k < N; ++k) {
        const Extended F = FreToHz(Freqs[k]);
        std::array<complex, RecalMaxStd + 1> G{};
        for (int32_t j = 1; j <= count; ++j) {
            TEtaStd& s = et.Std[Ix(j)];
            // Every standard is taken as a full reflection of magnitude 1 at its phase, and the
            // kit's Mag and Phase fields are overwritten with these values.
            s.Mag = 1;
            s.Phase = et.StandardPhase(j, F);
            G[Ix(j)] = ComplexMake(s.Mag * std::cos(s.Phase), s.Mag * std::sin(s.Phase));
        }
        TLinFitData& d = *fit;
        if (slide) {
            std::array<Extended, RecalMaxSlidePos> x{}, y{};
            for (int32_t p = 1; p <= NPos; ++p) {
                x[Ix(p - 1)] = (*SlideBuf[Ix(p)])[Ix(k)].re;
                y[Ix(p - 1)] = (*SlideBuf[Ix(p)])[Ix(k)].im;
            }
            Extended cx = 0, cy = 0, r = 0, err = 0;
            // The centre of the circle through the sliding positions is taken as E1.
            if (!FitCircle(x, y, NPos, false, cx, cy, r, err))
                return refuse(64, "The sliding load positions measured at " +
                                      FreToText(Freqs[k], true) + " do not lie on a circle.");
            const complex E1 = ComplexMake(cx, cy);
            int32_t row = 0;
            // Each standard gives two real rows of e2·G·M - e3·G = M - E1, with e2 = x1 + i·x3 and
            // e3 = x2 + i·x4. Solved for G, this is the form ApplyRecal uses.
            for (int32_t j = 1; j <= count; ++j) {
                const complex M = (*LoadBuf[Ix(j)])[Ix(k)];
                const complex Gj = G[Ix(j)];
                complex P;
                ComplexMul(Gj, M, P);
                complex rhs;
                ComplexSub(M, E1, rhs);
                ++row;
                d.X[Ix(row)][1] = P.re;
                d.X[Ix(row)][2] = -Gj.re;
                d.X[Ix(row)][3] = -P.im;
                d.X[Ix(row)][4] = Gj.im;
                d.Y[Ix(row)][1] = rhs.re;
                ++row;
                d.X[Ix(row)][1] = P.im;
                d.X[Ix(row)][2] = -Gj.im;
                d.X[Ix(row)][3] = P.re;
                d.X[Ix(row)][4] = -Gj.re;
                d.Y[Ix(row)][1] = rhs.im;
            }
            // The sliding load stands for a third standard.
            if (1 + DistinctStandards(G.data(), 1, count) < 3 || !FitDetermined(d, row, 4))
                return undetermined(Freqs[k]);
            if (!PolyFit(d, row, 4, false, 1))
                return unsolved(Freqs[k]);
            e1[Ix(k)] = E1;
            // The unknowns were ordered Re e2, Re e3, Im e2, Im e3.
            e2[Ix(k)] = ComplexMake(d.C[1][1], d.C[3][1]);
            e3[Ix(k)] = ComplexMake(d.C[2][1], d.C[4][1]);
        } else {
            int32_t row = 0;
            // Index 0 is the fixed load, with ideal reflection 0 and its measurement in
            // SlideBuf[1]; G[0] stays 0 because the standards loop starts at 1.
            for (int32_t j = useLoad ? 0 : 1; j <= count; ++j) {
                const complex M = j == 0 ? (*SlideBuf[1])[Ix(k)] : (*LoadBuf[Ix(j)])[Ix(k)];
                const complex Gj = j == 0 ? ComplexMake(0, 0) : G[Ix(j)];
                complex P;
                ComplexMul(Gj, M, P);
                ++row;
                // Two real rows of U·M + V - W·G·M = G, with U = x1 + i·x4, V = x2 + i·x5 and W =
                // x3 + i·x6.
                auto& a = d.X[Ix(row)];
                a[1] = M.re;
                a[2] = 1;
                a[3] = -P.re;
                a[4] = -M.im;
                a[5] = 0;
                a[6] = P.im;
                d.Y[Ix(row)][1] = Gj.re;
                ++row;
                auto& b = d.X[Ix(row)];
                b[1] = M.im;
                b[2] = 0;
                b[3] = -P.im;
                b[4] = M.re;
                b[5] = 1;
                b[6] = -P.re;
                d.Y[Ix(row)][1] = Gj.im;
            }
            // The load counts as a standard here, so the load and two other distinct reflections
            // suffice.
            if (DistinctStandards(G.data(), useLoad ? 0 : 1, count) < 3 ||
                !FitDetermined(d, row, 6))
                return undetermined(Freqs[k]);
            if (!PolyFit(d, row, 6, false, 1))
                return unsolved(Freqs[k]);
            const complex U = ComplexMake(d.C[1][1], d.C[4][1]);
            const complex V = ComplexMake(d.C[2][1], d.C[5][1]);
            const complex W = ComplexMake(d.C[3][1], d.C[6][1]);
            complex invU;
            // G = (U·M + V)/(W·M + 1) is rewritten as (M - E1)/(E2·M - E3), with E3 = -1/U, E1 =
            // -V/U and E2 = W/U.
            ComplexInv(U, invU);
            complex E1, E2, E3;
            E3 = ComplexMake(-invU.re, -invU.im);
            ComplexMul(V, invU, E1);
            E1 = ComplexMake(-E1.re, -E1.im);
            ComplexMul(W, invU, E2);
            e1[Ix(k)] = E1;
            e2[Ix(k)] = E2;
            e3[Ix(k)] = E3;
        }
        const Extended chk[6] = {e1[Ix(k)].re, e1[Ix(k)].im, e2[Ix(k)].re,
                                 e2[Ix(k)].im, e3[Ix(k)].re, e3[Ix(k)].im};
        // Measurements that cannot tell the standards apart leave the fit
        // free; what it returns then is an error box without transmission
        // (E1 E2 = E3), which maps every reflection onto one point.
        complex e1e2, s21s12;
        ComplexMul(e1[Ix(k)], e2[Ix(k)], e1e2);
        ComplexSub(e1e2, e3[Ix(k)], s21s12);
        // Relative test: E1 = 1, E2 = 2 and E3 = 2 make E1·E2 - E3 zero, so that point is refused.
        const bool noTransmission =
            ComplexAbs(s21s12) <= 1e-9L * (ComplexAbs(e1e2) + ComplexAbs(e3[Ix(k)]));
        if (!AllFinite(chk, 6))
            return unsolved(Freqs[k]);
        if (noTransmission)
            return undetermined(Freqs[k]);
    }

    // From here the grid is Freqs: CalFreq and NCal are replaced.
    for (int32_t k = 0; k < N; ++k) {
        const std::size_t p = Ix(k);
        E1re[p] = e1[p].re;
        E1im[p] = e1[p].im;
        E2re[p] = e2[p].re;
        E2im[p] = e2[p].im;
        E3re[p] = e3[p].re;
        E3im[p] = e3[p].im;
        CalFreq[p] = Freqs[k];
    }
    NCal = static_cast<uint16_t>(N);
    // C1..C11 are taken from their sweep copies, which must already belong to Freqs. PowerTerm is
    // not among them and keeps its values.
    for (int32_t k = 0; k < 11; ++k)
        this->*CoefArrays[k] = this->*SwCoefArrays[k];
    CopyRecalToSweep();
    return true;
}

void TRflCal::SwitchRecal(bool On) {
    const bool was = Recal.IsOn;
    // Recalibration can be on only while it is enabled; a request to turn it on otherwise leaves
    // it off.
    Recal.IsOn = On && Recal.Enabled;
    // No change means no callback and no status refresh.
    if (Recal.IsOn == was)
        return;
    // Only the Rho of the index now in use is recomputed.
    ZrefReflection(Recal.IsOn ? 1 : 0);
    if (OnRecalSwitched)
        OnRecalSwitched(Recal.IsOn);
    StatusRow(5);
}

// --- The "*.rcl" file -------------------------------------------------------------

std::vector<uint8_t> TRflCal::RecalFileBytes() const {
    TRecWriter w;
    // Kind 0, identification: bytes 1..32 the text (declared width 31).
    w.U8(0);
    w.ShortStr(RecalFileIdent, 31);
    // One kind byte plus 32 bytes of text use 33 bytes.
    w.Zeros(static_cast<std::size_t>(RecalRecordSize) - 33);
    // Kind 1, header: 1..10 Zref[1], 11..20 Cutoff[1], 21..41 connector
    // (width 20), 42..122 Info (width 80).
    w.U8(1);
    w.Ext(Zref[1]);
    w.Ext(Cutoff[1]);
    w.ShortStr(Recal.Et.Conn.str(), 20);
    w.ShortStr(Recal.Info.str(), 80);
    // 1 + 10 + 10 + 21 + 81 = 123 bytes are used.
    w.Zeros(static_cast<std::size_t>(RecalRecordSize) - 123);
    // Kind 2, one per calibration point: 1..4 frequency count, 5..64 the six
    // error terms, 65..174 the eleven master coefficients of the point. They
    // are taken from the calibration grid, not from the sweep copies, which
    // belong to the point's frequency only while the sweep lies on that grid
    // (no reader uses them; they are kept for the layout).
    for (int32_t i = 0; i < NCal; ++i) {
        const std::size_t p = Ix(i);
        w.U8(2);
        w.I32(CalFreq[p]);
        for (int32_t k = 0; k < 6; ++k)
            w.Ext((this->*RecalArrays[k])[p]);
        for (int32_t k = 0; k < 11; ++k)
            w.Ext((this->*CoefArrays[k])[p]);
    }
    return w.Data();
}

int32_t TRflCal::ReadRecalFile(const std::string& path, std::string& message) {
    message.clear();
    std::vector<uint8_t> bytes;
    {
        // The path is taken as Latin-1, and the file is closed at the end of this block.
        QFile file(QString::fromLatin1(path.data(), static_cast<qsizetype>(path.size())));
        // An empty path or a file that cannot be opened gives 68.
        if (path.empty() || !file.open(QIODevice::ReadOnly)) {
            message = "Recalibration file not found: " + path;
            return 68;
        }
        const QByteArray data = file.readAll();
        bytes.assign(data.begin(), data.end());
    }
    const std::string invalid = "Invalid data in recalibration file " + path;
    const std::size_t recSize = static_cast<std::size_t>(RecalRecordSize);
    // The first record must be of kind 0; otherwise 67 is returned.
    if (bytes.empty() || bytes[0] != 0) {
        message = ErrorText(67) + ": " + path;
        return 67;
    }

    struct TPoint {
        int32_t fre;
        std::array<Extended, 6> e;
    };
    std::vector<TPoint> pts;
    bool header = false;
    Extended zref = 0, cutoff = 0;
    std::string conn, info;
    // A trailing partial record is not read, but it makes the file invalid below.
    const std::size_t nRec = bytes.size() / recSize;
    // Records of any other kind are ignored.
    for (std::size_t r = 0; r < nRec; ++r) {
        TRecReader rd(bytes.data() + r * recSize, recSize);
        const uint8_t kind = rd.U8();
        if (kind == 0) {
            // The identification text must match exactly, or 67 is returned.
            if (rd.ShortStr(31) != RecalFileIdent) {
                message = ErrorText(67) + ": " + path;
                return 67;
            }
        } else if (kind == 1) {
            zref = rd.Ext();
            cutoff = rd.Ext();
            conn = rd.ShortStr(20);
            info = rd.ShortStr(80);
            header = true;
        } else if (kind == 2) {
            // Point records beyond MaxPtsCount are skipped.
            if (pts.size() >= static_cast<std::size_t>(MaxPtsCount))
                continue;
            TPoint p{};
            // Only the frequency and the six terms are read; the eleven master coefficients stored
            // after them are ignored.
            p.fre = rd.I32();
            for (auto& v : p.e)
                v = rd.Ext();
            pts.push_back(p);
        }
    }

    // A master calibration must be loaded (NCal above 0). The header and at least one point must
    // be present, with a positive, finite Zref and a finite Cutoff; otherwise 69 is returned.
    bool valid = header && !pts.empty() && NCal > 0 && bytes.size() % recSize == 0 &&
                 std::isfinite(zref) && zref > 0 && std::isfinite(cutoff);
    if (valid)
        valid = pts.front().fre >= CalFreq[0] && pts.back().fre <= CalFreq[Ix(NCal - 1)];
    for (std::size_t i = 0; valid && i < pts.size(); ++i)
        valid = AllFinite(pts[i].e.data(), 6);
    if (!valid) {
        message = invalid;
        return 69;
    }

    const int32_t n = static_cast<int32_t>(pts.size());
    VectMaxI fre{};
    for (int32_t i = 0; i < n; ++i)
        fre[Ix(i)] = pts[Ix(i)].fre;
    // The master coefficients onto the file's grid first, while CalFreq is
    // still the master grid.
    InterpolateToSweep(fre.data(), 0, n - 1);
    // The interpolated coefficients, PowerTerm included, become the calibration before CalFreq is
    // replaced.
    CopySweepToCoef();
    NCal = static_cast<uint16_t>(n);
    CalFreq = fre;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = 0; k < 6; ++k)
            (this->*RecalArrays[k])[Ix(i)] = pts[Ix(i)].e[Ix(k)];
    CopyRecalToSweep();
    Zref[1] = zref;
    Cutoff[1] = cutoff;
    // The connector is passed through the kit's key handler as "Conn".
    Recal.Et.ProcessKey("Conn", conn);
    Recal.Info = info;
    // On success, the message is a summary of the info, the connector and Z0.
    message = Recal.Info.str() + "\r\nConnector: " + Recal.Et.Conn.str() +
              "\r\nZ0 = " + FloatToText3(Zref[1]) + " ohm";
    return 0;
}

// --- Text export ------------------------------------------------------------------

std::string FormatExpClassic(Extended x, int32_t width, int32_t precision) {
    // Clamped because only 18 significant digits are produced.
    precision = std::clamp(precision, 1, 18);
    std::string body;
    if (std::isnan(x)) {
        body = "NAN";
    } else if (std::isinf(x)) {
        body = x < 0 ? "-INF" : "INF";
    } else {
        // 18 significant digits first, then rounded half away from zero to
        // the digits asked for, as the classic formatter does.
        char buf[64];
        const auto res =
            std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 17);
        const std::string s(buf, res.ptr);
        const std::size_t ePos = s.find('e');
        // digits is the 18-digit mantissa without its point, and exp10 is its power of ten.
        std::string digits = s.substr(0, 1) + s.substr(2, ePos - 2);
        int32_t exp10 = 0;
        // std::from_chars does not accept a leading '+', so it is stepped over.
        std::from_chars(s.data() + ePos + (s[ePos + 1] == '+' ? 2 : 1), s.data() + s.size(), exp10);
        std::string kept = digits.substr(0, Ix(precision));
        // Example at precision 8: 9.99999999 keeps 99999999 and the ninth digit 9 rounds it up.
        // Every 9 becomes 0 and the carry runs out, so the result is 1.0000000 with the exponent
        // raised: 1.0000000E+001.
        if (Ix(precision) < digits.size() && digits[Ix(precision)] >= '5') {
            int32_t k = precision - 1;
            while (k >= 0 && kept[Ix(k)] == '9') {
                kept[Ix(k)] = '0';
                --k;
            }
            if (k >= 0) {
                ++kept[Ix(k)];
            } else {
                kept.insert(kept.begin(), '1');
                kept.pop_back();
                ++exp10;
            }
        }
        if (x == 0)
            exp10 = 0;
        // Example: 1234.5678 at precision 8 gives 1.2345678E+003.
        body = (x < 0 ? "-" : "") + kept.substr(0, 1);
        if (precision > 1)
            body += "." + kept.substr(1);
        // The exponent has a sign and at least three digits: 3 gives E+003.
        std::string e = std::to_string(std::abs(exp10));
        while (e.size() < 3)
            e.insert(e.begin(), '0');
        body += std::string("E") + (exp10 < 0 ? "-" : "+") + e;
    }
    // Left-padded to width; a longer text is not cut.
    if (static_cast<int32_t>(body.size()) < width)
        body.insert(0, Ix(width) - body.size(), ' ');
    return body;
}

void RecalGroupDelay(const int32_t* Freqs, const Extended* Phase, int32_t N, Extended* Delay) {
    // Null pointers or an N below 1 leave Delay untouched.
    if (N < 1 || Freqs == nullptr || Phase == nullptr || Delay == nullptr)
        return;
    if (N == 1) {
        Delay[0] = 0;
        return;
    }
    // Each step's backward difference is stored at its upper point, in nanoseconds, with the phase
    // in radians: a fall of π/2 over 1 MHz gives (π/2)/(2π·1e6)·1e9 = 250 ns.
    for (int32_t k = 0; k + 1 < N; ++k) {
        const Extended df = FreToHz(Freqs[k + 1]) - FreToHz(Freqs[k]);
        // Two equal frequencies have no slope between them: keep the delay
        // of the step before.
        if (df == 0)
            Delay[k + 1] = k > 0 ? Delay[k] : 0;
        else
            Delay[k + 1] = -(Phase[k + 1] - Phase[k]) / (TwoPi * df) * 1e9L;
    }
    // The first point has no step before it, so its delay is extrapolated linearly from points 1
    // and 2. It is copied from point 1 when there are only two points or when points 1 and 2 share
    // a frequency.
    const Extended f0 = FreToHz(Freqs[0]), f1 = FreToHz(Freqs[1]);
    if (N > 2 && FreToHz(Freqs[2]) != f1)
        Delay[0] = Delay[1] + (Delay[2] - Delay[1]) * (f0 - f1) / (FreToHz(Freqs[2]) - f1);
    else
        Delay[0] = Delay[1];
}

std::string TRflCal::RecalExportText(const std::string& comment) const {
    const int32_t n = NCal;
    // Sized to at least 1, so the data pointers stay valid when NCal is 0; the text then holds
    // only its header lines and END.
    std::vector<Extended> half(Ix(std::max(n, 1))), delay(Ix(std::max(n, 1)));
    std::vector<complex> s21sq(Ix(std::max(n, 1)));
    for (int32_t k = 0; k < n; ++k) {
        const std::size_t p = Ix(k);
        complex e1e2;
        // S21 squared is E1·E2 - E3, and half of its phase is the phase of S21.
        ComplexMul(ComplexMake(E1re[p], E1im[p]), ComplexMake(E2re[p], E2im[p]), e1e2);
        ComplexSub(e1e2, ComplexMake(E3re[p], E3im[p]), s21sq[p]);
        half[p] = ComplexArg(s21sq[p]);
    }
    // Unwrapping across frequency before halving keeps the square root's phase continuous from
    // point to point.
    UnwrapPhase(std::span<Extended>(half.data(), half.size()), n);
    for (auto& h : half)
        h /= 2;
    RecalGroupDelay(CalFreq.data(), half.data(), n, delay.data());

    const std::string nl = "\r\n";
    std::string out = "# " + nl;
    out += "% " + comment + nl;
    out += "S/No, \tFreq (Hz), \tS11.mag, \tS11.arg, \tS22.mag, \tS22.arg, \tS21.mag, "
           "\tS21.arg, \tGrDel_ns, " +
           nl;
    out += StringOfCharMax(64, '=') + nl;
    for (int32_t k = 0; k < n; ++k) {
        const std::size_t p = Ix(k);
        const complex e1 = ComplexMake(E1re[p], E1im[p]);
        const complex e2 = ComplexMake(E2re[p], E2im[p]);
        // Exported columns: E1 as S11, E2 as S22, the square root of |E1·E2 - E3| as the S21
        // magnitude, the normalised half phase in degrees, and the group delay in ns.
        const Extended values[7] = {
            ComplexAbs(e1),
            ComplexArgDeg(e1),
            ComplexAbs(e2),
            ComplexArgDeg(e2),
            std::sqrt(ComplexAbs(s21sq[p])),
            NormalizeAngle(AngleRadians, true, half[p]) * 180 / Pi,
            delay[p],
        };
        // Row numbers start at 0 and are right-aligned to three characters.
        std::string no = std::to_string(k);
        if (no.size() < 3)
            no.insert(0, 3 - no.size(), ' ');
        // The frequency column is 17 wide and each of the seven values 15 wide, all with 8
        // significant digits.
        out += "* " + no + " \t" + FormatExpClassic(FreToHz(CalFreq[p]), 17, 8);
        for (const Extended v : values)
            out += " \t" + FormatExpClassic(v, 15, 8);
        out += " ;" + nl;
    }
    out += "END" + nl;
    return out;
}

void TRflCal::ExportRecalText() {
    // Exporting requires recalibration to be on; otherwise only an information box appears.
    if (!Recal.IsOn) {
        MessageDlg("Recalibration must be activated to export Recal data", TMsgDlgType::Information,
                   mbOK);
        return;
    }
    TFileDlgParams p;
    p.Save = true;
    p.Title = "Export Recalibration Data as Text";
    p.DefaultExt = "gra";
    p.Filter = "Recal text file (*.gra)|*.gra|Any file (*.*)|*.*";
    std::string ext;
    // The dialog starts in the folder of Recal.Path, with its name.
    SplitFileName(Recal.Path, p.InitialDir, p.FileName, ext);
    p.OverwritePrompt = true;
    std::string path;
    if (!ExecuteFileDialog(p, path))
        return;
    // QSaveFile writes to a temporary file that replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    QSaveFile file(QString::fromLatin1(path.data(), static_cast<qsizetype>(path.size())));
    if (!file.open(QIODevice::WriteOnly)) {
        MessageDlg("File rewrite error", TMsgDlgType::Error, mbOK);
        return;
    }
    std::string comment;
    int modal = 0;
    // The comment defaults to the recalibration info. The dialog's result is not checked, so the
    // export goes on with whatever comment comes back.
    InputDialog("Enter Comment", "Comment :", Recal.Info.str(), comment, modal);
    const std::string text = RecalExportText(comment);
    if (!WriteAndCommit(file, text.data(), static_cast<qint64>(text.size())))
        MessageDlg("File rewrite error", TMsgDlgType::Error, mbOK);
}
