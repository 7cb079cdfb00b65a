/*
 * Feeds TRflDet the detector block of a master calibration file through a text file in a temporary
 * home, then checks what it keeps. That covers header fields, four detector codes, per-detector
 * coefficient tables scaled by the block's divisor, and a temperature model, then how these laws
 * are evaluated at a sensor voltage. Most tests edit one spot of a good block with Replace and
 * compare the outcome. Several also check where the reader leaves the file, since the calibration
 * reader carries on from that line. A refused block must still be read to its end and leave finite
 * values.
 */
#include "core/RflDet.h"

#include "core/FilesWin.h"
#include "support/Near.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A detector block as it follows the "<" line of the master calibration,
// then the line the calibration reader expects next.
const char* const GoodBlock = "NONLINEARITY AND TEMP AUTOCAL\r\n"
                              "Six-port detectors, unit 0815\r\n"
                              "2 0.75\r\n"
                              "ABCDEFGHIJ\r\n"
                              "  Schottky , zero bias\r\n"
                              "1.5 2.5\r\n"
                              "1230 1231 1232 1233 codes\r\n"
                              "1000 0.5\r\n"
                              "! detector 1\r\n"
                              "measured at 25 C\r\n"
                              "\r\n"
                              "@ Calib Data\r\n"
                              "0 1000 100 10 ;\r\n"
                              "1 50 -5 ;\r\n"
                              "2 2 0 0 0 0 0 0 0 9 ;\r\n"
                              "-1 end of rows\r\n"
                              "! detector 2\r\n"
                              "@ Calib Data\r\n"
                              "0 2000 ;\r\n"
                              "1 100 10 ;\r\n"
                              "#\r\n"
                              "! detector 3\r\n"
                              "@ Calib Data\r\n"
                              "0 3000 ;\r\n"
                              "1 150 ;\r\n"
                              "#\r\n"
                              "! reference detector\r\n"
                              "@ Calib Data\r\n"
                              "0 4000 ;\r\n"
                              "1 200 ;\r\n"
                              "#\r\n"
                              "& end of detectors\r\n"
                              "temperature sensor\r\n"
                              "@\r\n"
                              "2000 400 8\r\n"
                              "240 45 1.2 junk\r\n"
                              "16 24\r\n"
                              "E\r\n";

// Replaces only the first occurrence, and fails the test when the text is absent, so a stale
// pattern cannot quietly leave the good block unchanged.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    const auto p = s.find(from);
    EXPECT_NE(p, std::string::npos) << from;
    if (p != std::string::npos)
        s.replace(p, from.size(), to);
    return s;
}

// Keeps the file open after reading, so NextLine shows the line the block reader stopped before.
struct Reader {
    TempHome home;
    TTextFile f;
    TRflDet det;
    void Read(const std::string& text) {
        ASSERT_TRUE(f.Open(home.WriteFile("RFL.CAL", text)));
        det.ReadDetectorFile(f);
    }
    std::string NextLine() {
        std::string s;
        f.ReadLine(s);
        return s;
    }
};

