/*
 * Drives the cable manager dialog through its buttons and edits. It covers the loss-factor finder
 * with its close and ignore paths, the attenuation calculator, and OK storing the edits and
 * following a velocity change. It also covers the XML cable catalogue's load, save, round trip and
 * refusal of damaged files. Each test gets a new dialog, shown by FormShow over a TdrRig that
 * holds the cable data, display and time-domain object. TdrHooks.StatusRow and the dialog's Redraw
 * callback record what the dialog asks of the rest of the program. PromptScript scopes capture
 * message boxes and answer file dialogs, and TempHome gives a scratch folder for written
 * catalogues.
 */
#include "calib/DlgCable.h"

#include "calib/Tdr.h"
#include "core/Cable1.h"
#include "core/Konst.h"
#include "ui/Displ.h"
#include "ui/Main.h"

#include "support/Near.h"
#include "support/PromptScript.h"
#include "support/TdrRig.h"
#include "support/TempHome.h"
#include "support/UiApp.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// The cable manager over hand-made cable data, display and time-domain
// object, shown as the Tools menu shows it (FormShow).
class DlgCableTest : public ::testing::Test {
  protected:
    // UiApp is needed before any widget exists; the hooks are installed before FormShow so that
    // calls made while showing are recorded too.
    void SetUp() override {
        UiApp();
        TdrHooks.StatusRow = [this](int32_t r) { rows.push_back(r); };
        dlg = std::make_unique<TDlgCbl>();
        dlg->Redraw = [this] { ++redraws; };
        dlg->FormShow();
    }
    void TearDown() override { dlg.reset(); }
    // The cable record that the dialog reads its edits from and stores them into.
    TCableData& C() { return rig.cable.Data; }
    void Set(QLineEdit* e, const char* text) { e->setText(text); }

    TdrRig rig;
    std::unique_ptr<TDlgCbl> dlg;
    std::vector<int32_t> rows;
    int redraws = 0;
};

