/*
 * Checks the configuration reader that handler classes share. ReadConfig opens a file through
 * OpenConfig, splits each line into a key and a value, and hands each pair to the subclass's
 * ProcessKey. Error codes and length-limited texts sit on the same object. TRecorder captures the
 * pairs in order so the parsing rules can be compared exactly, and TBandObj stands for a handler
 * that changes a field only for values it accepts. The fixture tests run against a temporary user
 * folder written through home_, and the error and text tests need no files.
 */
#include "core/Adam.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>

#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Records every pair the reader hands over.
class TRecorder : public TAdam {
  public:
    // Keeps duplicates and order, so a test sees each call exactly as the reader made it.
    void ProcessKey(const std::string& key, const std::string& value) override {
        seen.emplace_back(key, value);
    }
    Pairs seen;
};

// A typical handler: one ranged key, the rest ignored.
class TBandObj : public TAdam {
  public:
    void ProcessKey(const std::string& key, const std::string& value) override {
        // Only the exact key "Band" with a single digit from 1 to 3 changes Band; any other pair
        // leaves the last accepted value.
        if (key == "Band" && value.size() == 1 && value[0] >= '1' && value[0] <= '3')
            Band = value[0] - '0';
    }
    int Band = 1;
};

class AdamConfig : public TempUserDirTest {};

TEST_F(AdamConfig, ReadConfigLineForms) {
    const struct {
        const char* what;
        std::string line;
        Pairs expected;
    } cases[] = {
        {"comment after value", "Band=2 ;comment", {{"Band", "2"}}},
        {"comment line", "; Band=3", {}},
        {"section line", "[Channels setup]", {}},
        {"blank then semicolon is a key line", " ;Band=3", {{" ;Band", "3"}}},
        {"double equals splits at the first", "Path=a=b", {{"Path", "a=b"}}},
        {"no equals: empty key, line untouched", "  just text ", {{"", "  just text "}}},
        {"blank before equals stays in the key", "Band =3", {{"Band ", "3"}}},
        {"empty key", "=5", {{"", "5"}}},
        {"value with trailing semicolon", "Band=2;", {{"Band", "2"}}},
    };
    // Each case rewrites the same file with one CRLF-terminated line and uses a fresh recorder, so
    // no pair carries over between cases.
    for (const auto& c : cases) {
        home_.WriteFile("one.cfg", c.line + "\r\n");
        TRecorder r;
        r.ReadConfig("one.cfg", PlaceUser);
        EXPECT_EQ(r.seen, c.expected) << c.what;
        EXPECT_EQ(r.Err, 0) << c.what;
    }
}

TEST_F(AdamConfig, ReadConfigWholeFile) {
    // Mixes CRLF and bare LF endings, blank lines, a comment and two sections; only the three key
    // lines reach ProcessKey, with the blank before B's equals sign kept in the key and the
    // trailing comment and blank cut from its value.
    home_.WriteFile("VANTOR.CFG", "[Main]\r\n"
                                  "\r\n"
                                  "A=1\r\n"
                                  "; note\r\n"
                                  "[Other]\n"
                                  "B = two ; why\n"
                                  "\n"
                                  "C=3"); // no line end at the end
    TRecorder r;
    r.ReadConfig("VANTOR.CFG", PlaceUser);
    EXPECT_EQ(r.seen, (Pairs{{"A", "1"}, {"B ", "two"}, {"C", "3"}}));
    // With PlaceUser the stored FileName is the user folder joined with the name, and the file is
    // closed again once reading ends.
    EXPECT_EQ(r.FileName, UserDir + "VANTOR.CFG");
    EXPECT_FALSE(r.F.IsOpen());
}

TEST_F(AdamConfig, MissingFileKeepsTheSettings) {
    TBandObj obj;
    obj.Band = 2;
    // No CHNL.CFG exists here, so ReadConfig sets Err to 1 and calls no handler; Band keeps the 2
    // set before, and FileName still records the path that was tried.
    obj.ReadConfig("CHNL.CFG", PlaceUser);
    EXPECT_EQ(obj.Err, 1);
    EXPECT_EQ(obj.Band, 2);
    EXPECT_EQ(obj.FileName, UserDir + "CHNL.CFG");
}

TEST_F(AdamConfig, HandlerIgnoresWhatItDoesNotKnow) {
    // Band=9 is out of range and "Band " and "band" are other keys, so only the fourth line sets
    // Band to 3; unknown keys cause no error.
    home_.WriteFile("b.cfg", "Band=9\nBand =3\nband=3\nBand=3\nOther=1\n");
    TBandObj obj;
    obj.ReadConfig("b.cfg", PlaceUser);
    EXPECT_EQ(obj.Band, 3);
    EXPECT_EQ(obj.Err, 0);
}