// The divisor 1000 scales each row. Detector 1's row 0 "1000 100 10" gives 1, 0.1 and 0.01, and
// row 1 "50 -5" gives 0.05 and -0.005. Each detector's first row starts with 1000 times its
// number, so its c0 runs from 1 to 4. The code text keeps its first eight characters, and the free
// text is trimmed and cut at its comma.
TEST(RflDetBlock, ReadsHeaderCodesTablesAndTemperatureModel) {
    Reader r;
    r.Read(GoodBlock);
    const TRflDet& d = r.det;
    EXPECT_EQ(d.Err, 0);
    EXPECT_TRUE(d.TempValid);
    EXPECT_EQ(d.BlockInfo.str(), "Six-port detectors, unit 0815");
    EXPECT_EQ(d.BlockMode, 2);
    EXPECT_EQ(d.BlockReal1, 0.75L);
    EXPECT_EQ(d.BlockCode.str(), "ABCDEFGH");
    EXPECT_EQ(d.BlockText.str(), "Schottky");
    EXPECT_EQ(d.BlockReal2, 1.5L);
    EXPECT_EQ(d.BlockReal3, 2.5L);
    EXPECT_EQ(d.CoefDivisor, 1000.0L);
    for (int k = 0; k < 4; ++k) {
        const TRflDetector& D = d.Dets[k];
        EXPECT_EQ(D.DetCode, 1230.0L + k) << k;
        EXPECT_TRUE(D.Law.Valid) << k;
        // AUTOCAL after the signature gives an autocal law whose rows start at 0.
        EXPECT_TRUE(D.Law.Autocal) << k;
        EXPECT_EQ(D.Law.Nstart, 0) << k;
        EXPECT_EQ(D.Law.Vnorm, 0.5L) << k;
        EXPECT_DOUBLE_EQ(D.T[0][0], (k + 1) * 1.0) << k;
    }
    const TRflDetector& D1 = d.Dets[0];
    EXPECT_EQ(D1.Law.Npolyn, 2);
    EXPECT_EQ(D1.Deg[0], 2);
    EXPECT_DOUBLE_EQ(D1.T[0][1], 0.1);
    EXPECT_DOUBLE_EQ(D1.T[0][2], 0.01);
    EXPECT_EQ(D1.Deg[1], 1);
    EXPECT_DOUBLE_EQ(D1.T[1][1], -0.005);
    // Nine numbers in a row: cut to the seven the table holds.
    EXPECT_EQ(D1.Deg[2], RflDetTempDeg);
    EXPECT_DOUBLE_EQ(D1.T[2][0], 0.002);
    EXPECT_DOUBLE_EQ(D1.T[2][6], 0.0);
    EXPECT_EQ(d.Dets[1].Law.Npolyn, 1);

    EXPECT_EQ(d.Temp.K0, 2000);
    EXPECT_EQ(d.Temp.K1, 400);
    EXPECT_EQ(d.Temp.N, 8);
    EXPECT_EQ(d.Temp.Slope, 240.0L);
    EXPECT_EQ(d.Temp.Offset, 45.0L);
    EXPECT_EQ(d.Temp.Vofs, 1.2L);
    // The line "16 24" gives 2 and 3, matching division by the count N of 8.
    EXPECT_EQ(d.Temp.A, 2.0L);
    EXPECT_EQ(d.Temp.B, 3.0L);
    // The calibration reader goes on with the line after the block.
    EXPECT_EQ(r.NextLine(), "E");
}

// A first line without the signature gives Err 62 and nothing valid. The reader stops right after
// that line, as the info line is what is read next.
TEST(RflDetBlock, FirstLineWithoutSignatureIsRefused) {
    Reader r;
    r.Read(Replace(GoodBlock, "NONLINEARITY AND TEMP", "LINEARITY"));
    EXPECT_EQ(r.det.Err, 62);
    EXPECT_FALSE(r.det.TempValid);
    EXPECT_FALSE(r.det.Dets[0].Law.Valid);
    EXPECT_EQ(r.NextLine(), "Six-port detectors, unit 0815");
}