// The loss-factor finder through the window: frequencies in MHz,
// attenuations in dB/m.
TEST_F(DlgCableTest, LossFactorFinder) {
    // kc and kd follow attenuation = Kc sqrt(f) + Kd f, with f in Hz and times Ln10Over20. For 1
    // and 2 dB/m at 100 and 400 MHz, sqrt(f) doubles and so does the loss, so Kd = 0 and Kc = 1 /
    // 1e4 = 0.1e-3.
    struct Case {
        const char *lo, *hi, *a1, *a2;
        const char* message; // nullptr: accepted
        Extended kc = 0, kd = 0;
    };
    // The ratio rule is checked before the signs: 199 / 100 is under 2 and refused, while exactly
    // 2 passes and there 1 and 2 dB/m give Kc = 0 and Kd = 1 / 1e8.
    const std::vector<Case> cases = {
        {"100", "400", "1", "2", nullptr, 0.1e-3L * Ln10Over20, 0},
        {"100", "400", "1", "1.5",
         "Physically inconsistent input data:\r\nOne or both loss factors "
         "result in negative values"},
        {"100", "199", "1", "2", "High/Low frequency ratio must be greater than 2"},
        // A ratio of exactly 2 is accepted: 1 and 2 dB/m at 100 and 200 MHz.
        {"100", "200", "1", "2", nullptr, 0, 0.01e-6L * Ln10Over20},
        {"100", "400", "2", "1",
         "Attenuation at high frequency must be greater\r\nthan that at low frequency"},
        // Equal attenuations: a pure conductor loss would fall, so b < 0.
        {"100", "400", "1", "1",
         "Physically inconsistent input data:\r\nOne or both loss factors "
         "result in negative values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lo) + " " + c.hi + " " + c.a1 + " " + c.a2);
        dlg->FormShow();
        dlg->bFindLossFact->click();
        EXPECT_TRUE(dlg->FinderOpen());
        Set(dlg->edLoFreq, c.lo);
        Set(dlg->edHiFreq, c.hi);
        Set(dlg->edLoAtt, c.a1);
        Set(dlg->edHiAtt, c.a2);
        // A marker value in the result edit; a refused input must leave it at 7.
        Set(dlg->edCondLoss, "7");
        // Created before the click so any message box from the computation is captured instead of
        // shown.
        PromptScript script;
        dlg->bComputeLoss->click();
        if (c.message) {
            ASSERT_EQ(script.Prompts().size(), 1u);
            EXPECT_EQ(script.Prompts()[0].text, c.message);
            EXPECT_EQ(dlg->edCondLoss->text().toStdString(), "7");
        } else {
            EXPECT_TRUE(script.Prompts().empty());
            // Tolerances fit the magnitudes: Kc is near 1e-5 and Kd near 1e-9.
            EXPECT_TRUE(NearAbs(dlg->NewKc, c.kc, 1e-15L));
            EXPECT_TRUE(NearAbs(dlg->NewKd, c.kd, 1e-20L));
            // Shown with six digits.
            EXPECT_TRUE(
                NearAbs(std::stold(dlg->edCondLoss->text().toStdString()), c.kc, 1e-5L * c.kc));
        }
    }
}

// Closing the finder copies into the cable only what this showing's compute read. That is nothing
// if compute never ran, the frequencies if it stopped at the ratio check, and frequencies,
// attenuations and both factors once accepted.
TEST_F(DlgCableTest, FinderCloseStoresOnlyWhatThisShowingProduced) {
    C().F1 = 1e6L;
    C().F2 = 2e9L;
    C().A1 = 0.5L;
    C().Kc = 3e-6L;
    dlg->FormShow();
    dlg->bFindLossFact->click();
    dlg->bCloseLossCalc->click();
    EXPECT_FALSE(dlg->FinderOpen());
    EXPECT_EQ(C().F1, 1e6L);
    EXPECT_EQ(C().A1, 0.5L);
    EXPECT_EQ(C().Kc, 3e-6L);

    // Stopped at the ratio: only the frequencies were read.
    dlg->bFindLossFact->click();
    // 150 / 100 is below the ratio of 2, so compute stops after reading the two frequencies.
    Set(dlg->edLoFreq, "100");
    Set(dlg->edHiFreq, "150");
    Set(dlg->edLoAtt, "9");
    {
        PromptScript script;
        dlg->bComputeLoss->click();
    }
    dlg->bCloseLossCalc->click();
    // Frequencies typed in MHz are stored in Hz: 100 becomes 1e8.
    EXPECT_EQ(C().F1, 1e8L);
    EXPECT_EQ(C().F2, 1.5e8L);
    EXPECT_EQ(C().A1, 0.5L);
    EXPECT_EQ(C().Kc, 3e-6L);

    // Accepted, in dB/100m: stored in dB/m with the new factors, at once.
    dlg->bFindLossFact->click();
    Set(dlg->edLoFreq, "100");
    Set(dlg->edHiFreq, "400");
    Set(dlg->edLoAtt, "10");
    Set(dlg->edHiAtt, "20");
    // Index 1 is dB per 100 m, so 10 and 20 are stored as 0.1 and 0.2 dB/m, and Kc becomes 0.1 /
    // 1e4 = 1e-5.
    dlg->cbUnits->setCurrentIndex(1);
    dlg->bComputeLoss->click();
    dlg->bCloseLossCalc->click();
    EXPECT_TRUE(NearRel(C().A1, 0.1L, 1e-15L));
    EXPECT_TRUE(NearRel(C().A2, 0.2L, 1e-15L));
    EXPECT_TRUE(NearRel(C().Kc, 0.01e-3L * Ln10Over20, 1e-12L));
    EXPECT_TRUE(NearAbs(C().Kd, 0, 1e-25L));
    // The close already stored the factors, so cancelling the dialog afterwards keeps them.
    dlg->BCancel->click();
    EXPECT_TRUE(NearRel(C().Kc, 0.01e-3L * Ln10Over20, 1e-12L));

    // Ignore puts the cable's factors back into the edits.
    dlg->FormShow();
    dlg->bFindLossFact->click();
    Set(dlg->edCondLoss, "1");
    // Ignore discards the typed 1 and shows the cable's stored Kc again, to six digits.
    dlg->bIgnoreLossCalc->click();
    EXPECT_TRUE(NearRel(std::stold(dlg->edCondLoss->text().toStdString()), C().Kc, 1e-5L));
}

TEST_F(DlgCableTest, AttenuationCalculator) {
    struct Case {
        const char *length, *freq;
        int lengthUnit, perUnit;
        const char *att, *perLength;
    };
    // Kc is 0 and Kd is 1e-9 dB/m per Hz times Ln10Over20, so 1000 MHz over 10 m gives 1 dB/m and
    // 10 dB. Length unit 1 is feet (10 ft = 3.048 m). Per-length units 1, 2 and 3 give 100, 0.305
    // and 30.48, which match dB per 100 m, per foot and per 100 feet. "1G" counts as 1000 MHz.
    for (const Case& c :
         {Case{"10", "1000", 0, 0, "10", "1"}, Case{"10", "1G", 0, 1, "10", "100"},
          Case{"10", "1000", 1, 2, "3.048", "0.305"}, Case{"10", "1000", 0, 3, "10", "30.48"},
          // 4 GHz: twice the frequency, twice the loss.
          Case{"10", "4000", 0, 0, "40", "4"}}) {
        SCOPED_TRACE(std::string(c.length) + " " + c.freq);
        Set(dlg->edCondLoss, "0");
        // 17 significant digits so the factor survives the trip through text.
        dlg->edDielLoss->setText(QString::number(static_cast<double>(Ln10Over20 * 1e-9L), 'g', 17));
        Set(dlg->edTestL, c.length);
        Set(dlg->edTestF, c.freq);
        dlg->cbTestLUnit->setCurrentIndex(c.lengthUnit);
        dlg->cbAttPerMUnit->setCurrentIndex(c.perUnit);
        dlg->bEvaluate->click();
        EXPECT_EQ(dlg->edTestAtt->text().toStdString(), c.att);
        EXPECT_EQ(dlg->edTestAttPerM->text().toStdString(), c.perLength);
    }
}

// OK truncates the maker to 30 characters, converts 10 ft to 3.048 m, keeps Z at 50 for an
// unreadable entry, and stores the new velocity.
TEST_F(DlgCableTest, OkStoresTheEditsAndFollowsAVelocityChange) {
    C().V = 1;
    TAxis& line = rig.displ.XAxes[XkLine];
    line.MinUser = 2;
    line.MaxUser = 10;
    dlg->FormShow();
    rig.tdr.ValidC = rig.tdr.ValidS = rig.tdr.ValidF = true;
    Set(dlg->edManuf, "A maker with a name far longer than thirty letters");
    Set(dlg->edTestL, "10");
    dlg->cbTestLUnit->setCurrentIndex(1);
    Set(dlg->edCharImp, "bad");
    Set(dlg->edVeloc, "0.5");
    dlg->BOk->click();
    EXPECT_EQ(C().Manuf.str(), "A maker with a name far longer");
    EXPECT_TRUE(NearRel(C().TestL, 3.048L, 1e-15L));
    EXPECT_EQ(C().Z, 50);
    EXPECT_EQ(C().V, 0.5L);
    // Air-distance limits are the line limits over the velocity 0.5, so 2..10 becomes 4..20; the
    // time axis takes 20 m over the speed of light, in ns.
    EXPECT_TRUE(NearRel(rig.displ.XAxes[XkAir].MaxUser, 20, 1e-15L));
    EXPECT_TRUE(NearRel(rig.displ.XAxes[XkAir].MinUser, 4, 1e-15L));
    EXPECT_TRUE(NearRel(rig.displ.XAxes[XkTime].MaxUser, 20 * 1e9L / 299792458, 1e-15L));
    // The velocity change clears ValidC and ValidS but leaves ValidF, redraws once and asks for
    // status rows 10, 11 and 13.
    EXPECT_FALSE(rig.tdr.ValidC);
    EXPECT_FALSE(rig.tdr.ValidS);
    EXPECT_TRUE(rig.tdr.ValidF);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(rows, (std::vector<int32_t>{10, 11, 13}));

    // The same velocity again touches neither display nor result.
    dlg->FormShow();
    // Velocity is unchanged this time, so the validity flag and the axis value set here must both
    // survive.
    rig.tdr.ValidC = true;
    rig.displ.XAxes[XkAir].MaxUser = 99;
    dlg->BOk->click();
    EXPECT_TRUE(rig.tdr.ValidC);
    EXPECT_EQ(rig.displ.XAxes[XkAir].MaxUser, 99);
    EXPECT_EQ(redraws, 1);
}

// The shipped catalogue reads and writes back byte for byte.
TEST_F(DlgCableTest, CatalogueRoundTripIsByteForByte) {
    // The file must be found, parse into 8 rows and write back exactly as read, including a real
    // that needs seven digits.
    const std::string shipped =
        ReadWholeFile(std::string(SELVIK_DEFAULTS_DIR) + "/Cables/Andrew.xml");
    ASSERT_FALSE(shipped.empty());
    QString why;
    auto c = TCableCatalog::FromXml(QByteArray::fromStdString(shipped), why);
    ASSERT_NE(c, nullptr) << why.toStdString();
    EXPECT_EQ(c->rowCount(), 8);
    EXPECT_EQ(c->data(c->index(1, CfModel)).toString().toStdString(), "RG-213/U");
    EXPECT_EQ(c->data(c->index(1, CfCondLoss), Qt::EditRole).toDouble(), 7.71152e-07);
    EXPECT_EQ(c->ToXml().toStdString(), shipped);

    // Quotes, markup characters, an empty and a missing value, full-precision
    // reals and a narrower string field survive a round trip.
    TCableCatalog mine(20);
    // A catalogue with 20-character text fields, so the width is also checked to survive the round
    // trip.
    TCableRecord r;
    r.Text[CfManuf] = "A & B <\"co\">";
    r.Text[CfSize] = "";
    r.Text[3] = "line one\nline two";
    r.Real[0] = 50;
    r.Real[2] = 1.0 / 3;
    r.Real[4] = 1e-300;
    mine.AppendRecord(r);
    const QByteArray xml = mine.ToXml();
    auto back = TCableCatalog::FromXml(xml, why);
    ASSERT_NE(back, nullptr) << why.toStdString();
    EXPECT_EQ(back->ToXml(), xml);
    const TCableRecord& b = back->Record(0);
    EXPECT_EQ(b.Text[CfManuf]->toStdString(), "A & B <\"co\">");
    EXPECT_EQ(b.Text[3]->toStdString(), "line one\nline two");
    // A text set to empty stays present, while a field never set comes back absent.
    EXPECT_TRUE(b.Text[CfSize].has_value());
    EXPECT_FALSE(b.Text[CfModel].has_value());
    EXPECT_FALSE(b.Real[1].has_value());
    EXPECT_EQ(*b.Real[2], 1.0 / 3);
    EXPECT_EQ(back->Width(CfManuf), 20);
}

TEST_F(DlgCableTest, DamagedCataloguesAreRefusedAndTheCurrentOneKept) {
    TempHome home;
    const std::string good = home.WriteFile(
        "good.xml", ReadWholeFile(std::string(SELVIK_DEFAULTS_DIR) + "/Cables/Andrew.xml"));
    const std::string head = "<?xml version=\"1.0\" standalone=\"yes\"?>\n<DATAPACKET "
                             "Version=\"2.0\"><METADATA><FIELDS>";
    // The schema a sound file needs: three 32-wide text fields, five reals and the Info text; each
    // case below breaks one part of it.
    const std::string fields =
        "<FIELD attrname=\"Manuf\" fieldtype=\"string\" WIDTH=\"32\"/><FIELD attrname=\"Size\" "
        "fieldtype=\"string\" WIDTH=\"32\"/><FIELD attrname=\"Model\" fieldtype=\"string\" "
        "WIDTH=\"32\"/><FIELD attrname=\"Char_Imp\" fieldtype=\"r8\"/><FIELD "
        "attrname=\"Velocity\" fieldtype=\"r8\"/><FIELD attrname=\"Cond_Loss\" "
        "fieldtype=\"r8\"/><FIELD attrname=\"Diel_Loss\" fieldtype=\"r8\"/><FIELD "
        "attrname=\"Capac\" fieldtype=\"r8\"/><FIELD attrname=\"Info\" fieldtype=\"bin.hex\" "
        "SUBTYPE=\"Text\"/>";
    const std::string tail = "</FIELDS><PARAMS/></METADATA><ROWDATA>\n<ROW Manuf=\"X\" "
                             "Char_Imp=\"50\"/>\n</ROWDATA></DATAPACKET>\n";
    struct Case {
        const char* name;
        std::string text;
    };
    std::string swapped = fields;
    // The field is renamed from Size to Type.
    swapped.replace(swapped.find("\"Size\""), 6, "\"Type\"");
    std::string realAsText = fields;
    // The first real field, Char_Imp, is declared as an 8-wide string.
    realAsText.replace(realAsText.find("r8"), 2, "string\" WIDTH=\"8");
    std::string notNumber = tail;
    notNumber.replace(notNumber.find("\"50\""), 4, "\"fifty\"");
    const std::vector<Case> cases = {
        {"a field renamed", head + swapped + tail},
        {"a real field as string", head + realAsText + tail},
        {"a field missing", head + fields.substr(0, fields.rfind("<FIELD")) + tail},
        {"a value that is no number", head + fields + notNumber},
        {"cut short", (head + fields + tail).substr(0, (head + fields + tail).size() - 30)},
        {"not a data packet", "<?xml version=\"1.0\"?>\n<TABLE/>\n"},
        {"empty", ""},
    };
    {
        // A sound catalogue is loaded first so each refusal can be checked against a current one.
        PromptScript script;
        script.File(good);
        dlg->bLoad->click();
    }
    ASSERT_EQ(dlg->Catalog()->rowCount(), 8);
    ASSERT_EQ(C().XmlPathName, good);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bad = home.WriteFile("bad.xml", c.text);
        PromptScript script;
        script.File(bad);
        dlg->bLoad->click();
        // Each refused load asks for exactly one file, under the load title, shows Load Error and
        // keeps the earlier rows and path.
        ASSERT_EQ(script.Of(PromptScript::Kind::File).size(), 1u);
        EXPECT_EQ(script.Of(PromptScript::Kind::File)[0].file.Title, "Load Cable Database");
        EXPECT_EQ(dlg->lbErr->text().toStdString(), "Load Error");
        EXPECT_EQ(dlg->Catalog()->rowCount(), 8);
        EXPECT_EQ(C().XmlPathName, good);
    }
    // A sound file clears the error.
    PromptScript script;
    script.File(good);
    dlg->bLoad->click();
    EXPECT_TRUE(dlg->lbErr->text().isEmpty());
}