TEST_F(AdamConfig, OpenConfigPlaces) {
    home_.WriteFile("RS232.STP", "PortNum=3\n");
    home_.WriteFile("srv/SPE.CFG", "S=1\n");
    home_.WriteFile("Root.cfg", "R=1\n");
    // WriteFile returns the full path it wrote, which is used below both as the name to open and
    // as the expected result.
    const std::string elsewhere = home_.WriteFile("deep/dir/x.cfg", "X=1\n");
    const struct {
        const char* what;
        std::string name;
        int32_t place;
        std::string opened;
    } cases[] = {
        {"user folder, other case, own folder dropped", "C:\\SRV\\Rs232.stp", PlaceUser,
         UserDir + "RS232.STP"},
        {"server folder", "SPE.CFG", PlaceServer, UserDir + "srv/SPE.CFG"},
        {"drive root", "D:\\root.CFG", PlaceRoot, UserDir + "Root.cfg"},
        {"path as given", elsewhere, PlacePath, elsewhere},
        {"path as given, other case", home_.Path() + "/deep/dir/X.CFG", PlacePath2, elsewhere},
    };
    // Where the case of the name differs from the file, FileName gets the spelling found on disk.
    for (const auto& c : cases) {
        TRecorder r;
        EXPECT_TRUE(r.OpenConfig(c.name, c.place)) << c.what;
        EXPECT_EQ(r.FileName, c.opened) << c.what;
        EXPECT_EQ(r.Err, 0) << c.what;
    }
}

TEST_F(AdamConfig, OpenConfigOtherPlaceReopensFileName) {
    const std::string path = home_.WriteFile("kept.cfg", "K=1\n");
    TRecorder r;
    r.FileName = path;
    // Place 7 is handled as another place: the given name is ignored and the path already in
    // FileName is opened again.
    EXPECT_TRUE(r.OpenConfig("ignored.cfg", 7));
    EXPECT_EQ(r.FileName, path);
}

TEST_F(AdamConfig, OpenConfigRefusesNamesLeavingTheFolder) {
    home_.WriteFile("Korlin/Selvik/ok.cfg", "A=1\n");
    // UserDir points two folders down, so a name that climbs out of it would reach Korlin.
    UserDir = home_.Path() + "/Korlin/Selvik/";
    TRecorder r;
    // A bare ".." is refused and reported as error 1 instead of opening a folder.
    EXPECT_FALSE(r.OpenConfig("..", PlaceUser));
    EXPECT_EQ(r.Err, 1);
    // "../" is dropped with the folder part: only the user folder is searched.
    home_.WriteFile("Korlin/secret.cfg", "S=1\n");
    // Cleared so that the next expectation shows a fresh error 1, not the one left by the previous
    // call.
    r.Err = 0;
    EXPECT_FALSE(r.OpenConfig("../secret.cfg", PlaceUser));
    EXPECT_EQ(r.Err, 1);
}

TEST(AdamErrors, ErrorMessageNamesObjectCodeAndText) {
    TRecorder r;
    r.Name = "CHNLS";
    const struct {
        int32_t code;
        const char* text;
    } cases[] = {
        {1, "CHNLS error 1: Configuration file not found"},
        {140, "CHNLS error 140: Record not found"},
        {141, "CHNLS error 141: Illegal error code"},
        {-1, "CHNLS error -1: Illegal error code"},
    };
    // The message joins Name, the code and that code's text; both 141 and -1 get the illegal-code
    // text.
    for (const auto& c : cases)
        EXPECT_EQ(r.ErrorMessage(c.code), c.text);
}

TEST(AdamErrors, FirstErrorOfASequenceSurvives) {
    TRecorder r;
    // SetFirstError keeps an existing nonzero code, so 7 is dropped; SetError overwrites, and
    // TakeError returns the code and clears it.
    r.SetFirstError(6);
    r.SetFirstError(7);
    EXPECT_EQ(r.GetError(), 6);
    r.SetFirstError(0); // 0 always clears
    EXPECT_EQ(r.GetError(), 0);
    r.SetError(9);
    r.SetError(2);
    EXPECT_EQ(r.TakeError(), 2);
    EXPECT_EQ(r.GetError(), 0);
}

TEST(AdamTexts, ShortTextsAreCutToTheirLength) {
    TRecorder r;
    // Assigning to Name keeps 20 characters and assigning to SetupHdr keeps 40, and ErrorMessage
    // uses the cut Name.
    r.Name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    r.SetupHdr = std::string(50, 'h');
    EXPECT_EQ(r.Name, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(r.SetupHdr.size(), 40u);
    EXPECT_EQ(r.ErrorMessage(0), "ABCDEFGHIJKLMNOPQRST error 0: No error");
}

TEST(AdamTexts, InitEmptiesEverything) {
    TRecorder r;
    r.Name = "GEN";
    r.Err = 5;
    r.FileName = "x";
    r.SetupHdr = "[a]";
    r.ConfigHdr = "[b]";
    // Init resets all five fields at once, the error code included.
    r.Init();
    EXPECT_TRUE(r.Name.empty());
    EXPECT_EQ(r.Err, 0);
    EXPECT_TRUE(r.FileName.empty());
    EXPECT_TRUE(r.SetupHdr.empty());
    EXPECT_TRUE(r.ConfigHdr.empty());
}

} // namespace
