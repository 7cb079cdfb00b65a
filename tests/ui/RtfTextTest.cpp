// The memo's Rich Text Format: what is written reads back with the same
// text and runs; hand-written files follow the format's reading rules;
// files that are not RTF or are damaged are told apart.

#include "ui/RtfText.h"

#include "Version.h"
#include "core/Edition.h"
#include "support/RtfRuns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Bytes of a literal, NULs included.
template <std::size_t N> QByteArray Bytes(const char (&s)[N]) {
    return QByteArray(s, static_cast<qsizetype>(N - 1));
}

// A file read whole: its status and its runs' text.
struct ReadCase {
    const char* what;
    QByteArray data;
    TRtfStatus status;
    const char* text;
};

void ExpectReads(const std::vector<ReadCase>& cases) {
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TRtfDocument doc = ReadRtf(c.data);
        EXPECT_EQ(doc.Status, c.status);
        QString text;
        for (const TRtfRun& r : doc.Runs)
            text += r.Text;
        EXPECT_EQ(text.toStdString(), c.text);
    }
}

TEST(RtfText, WrittenRunsReadBackUnchanged) {
    const std::vector<std::vector<TRtfRun>> cases = {
        {R("plain text")},
        {R("bold ", "Arial", 20, true), R("italic ", "Arial", 20, false, true),
         R("underlined", "Arial", 20, false, false, true)},
        {R("Times 12 red", "Times New Roman", 24, false, false, false, 0xFF0000),
         R(" Courier 9 blue", "Courier New", 18, true, true, true, 0x0000FF)},
        // Braces, backslashes, tabs and line breaks are text, not syntax.
        {R("a{b}c\\d\te\nsecond line\n\nfourth")},
        // Latin-1, beyond it, and a character outside the basic plane.
        {R("Grüße, 5 µV, € 3 — Ω ≈ 50 ohm, 𝄞")},
        // Fonts whose names carry spaces and the colour white.
        {R("white", "DejaVu Sans Mono", 40, false, false, false, 0xFFFFFF), R("black")},
        // Runs of blanks, at either end of a line too, and cells kept apart.
        {R("  a  b   c \n\t x\t\ty  ", "Arial", 20, false, false, true)},
    };
    for (const auto& runs : cases) {
        SCOPED_TRACE(Show(runs));
        const QByteArray rtf = WriteRtf(runs);
        ASSERT_TRUE(rtf.startsWith("{\\rtf1"));
        const TRtfDocument doc = ReadRtf(rtf);
        EXPECT_EQ(doc.Status, TRtfStatus::Ok);
        EXPECT_EQ(Show(doc.Runs), Show(MergeRuns(runs)));
    }
}