// Without AUTOCAL the rows start at 1, so each section's row 0 ends its rows at once. Every table
// then keeps its cleared state: degree 0, c0 of 1 and one polynomial.
TEST(RflDetBlock, PolynomialBlockRefusesRowZeroAndSkipsALineWithoutTemp) {
    std::string text = Replace(GoodBlock, "NONLINEARITY AND TEMP AUTOCAL", "NONLINEARITY AND TEMP");
    Reader r;
    r.Read(text);
    // Row 0 is below Nstart 1: it ends the rows at once, the order stays.
    for (const auto& D : r.det.Dets) {
        EXPECT_FALSE(D.Law.Autocal);
        EXPECT_EQ(D.Law.Nstart, 1);
        EXPECT_EQ(D.Law.Npolyn, 1);
        EXPECT_EQ(D.Deg[0], 0);
        EXPECT_DOUBLE_EQ(D.T[0][0], 1.0);
    }

    // The signature itself holds "TEMP"; with another signature lacking it,
    // one more line is skipped before the code values.
    Reader r2;
    // Sig must be set before Read, because the signature is matched when the first line is read.
    r2.det.Sig = "NONLINEARITY";
    r2.Read(Replace(Replace(GoodBlock, "NONLINEARITY AND TEMP AUTOCAL", "NONLINEARITY AUTOCAL"),
                    "1.5 2.5\r\n", "1.5 2.5\r\nskipped line\r\n"));
    EXPECT_EQ(r2.det.Dets[3].DetCode, 1233.0L);
    EXPECT_TRUE(r2.det.TempValid);
}

// The numbers of a row, and the four codes, are taken across line breaks and blank lines up to the
// first non-number. Each split variant must therefore read exactly like the whole block and still
// leave the reader at E.
TEST(RflDetBlock, RowsRunOverLineBreaksUpToTheirFirstNonNumber) {
    Reader whole;
    whole.Read(GoodBlock);
    struct Case {
        const char* name;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"coefficients broken", "1 50 -5 ;\r\n", "1 50\r\n-5 ;\r\n"},
        {"blank line inside a row", "1 50 -5 ;\r\n", "1 50\r\n\r\n-5 ;\r\n"},
        {"index alone, terminator alone", "0 2000 ;\r\n", "0\r\n2000\r\n;\r\n"},
        {"long row broken", "2 2 0 0 0 0 0 0 0 9 ;\r\n", "2 2 0 0\r\n0 0 0\r\n0 0 9 ;\r\n"},
        {"code values broken", "1230 1231 1232 1233 codes\r\n", "1230 1231\r\n1232 1233 codes\r\n"},
    };
    for (const auto& c : cases) {
        Reader r;
        r.Read(Replace(GoodBlock, c.from, c.to));
        const TRflDet& d = r.det;
        EXPECT_TRUE(d.TempValid) << c.name;
        for (int j = 0; j < 4; ++j) {
            const TRflDetector& D = d.Dets[j];
            const TRflDetector& W = whole.det.Dets[j];
            EXPECT_EQ(D.DetCode, W.DetCode) << c.name << " " << j;
            EXPECT_EQ(D.Law.Npolyn, W.Law.Npolyn) << c.name << " " << j;
            EXPECT_EQ(D.Deg, W.Deg) << c.name << " " << j;
            EXPECT_EQ(D.T, W.T) << c.name << " " << j;
        }
        EXPECT_EQ(d.Dets[0].Law.Npolyn, 2) << c.name;
        EXPECT_DOUBLE_EQ(d.Dets[0].T[1][1], -0.005) << c.name;
        EXPECT_DOUBLE_EQ(d.Dets[1].T[0][0], 2.0) << c.name;
        EXPECT_EQ(d.Dets[3].DetCode, 1233.0L) << c.name;
        EXPECT_EQ(d.Temp.N, 8) << c.name;
        EXPECT_EQ(r.NextLine(), "E") << c.name;
    }
}

// A detector heading that does not match exactly leaves that detector invalid, and with it the
// whole temperature block. The following sections and the temperature model are still read.
TEST(RflDetBlock, SectionWithoutCalibDataStaysInvalid) {
    // Letter case counts, and so does a trailing blank.
    for (const char* at : {"@ calib data", "@ Calib Data "}) {
        Reader r;
        r.Read(Replace(GoodBlock, "! detector 2\r\n@ Calib Data\r\n",
                       std::string("! detector 2\r\n") + at + "\r\n"));
        EXPECT_FALSE(r.det.Dets[1].Law.Valid) << at;
        EXPECT_FALSE(r.det.TempValid) << at;
        EXPECT_TRUE(r.det.Dets[2].Law.Valid) << at;
        // Its rows were passed over, not stored.
        EXPECT_DOUBLE_EQ(r.det.Dets[1].T[0][0], 1.0) << at;
        EXPECT_EQ(r.det.Temp.N, 8) << at;
    }
}

