/*
 * Drives the reflection calibration through its whole life: reading a master "RFL.CAL" text file,
 * solving six-port points, interpolating onto a sweep, renormalising to another reference
 * impedance, computing and applying a recalibration from measured standards, switching it on and
 * off, loading and saving the binary "*.rcl" file byte for byte, and exporting it as text. Small
 * models stand in for the hardware: SixPort produces detector ratios for a known reflection, and
 * ErrorBox produces what the master calibration would read through a known error box. Each test
 * builds a fresh TRflCal and compares its results with those models. Dialogs are answered in order
 * by a PromptScript, and files go into a TempHome. Frequency tables hold units of 10 Hz, so 1e8 Hz
 * is stored as 10000000.
 */
#include "calib/RflCal.h"

#include "core/Complx.h"
#include "core/FilesWin.h"
#include "core/FreLong.h"
#include "core/WinDirs.h"
#include "support/Near.h"
#include "support/PromptScript.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using C = std::complex<long double>;
// Long double constants, so the models keep the precision that the 1e-12 and tighter tolerances
// below rely on.
constexpr long double Pi = 3.14159265358979323846264338327950288L;
constexpr long double C0 = 299792458.0L;

// Angles in the tables and the file lines are given in degrees; this turns a magnitude and a
// degree angle into a complex value.
C Polar(long double mag, long double deg) {
    return std::polar(mag, deg * Pi / 180);
}
// Converts between the test's std::complex and the program's complex struct, part by part with no
// rounding, so round trips compare exactly.
complex ToCx(C z) {
    return ComplexMake(z.real(), z.imag());
}
C FromCx(complex z) {
    return {z.re, z.im};
}