TEST_F(DlgCableTest, RecordsFromTheEditsAndBack) {
    TempHome home;
    // A new empty catalogue gets 32-character text fields.
    dlg->bCreate->click();
    EXPECT_EQ(dlg->Catalog()->Width(CfManuf), 32);
    Set(dlg->edManuf, "Maker");
    Set(dlg->edSize, "7 mm");
    Set(dlg->edModel, "Air line");
    Set(dlg->edCharImp, "75");
    Set(dlg->edVeloc, "2"); // out of range: the cable's velocity
    Set(dlg->edCondLoss, "1.5E-6");
    // An unreadable dielectric loss is stored as 0.
    Set(dlg->edDielLoss, "x");
    Set(dlg->edCapac, "67");
    dlg->DBMemo1->setPlainText("Notes");
    dlg->bAppend->click();
    // Appending moves to the second page, and using a record later returns to the first.
    EXPECT_EQ(dlg->pcCable->currentIndex(), 1);
    ASSERT_EQ(dlg->Catalog()->rowCount(), 1);
    const TCableRecord& r = dlg->Catalog()->Record(0);
    EXPECT_EQ(*r.Real[0], 75);
    EXPECT_EQ(*r.Real[1], 1);
    EXPECT_EQ(*r.Real[2], 1.5e-6);
    EXPECT_EQ(*r.Real[3], 0);
    EXPECT_EQ(r.Text[3]->toStdString(), "Notes");

    Set(dlg->edModel, "Other");
    // Overwrite replaces the current row rather than adding one.
    dlg->bOverwrite->click();
    EXPECT_EQ(dlg->Catalog()->rowCount(), 1);
    EXPECT_EQ(dlg->Catalog()->Record(0).Text[CfModel]->toStdString(), "Other");

    dlg->FormShow();
    dlg->bUseRecordClick();
    EXPECT_EQ(dlg->edManuf->text().toStdString(), "Maker");
    EXPECT_EQ(dlg->edCharImp->text().toStdString(), "75");
    EXPECT_EQ(dlg->DBMemo1->toPlainText().toStdString(), "Notes");
    EXPECT_EQ(dlg->pcCable->currentIndex(), 0);

    // Saved whole; a folder that cannot be written keeps the error.
    const std::string path = home.Path() + "/mine.xml";
    {
        PromptScript script;
        script.File(path);
        dlg->bSave->click();
    }
    QString why;
    auto saved = TCableCatalog::Load(path, why);
    ASSERT_NE(saved, nullptr) << why.toStdString();
    EXPECT_EQ(saved->ToXml(), dlg->Catalog()->ToXml());
    EXPECT_EQ(C().XmlPathName, path);
    // The save into a missing folder fails with Save Error and keeps the earlier saved path.
    PromptScript script;
    script.File(home.Path() + "/no/such/folder/x.xml");
    dlg->bSave->click();
    EXPECT_EQ(dlg->lbErr->text().toStdString(), "Save Error");
    EXPECT_EQ(C().XmlPathName, path);
}