TEST(RtfText, HandWrittenFilesFollowTheReadingRules) {
    struct Case {
        const char* what;
        const char* rtf;
        std::vector<TRtfRun> runs;
    };
    const char* head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                       "{\\f1\\froman Times New Roman;}}"
                       "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}";
    const std::string h = head;
    const std::vector<Case> cases = {
        {"unknown control words are ignored",
         "\\viewkind4\\uc1\\pard\\sa200\\sl276\\slmult1\\lang9\\f0\\fs22 Hello\\par}",
         {R("Hello\n", "Arial", 22)}},
        {"ignorable destinations are skipped, other groups' text kept",
         "\\f0\\fs20 A{\\*\\generator Some Writer 1.0;}B{\\*\\unknowndest xyz}{\\b C}D}",
         {R("AB"), R("C", "Arial", 20, true), R("D")}},
        {"unknown destinations without a star keep their text",
         "\\f0\\fs20 {\\mystery kept}}",
         {R("kept")}},
        {"pictures, styles and document information are skipped",
         "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}\\f0\\fs20 x"
         "{\\pict\\pngblip 89504e470d0a}y}",
         {R("xy")}},
        {"hex escapes in code page 1252 and unicode escapes with their fallback",
         "\\f0\\fs20 caf\\'e9 \\'80 \\u937?\\u8364\\'80 \\uc2\\u955 ab!}",
         {R("café € Ω€ λ!")}},
        {"negative unicode numbers count from 65536", "\\f0\\fs20 \\u-4064?}", {R("\xEF\x80\xA0")}},
        {"fonts, sizes and colours from the tables, groups restore the format",
         "\\f1\\fs28\\cf1 red {\\cf2\\b green }\\plain\\f0 \\fs20 back}",
         {R("red ", "Times New Roman", 28, false, false, false, 0xFF0000),
          R("green ", "Times New Roman", 28, true, false, false, 0x008000), R("back")}},
        {"switches with a zero turn off",
         "\\f0\\fs20\\b\\i\\ul on \\b0\\i0\\ulnone off}",
         {R("on ", "Arial", 20, true, true, true), R("off")}},
        {"raw line ends are not text; symbols and special words are",
         "\\f0\\fs20 one\r\ntwo\\line three\\tab four\\~five\\emdash}",
         {R("onetwo\nthree\tfour\xC2\xA0"
            "five\xE2\x80\x94")}},
        {"a page or section break inside a paragraph ends its line, after a paragraph mark "
         "it adds no empty line",
         "\\f0\\fs20 one{\\page }two\\sect three\\par\\page four\\par \\sect\\sectd five}",
         {R("one\ntwo\nthree\nfour\nfive")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TRtfDocument doc = ReadRtf(QByteArray::fromStdString(h + c.rtf));
        EXPECT_EQ(doc.Status, TRtfStatus::Ok);
        EXPECT_EQ(Show(doc.Runs), Show(c.runs));
    }
}

TEST(RtfText, NotRtfAndDamagedFilesAreToldApart) {
    ExpectReads({
        {"plain text", "Hello world", TRtfStatus::NotRtf, ""},
        {"empty file", "", TRtfStatus::NotRtf, ""},
        {"a brace but no rtf word", "{\\pard hello}", TRtfStatus::NotRtf, ""},
        {"leading blank lines are allowed", "\r\n {\\rtf1 ok}", TRtfStatus::Ok, "ok"},
        {"missing closing brace", "{\\rtf1 {\\b bold} plain", TRtfStatus::Damaged, "bold plain"},
        {"cut short in a control word", "{\\rtf1 text\\par more\\fs", TRtfStatus::Damaged,
         "text\nmore"},
        {"cut short in a hex escape", "{\\rtf1 ab\\'4", TRtfStatus::Damaged, "ab"},
        {"text after the document's end", "{\\rtf1 body}} tail", TRtfStatus::Damaged, "body"},
    });
}

// Font names come back as written, whatever they hold: letters beyond
// ASCII, tabs, breaks, the name separator, blanks at either end, syntax.
TEST(RtfText, FontNamesReadBackAsWritten) {
    const char* const names[] = {"Café",       "Schrift Ä", "Tab\tbetween", "Two\nlines",
                                 "Semi;colon", " padded  ", "{Brace}\\",    "Clef 𝄞",
                                 "Ωμέγα Sans", "Trailing;"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::vector<TRtfRun> runs = {R("in the font", name), R(" and Arial")};
        const TRtfDocument doc = ReadRtf(WriteRtf(runs));
        EXPECT_EQ(doc.Status, TRtfStatus::Ok);
        EXPECT_EQ(Show(doc.Runs), Show(runs));
    }
}

// \binN is followed by N bytes of data: braces, backslashes and anything
// else in them are neither text nor syntax.
TEST(RtfText, BinaryDataIsSkipped) {
    ExpectReads({
        {"a picture whose bytes hold braces",
         Bytes("{\\rtf1 before{\\pict\\wmetafile8\\bin8 }}{\\x\0\xff{}after\\par next}"),
         TRtfStatus::Ok, "beforeafter\nnext"},
        {"object data in an ignorable group", "{\\rtf1 a{\\*\\objdata\\bin3 {{{}b}", TRtfStatus::Ok,
         "ab"},
        {"\\bin in the body is data, not text", "{\\rtf1 x\\bin2 yzw}", TRtfStatus::Ok, "xw"},
        {"\\bin0 and a count without digits take nothing", "{\\rtf1 p\\bin0 q\\bin r}",
         TRtfStatus::Ok, "pqr"},
        {"a count beyond the end of the file", "{\\rtf1 cut\\bin99999 }}", TRtfStatus::Damaged,
         "cut"},
    });
}

TEST(RtfText, FootnotesAreNotBodyText) {
    const TRtfDocument doc =
        ReadRtf("{\\rtf1\\ansi Main text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} "
                "The note {\\b itself}.} continues.}");
    EXPECT_EQ(doc.Status, TRtfStatus::Ok);
    EXPECT_EQ(Show(doc.Runs), Show({R("Main text continues.", "Arial", 24)}));
}

// A run without a colour of its own stays automatic: read so, and written
// without one; a chosen colour, black too, stays chosen.
TEST(RtfText, RunsWithoutColourStayAutomatic) {
    const TRtfDocument doc =
        ReadRtf("{\\rtf1{\\colortbl ;\\red0\\green0\\blue0;\\red200\\green0\\blue0;}\\fs20 auto "
                "{\\cf1 black }{\\cf2 red }{\\cf0 table's empty entry }{\\cf9 beyond the table }"
                "\\cf2 red\\plain\\fs20  plain}");
    EXPECT_EQ(doc.Status, TRtfStatus::Ok);
    EXPECT_EQ(Show(doc.Runs),
              Show({R("auto "), R("black ", "Arial", 20, false, false, false, 0x000000),
                    R("red ", "Arial", 20, false, false, false, 0xC80000),
                    R("table's empty entry beyond the table "),
                    R("red", "Arial", 20, false, false, false, 0xC80000), R(" plain")}));

    const std::vector<TRtfRun> runs = {R("automatic "),
                                       R("black ", "Arial", 20, false, false, false, 0x000000),
                                       R("automatic again", "Courier New", 24, true)};
    const QByteArray rtf = WriteRtf(runs);
    EXPECT_EQ(Show(ReadRtf(rtf).Runs), Show(runs));
    const QByteArray allAuto = WriteRtf({R("only automatic")});
    EXPECT_FALSE(allAuto.contains("\\cf")) << allAuto.toStdString();
    EXPECT_FALSE(allAuto.contains("\\red")) << allAuto.toStdString();
}

// Every written file names its generator (a word processor changes runs of
// blanks in a file that does not), which a reader skips.
TEST(RtfText, WrittenFilesNameTheirGenerator) {
    EXPECT_EQ(RtfGenerator().toStdString(),
              std::string(Edition::ProgramWord) + " " + SELVIK_FILE_VERSION);
    for (const std::vector<TRtfRun>& runs :
         {std::vector<TRtfRun>{}, std::vector<TRtfRun>{R("a  b", "Courier New", 24, true)}}) {
        SCOPED_TRACE(Show(runs));
        const QByteArray rtf = WriteRtf(runs);
        const QByteArray group = "{\\*\\generator " + RtfGenerator().toLatin1() + ";}";
        const qsizetype at = rtf.indexOf(group);
        ASSERT_GE(at, 0) << rtf.toStdString();
        // In the header: after the tables, before the text.
        EXPECT_GT(at, rtf.indexOf("{\\colortbl"));
        EXPECT_LT(at, rtf.indexOf("\\plain") < 0 ? rtf.size() : rtf.indexOf("\\plain"));
        EXPECT_EQ(Show(ReadRtf(rtf).Runs), Show(runs));
    }
}

// Tables as word processors write them: each cell ends with a tab, the
// last one of a row with the row's line break; what was read is written
// and read again with the cells still apart.
TEST(RtfText, TableCellsStayApart) {
    const std::vector<ReadCase> cases = {
        {"cells and rows without paragraph marks",
         "{\\rtf1\\ansi\\trowd\\cellx1000\\cellx2000\\intbl A1\\cell "
         "B1\\cell\\row\\pard After\\par}",
         TRtfStatus::Ok, "A1\tB1\nAfter\n"},
        {"one paragraph per cell, two rows, an empty cell",
         "{\\rtf1\\ansi Before\\par \\trowd\\trql\\cellx4819\\cellx9638"
         "\\pard\\plain \\s0\\intbl\\ql{\\loch A1}\\cell\\pard\\plain \\intbl{\\loch "
         "B1}\\cell\\row\\pard\\trowd\\cellx4819\\cellx9638\\pard\\plain "
         "\\intbl{\\loch A2}\\par \\pard\\plain \\intbl{\\loch second}\\cell\\pard\\plain "
         "\\intbl\\loch\\cell\\row\\pard\\pard\\plain After\\par }",
         TRtfStatus::Ok, "Before\nA1\tB1\nA2\nsecond\t\nAfter\n"},
        {"row properties repeated in a group after the cells",
         "{\\rtf1 \\trowd\\cellx1\\cellx2\\pard\\intbl {x}\\cell {\\b y}\\cell"
         "\\pard\\intbl{\\trowd\\cellx1\\cellx2\\row}\\pard z}",
         TRtfStatus::Ok, "x\ty\nz"},
        {"a table nested in a cell",
         "{\\rtf1 \\intbl o1\\cell \\itap2 n1\\nestcell n2\\nestcell{\\*\\nesttableprops"
         "\\trowd\\cellx1\\nestrow}\\itap1 \\cell\\row}",
         TRtfStatus::Ok, "o1\tn1\tn2\t\n"},
        {"a row of empty cells", "{\\rtf1 \\intbl\\cell\\cell\\cell\\row end}", TRtfStatus::Ok,
         "\t\t\nend"},
    };
    ExpectReads(cases);
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TRtfRun> runs = ReadRtf(c.data).Runs;
        EXPECT_EQ(Show(ReadRtf(WriteRtf(runs)).Runs), Show(runs));
    }
}

// Double, dotted, dashed, thick, wavy, words-only... underlines are the one
// underline; a zero or \ulnone ends it, and the underline's colour is not one.
TEST(RtfText, EveryUnderlineKindIsTheUnderline) {
    const char* const kinds[] = {"ul",         "uld",      "uldash",    "uldashd",    "uldashdd",
                                 "uldb",       "ulhair",   "ulhwave",   "ulldash",    "ulth",
                                 "ulthd",      "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash",
                                 "ululdbwave", "ulw",      "ulwave"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        const std::string k = kind;
        const TRtfDocument doc = ReadRtf(
            QByteArray::fromStdString("{\\rtf1\\fs20 a {\\" + k + "\\ulc0 grouped}\\" + k +
                                      " on\\ulnone  off \\" + k + " on\\" + k + "0  zero}"));
        EXPECT_EQ(doc.Status, TRtfStatus::Ok);
        EXPECT_EQ(Show(doc.Runs),
                  Show({R("a "), R("groupedon", "Arial", 20, false, false, true), R(" off "),
                        R("on", "Arial", 20, false, false, true), R(" zero")}));
    }
    const TRtfDocument colourOnly = ReadRtf("{\\rtf1\\fs20 \\ulc1 not underlined}");
    EXPECT_EQ(Show(colourOnly.Runs), Show({R("not underlined")}));
}

// Control characters other than tab and line break (a NUL byte, \'00, \u0)
// are dropped on reading as the writer drops them, so a load, save and load
// keeps the text.
TEST(RtfText, ControlCharactersAreNotText) {
    const std::vector<ReadCase> cases = {
        {"a raw zero byte", Bytes("{\\rtf1 a\0b}"), TRtfStatus::Ok, "ab"},
        {"an escaped zero byte", "{\\rtf1 a\\'00b\\'00}", TRtfStatus::Ok, "ab"},
        {"a zero unicode escape with its fallback", "{\\rtf1 a\\u0?b}", TRtfStatus::Ok, "ab"},
        {"other control characters", Bytes("{\\rtf1 a\\'01\\'1f\x07\\'0d\\u11?b}"), TRtfStatus::Ok,
         "ab"},
        {"tabs and breaks stay", Bytes("{\\rtf1 a\t\\'09\\'0a b}"), TRtfStatus::Ok, "a\t\t\n b"},
        {"a fallback byte that is a zero still counts", "{\\rtf1 \\u937\\'00x}", TRtfStatus::Ok,
         "\xCE\xA9x"},
    };
    ExpectReads(cases);
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TRtfRun> runs = ReadRtf(c.data).Runs;
        EXPECT_EQ(Show(ReadRtf(WriteRtf(runs)).Runs), Show(runs));
    }
}

TEST(RtfText, DeepNestingNeitherCrashesNorLosesText) {
    const int depth = 200000;
    QByteArray d = "{\\rtf1 start";
    d += QByteArray(depth, '{');
    d += "\\b deep";
    d += QByteArray(depth, '}');
    d += " end}";
    const TRtfDocument doc = ReadRtf(d);
    EXPECT_EQ(doc.Status, TRtfStatus::Ok);
    ASSERT_EQ(doc.Runs.size(), 3u) << Show(doc.Runs);
    EXPECT_EQ(doc.Runs[1].Text.toStdString(), "deep");
    EXPECT_TRUE(doc.Runs[1].Bold);
    // The format of the outer group comes back after the deep groups close.
    EXPECT_EQ(doc.Runs[2].Text.toStdString(), " end");
    EXPECT_FALSE(doc.Runs[2].Bold);
    // Opened and never closed: damaged, with what was read.
    const TRtfDocument open = ReadRtf("{\\rtf1 a" + QByteArray(depth, '{') + "b");
    EXPECT_EQ(open.Status, TRtfStatus::Damaged);
}

} // namespace