// std::to_chars with no precision writes the shortest text that reads back as the same long
// double, so values taken from a file line compare exactly with EXPECT_EQ.
std::string Num(long double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A six-port reflectometer as its theory describes it: detector k (1..3)
// reads s |G - qk|^2 / ak, the reference detector s |1 + w G|^2, w = -1/q4.
struct SixPort {
    // Magnitudes and angles of q1..q4; index 3 belongs to the reference detector, and a zero there
    // makes w = -1/q4 unusable.
    long double qMag[4];
    long double qDeg[4];
    long double a[3];

    // Zero-based: q(3) is the reference q-point.
    C q(int k) const { return Polar(qMag[k], qDeg[k]); }
    // Detector power ratios r1..r3 and the reference power for reflection G.
    void Readings(C G, long double s, long double r[3], long double& ref) const {
        // The factor s appears in the reference power and again in every detector power, so it
        // cancels out of r1..r3, and the ratios do not depend on the incident level.
        const C w = -1.0L / q(3);
        ref = s * std::norm(1.0L + w * G);
        for (int k = 0; k < 3; ++k)
            r[k] = s * std::norm(G - q(k)) / a[k] / ref;
    }
    // One point line of "RFL.CAL".
    std::string Line(int index, long double hz, const std::string& power) const {
        // Field order: index, frequency in Hz, four magnitudes, four angles, three weights, then
        // the optional power term, which makes 14 fields after the star.
        std::string s = "* " + std::to_string(index) + " " + Num(hz);
        for (long double m : qMag)
            s += " " + Num(m);
        for (long double d : qDeg)
            s += " " + Num(d);
        for (long double w : a)
            s += " " + Num(w);
        // An empty power leaves the term out entirely, which is how the tests reach the reader's
        // default of 1.
        if (!power.empty())
            s += " " + power;
        return s + "\r\n";
    }
};

// Three unlike ports, so that a solver tuned to one geometry would fail on another; PortB is the
// symmetric case, with q-points 120 degrees apart and equal weights.
const SixPort PortA{{1.6L, 2.1L, 1.9L, 8.0L}, {15, 135, 255, 80}, {0.8L, 1.1L, 0.95L}};
const SixPort PortB{{2.0L, 2.0L, 2.0L, 10.0L}, {0, 120, 240, 90}, {1, 1, 1}};
const SixPort PortC{{1.2L, 1.7L, 2.4L, 5.5L}, {-20, 100, 215, -30}, {1.3L, 0.7L, 1.05L}};

std::unique_ptr<TRflCal> NewCal() {
    return std::make_unique<TRflCal>();
}

// Reads text as "RFL.CAL".
void ReadText(TRflCal& cal, const TempHome& home, const std::string& text) {
    TTextFile f;
    // Each call overwrites "RFL.CAL" in the temporary home and reads it back through the
    // master-file reader, so one TempHome serves several reads.
    ASSERT_TRUE(f.Open(home.WriteFile("RFL.CAL", text)));
    cal.ReadMasterCal(f);
}

// Feeds the model's detector ratios through point i of the sweep coefficients and returns only the
// reflection; the power factor t is discarded here.
C Reflection(const TRflCal& cal, int i, const SixPort& port, C G, long double s = 1) {
    long double r[3], ref = 0;
    port.Readings(G, s, r, ref);
    complex out;
    long double t = 0;
    cal.RatiosToReflection(i, r[0], r[1], r[2], out, t);
    return FromCx(out);
}

::testing::AssertionResult CNear(C a, C b, long double tol) {
    // Compares by absolute distance in the complex plane, so a single tolerance covers both parts,
    // and a failure prints both values.
    if (std::abs(a - b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << static_cast<double>(a.real()) << ", " << static_cast<double>(a.imag())
           << "), expected (" << static_cast<double>(b.real()) << ", "
           << static_cast<double>(b.imag()) << ")";
}

// Covers the centre, a mid value, a point just inside the unit circle, and a point on it at 180
// degrees, where the quantity |1 + wG| matters most.
const C Reflections[] = {C(0, 0), Polar(0.5L, 30), Polar(0.99L, -120), Polar(0.3L, 170),
                         Polar(1.0L, 180)};

} // namespace

// --- Six-port theory -------------------------------------------------------------------

TEST(RflCalSixPort, RecoversReflectionFromDetectorReadings) {
    auto cal = NewCal();
    for (const SixPort* port : {&PortA, &PortB, &PortC}) {
        // Writes the point inputs directly, with no file, so SolvePoint is tested apart from the
        // reader.
        for (int k = 0; k < 4; ++k)
            cal->PointQ[static_cast<std::size_t>(k)] = ToCx(port->q(k));
        for (int k = 0; k < 3; ++k)
            cal->PointA[static_cast<std::size_t>(k)] = port->a[k];
        // Index 5 is arbitrary; the solved coefficients land in entry 5 and must then be copied to
        // the sweep arrays before RatiosToReflection can see them.
        ASSERT_TRUE(cal->SolvePoint(5));
        cal->CopyCoefToSweep();
        long double power0 = 0;
        for (const C G : Reflections) {
            // With s = 0.7 rather than 1, the recovered reflection must still match, because the
            // ratios carry no s.
            EXPECT_TRUE(CNear(Reflection(*cal, 5, *port, G, 0.7L), G, 1e-12L));
            // The incident power does not depend on the reflection.
            long double r[3], ref = 0, t = 0;
            port->Readings(G, 0.7L, r, ref);
            complex out;
            cal->RatiosToReflection(5, r[0], r[1], r[2], out, t);
            // The first reflection sets the reference product ref·t, and every later reflection
            // must reproduce it within 1e-12.
            if (power0 == 0)
                power0 = ref * t;
            EXPECT_TRUE(NearRel(ref * t, power0, 1e-12L));
        }
    }
}

TEST(RflCalSixPort, UnsolvablePointsAreRefused) {
    struct Case {
        const char* what;
        SixPort port;
    } cases[] = {
        {"zero weight", {{1.6L, 2.1L, 1.9L, 8}, {15, 135, 255, 80}, {0.8L, 0, 0.95L}}},
        {"reference q-point at the origin", {{1.6L, 2.1L, 1.9L, 0}, {15, 135, 255, 80}, {1, 1, 1}}},
        {"three detectors in one place", {{2, 2, 2, 8}, {10, 10, 10, 80}, {1, 1, 1}}},
    };
    for (const auto& c : cases) {
        auto cal = NewCal();
        // A sentinel in entry 3 shows that a refused solve writes nothing into its slot.
        cal->C1[3] = 42;
        for (int k = 0; k < 4; ++k)
            cal->PointQ[static_cast<std::size_t>(k)] = ToCx(c.port.q(k));
        for (int k = 0; k < 3; ++k)
            cal->PointA[static_cast<std::size_t>(k)] = c.port.a[k];
        // Each case defeats the solve differently: a zero weight divides by zero, q4 = 0 makes w
        // infinite, and three coincident q-points leave the system singular. All three must give
        // Err 64.
        EXPECT_FALSE(cal->SolvePoint(3)) << c.what;
        EXPECT_EQ(cal->Err, 64) << c.what;
        EXPECT_EQ(cal->C1[3], 42) << c.what;
    }
}

// --- Reading "RFL.CAL" -------------------------------------------------------------

TEST(RflCalMaster, ReadsEveryLineKind) {
    TempHome home;
    auto cal = NewCal();
    // The lines between "(" and ")", between "{" and "}", and from "s" to "=" are skipped,
    // including the star lines inside them; "e" stops reading, so the final PortA point is never
    // counted.
    const std::string text = "! comment line\r\n"
                             "$ 1e8 1e9 7 -3 0.5 1.5 2.5 yes, no\r\n"
                             "% Refl 6P/0815 , extra\r\n"
                             "( block comment\r\n"
                             "* 9 not a point\r\n"
                             ")\r\n"
                             "{ another block\r\n"
                             "}\r\n"
                             "s skipped block\r\n"
                             "* 9 not a point either\r\n"
                             "= end of it\r\n"
                             "\r\n"
                             "c 11 22 33\r\n" +
                             PortA.Line(0, 1e8L, "1.5") + PortB.Line(1, 5e8L, "") +
                             PortC.Line(2, 1e9L, "2.5") + "e\r\n" + PortA.Line(3, 2e9L, "");
    // The read runs through the reader's whole dispatch on the first character of each line.
    ReadText(*cal, home, text);
    ASSERT_TRUE(cal->Loaded);
    EXPECT_EQ(cal->Err, 0);
    // The info text ends at the first comma, and the surrounding spaces are dropped.
    EXPECT_EQ(cal->Info, "Refl 6P/0815");
    EXPECT_EQ(cal->HdrStartHz, 1e8L);
    EXPECT_EQ(cal->HdrStopHz, 1e9L);
    EXPECT_EQ(cal->HdrInt1, 7);
    EXPECT_EQ(cal->HdrInt2, -3);
    EXPECT_EQ(cal->HdrReal3, 2.5L);
    EXPECT_TRUE(cal->HdrFlag1);
    EXPECT_FALSE(cal->HdrFlag2);
    // The "c" line gives 11 22 33; the test expects its first value and its third in the two
    // counts.
    EXPECT_EQ(cal->Counts[0], 11);
    EXPECT_EQ(cal->Counts[1], 33);
    // Three points: the star lines inside skipped blocks and the point after "e" are not counted.
    ASSERT_EQ(cal->NCal, 3);
    // 1e8 Hz is stored as 10000000, in units of 10 Hz.
    EXPECT_EQ(cal->CalFreq[0], 10000000);
    EXPECT_EQ(cal->CalFreq[1], 50000000);
    EXPECT_EQ(cal->CalFreq[2], 100000000);
    // A missing power term is 1 and does not take the next line's number.
    EXPECT_EQ(cal->PowerTerm[0], 1.5L);
    EXPECT_EQ(cal->PowerTerm[1], 1.0L);
    EXPECT_EQ(cal->PowerTerm[2], 2.5L);
    // The sweep copies are ready for a sweep on the calibration grid.
    const SixPort* ports[] = {&PortA, &PortB, &PortC};
    // After a read, each point's sweep copy holds that point's coefficients, so sweep index i
    // reproduces port i with no explicit CopyCoefToSweep.
    for (int i = 0; i < 3; ++i)
        for (const C G : Reflections)
            EXPECT_TRUE(CNear(Reflection(*cal, i, *ports[i], G), G, 1e-12L)) << i;
}

TEST(RflCalMaster, LastPointWithoutPowerTermEndsTheFile) {
    TempHome home;
    auto cal = NewCal();
    std::string line = PortA.Line(0, 3e8L, "");
    line.resize(line.size() - 2); // no line end either
    ReadText(*cal, home, line);
    // Reaching the end of the file in the middle of the last point's optional field still
    // completes that point, with a power term of 1.
    ASSERT_TRUE(cal->Loaded);
    EXPECT_EQ(cal->NCal, 1);
    EXPECT_EQ(cal->PowerTerm[0], 1.0L);
}

TEST(RflCalMaster, PowerTermIsANumberOfThePointsOwnLine) {
    TempHome home;
    struct Case {
        const char* token;
        long double power;
    } cases[] = {
        {"2.5", 2.5L}, {"+2", 2}, {"-0.5", -0.5L}, {"", 1}, {"nan", 1}, {"inf", 1}, {"x1", 1},
    };
    // The following PortB line supplies 3 each time, which shows that a bad or missing token never
    // consumes the next line.
    for (const auto& c : cases) {
        auto cal = NewCal();
        // "nan", "inf" and "x1" all fall back to 1, while a leading sign, + or -, is accepted.
        ReadText(*cal, home, PortA.Line(0, 1e8L, c.token) + PortB.Line(1, 2e8L, "3"));
        ASSERT_TRUE(cal->Loaded) << c.token;
        EXPECT_EQ(cal->NCal, 2) << c.token;
        EXPECT_EQ(cal->PowerTerm[0], c.power) << c.token;
        EXPECT_EQ(cal->PowerTerm[1], 3) << c.token;
    }
}

TEST(RflCalMaster, DamagedFileLeavesTheCalibration) {
    TempHome home;
    auto cal = NewCal();
    // A good two-point calibration is loaded first; every damaged read must leave it in place.
    ReadText(*cal, home, PortA.Line(0, 1e8L, "") + PortB.Line(1, 2e8L, ""));
    ASSERT_TRUE(cal->Loaded);
    // One coefficient saved from the good calibration, to prove the arrays are not partly
    // overwritten.
    const long double c5 = cal->C5[1];
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"comments only", "! nothing\r\n$ 1 2 3 4 5 6 7\r\n% info\r\n"},
        {"bad number", PortC.Line(0, 1e8L, "") + "* 1 3e8 1.2.3 1 1 1 0 0 0 0 1 1 1\r\n"},
        {"point cut short", PortC.Line(0, 1e8L, "") + "* 1 3e8 1 2\r\n"},
        {"frequency not a number", PortC.Line(0, 1e8L, "") + "* 1 abc 1 1 1 1 0 0 0 0 1 1 1\r\n"},
        {"index not a number", PortC.Line(0, 1e8L, "") + "* x 3e8 1 1 1 1 0 0 0 0 1 1 1\r\n"},
        {"header number", PortC.Line(0, 1e8L, "") + "$ 1e8 zz 3 4 5 6 7\r\n"},
        {"header cut short", PortC.Line(0, 1e8L, "") + "$ 1e8 2e9 3"},
        {"counts", PortC.Line(0, 1e8L, "") + "C 1 q 3\r\n"},
        {"bad number before a good point", "C 1 q 3\r\n" + PortC.Line(0, 1e8L, "")},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        // Err is reset before each case, so a 63 can only come from the current read.
        cal->Err = 0;
        ReadText(*cal, home, c.text);
        // Each of these gives 63, even a file with no points at all, and even when the bad line
        // comes before a good point: a file counts only when the whole of it reads.
        EXPECT_EQ(cal->Err, 63) << c.what;
        EXPECT_FALSE(cal->Loaded) << c.what;
        // Loaded goes false, but the table from the earlier read stays: NCal 2 and CalFreq[0] of
        // 1e8 Hz.
        EXPECT_EQ(cal->NCal, 2) << c.what;
        EXPECT_EQ(cal->CalFreq[0], 10000000) << c.what;
        EXPECT_EQ(cal->C5[1], c5) << c.what;
    }
}

TEST(RflCalMaster, UnsolvablePointsAreLeftOutAndNamed) {
    TempHome home;
    PromptScript script;
    // The warning that lists the dropped points needs one OK.
    script.Button(mrOk);
    auto cal = NewCal();
    // The zero weight and q4 = 0 are the same defects that SolvePoint refused above, now reached
    // through the file.
    SixPort zeroWeight = PortA;
    zeroWeight.a[2] = 0;
    SixPort noReference = PortB;
    noReference.qMag[3] = 0;
    ReadText(*cal, home,
             PortA.Line(0, 1e8L, "") + zeroWeight.Line(1, 2e8L, "") +
                 noReference.Line(2, 3e8L, "") + PortC.Line(3, 4e8L, ""));
    ASSERT_TRUE(cal->Loaded);
    EXPECT_EQ(cal->Err, 64);
    // Of four points, the two bad ones are left out and the rest close up: the PortC point at 4e8
    // Hz moves to index 1.
    ASSERT_EQ(cal->NCal, 2);
    EXPECT_EQ(cal->CalFreq[1], 40000000);
    EXPECT_TRUE(CNear(Reflection(*cal, 1, PortC, Polar(0.4L, 20)), Polar(0.4L, 20), 1e-12L));
    const auto boxes = script.Of(PromptScript::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, TMsgDlgType::Warning);
    // The frequencies of the dropped points are named together in one warning box, in MHz.
    EXPECT_NE(boxes[0].text.find("200 MHz, 300 MHz"), std::string::npos) << boxes[0].text;
}

