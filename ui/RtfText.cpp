#include "ui/RtfText.h"

#include "Version.h"
#include "core/Edition.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace {

// Deeper groups than this share the state of the deepest kept one; only the
// count of open braces goes on.
constexpr int MaxKeptDepth = 512;

// Code page 1252 differs from Latin-1 in 0x80..0x9F.
const char16_t Cp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

QChar FromCp1252(unsigned char c) {
    if (c >= 0x80 && c < 0xA0)
        return QChar(Cp1252High[c - 0x80]);
    return QChar(c);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Every kind of underline (double, dotted, dashed, thick, wavy, words
// only...) is the memo's one underline. \ulc is the underline's colour, not
// one of them.
bool IsUnderlineWord(const QByteArray& w) {
    static const char* const Kinds[] = {
        "ul",        "uld",        "uldash",    "uldashd",    "uldashdd", "uldb",
        "ulhair",    "ulhwave",    "ulldash",   "ulth",       "ulthd",    "ulthdash",
        "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw",      "ulwave"};
    for (const char* k : Kinds)
        if (w == k)
            return true;
    return false;
}

// What a group contributes.
enum class TDest { Text, Skip, FontTable, ColourTable };

struct TState {
    TDest Dest = TDest::Text;
    int Font = 0;
    int HalfPoints = 24; // the format's default size
    bool Bold = false, Italic = false, Underline = false;
    int Colour = -1; // colour table index; -1: no \cf, the automatic colour
    int UnicodeSkip = 1;
};

class TReader {
  public:
    explicit TReader(const QByteArray& d) : d_(d) {}

    TRtfDocument Read() {
        TRtfDocument doc;
        int i = 0;
        while (i < d_.size() && (d_[i] == ' ' || d_[i] == '\r' || d_[i] == '\n' || d_[i] == '\t'))
            ++i;
        if (!d_.mid(i).startsWith("{\\rtf")) {
            doc.Status = TRtfStatus::NotRtf;
            return doc;
        }
        pos_ = i;
        bool ended = false;
        bool damaged = false;
        while (pos_ < d_.size() && !ended) {
            const char c = d_[pos_];
            if (c == '{') {
                ++pos_;
                Open();
            } else if (c == '}') {
                ++pos_;
                if (depth_ == 0) {
                    damaged = true;
                    break;
                }
                Close();
                ended = depth_ == 0;
            } else if (c == '\\') {
                ControlWord();
            } else if (c == '\r' || c == '\n') {
                ++pos_;
            } else {
                ++pos_;
                Char(FromCp1252(static_cast<unsigned char>(c)), true, true);
            }
        }
        if (!ended)
            damaged = true;
        for (int k = pos_; ended && k < d_.size(); ++k)
            if (d_[k] != ' ' && d_[k] != '\r' && d_[k] != '\n' && d_[k] != '\t' && d_[k] != '\0')
                damaged = true;
        Flush();
        doc.Runs = MergeRuns(runs_);
        doc.Status = damaged ? TRtfStatus::Damaged : TRtfStatus::Ok;
        return doc;
    }

  private:
    TState& St() { return stack_.back(); }

    void Open() {
        ++depth_;
        if (static_cast<int>(stack_.size()) <= MaxKeptDepth)
            stack_.push_back(stack_.back());
    }
    void Close() {
        if (depth_ == static_cast<int>(stack_.size()) - 1 && stack_.size() > 1) {
            if (St().Dest == TDest::FontTable)
                EndFontName();
            stack_.pop_back();
        }
        --depth_;
    }

    // One control word or control symbol at pos_ (a backslash).
    void ControlWord() {
        ++pos_;
        if (pos_ >= d_.size())
            return;
        const char c = d_[pos_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            switch (c) {
            case '\'': {
                const int hi = pos_ < d_.size() ? HexDigit(d_[pos_]) : -1;
                const int lo = pos_ + 1 < d_.size() ? HexDigit(d_[pos_ + 1]) : -1;
                if (hi < 0 || lo < 0) {
                    // A broken escape is dropped with its one digit.
                    pos_ += hi < 0 ? 0 : 1;
                    return;
                }
                pos_ += 2;
                if (pendingSkip_ > 0) {
                    --pendingSkip_;
                    return;
                }
                Char(FromCp1252(static_cast<unsigned char>(hi * 16 + lo)), false);
                return;
            }
            case '*':
                St().Dest = TDest::Skip;
                return;
            case '~':
                Char(QChar(0x00A0));
                return;
            case '_':
                Char(QChar('-'));
                return;
            case '\\':
            case '{':
            case '}':
                Char(QChar(c));
                return;
            case '\r':
            case '\n':
                Char(QChar('\n'));
                return;
            default:
                return; // \- and other symbols carry no text
            }
        }
        const int start = pos_;
        while (pos_ < d_.size() && std::isalpha(static_cast<unsigned char>(d_[pos_])))
            ++pos_;
        const QByteArray word = d_.mid(start, pos_ - start);
        bool hasNum = false;
        long long num = 0;
        bool neg = false;
        if (pos_ < d_.size() && d_[pos_] == '-' && pos_ + 1 < d_.size() &&
            std::isdigit(static_cast<unsigned char>(d_[pos_ + 1]))) {
            neg = true;
            ++pos_;
        }
        while (pos_ < d_.size() && std::isdigit(static_cast<unsigned char>(d_[pos_]))) {
            hasNum = true;
            if (num < 100000000)
                num = num * 10 + (d_[pos_] - '0');
            ++pos_;
        }
        if (pos_ < d_.size() && d_[pos_] == ' ')
            ++pos_;
        const int n = static_cast<int>(neg ? -num : num);
        Word(word, hasNum, n);
    }

    void Word(const QByteArray& w, bool hasNum, int n) {
        TState& s = St();
        if (w == "bin") {
            // Raw data (a picture's bytes) in whatever group: braces and
            // backslashes in it are not syntax.
            if (hasNum && n > 0)
                pos_ += std::min(n, static_cast<int>(d_.size()) - pos_);
            return;
        }
        // Destinations that hold no text of the document.
        static const char* const Skipped[] = {"stylesheet", "info",
                                              "pict",       "object",
                                              "header",     "footer",
                                              "headerl",    "headerr",
                                              "headerf",    "footerl",
                                              "footerr",    "footerf",
                                              "listtable",  "listoverridetable",
                                              "rsidtbl",    "generator",
                                              "themedata",  "colorschememapping",
                                              "datastore",  "latentstyles",
                                              "xmlnstbl",   "fldinst",
                                              "bkmkstart",  "bkmkend",
                                              "filetbl",    "revtbl",
                                              "pgdsctbl",   "mmathPr",
                                              "footnote"};
        for (const char* k : Skipped)
            if (w == k) {
                s.Dest = TDest::Skip;
                return;
            }
        if (w == "fonttbl") {
            s.Dest = TDest::FontTable;
            return;
        }
        if (w == "colortbl") {
            s.Dest = TDest::ColourTable;
            colours_.clear();
            colourOpen_ = false;
            return;
        }
        if (s.Dest == TDest::ColourTable) {
            const int v = std::clamp(n, 0, 255);
            if (w == "red")
                red_ = v, colourOpen_ = true;
            else if (w == "green")
                green_ = v, colourOpen_ = true;
            else if (w == "blue")
                blue_ = v, colourOpen_ = true;
            return;
        }
        if (s.Dest == TDest::FontTable) {
            if (w == "f" && hasNum) {
                EndFontName();
                fontNo_ = n;
            } else {
                // A name holds letters, tabs and breaks written as words.
                CharWord(w, hasNum, n);
            }
            return;
        }
        if (w == "deff" && hasNum)
            deff_ = n;
        else if (w == "plain") {
            s.Font = deff_;
            s.HalfPoints = 24;
            s.Bold = s.Italic = s.Underline = false;
            s.Colour = -1;
        } else if (w == "f" && hasNum)
            s.Font = n;
        else if (w == "fs" && hasNum && n > 0)
            s.HalfPoints = std::min(n, 3276);
        else if (w == "b")
            s.Bold = !hasNum || n != 0;
        else if (w == "i")
            s.Italic = !hasNum || n != 0;
        else if (IsUnderlineWord(w))
            s.Underline = !hasNum || n != 0;
        else if (w == "ulnone")
            s.Underline = false;
        else if (w == "cf" && hasNum)
            s.Colour = n;
        else
            CharWord(w, hasNum, n);
    }

    // The words that stand for characters (and \uc, which goes with \u).
    void CharWord(const QByteArray& w, bool hasNum, int n) {
        TState& s = St();
        if (w == "uc" && hasNum)
            s.UnicodeSkip = std::clamp(n, 0, 10);
        else if (w == "u" && hasNum) {
            const int code = n < 0 ? n + 65536 : n;
            Char(QChar(static_cast<char16_t>(code & 0xFFFF)), false);
            pendingSkip_ = s.UnicodeSkip;
        } else if (w == "par" || w == "line")
            Char(QChar('\n'));
        else if (w == "tab")
            Char(QChar('\t'));
        else if (w == "cell" || w == "nestcell") {
            // A table's cells stay apart as tab-separated text.
            cellEnded_ = Char(QChar('\t'));
        } else if (w == "row" || w == "nestrow") {
            // The row's break takes the place of its last cell's tab.
            if (cellEnded_ && St().Dest == TDest::Text)
                current_.Text.back() = QChar('\n');
            else
                Char(QChar('\n'));
            cellEnded_ = false;
        } else if (w == "page" || w == "sect") {
            // A page or section break ends its line; one written after a
            // paragraph mark adds no empty line.
            if (!lineStart_)
                Char(QChar('\n'));
        } else if (w == "emdash")
            Char(QChar(0x2014));
        else if (w == "endash")
            Char(QChar(0x2013));
        else if (w == "bullet")
            Char(QChar(0x2022));
        else if (w == "lquote")
            Char(QChar(0x2018));
        else if (w == "rquote")
            Char(QChar(0x2019));
        else if (w == "ldblquote")
            Char(QChar(0x201C));
        else if (w == "rdblquote")
            Char(QChar(0x201D));
        // Anything else (paragraph formats, unknown words) is ignored.
    }

    void EndFontName() {
        if (fontNo_ >= 0) {
            fontName_.truncate(fontNameKept_);
            if (!fontName_.isEmpty())
                fonts_[fontNo_] = fontName_;
        }
        fontNo_ = -1;
        fontName_.clear();
        fontNameKept_ = 0;
    }

    // A character of the document; `skippable` characters count against a
    // pending \u fallback; `raw` ones stood in the file as themselves, not
    // as an escape or a word. True when it went into the document's text.
    bool Char(QChar ch, bool skippable = true, bool raw = false) {
        if (skippable && pendingSkip_ > 0) {
            --pendingSkip_;
            return false;
        }
        // Control characters other than tab and line break (a NUL byte, \'00)
        // are not text: the writer could not keep them either.
        if (ch.unicode() < 0x20 && ch != QChar('\t') && ch != QChar('\n'))
            return false;
        const TState& s = St();
        switch (s.Dest) {
        case TDest::Skip:
            return false;
        case TDest::FontTable:
            // A plain ';' ends a name and plain blanks around it are layout;
            // escaped ones belong to the name.
            if (raw && ch == ';') {
                EndFontName();
            } else if (fontNo_ >= 0 && !(raw && ch.isSpace() && fontName_.isEmpty())) {
                fontName_ += ch;
                if (!raw || !ch.isSpace())
                    fontNameKept_ = static_cast<int>(fontName_.size());
            }
            return false;
        case TDest::ColourTable:
            if (ch == ';') {
                // An entry without components is the automatic colour.
                colours_.push_back(colourOpen_ ? (red_ << 16) | (green_ << 8) | blue_
                                               : RtfAutoColour);
                red_ = green_ = blue_ = 0;
                colourOpen_ = false;
            }
            return false;
        case TDest::Text:
            break;
        }
        cellEnded_ = false;
        TRtfRun f;
        const auto font = fonts_.find(s.Font);
        f.Font = font != fonts_.end() ? font->second : QString("Arial");
        f.HalfPoints = s.HalfPoints;
        f.Bold = s.Bold;
        f.Italic = s.Italic;
        f.Underline = s.Underline;
        f.Colour = s.Colour >= 0 && s.Colour < static_cast<int>(colours_.size())
                       ? colours_[static_cast<std::size_t>(s.Colour)]
                       : RtfAutoColour;
        if (!current_.SameFormat(f)) {
            Flush();
            current_ = f;
        }
        current_.Text += ch;
        lineStart_ = ch == QChar('\n');
        return true;
    }

    void Flush() {
        if (!current_.Text.isEmpty())
            runs_.push_back(current_);
        current_.Text.clear();
    }

    const QByteArray& d_;
    int pos_ = 0;
    int depth_ = 0;
    std::vector<TState> stack_{TState{}};
    std::map<int, QString> fonts_;
    int deff_ = 0;
    int fontNo_ = -1;
    QString fontName_;
    int fontNameKept_ = 0; // the name's length without plain trailing blanks
    std::vector<uint32_t> colours_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colourOpen_ = false;
    int pendingSkip_ = 0;
    bool cellEnded_ = false; // the last text is a cell's closing tab
    bool lineStart_ = true;  // no text yet, or the last text is a line break
    TRtfRun current_;
    std::vector<TRtfRun> runs_;
};

// `name`: a font name, where a plain ';' would end the name and plain blanks
// at either end would be taken for layout.
void AppendText(QByteArray& out, const QString& text, bool name = false) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (name && (u == ';' || (u == ' ' && (i == 0 || i == text.size() - 1))))
            out += u == ';' ? "\\'3b" : "\\'20";
        else if (u == '\n')
            out += "\\par\r\n";
        else if (u == '\t')
            out += "\\tab ";
        else if (u == '\\' || u == '{' || u == '}')
            out += '\\', out += static_cast<char>(u);
        else if (u >= 0x20 && u < 0x80)
            out += static_cast<char>(u);
        else if (u >= 0x80)
            out += "\\u" + QByteArray::number(static_cast<int16_t>(u)) + "?";
        // other control characters are dropped
    }
}

} // namespace

