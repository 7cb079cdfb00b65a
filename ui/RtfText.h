#pragma once
// Rich Text Format for the memo: a small writer and a reader of text with
// font, size, bold, italic, underline and colour runs. Nothing else of the
// format is kept (paragraph formats, pictures, table layout, styles); every
// kind of underline reads as the one underline.
//
// The reader follows the format's own rules: unknown control words are
// ignored; ignorable destinations ({\*...}), the font and colour tables and
// other non-text destinations (pictures, styles, document information,
// headers) contribute no text, while the text of any other group is kept;
// \'hh (code page 1252) and \uN escapes are decoded; the N bytes of \binN are
// data, never syntax. A table's cells come back separated by tabs, each row
// ending with a line break. Control characters other than tab and line break
// are dropped, as the writer drops them. Nesting is kept on a heap stack of
// bounded depth, so no input can exhaust the call stack.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// The colour of a run that has none of its own: it is drawn in the text
// colour of whatever shows it (not a 0xRRGGBB value).
inline constexpr uint32_t RtfAutoColour = 0xFF000000u;

// A piece of text in one character format. Line breaks are '\n'.
struct TRtfRun {
    QString Text;
    QString Font = "Arial";
    int HalfPoints = 20; // size in half points (\fs)
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    uint32_t Colour = RtfAutoColour; // 0xRRGGBB, or RtfAutoColour
    bool SameFormat(const TRtfRun& o) const {
        return Font == o.Font && HalfPoints == o.HalfPoints && Bold == o.Bold &&
               Italic == o.Italic && Underline == o.Underline && Colour == o.Colour;
    }
    bool operator==(const TRtfRun& o) const { return Text == o.Text && SameFormat(o); }
};

enum class TRtfStatus {
    Ok,
    NotRtf,  // the data does not begin as RTF; no runs
    Damaged, // unbalanced or missing braces, or cut short; the runs read so far
};

struct TRtfDocument {
    std::vector<TRtfRun> Runs;
    TRtfStatus Status = TRtfStatus::Ok;
};

// The program's name and version, as every written document names its
// generator.
QString RtfGenerator();

// The runs as an RTF document (adjacent runs of one format may be merged by
// a reader). Characters outside 7-bit ASCII are written as \uN escapes;
// control characters other than tab and line break are not written.
QByteArray WriteRtf(const std::vector<TRtfRun>& runs);

// Reads an RTF document; adjacent text of one format comes back as one run,
// and empty runs are dropped.
TRtfDocument ReadRtf(const QByteArray& data);

// Joins adjacent runs of one format and drops empty ones.
std::vector<TRtfRun> MergeRuns(const std::vector<TRtfRun>& runs);