TEST(RflCalMaster, DetectorBlockGoesToTheDetectorsAndReadingGoesOn) {
    TempHome home;
    auto cal = NewCal();
    // A "<" line followed by the NONLINEARITY heading opens the detector block; its lines give the
    // block info, settings, a code line, and the per-detector rows ended by ";".
    const std::string block = "<\r\n"
                              "NONLINEARITY AND TEMP AUTOCAL\r\n"
                              "Six-port detectors\r\n"
                              "2 0.75\r\n"
                              "ABCDEFGH\r\n"
                              "Schottky, zero bias\r\n"
                              "1.5 2.5\r\n"
                              "1230 1231 1232 1233 ;\r\n"
                              "1 0.5\r\n"
                              "! detector 1\r\n"
                              "@ Calib Data\r\n"
                              "0 1 2 3 4 5 6 7 8 9 10 11 ;\r\n"
                              "x\r\n"
                              "& end of detectors\r\n"
                              "@\r\n"
                              "2000 400 8\r\n"
                              "240 45 1.2\r\n"
                              "16 24\r\n";
    // Normal point lines both before and after the block show that reading resumes after it.
    ReadText(*cal, home, PortA.Line(0, 1e8L, "") + block + PortB.Line(1, 2e8L, ""));
    ASSERT_TRUE(cal->Loaded);
    EXPECT_EQ(cal->NCal, 2);
    // The line after the heading becomes the block info.
    EXPECT_EQ(cal->Det.BlockInfo, "Six-port detectors");
    EXPECT_EQ(cal->Det.Temp.N, 8);
    EXPECT_EQ(cal->DetCheck, cal->Det.CheckDetectorCodes());
    // A row longer than the table is cut to it.
    EXPECT_EQ(cal->Det.Dets[0].Deg[0], 6);
    // The row "0 1 2 ... 11" has twelve values, and T[0][6] holds its seventh.
    EXPECT_EQ(cal->Det.Dets[0].T[0][6], 7);
}

TEST(RflCalMaster, LoaderReadsTheFileOfTheUserFolder) {
    TempHome home;
    // InitWinDirs is called after TempHome is made, so the loader looks in the temporary home.
    InitWinDirs();
    auto cal = NewCal();
    // With no file present, loading fails with Err 1 and Loaded false.
    EXPECT_FALSE(cal->LoadMasterCalFile());
    EXPECT_EQ(cal->Err, 1);
    EXPECT_FALSE(cal->Loaded);
    // The file is written into the home root, which is where LoadMasterCalFile reads it.
    home.WriteFile("RFL.CAL", PortA.Line(0, 1e8L, "") + PortB.Line(1, 2e8L, ""));
    cal->Err = 0;
    EXPECT_TRUE(cal->LoadMasterCalFile());
    EXPECT_TRUE(cal->Loaded);
    EXPECT_EQ(cal->NCal, 2);
    EXPECT_GT(cal->FileDate, 40000); // a date of this century
}

TEST(RflCalMaster, TableEndsAfter2048Points) {
    TempHome home;
    auto cal = NewCal();
    std::string text;
    // There are 2049 point lines; only the first 2048 are kept, and the detector block that
    // follows is never reached.
    for (int i = 0; i < 2049; ++i)
        text += PortB.Line(i, 1e6L + 1e5L * i, "");
    text += "<\r\nNONLINEARITY AND TEMP\r\nnever read\r\n";
    ReadText(*cal, home, text);
    ASSERT_TRUE(cal->Loaded);
    EXPECT_EQ(cal->NCal, 2048);
    // The last kept point, i = 2047, is at 1e6 + 1e5·2047 = 2.057e8 Hz, stored as 20570000.
    EXPECT_EQ(cal->CalFreq[2047], 20570000);
    EXPECT_TRUE(cal->Det.BlockInfo.empty());
}

// --- Interpolation onto the sweep --------------------------------------------------------

namespace {

// A calibration grid with C1 = PowerTerm = E1re = the given values.
void SetGrid(TRflCal& cal, std::vector<int32_t> fre, std::vector<long double> v) {
    // Gives each array traced here its own sign or scale (-v, 10v, -10v) so that a mixed-up copy
    // shows. Only the first fre.size() entries are set.
    cal.NCal = static_cast<uint16_t>(fre.size());
    for (std::size_t i = 0; i < fre.size(); ++i) {
        cal.CalFreq[i] = fre[i];
        cal.C1[i] = v[i];
        cal.C11[i] = -v[i];
        cal.PowerTerm[i] = v[i];
        cal.E1re[i] = 10 * v[i];
        cal.E3im[i] = -10 * v[i];
    }
}

} // namespace

TEST(RflCalInterpolate, EndValuesOutsideAndLinearBetween) {
    auto cal = NewCal();
    // Values 1, 3, 7 at 100, 200, 300: 150 gives 2, and 275 gives 3 + 4·75/100 = 6; 50 and 400 lie
    // outside and take the end values 1 and 7.
    SetGrid(*cal, {100, 200, 300}, {1, 3, 7});
    const std::vector<int32_t> sweep = {50, 100, 150, 200, 275, 300, 400};
    // 100 and 300 hit grid points exactly, so exact EXPECT_EQ holds throughout.
    const std::vector<long double> expect = {1, 1, 2, 3, 6, 7, 7};
    cal->InterpolateToSweep(sweep.data(), 0, static_cast<int32_t>(sweep.size()) - 1);
    for (std::size_t j = 0; j < sweep.size(); ++j) {
        EXPECT_EQ(cal->SwC1[j], expect[j]) << sweep[j];
        EXPECT_EQ(cal->SwC11[j], -expect[j]) << sweep[j];
        EXPECT_EQ(cal->SwPowerTerm[j], expect[j]) << sweep[j];
        // The recalibration terms follow, also while the correction is off.
        EXPECT_EQ(cal->SwE1re[j], 10 * expect[j]) << sweep[j];
        EXPECT_EQ(cal->SwE3im[j], -10 * expect[j]) << sweep[j];
    }
}

TEST(RflCalInterpolate, EqualOrDescendingNeighboursGiveTheirMean) {
    struct Case {
        std::vector<int32_t> cal;
        std::vector<int32_t> sweep;
        long double last;
    } cases[] = {
        {{100, 200, 200}, {250, 150}, (3 + 7) / 2.0L},
        {{100, 200, 150}, {250, 120}, (3 + 7) / 2.0L},
    };
    // In both grids the last pair is equal or falls back in frequency; 250 lies above every grid
    // frequency and takes the last value 7, while the second sweep point gets the mean of 3 and 7,
    // which is 5.
    for (const auto& c : cases) {
        auto cal = NewCal();
        SetGrid(*cal, c.cal, {1, 3, 7});
        cal->InterpolateToSweep(c.sweep.data(), 0, 1);
        EXPECT_EQ(cal->SwC1[0], 7);
        EXPECT_EQ(cal->SwC1[1], c.last);
    }
}

TEST(RflCalInterpolate, OnlyTheGivenRangeOfPointsChanges) {
    auto cal = NewCal();
    SetGrid(*cal, {100, 200}, {1, 3});
    // Every sweep entry is pre-filled with -5, so any write outside the range would show.
    cal->SwC1.fill(-5);
    const std::vector<int32_t> sweep = {150, 150, 150, 150};
    // The range is first and last index, both inclusive: entries 1 and 2 get the midpoint value 2,
    // while 0 and 3 keep -5.
    cal->InterpolateToSweep(sweep.data(), 1, 2);
    EXPECT_EQ(cal->SwC1[0], -5);
    EXPECT_EQ(cal->SwC1[1], 2);
    EXPECT_EQ(cal->SwC1[2], 2);
    EXPECT_EQ(cal->SwC1[3], -5);
}

// --- Reference impedance -------------------------------------------------------------------