// Texts cut to their field's width where a character outside the basic
// plane straddles the end: saved and loaded through the Database sheet.
TEST_F(DlgCableTest, TextsCutAtAWideCharacterSaveAndLoadBack) {
    TempHome home;
    dlg->bCreate->click();
    const QString plug = QString::fromUtf8("\xF0\x9F\x94\x8C"); // an emoji, two units
    const QString rare = QString::fromUtf8("\xF0\xA0\xAE\xB7"); // a rare CJK letter
    // 31 and 30 ASCII letters leave one and two UTF-16 units before the 32-unit width.
    const QString ascii31(31, 'M');
    const QString ascii30(30, 'S');
    struct Case {
        QLineEdit* edit;
        int field;
        QString typed, kept;
    };
    const std::vector<Case> cases = {
        // 31 + 2 units: the pair would be split at 32, so it goes whole.
        {dlg->edManuf, CfManuf, ascii31 + plug, ascii31},
        // 30 + 2 units: fits exactly and stays.
        {dlg->edSize, CfSize, ascii30 + rare + "tail", ascii30 + rare},
        // Nine emoji after 15 letters: the ninth straddles the end.
        {dlg->edModel, CfModel, QString(15, 'x') + plug.repeated(9),
         QString(15, 'x') + plug.repeated(8)},
    };
    for (const Case& c : cases)
        c.edit->setText(c.typed);
    dlg->bAppend->click();
    ASSERT_EQ(dlg->Catalog()->rowCount(), 1);
    const std::string path = home.Path() + "/wide.xml";
    {
        PromptScript script;
        script.File(path);
        dlg->bSave->click();
    }
    EXPECT_TRUE(dlg->lbErr->text().isEmpty()) << dlg->lbErr->toolTip().toStdString();
    // A new empty catalogue ensures the row read back comes from the file.
    dlg->bCreate->click();
    {
        PromptScript script;
        script.File(path);
        dlg->bLoad->click();
    }
    ASSERT_TRUE(dlg->lbErr->text().isEmpty()) << dlg->lbErr->toolTip().toStdString();
    ASSERT_EQ(dlg->Catalog()->rowCount(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(CableFieldNames[static_cast<std::size_t>(c.field)]);
        EXPECT_EQ(dlg->Catalog()->data(dlg->Catalog()->index(0, c.field)).toString(), c.kept);
    }
}

// A catalogue that would not load again is not saved: the save says so and
// the file saved before stays.
TEST_F(DlgCableTest, ASaveThatWouldNotLoadFailsAndKeepsTheFile) {
    TempHome home;
    dlg->bCreate->click();
    Set(dlg->edManuf, "Maker");
    dlg->bAppend->click();
    const std::string path = home.Path() + "/kept.xml";
    {
        PromptScript script;
        script.File(path);
        dlg->bSave->click();
    }
    ASSERT_TRUE(dlg->lbErr->text().isEmpty());
    // The file as last saved, to show the refused save leaves it untouched.
    const std::string before = ReadWholeFile(path);
    // A text ending in half a surrogate pair: the writer swallows the
    // attribute's end with it.
    TCableCatalog& cat = *dlg->Catalog();
    ASSERT_TRUE(cat.setData(cat.index(0, CfInfo), QString("half ") + QChar(0xD83D)));
    PromptScript script;
    script.File(path);
    dlg->bSave->click();
    EXPECT_EQ(dlg->lbErr->text().toStdString(), "Save Error");
    EXPECT_EQ(ReadWholeFile(path), before);
}

// Tab and Shift+Tab leave the description box as they leave the edits,
// and type nothing into it.
TEST_F(DlgCableTest, TabMovesOutOfTheDescription) {
    // Key clicks need the window shown and active before focus can move.
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    dlg->DBMemo1->setPlainText("Low loss");
    // Tab and Shift+Tab in turn, each starting from the description box.
    for (const Qt::KeyboardModifiers mods : {Qt::NoModifier, Qt::ShiftModifier}) {
        dlg->DBMemo1->setFocus();
        ASSERT_TRUE(dlg->DBMemo1->hasFocus());
        QTest::keyClick(dlg->DBMemo1, Qt::Key_Tab, mods);
        EXPECT_FALSE(dlg->DBMemo1->hasFocus()) << int(mods);
        EXPECT_EQ(dlg->DBMemo1->toPlainText(), "Low loss");
    }
}

TEST_F(DlgCableTest, MenuItemsOpenTheCableManager) {
    TForm1 form;
    CreateDlgCbl(form);
    ASSERT_NE(DlgCbl, nullptr);
    for (const char* item : {"CblMng1", "CblMng2"})
        EXPECT_TRUE(form.HasCommand(MenuItemHandler(form.Item(item)))) << item;
    // Deleting the dialog sets the global DlgCbl back to null.
    delete DlgCbl;
    EXPECT_EQ(DlgCbl, nullptr);
}

} // namespace