QString RtfGenerator() {
    return QString("%1 %2").arg(Edition::ProgramWord, SELVIK_FILE_VERSION);
}

std::vector<TRtfRun> MergeRuns(const std::vector<TRtfRun>& runs) {
    std::vector<TRtfRun> out;
    for (const TRtfRun& r : runs) {
        if (r.Text.isEmpty())
            continue;
        if (!out.empty() && out.back().SameFormat(r))
            out.back().Text += r.Text;
        else
            out.push_back(r);
    }
    return out;
}

QByteArray WriteRtf(const std::vector<TRtfRun>& runs) {
    std::vector<QString> fonts;
    std::vector<uint32_t> colours;
    auto indexOf = [](auto& list, const auto& v) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == v)
                return static_cast<int>(i);
        list.push_back(v);
        return static_cast<int>(list.size() - 1);
    };
    for (const TRtfRun& r : runs) {
        indexOf(fonts, r.Font);
        if (r.Colour != RtfAutoColour)
            indexOf(colours, r.Colour);
    }
    if (fonts.empty())
        fonts.push_back("Arial");
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(static_cast<int>(i)) + "\\fnil ";
        AppendText(out, fonts[i], true);
        out += ";}";
    }
    out += "}\r\n{\\colortbl ;";
    for (uint32_t c : colours)
        out += "\\red" + QByteArray::number((c >> 16) & 0xFF) + "\\green" +
               QByteArray::number((c >> 8) & 0xFF) + "\\blue" + QByteArray::number(c & 0xFF) + ";";
    out += "}\r\n{\\*\\generator ";
    // A word processor takes runs of blanks in a file that names no
    // generator for layout and changes them.
    AppendText(out, RtfGenerator(), true);
    out += ";}\r\n";
    for (const TRtfRun& r : runs) {
        if (r.Text.isEmpty())
            continue;
        out += "\\plain\\f" + QByteArray::number(indexOf(fonts, r.Font)) + "\\fs" +
               QByteArray::number(r.HalfPoints);
        // \plain leaves the automatic colour; entry 0 of the table is it.
        if (r.Colour != RtfAutoColour)
            out += "\\cf" + QByteArray::number(indexOf(colours, r.Colour) + 1);
        if (r.Bold)
            out += "\\b";
        if (r.Italic)
            out += "\\i";
        if (r.Underline)
            out += "\\ul";
        out += ' ';
        AppendText(out, r.Text);
    }
    out += "}\r\n";
    return out;
}

TRtfDocument ReadRtf(const QByteArray& data) {
    return TReader(data).Read();
}