TEST(RflCalZref, RenormalisesToTheSystemImpedance) {
    auto cal = NewCal();
    std::vector<int> rows;
    // Records each row index passed to the status refresh callback.
    cal->RefreshStatusRow = [&rows](int32_t r) { rows.push_back(r); };
    cal->Zref[1] = 75;
    // Choosing entry 0 (50 ohm) as the system impedance marks every other reference for
    // renormalisation, with Rho = (Zref - Zsys)/(Zref + Zsys): for 75 ohm, 25/125 = 0.2.
    cal->SetZref(0);
    EXPECT_EQ(cal->Zsys, 50);
    EXPECT_FALSE(cal->Renorm[0]);
    EXPECT_EQ(cal->Rho[0], 0);
    EXPECT_TRUE(cal->Renorm[1]);
    EXPECT_TRUE(NearAbs(cal->Rho[1], 0.2L, 1e-18L));
    EXPECT_EQ(rows, std::vector<int>{4});

    // 100 ohm seen against 75 ohm, reported against 50 ohm.
    cal->Recal.IsOn = true;
    // 100 ohm against 75 ohm is 25/175; against 50 ohm it is 50/150 = 1/3.
    complex G = ToCx(C(25.0L / 175.0L, 0));
    cal->Renormalise(G);
    EXPECT_TRUE(CNear(FromCx(G), C(1.0L / 3, 0), 1e-15L));
    // A reactive load: Z = 30 + 40j against 75, then against 50.
    const C Z(30, 40);
    G = ToCx((Z - 75.0L) / (Z + 75.0L));
    cal->Renormalise(G);
    EXPECT_TRUE(CNear(FromCx(G), (Z - 50.0L) / (Z + 50.0L), 1e-15L));

    // With 75 ohm as the system impedance, entry 0 is now the one renormalised: Rho = (50 -
    // 75)/125 = -0.2.
    cal->SetZref(1);
    EXPECT_EQ(cal->Zsys, 75);
    EXPECT_FALSE(cal->Renorm[1]);
    EXPECT_TRUE(cal->Renorm[0]);
    EXPECT_TRUE(NearAbs(cal->Rho[0], -0.2L, 1e-18L));
}

// --- Recalibration: computing the error terms ------------------------------------------------

namespace {

// The error box between the master-calibrated port and the new plane.
struct ErrorBox {
    // A three-term box: e1 and e2 are the two one-port terms, s21s12 the transmission product.
    C e1, e2, s21s12;
    // Expanding Measure gives e1 + s21s12·G/(1 - e2·G), the standard one-port error model; e3 is
    // the form in which the calibration stores that product.
    C e3() const { return e1 * e2 - s21s12; }
    // What the master calibration reads for a true reflection G.
    C Measure(C G) const { return (e1 - G * e3()) / (1.0L - G * e2); }
};

// A different box at each frequency point k, so that terms cannot be shared across frequencies by
// mistake.
ErrorBox BoxAt(int k) {
    return {C(0.05L + 0.01L * k, -0.03L), C(0.1L, 0.08L - 0.02L * k),
            C(0.8L - 0.1L * k, -0.3L + 0.05L * k)};
}

// Stored in units of 10 Hz, like CalFreq.
const int32_t SweepFreqs[] = {1000000, 50000000, 200000000}; // 10 MHz, 500 MHz, 2 GHz

// Fills the measurement buffers for the recalibration kit of `cal` with the
// given ideal reflections of standards 1..n (index 0 = the load).
void Measure(TRflCal& cal, const std::vector<std::vector<C>>& ideal, bool withLoad,
             const ErrorBox (&box)[3]) {
    // Starts at 1 because index 0 of the ideals stands for the load; the load's reading of G = 0
    // goes into SlideBuf[1] rather than LoadBuf.
    for (std::size_t j = 1; j < ideal.size(); ++j) {
        cal.LoadBuf[j] = std::make_unique<VectMaxC>();
        for (int k = 0; k < 3; ++k)
            (*cal.LoadBuf[j])[static_cast<std::size_t>(k)] = ToCx(box[k].Measure(ideal[j][k]));
    }
    if (withLoad) {
        cal.SlideBuf[1] = std::make_unique<VectMaxC>();
        for (int k = 0; k < 3; ++k)
            (*cal.SlideBuf[1])[static_cast<std::size_t>(k)] = ToCx(box[k].Measure(0));
    }
}

// Free-space wavelength in metres; the factor 10 turns the stored units into Hz. At 2 GHz this is
// 0.15 m.
long double Lambda(int k) {
    return C0 / (SweepFreqs[k] * 10.0L);
}

} // namespace

TEST(RflCalRecal, ThreeTermsFromExactStandards) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys; // kit changes
        bool load;
    } cases[] = {
        {"built-in kit: load, short, offset open", {}, true},
        {"short, open, capacitor, no load",
         {{"Typ0", ""}, {"Typ3", "CAPACITOR"}, {"Value3", "12"}},
         false},
        {"load and four standards",
         {{"Typ3", "INDUCTOR"}, {"Value3", "20"}, {"Typ4", "SHORT"}, {"Value4", "15"}},
         true},
    };
    for (const auto& c : cases) {
        auto cal = NewCal();
        TRflEta& et = cal->Recal.Et;
        // Only the no-load case starts from an empty kit; the other two keep the built-in load,
        // short and offset open and change it through keys.
        if (!c.load)
            et.ClearStandards();
        // The "Typ0" entry only labels the no-load case and is never sent to the kit.
        for (const auto& kv : c.keys)
            if (std::string(kv.first) != "Typ0")
                et.ProcessKey(kv.first, kv.second);
        if (!c.load) {
            et.ProcessKey("Typ1", "SHORT");
            et.ProcessKey("Typ2", "OPEN");
        }
        // The box differs at each of the three frequencies, so each point has to be solved on its
        // own.
        ErrorBox box[3] = {BoxAt(0), BoxAt(1), BoxAt(2)};
        // Ideal reflections by the textbook formulas.
        std::vector<std::vector<C>> ideal(static_cast<std::size_t>(et.Count) + 1,
                                          std::vector<C>(3));
        for (int k = 0; k < 3; ++k) {
            // Angular frequency in rad/s from the stored 10 Hz units.
            const long double w = 2 * Pi * SweepFreqs[k] * 10.0L;
            ideal[1][static_cast<std::size_t>(k)] = -1;
            // An open offset by 0.6 mm: magnitude 1, phase -4π·0.6 mm/λ, which is about -0.050 rad
            // at 2 GHz.
            ideal[2][static_cast<std::size_t>(k)] = std::polar(1.0L, -4 * Pi * 0.6e-3L / Lambda(k));
            if (et.Count >= 3) {
                const bool cap = et.Std[3].Typ == "CAPACITOR";
                // 12 pF or 20 nH, whichever the key set, seen against 50 ohm.
                const C Z = cap ? C(0, -1 / (w * 12e-12L)) : C(0, w * 20e-9L);
                ideal[3][static_cast<std::size_t>(k)] = (Z - 50.0L) / (Z + 50.0L);
            }
            // A short offset by 15 mm: π minus the round trip of the offset.
            if (et.Count >= 4)
                ideal[4][static_cast<std::size_t>(k)] =
                    std::polar(1.0L, Pi - 4 * Pi * 15e-3L / Lambda(k));
        }
        Measure(*cal, ideal, c.load, box);
        // Distinct sentinels in the sweep copies, with C4[0] = -1, so the test can see that the
        // computation copies the sweep values onto the new three-point grid.
        for (int k = 0; k < 3; ++k)
            cal->SwC4[static_cast<std::size_t>(k)] = 100 + k;
        cal->C4[0] = -1;

        // The last argument is the number of load readings in SlideBuf: 1 when the fixed load is
        // measured, 0 when it is not.
        ASSERT_TRUE(cal->ComputeRecal(SweepFreqs, 3, c.load ? 1 : 0)) << c.what;
        EXPECT_EQ(cal->NCal, 3) << c.what;
        for (int k = 0; k < 3; ++k) {
            const std::size_t p = static_cast<std::size_t>(k);
            EXPECT_EQ(cal->CalFreq[p], SweepFreqs[k]);
            EXPECT_EQ(cal->C4[p], 100 + k); // the master now lives on the sweep grid
            EXPECT_TRUE(CNear(C(cal->E1re[p], cal->E1im[p]), box[k].e1, 1e-13L)) << c.what;
            EXPECT_TRUE(CNear(C(cal->E2re[p], cal->E2im[p]), box[k].e2, 1e-13L)) << c.what;
            EXPECT_TRUE(CNear(C(cal->E3re[p], cal->E3im[p]), box[k].e3(), 1e-13L)) << c.what;
            // A device measured through the box reads back as itself.
            for (const C dut : Reflections) {
                // Each known device passes through the box and back through ApplyRecal, which must
                // invert the box to 1e-12.
                complex g = ToCx(box[k].Measure(dut));
                cal->ApplyRecal(g, k);
                EXPECT_TRUE(CNear(FromCx(g), dut, 1e-12L)) << c.what << " point " << k;
            }
        }
        // Computing the terms stores the open's phase at the last point, 2 GHz, where it can be
        // checked against the textbook value.
        EXPECT_TRUE(NearAbs(et.Std[2].Phase, -4 * Pi * 0.6e-3L / Lambda(2), 1e-15L));
        EXPECT_EQ(et.Std[2].Mag, 1);
    }
}