// Index 1 followed by a word instead of coefficients resets all four tables, marks the block
// invalid and stops reading, so Temp.N keeps its start value.
TEST(RflDetBlock, RowWithoutCoefficientsClearsEveryTable) {
    Reader r;
    r.Read(Replace(GoodBlock, "1 100 10 ;\r\n", "1 none\r\n"));
    EXPECT_FALSE(r.det.TempValid);
    for (const auto& D : r.det.Dets) {
        EXPECT_EQ(D.Deg[0], 0);
        EXPECT_DOUBLE_EQ(D.T[0][0], 1.0);
        EXPECT_DOUBLE_EQ(D.T[1][0], 1.0);
        EXPECT_DOUBLE_EQ(D.T[0][1], 0.0);
    }
    // The reader stopped there: the temperature model was not read.
    EXPECT_EQ(r.det.Temp.N, 10);
}

// Each case zeroes a value that is later divided by, or makes Vnorm non-positive. Every detector
// is refused, yet Vnorm stays positive, the tables and A stay finite, and the reader still reaches
// E.
TEST(RflDetBlock, DivisionByNothingRefusesTheBlock) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"zero coefficient divisor", "1000 0.5\r\n", "0 0.5\r\n"},
        {"zero normalising voltage", "1000 0.5\r\n", "1000 0\r\n"},
        {"negative normalising voltage", "1000 0.5\r\n", "1000 -0.5\r\n"},
        {"zero temperature count", "2000 400 8\r\n", "2000 400 0\r\n"},
    };
    for (const auto& c : cases) {
        Reader r;
        r.Read(Replace(GoodBlock, c.from, c.to));
        EXPECT_FALSE(r.det.TempValid) << c.name;
        for (const auto& D : r.det.Dets) {
            EXPECT_FALSE(D.Law.Valid) << c.name;
            EXPECT_GT(D.Law.Vnorm, 0.0L) << c.name;
            EXPECT_TRUE(std::isfinite(static_cast<double>(D.T[0][0]))) << c.name;
        }
        EXPECT_TRUE(std::isfinite(static_cast<double>(r.det.Temp.A))) << c.name;
        // Read to its end all the same.
        EXPECT_EQ(r.NextLine(), "E") << c.name;
        // An invalid law passes voltages through.
        EXPECT_EQ(DetLawVoltToPower(r.det.Dets[0].Law, 0.3L), 0.3L) << c.name;
    }
}

// Npolyn is preset to 4, and a section with no rows must leave it as it was rather than reset it.
TEST(RflDetBlock, SectionWithoutRowsKeepsItsOrder) {
    Reader r;
    r.det.Dets[2].Law.Npolyn = 4;
    r.Read(Replace(GoodBlock, "0 3000 ;\r\n1 150 ;\r\n", ""));
    EXPECT_EQ(r.det.Dets[2].Law.Npolyn, 4);
    EXPECT_TRUE(r.det.TempValid);
}

TEST(RflDetBlock, MissingNormalisingVoltageGivesOne) {
    Reader r;
    r.Read(Replace(GoodBlock, "1000 0.5\r\n", "1000\r\n"));
    // "1000" then the next token ("!") is no number: both reads did not
    // succeed, the divisor is kept and Vnorm falls back to 1.
    EXPECT_EQ(r.det.CoefDivisor, 1000.0L);
    EXPECT_EQ(r.det.Dets[0].Law.Vnorm, 1.0L);
}