TEST(RflCalRecal, AKitWithMoreStandardsThanBuffersUsesTheFirstFive) {
    auto cal = NewCal();
    TRflEta& et = cal->Recal.Et;
    et.ClearStandards();
    // Six standards but only five measurement buffers; index 0 is empty because the kit counts
    // from 1.
    const char* types[7] = {"", "SHORT", "OPEN", "CAPACITOR", "INDUCTOR", "SHORT", "OPEN"};
    for (int j = 1; j <= 6; ++j)
        et.ProcessKey("Typ" + std::to_string(j), types[j]);
    et.ProcessKey("Value3", "12");
    et.ProcessKey("Value4", "20");
    et.ProcessKey("Value5", "15");
    // The kit reports all six standards, even though the buffers end at five.
    ASSERT_EQ(et.Count, 6);
    ErrorBox box[3] = {BoxAt(0), BoxAt(1), BoxAt(2)};
    std::vector<std::vector<C>> ideal(6, std::vector<C>(3));
    // The ideals come from the kit's own StandardPhase with unit magnitude, so the test does not
    // depend on any per-type formula.
    for (int k = 0; k < 3; ++k)
        for (int j = 1; j <= 5; ++j)
            ideal[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)] =
                std::polar(1.0L, et.StandardPhase(j, SweepFreqs[k] * 10.0L));
    Measure(*cal, ideal, false, box);
    // A stale refusal text, to show that a successful computation clears it.
    cal->RecalRefusal = "left over";

    ASSERT_TRUE(cal->ComputeRecal(SweepFreqs, 3, 0));
    EXPECT_TRUE(cal->RecalRefusal.empty());
    for (int k = 0; k < 3; ++k) {
        const std::size_t p = static_cast<std::size_t>(k);
        EXPECT_TRUE(CNear(C(cal->E1re[p], cal->E1im[p]), box[k].e1, 1e-13L));
        EXPECT_TRUE(CNear(C(cal->E2re[p], cal->E2im[p]), box[k].e2, 1e-13L));
        EXPECT_TRUE(CNear(C(cal->E3re[p], cal->E3im[p]), box[k].e3(), 1e-13L));
    }
    // The sixth standard was never asked for its phase.
    EXPECT_EQ(et.Std[6].Mag, 0);
}

TEST(RflCalRecal, SlidingLoadGivesDirectivityAsTheCircleCentre) {
    struct Case {
        const char* what;
        bool matchedSource; // E2 = 0: the measured circle is centred on E1 exactly
        int positions;
        long double tol;
    } cases[] = {
        {"three positions, exact circle", true, 3, 1e-12L},
        {"five positions, real error box", false, 5, 2e-3L},
    };
    for (const auto& c : cases) {
        auto cal = NewCal();
        ErrorBox box[3] = {BoxAt(0), BoxAt(1), BoxAt(2)};
        // With e2 = 0 the box maps the load positions onto a circle exactly centred on e1, radius
        // 0.03·|s21s12|; with e2 nonzero the bilinear map moves the centre, hence the looser 2e-3
        // tolerance.
        if (c.matchedSource)
            for (auto& b : box)
                b.e2 = 0;
        std::vector<std::vector<C>> ideal(3, std::vector<C>(3));
        for (int k = 0; k < 3; ++k) {
            ideal[1][static_cast<std::size_t>(k)] = -1;
            ideal[2][static_cast<std::size_t>(k)] = std::polar(1.0L, -4 * Pi * 0.6e-3L / Lambda(k));
        }
        Measure(*cal, ideal, false, box);
        // Five spread angles; the three-position case uses the first three. The + 20k in the loop
        // below turns them at each frequency.
        const long double angles[5] = {0, 100, 230, 300, 45};
        for (int p = 1; p <= c.positions; ++p) {
            cal->SlideBuf[static_cast<std::size_t>(p)] = std::make_unique<VectMaxC>();
            for (int k = 0; k < 3; ++k)
                (*cal->SlideBuf[static_cast<std::size_t>(p)])[static_cast<std::size_t>(k)] =
                    ToCx(box[k].Measure(Polar(0.03L, angles[p - 1] + 20 * k)));
        }
        // The position count tells the computation how many SlideBuf entries hold readings, all
        // starting at 1.
        ASSERT_TRUE(cal->ComputeRecal(SweepFreqs, 3, c.positions)) << c.what;
        for (int k = 0; k < 3; ++k) {
            const std::size_t p = static_cast<std::size_t>(k);
            EXPECT_TRUE(CNear(C(cal->E1re[p], cal->E1im[p]), box[k].e1, c.tol)) << c.what;
            for (const C dut : Reflections) {
                complex g = ToCx(box[k].Measure(dut));
                cal->ApplyRecal(g, k);
                EXPECT_TRUE(CNear(FromCx(g), dut, c.tol)) << c.what;
            }
        }
    }
}

TEST(RflCalRecal, StandardsThatCannotDetermineTheTermsAreRefused) {
    struct Case {
        const char* what;
        const char* second; // type of standard 2 ("" none)
        int slidePositions;
    } cases[] = {
        {"two identical shorts, no load", "SHORT", 0},
        {"a short and an open, no load", "OPEN", 0},
        {"a sliding load and one short", "", 3},
    };
    for (const auto& c : cases) {
        PromptScript script;
        auto cal = NewCal();
        TRflEta& et = cal->Recal.Et;
        et.ClearStandards();
        // Every case keeps one short as standard 1; the second standard, or the sliding load, is
        // what varies.
        et.ProcessKey("Typ1", "SHORT");
        if (*c.second)
            et.ProcessKey("Typ2", c.second);
        ErrorBox box[3] = {BoxAt(0), BoxAt(1), BoxAt(2)};
        std::vector<std::vector<C>> ideal(static_cast<std::size_t>(et.Count) + 1,
                                          std::vector<C>(3));
        // Short = -1; the open is an ideal +1 only in the short-and-open case.
        for (int j = 1; j <= et.Count; ++j)
            for (int k = 0; k < 3; ++k)
                ideal[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)] =
                    std::string(c.second) == "OPEN" && j == 2 ? C(1, 0) : C(-1, 0);
        // No load is passed here; the sliding load, if any, is added below.
        Measure(*cal, ideal, false, box);
        // The second short measured again reads a little differently.
        if (std::string(c.second) == "SHORT")
            for (int k = 0; k < 3; ++k)
                (*cal->LoadBuf[2])[static_cast<std::size_t>(k)].re += 1e-4L;
        // Three positions 120 degrees apart at radius 0.03 determine only the directivity, leaving
        // too few equations with a single short.
        for (int p = 1; p <= c.slidePositions; ++p) {
            cal->SlideBuf[static_cast<std::size_t>(p)] = std::make_unique<VectMaxC>();
            for (int k = 0; k < 3; ++k)
                (*cal->SlideBuf[static_cast<std::size_t>(p)])[static_cast<std::size_t>(k)] =
                    ToCx(box[k].Measure(Polar(0.03L, 120.0L * p)));
        }
        // A prior calibration whose values must survive the refusal.
        cal->NCal = 4;
        cal->CalFreq[0] = 123;
        cal->E1re[0] = 0.5L;

        // All three cases end in Err 64 with no table change, and the reason is put into
        // RecalRefusal rather than shown in a box.
        EXPECT_FALSE(cal->ComputeRecal(SweepFreqs, 3, c.slidePositions)) << c.what;
        EXPECT_EQ(cal->Err, 64) << c.what;
        EXPECT_EQ(cal->NCal, 4) << c.what;
        EXPECT_EQ(cal->CalFreq[0], 123) << c.what;
        EXPECT_EQ(cal->E1re[0], 0.5L) << c.what;
        // The reason is the caller's to show.
        EXPECT_TRUE(script.Prompts().empty()) << c.what;
        EXPECT_EQ(cal->RecalRefusal.rfind(
                      "The standards measured at " + FreToText(SweepFreqs[0], true), 0),
                  0u)
            << cal->RecalRefusal;
    }
}

TEST(RflCalRecal, IdentityTermsLeaveReflections) {
    auto cal = NewCal();
    // Default terms are zero; with e1 = e2 = 0 and e3 = -1 the inverse (e1 - g·e3)/(1 - g·e2)
    // gives back g, so point 7 passes every reflection through unchanged.
    cal->SwE3re[7] = -1;
    for (const C G : Reflections) {
        complex g = ToCx(G);
        cal->ApplyRecal(g, 7);
        EXPECT_TRUE(CNear(FromCx(g), G, 1e-18L));
    }
}

TEST(RflCalRecal, RefusedComputationsChangeNothing) {
    struct Case {
        const char* what;
        int32_t err;
        const char* reason; // start of the reason given
    } cases[] = {
        {"no standards", 70, "The recalibration kit holds no standards"},
        {"gap in the kit", 70, "The recalibration kit is damaged"},
        {"waveguide below cutoff", 79, "The phase of standard #1"},
        {"all measurements alike", 64, "The standards measured at 10"},
    };
    for (const auto& c : cases) {
        PromptScript script;
        auto cal = NewCal();
        TRflEta& et = cal->Recal.Et;
        const std::string what = c.what;
        // The case name selects the kit defect; "all measurements alike" keeps the default kit.
        if (what == "no standards")
            et.ClearStandards();
        if (what == "gap in the kit")
            et.ProcessKey("Typ4", "SHORT");
        if (what == "waveguide below cutoff")
            et.ProcessKey("Conn", "22.86"); // 10 MHz .. 2 GHz are far below 6.56 GHz
        // Identical readings, 0.1+0.1j, fill every buffer used (up to five), so only the kit check
        // or the solve can refuse.
        for (int j = 1; j <= std::min<int>(et.Count, 5); ++j) {
            cal->LoadBuf[static_cast<std::size_t>(j)] = std::make_unique<VectMaxC>();
            cal->LoadBuf[static_cast<std::size_t>(j)]->fill(ComplexMake(0.1L, 0.1L));
        }
        cal->SlideBuf[1] = std::make_unique<VectMaxC>();
        cal->SlideBuf[1]->fill(ComplexMake(0.1L, 0.1L));
        // Both the calibration grid and its sweep copy carry sentinels, so a partial write to
        // either would show.
        cal->NCal = 4;
        cal->CalFreq[0] = 123;
        cal->E1re[0] = 0.5L;
        cal->SwE1re[0] = 0.25L;
        cal->RecalRefusal = "left over";

        // Each refusal gets its own Err: 70 for the kit checks, 79 for the waveguide phase, 64 for
        // the unsolvable data.
        EXPECT_FALSE(cal->ComputeRecal(SweepFreqs, 3, 1)) << c.what;
        EXPECT_EQ(cal->Err, c.err) << c.what;
        EXPECT_EQ(cal->NCal, 4) << c.what;
        EXPECT_EQ(cal->CalFreq[0], 123) << c.what;
        EXPECT_EQ(cal->E1re[0], 0.5L) << c.what;
        EXPECT_EQ(cal->SwE1re[0], 0.25L) << c.what;
        EXPECT_TRUE(script.Prompts().empty()) << c.what;
        EXPECT_EQ(cal->RecalRefusal.rfind(c.reason, 0), 0u) << cal->RecalRefusal;
    }
}

// --- Switching -------------------------------------------------------------------------------

TEST(RflCalRecalSwitch, SwitchingOnUsesTheCurrentFrequencyTable) {
    auto cal = NewCal();
    std::vector<int> rows;
    std::vector<bool> switched;
    cal->RefreshStatusRow = [&rows](int32_t r) { rows.push_back(r); };
    cal->OnRecalSwitched = [&switched](bool on) { switched.push_back(on); };
    SetGrid(*cal, {100, 200, 300}, {1, 3, 7});
    cal->Zref[1] = 75;

    // With Enabled false, SwitchRecal(true) neither switches nor calls either callback.
    cal->SwitchRecal(true); // nothing in memory: stays off
    EXPECT_FALSE(cal->Recal.IsOn);
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(switched.empty());

    // Interpolating onto the first table and switching on and then off records the first two
    // callback calls.
    cal->Recal.Enabled = true;
    const std::vector<int32_t> first = {100, 200, 300};
    cal->InterpolateToSweep(first.data(), 0, 2);
    // Switching on and off each refresh status row 5 and report the new state.
    cal->SwitchRecal(true);
    cal->SwitchRecal(false);
    // The table changes while the correction is off.
    const std::vector<int32_t> second = {150, 250};
    cal->InterpolateToSweep(second.data(), 0, 1);
    // Switching on again interpolates the terms onto the table in use now: 150 gives 10·2 = 20 and
    // 250 gives 10·5 = 50, not the values of the earlier table.
    cal->SwitchRecal(true);
    EXPECT_TRUE(cal->Recal.IsOn);
    // These values mean the terms follow the current sweep rather than being kept from before.
    EXPECT_EQ(cal->SwE1re[0], 20);
    EXPECT_EQ(cal->SwE1re[1], 50);
    EXPECT_TRUE(cal->Renorm[1]);
    EXPECT_TRUE(NearAbs(cal->Rho[1], 0.2L, 1e-18L));
    // Switching on also renormalises: Zref[1] = 75 against the 50 ohm system gives Rho 0.2.
    EXPECT_EQ(switched, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(rows, (std::vector<int>{5, 5, 5}));
}

// --- The "*.rcl" file ------------------------------------------------------------------------

namespace {

// Pointers to members, so that SetMaster and Fixture can fill and write all eleven coefficient
// arrays in a loop, in this order.
constexpr VectMaxF TRflCal::*Coefs[11] = {&TRflCal::C1, &TRflCal::C2,  &TRflCal::C3, &TRflCal::C4,
                                          &TRflCal::C5, &TRflCal::C6,  &TRflCal::C7, &TRflCal::C8,
                                          &TRflCal::C9, &TRflCal::C10, &TRflCal::C11};

// Little-endian 80-bit extended, as the x87 keeps it in its first ten bytes.
void PutExt(std::string& b, long double v) {
    // Zero-filled before the copy, so the bytes written do not depend on whatever was in the
    // buffer.
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &v, sizeof v);
    b.append(reinterpret_cast<const char*>(raw), 10);
}
// Little-endian 4-byte integer, low byte first, with negative values written in two's complement
// through the unsigned cast.
void PutI32(std::string& b, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        b += static_cast<char>((u >> (8 * i)) & 0xff);
}
// A length byte followed by the text and zero padding, width + 1 bytes in all; the length must not
// exceed width.
void PutStr(std::string& b, const std::string& s, std::size_t width) {
    b += static_cast<char>(s.size());
    b += s;
    b.append(width - s.size(), '\0');
}
// Pads to the next multiple of 175: from 33 bytes it appends 142, and at an exact multiple it
// appends nothing.
void PadRecord(std::string& b) {
    b.append(175 - b.size() % 175 == 175 ? 0 : 175 - b.size() % 175, '\0');
}

// 100, 200, 300 and 400 MHz in 10 Hz units; recalibration points must lie within this range.
const int32_t MasterFreqs[4] = {10000000, 20000000, 30000000, 40000000};

// A master calibration with C_k[i] = k + i/8 on 100..400 MHz.
void SetMaster(TRflCal& cal) {
    // With k counted from 1: C1 at i = 1 is 1.125 and C11 at i = 2 is 11.25, which the load test
    // below checks.
    cal.NCal = 4;
    for (std::size_t i = 0; i < 4; ++i) {
        cal.CalFreq[i] = MasterFreqs[i];
        for (int k = 0; k < 11; ++k)
            (cal.*Coefs[k])[i] = (k + 1) + i / 8.0L;
    }
}

// One point record: a frequency and six error terms, e1, e2 and e3 as real and imaginary parts.
struct FixturePoint {
    int32_t fre;
    long double e[6];
};

// A recalibration file built from its layout byte by byte.
std::string Fixture(const std::vector<FixturePoint>& points,
                    const std::string& ident = "SIXPORT RECALIBRATION FILE V 02") {
    std::string b;
    // Record kind 0, the identification: 1 + 32 bytes, padded to 175.
    b += '\0';
    PutStr(b, ident, 31);
    // Ends the first record at byte 175, where record kind 1 must begin.
    PadRecord(b);
    // Record kind 1: Zref[1] and Cutoff[1] (10 bytes each), the connector in 21 bytes and the
    // comment in 81, 123 bytes padded to 175.
    b += '\1';
    PutExt(b, 75); // Zref[1]
    PutExt(b, 0);  // Cutoff[1]
    PutStr(b, "APC7", 20);
    PutStr(b, "Test recal", 80);
    PadRecord(b);
    // Each point record is 1 + 4 + 6·10 + 11·10 = 175 bytes, so it needs no padding.
    for (const auto& p : points) {
        b += '\2';
        PutI32(b, p.fre);
        for (long double v : p.e)
            PutExt(b, v);
        // The master coefficients at the point's own frequency.
        const std::size_t i = p.fre == MasterFreqs[1] ? 1 : 2;
        for (int k = 0; k < 11; ++k)
            PutExt(b, (k + 1) + i / 8.0L);
    }
    return b;
}

// 200 and 300 MHz, inside the master range of 100–400 MHz.
const std::vector<FixturePoint> TwoPoints = {
    {20000000, {0.01L, -0.02L, 0.125L, 0.0625L, -0.9L, 0.05L}},
    {30000000, {0.03L, -0.04L, 0.15L, 0.07L, -0.85L, 0.1L}},
};

} // namespace