// EvalTemperature evaluates each row of a detector's table as a polynomial in Vt, storing the
// result in Polyn. With Vt at 0.27, detector 1's c1 is 0.05 - 0.00135 = 0.04865, and the
// temperature is 240 × 0.27 + 45 = 109.8, slope times Vt plus offset.
TEST(RflDetTemperature, LawsFollowTheSensorVoltage) {
    Reader r;
    r.Read(GoodBlock);
    TRflDet& d = r.det;
    TempDelta(d.Temp, 0.235L); // Vt = 0.235 + 1.235 - 1.2
    EXPECT_TRUE(NearAbs(d.Temp.Vt, 0.27L, 1e-15L));
    d.EvalTemperature();
    const Extended vt = d.Temp.Vt;
    const TDetLaw& L = d.Dets[0].Law;
    EXPECT_TRUE(NearRel(L.Polyn[0], 1 + 0.1L * vt + 0.01L * vt * vt, 1e-15L));
    EXPECT_TRUE(NearRel(L.Polyn[1], 0.05L - 0.005L * vt, 1e-15L));
    EXPECT_TRUE(NearRel(L.Polyn[2], 0.002L, 1e-15L));
    EXPECT_TRUE(NearRel(d.Dets[3].Law.Polyn[1], 0.2L, 1e-15L));
    EXPECT_TRUE(NearAbs(LinearTerm(d.Temp), 240 * vt + 45, 1e-12L));
    EXPECT_EQ(d.Temp.TempC, 240 * vt + 45);
}

// A default TRflDet has TempValid false, so EvalTemperature leaves Polyn untouched even with a
// voltage set.
TEST(RflDetTemperature, NothingIsEvaluatedWithoutAValidBlock) {
    TRflDet d;
    d.Dets[0].Law.Polyn[1] = 7;
    d.Temp.Vt = 0.5;
    d.EvalTemperature();
    EXPECT_EQ(d.Dets[0].Law.Polyn[1], 7.0L);
}

// These constructor values are what a detector keeps when no block has been read.
TEST(RflDetTemperature, StartValues) {
    TRflDet d;
    EXPECT_EQ(d.Name.str(), "Rfl Det");
    EXPECT_EQ(d.Sig.str(), "NONLINEARITY AND TEMP");
    EXPECT_EQ(d.BlockCode.str(), "++++++++");
    EXPECT_EQ(d.BlockMode, 2);
    EXPECT_FALSE(d.TempValid);
    EXPECT_EQ(d.Temp.TempC, 25.0L);
    TempDelta(d.Temp, 1.0L);
    EXPECT_TRUE(NearAbs(d.Temp.Vt, 1.0L, 1e-18L));
    EXPECT_TRUE(NearAbs(LinearTerm(d.Temp), 300.0L, 1e-15L));
    // Cleared tables make c0 and c1 evaluate to 1 and the rest to 0.
    EXPECT_EQ(DetectorCoefAt(d.Dets[0], 0, 0.7L), 1.0L);
    EXPECT_EQ(DetectorCoefAt(d.Dets[0], 1, 0.7L), 1.0L);
    EXPECT_EQ(DetectorCoefAt(d.Dets[0], 2, 0.7L), 0.0L);
}

// The accepted sets are four consecutive whole numbers. A repeated code, a fourth code ten beyond
// the run, a fraction and the all-ones start values are each refused.
TEST(RflDetCodes, ConsistencyOfTheFourCodes) {
    struct Case {
        Extended c[4];
        bool ok;
    };
    const Case cases[] = {
        {{1230, 1231, 1232, 1233}, true},     {{5, 6, 7, 8}, true},
        {{1230, 1231, 1232, 1232}, false},                           // two detectors share a code
        {{1230, 1231, 1232, 1243}, false},                           // another family
        {{1230.5L, 1231, 1232, 1233}, false}, {{1, 1, 1, 1}, false}, // start values
    };
    for (const auto& c : cases) {
        TRflDet d;
        for (int k = 0; k < 4; ++k)
            d.Dets[k].DetCode = c.c[k];
        EXPECT_EQ(d.CheckDetectorCodes(), c.ok) << static_cast<double>(c.c[0]);
    }
}

} // namespace