TEST(RflCalRecalFile, LoadsTheLayoutAndSavesItByteForByte) {
    TempHome home;
    PromptScript script;
    auto cal = NewCal();
    SetMaster(*cal);
    std::vector<int> rows;
    cal->RefreshStatusRow = [&rows](int32_t r) { rows.push_back(r); };
    const std::string fixture = Fixture(TwoPoints);
    // Two padded records and two point records of 175 bytes each: 700 bytes.
    ASSERT_EQ(fixture.size(), 4u * 175u);
    const std::string in = home.WriteFile("in.rcl", fixture);
    const std::string out = home.Path() + "/out.rcl";

    // In order: the load dialog, OK on the info box, No to text export, the save dialog, then the
    // comment for the save.
    script.File(in).Button(mrOk).Button(mrNo).File(out).Text("Test recal");
    // Mode 1 loads: the file replaces the grid and the coefficients, and switches the correction
    // on.
    ASSERT_TRUE(cal->SaveLoadRecal(1, false));
    EXPECT_TRUE(cal->Recal.Enabled);
    EXPECT_TRUE(cal->Recal.IsOn);
    EXPECT_EQ(rows, std::vector<int>{5});
    EXPECT_EQ(cal->Recal.Path, in);
    ASSERT_EQ(cal->NCal, 2);
    EXPECT_EQ(cal->CalFreq[0], 20000000);
    EXPECT_EQ(cal->CalFreq[1], 30000000);
    // 1 + 1/8 from the first point record.
    EXPECT_EQ(cal->C1[0], 1.125L);
    EXPECT_EQ(cal->C11[1], 11.25L);
    for (std::size_t i = 0; i < 2; ++i) {
        const long double* e = TwoPoints[i].e;
        EXPECT_EQ(cal->E1re[i], e[0]);
        EXPECT_EQ(cal->E1im[i], e[1]);
        EXPECT_EQ(cal->E2re[i], e[2]);
        EXPECT_EQ(cal->E2im[i], e[3]);
        EXPECT_EQ(cal->E3re[i], e[4]);
        EXPECT_EQ(cal->E3im[i], e[5]);
        EXPECT_EQ(cal->SwE3im[i], e[5]);
    }
    EXPECT_EQ(cal->Zref[1], 75);
    EXPECT_EQ(cal->Cutoff[1], 0);
    EXPECT_EQ(cal->Recal.Et.Conn, "APC7");
    EXPECT_EQ(cal->Recal.Info, "Test recal");
    const auto boxes = script.Of(PromptScript::Kind::Message);
    ASSERT_EQ(boxes.size(), 2u);
    // The info box shows the comment, the connector and the reference impedance from record kind
    // 1.
    EXPECT_EQ(boxes[0].text, "Test recal\r\nConnector: APC7\r\nZ0 = 75 ohm");
    EXPECT_EQ(boxes[0].type, TMsgDlgType::Information);
    EXPECT_EQ(boxes[1].text, "Export recalibration data as text file?");

    // Mode 0 saves to the second scripted path.
    ASSERT_TRUE(cal->SaveLoadRecal(0, false));
    // With the same comment, the saved bytes equal the fixture exactly, which proves that each
    // field and its padding round-trips.
    EXPECT_EQ(ReadWholeFile(out), fixture);
    const auto inputs = script.Of(PromptScript::Kind::Input);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].caption, "Enter comment");
    EXPECT_EQ(inputs[0].text, "Comment:");
    const auto files = script.Of(PromptScript::Kind::File);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].file.Title, "Load Recalibration File");
    EXPECT_EQ(files[0].file.FileName, "1.eta");
    EXPECT_EQ(files[1].file.Title, "Save Recalibration File");
    EXPECT_EQ(files[1].file.Filter, "Recalib file (*.rcl)|*.rcl|Any file (*.*)|*.*");
    EXPECT_EQ(files[1].file.FileName, "in.rcl");
    EXPECT_TRUE(script.AllAnswered());
}

TEST(RflCalRecalFile, DirectLoadAsksNothing) {
    TempHome home;
    PromptScript script;
    auto cal = NewCal();
    SetMaster(*cal);
    // The direct form loads Recal.Path with no dialog or box.
    cal->Recal.Path = home.WriteFile("d.rcl", Fixture(TwoPoints));
    ASSERT_TRUE(cal->SaveLoadRecal(1, true));
    EXPECT_TRUE(cal->Recal.IsOn);
    EXPECT_EQ(cal->NCal, 2);
    EXPECT_TRUE(script.Prompts().empty());
    cal->Err = 64;
    // Any mode other than 0 or 1 returns false and leaves Err and the state untouched.
    EXPECT_FALSE(cal->SaveLoadRecal(2, true));
    EXPECT_EQ(cal->Err, 64); // an unknown mode does nothing at all
    EXPECT_TRUE(cal->Recal.IsOn);
}

TEST(RflCalRecalFile, RefusedFilesChangeNothing) {
    TempHome home;
    // 50 MHz lies below the master's first frequency of 100 MHz.
    std::string below = Fixture({{5000000, {}}, TwoPoints[1]});
    // One unit of 10 Hz above the master's last frequency.
    std::string above = Fixture({TwoPoints[0], {40000001, {}}});
    std::string truncated = Fixture(TwoPoints);
    // Cutting ten bytes leaves the last point record short.
    truncated.resize(truncated.size() - 10);
    struct Case {
        const char* name;
        std::string bytes;
        int32_t err;
        const char* message;
    } cases[] = {
        {"ident.rcl", Fixture(TwoPoints, "SIXPORT RECALIBRATION FILE V 03"), 67,
         "Incorrect recalibration file: "},
        {"kind.rcl", Fixture(TwoPoints).substr(175), 67, "Incorrect recalibration file: "},
        {"below.rcl", below, 69, "Invalid data in recalibration file "},
        {"above.rcl", above, 69, "Invalid data in recalibration file "},
        {"nopoints.rcl", Fixture({}), 69, "Invalid data in recalibration file "},
        {"truncated.rcl", truncated, 69, "Invalid data in recalibration file "},
        {"", "", 68, "Recalibration file not found: "},
    };
    // Each case starts from a master calibration with the correction on, so a rejected file must
    // leave all of it as it was.
    for (const auto& c : cases) {
        PromptScript script;
        auto cal = NewCal();
        SetMaster(*cal);
        cal->Recal.Enabled = true;
        cal->Recal.IsOn = true;
        std::vector<int> switched;
        cal->OnRecalSwitched = [&switched](bool on) { switched.push_back(on ? 1 : 0); };
        cal->E1re[0] = 0.5L;
        cal->SwE1re[0] = 0.25L;
        // The empty name stands for a path that is never written.
        const std::string path =
            *c.name ? home.WriteFile(c.name, c.bytes) : home.Path() + "/missing.rcl";
        // The file dialog gives the path, and OK closes the error box.
        script.File(path).Button(mrOk);
        EXPECT_FALSE(cal->SaveLoadRecal(1, false)) << c.name;
        EXPECT_EQ(cal->Err, c.err) << c.name;
        const auto boxes = script.Of(PromptScript::Kind::Message);
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0].text, c.message + path);
        EXPECT_EQ(boxes[0].type, TMsgDlgType::Error);
        // The recalibration in use stays as it was, switched on.
        EXPECT_TRUE(cal->Recal.Enabled) << c.name;
        EXPECT_TRUE(cal->Recal.IsOn) << c.name;
        EXPECT_TRUE(switched.empty()) << c.name;
        EXPECT_EQ(cal->NCal, 4) << c.name;
        EXPECT_EQ(cal->CalFreq[0], MasterFreqs[0]) << c.name;
        EXPECT_EQ(cal->C1[0], 1) << c.name;
        EXPECT_EQ(cal->E1re[0], 0.5L) << c.name;
        EXPECT_EQ(cal->SwE1re[0], 0.25L) << c.name;
        // 50 ohm and "NM" are what a new TRflCal holds, so the rejected file's 75 ohm and APC7
        // must not have been taken over.
        EXPECT_EQ(cal->Zref[1], 50) << c.name;
        EXPECT_EQ(cal->Recal.Et.Conn, "NM") << c.name;
    }

    PromptScript script;
    auto cal = NewCal();
    cal->Recal.Enabled = true;
    cal->Recal.IsOn = true;
    // Cancelling the file dialog returns false with no box and no change of state.
    script.CancelFile();
    EXPECT_FALSE(cal->SaveLoadRecal(1, false));
    EXPECT_TRUE(cal->Recal.Enabled);
    EXPECT_TRUE(cal->Recal.IsOn);
    EXPECT_TRUE(script.Of(PromptScript::Kind::Message).empty());
}

TEST(RflCalRecalFile, SaveReportsAFailureToWrite) {
    TempHome home;
    PromptScript script;
    auto cal = NewCal();
    SetMaster(*cal);
    const std::string bad = home.Path() + "/no/folder/x.rcl";
    // The save dialog is cancelled first, and then a path in a folder that does not exist is
    // given.
    script.CancelFile().File(bad).Button(mrOk);
    // A cancelled save counts as success.
    EXPECT_TRUE(cal->SaveLoadRecal(0, false)); // cancelled
    // The failed write shows one box and asks for no comment.
    EXPECT_FALSE(cal->SaveLoadRecal(0, false));
    const auto boxes = script.Of(PromptScript::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File rewrite error: " + bad);
    EXPECT_TRUE(script.Of(PromptScript::Kind::Input).empty());
    EXPECT_TRUE(script.AllAnswered());
}

// --- Text export -----------------------------------------------------------------------------

namespace {

// Two points whose S21 S12 turns from 60 to 40 degrees over 100 MHz: S21
// itself turns by -10 degrees, a delay of 10/360 / 1e8 s.
std::unique_ptr<TRflCal> ExportCal() {
    auto cal = NewCal();
    cal->NCal = 2;
    cal->CalFreq[0] = 100000000;
    cal->CalFreq[1] = 110000000;
    for (std::size_t k = 0; k < 2; ++k) {
        const C e1(0.1L, 0), e2(0, 0.2L);
        // s21s12 = 0.25 at 60 then 40 degrees, so S21 = 0.5 at 30 then 20 degrees; e3 is built
        // from it as e1·e2 - s21s12, the same way ErrorBox does.
        const C e3 = e1 * e2 - Polar(0.25L, k == 0 ? 60 : 40);
        cal->E1re[k] = e1.real();
        cal->E1im[k] = e1.imag();
        cal->E2re[k] = e2.real();
        cal->E2im[k] = e2.imag();
        cal->E3re[k] = e3.real();
        cal->E3im[k] = e3.imag();
    }
    return cal;
}

// S11 is e1 (0.1 at 0 degrees) and S22 is e2 (0.2 at 90 degrees). GrDel_ns is 10/360/1e8 s =
// 0.27777778 ns, and the last point repeats it. Frequencies are in Hz, with three-digit exponents.
const char* const ExportExpected =
    "# \r\n"
    "% bench cable\r\n"
    "S/No, \tFreq (Hz), \tS11.mag, \tS11.arg, \tS22.mag, \tS22.arg, \tS21.mag, \tS21.arg, "
    "\tGrDel_ns, \r\n"
    "================================================================\r\n"
    "*   0 \t   1.0000000E+009 \t 1.0000000E-001 \t 0.0000000E+000 \t 2.0000000E-001 \t "
    "9.0000000E+001 \t 5.0000000E-001 \t 3.0000000E+001 \t 2.7777778E-001 ;\r\n"
    "*   1 \t   1.1000000E+009 \t 1.0000000E-001 \t 0.0000000E+000 \t 2.0000000E-001 \t "
    "9.0000000E+001 \t 5.0000000E-001 \t 2.0000000E+001 \t 2.7777778E-001 ;\r\n"
    "END\r\n";

} // namespace

TEST(RflCalRecalExport, TableOfTheErrorBox) {
    EXPECT_EQ(ExportCal()->RecalExportText("bench cable"), ExportExpected);
}

TEST(RflCalRecalExport, ExportNeedsTheCorrectionOn) {
    TempHome home;
    PromptScript script;
    auto cal = ExportCal();
    const std::string path = home.Path() + "/e.gra";
    script.Button(mrOk).File(path).Text("bench cable");
    // With the correction off, the export shows only the box that the first OK answers, and writes
    // nothing.
    cal->ExportRecalText();
    EXPECT_TRUE(ReadWholeFile(path).empty());
    cal->Recal.Enabled = true;
    cal->Recal.IsOn = true;
    // With the correction on, the file dialog and the comment prompt follow, and the table is
    // written.
    cal->ExportRecalText();
    EXPECT_EQ(ReadWholeFile(path), ExportExpected);
    const auto boxes = script.Of(PromptScript::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Recalibration must be activated to export Recal data");
    const auto files = script.Of(PromptScript::Kind::File);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].file.Title, "Export Recalibration Data as Text");
    EXPECT_EQ(files[0].file.DefaultExt, "gra");
    EXPECT_EQ(files[0].file.FileName, "1");
    EXPECT_EQ(script.Of(PromptScript::Kind::Input)[0].caption, "Enter Comment");
    EXPECT_TRUE(script.AllAnswered());
}

TEST(RflCalRecalExport, ClassicExponentForm) {
    struct Case {
        long double x;
        int width, precision;
        const char* text;
    } cases[] = {
        {1e9L, 17, 8, "   1.0000000E+009"},
        {0, 15, 8, " 0.0000000E+000"},
        {-0.5L, 15, 8, "-5.0000000E-001"},
        {12345678.5L, 15, 8, " 1.2345679E+007"}, // a half rounds away from zero
        {-12345678.5L, 15, 8, "-1.2345679E+007"},
        {9.99999996L, 15, 8, " 1.0000000E+001"},
        {1.5e-100L, 15, 8, " 1.5000000E-100"},
        {123.456L, 1, 3, "1.23E+002"},
    };
    // The exponent always has a sign and three digits; precision counts significant digits; a
    // positive value gets a leading space; 9.99999996 rounds up into the next exponent; and a
    // width smaller than the text does not cut it.
    for (const auto& c : cases)
        EXPECT_EQ(FormatExpClassic(c.x, c.width, c.precision), c.text);
}

TEST(RflCalGroupDelay, SlopeOfThePhaseWithEndExtrapolated) {
    // Linear phase of a 2 ns delay, then a bend.
    const int32_t f[4] = {100000000, 110000000, 130000000, 130000000};
    const long double tau = 2e-9L;
    long double phase[4];
    // Phase = -2π·f·τ, with f converted from 10 Hz units; a 2 ns delay gives a linear phase.
    for (int i = 0; i < 3; ++i)
        phase[i] = -2 * Pi * f[i] * 10.0L * tau;
    phase[2] -= 0.1L; // extra turn over the second step
    // A repeated frequency with the same phase: the slope over it cannot be formed.
    phase[3] = phase[2];
    long double delay[4] = {};
    // Each delay from index 1 on comes from the phase slope over the preceding step, in ns.
    RecalGroupDelay(f, phase, 4, delay);
    // The step from 110 to 130 MHz stored is 2e8 Hz, and the extra 0.1 rad adds 0.1/(2π·2e8) s,
    // about 0.0796 ns.
    const long double d2 = 2 + 0.1L / (2 * Pi * 2e8L) * 1e9L;
    EXPECT_TRUE(NearAbs(delay[1], 2, 1e-12L));
    EXPECT_TRUE(NearAbs(delay[2], d2, 1e-12L));
    EXPECT_TRUE(NearAbs(delay[3], d2, 1e-12L)); // equal frequencies: no new slope
    // Extrapolated back by the slope of delay over frequency.
    EXPECT_TRUE(NearAbs(delay[0], 2 + (d2 - 2) * (-1e8L) / 2e8L, 1e-12L));

    // With two points, the first delay is extrapolated from the second alone, so both are equal.
    long double two[2] = {};
    RecalGroupDelay(f, phase, 2, two);
    EXPECT_EQ(two[0], two[1]);
}
