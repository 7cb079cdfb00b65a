/*
 * Provides the cable loss arithmetic, a table model of a cable catalogue kept as an XML data
 * packet, and the Cable Manager dialog that edits the current cable (CableObj->Data, or
 * CableDefaults for reading when there is none). FormShow fills the edits from that cable data,
 * and OK writes them back. When the velocity factor changed, OK also rescales the line, air and
 * time axes and invalidates the time-domain data. The loss finder computes the two loss factors
 * but stores them only on Close. The Database sheet shows one TCableCatalog; Append, Overwrite and
 * Use copy between it and the edits. Load parses into a separate catalogue before binding it, and
 * Save parses its own output before writing.
 */
#include "calib/DlgCable.h"

#include "calib/Tdr.h"
#include "core/Cable1.h"
#include "core/FilesWin.h"
#include "core/FreLong.h"
#include "core/NewRut.h"
#include "core/NewStr.h"
#include "core/SaveFile.h"
#include "core/WinDirs.h"
#include "ui/Displ.h"
#include "ui/FitText.h"
#include "ui/InpD.h"
#include "ui/Main.h"
#include "ui/TmerD.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <charconv>
#include <cmath>

// The one dialog instance. CreateDlgCbl sets it, and the destructor clears it only when it still
// points at this object.
TDlgCbl* DlgCbl = nullptr;

// The order of the names is the field order: the grid columns, the XML FIELD sequence that FromXml
// demands, and the attribute names of each ROW. The first three are strings, Char_Imp to Capac are
// reals, and Info is the memo.
const std::array<const char*, CableFieldCount> CableFieldNames = {
    "Manuf", "Size", "Model", "Char_Imp", "Velocity", "Cond_Loss", "Diel_Loss", "Capac", "Info"};

// --- Loss arithmetic ------------------------------------------------------------------

Extended CableAttenuation(Extended Kc, Extended Kd, Extended f) {
    // Kc*sqrt(f) + Kd*f with f in Hz is divided by Ln10Over20, so the factors pass through the
    // same constant that CableLossFit multiplies them by.
    return (std::sqrt(f) * Kc + Kd * f) / Ln10Over20;
}

// Fits at = a*sqrt(f) + b*f through two points with f in MHz by Cramer's rule. Example: f1=100,
// f2=400, at1=11, at2=24 gives s1=10, s2=20, D=4000-2000=2000, a=(4400-2400)/2000=1 and
// b=(240-220)/2000=0.01.
int CableLossFit(Extended f1, Extended f2, Extended at1, Extended at2, Extended& a, Extended& b,
                 Extended& Kc, Extended& Kd) {
    // Written as a negation, so a NaN ratio is refused too. With f2 at least 2*f1 and f1 positive,
    // D = s1*s2*(s2-s1) is positive and the division below is defined.
    if (!(f2 / f1 >= 2))
        return LossFitRatio;
    // Equal attenuations pass. Only a drop from low to high frequency is refused.
    if (at1 > at2)
        return LossFitAttOrder;
    const Extended s1 = std::sqrt(f1), s2 = std::sqrt(f2);
    const Extended D = f2 * s1 - f1 * s2;
    a = (at1 * f2 - at2 * f1) / D;
    b = (at2 * s1 - at1 * s2) / D;
    // The factor 0.001 is 1/sqrt(1e6) and 1e-6 is 1/1e6; they move a and b from MHz to the Hz that
    // CableAttenuation takes.
    Kc = a * 0.001L * Ln10Over20;
    Kd = b * 1e-6L * Ln10Over20;
    // a, b, Kc and Kd are written even when the result is LossFitNegative, so the caller must
    // check the code before using them.
    return a >= 0 && b >= 0 ? LossFitOk : LossFitNegative;
}

// --- The catalogue ------------------------------------------------------------------------

namespace {

// Field index -> slot in TCableRecord::Text (strings and memo) or Real.
bool IsText(int field) {
    // Text holds slots 0..2 for the three strings and slot 3 for Info. Real holds slots 0..4 for
    // Char_Imp through Capac, in name order.
    return field < CfCharImp || field == CfInfo;
}
int TextSlot(int field) {
    return field == CfInfo ? 3 : field;
}
int RealSlot(int field) {
    return field - CfCharImp;
}

// The shortest text that reads back as the same double.
QString RealText(double v) {
    // std::to_chars with no precision writes the shortest form that parses back to the same
    // double. A double's shortest form fits in 64 characters.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, static_cast<int>(r.ptr - buf));
}

// The first `width` characters of `t`. A character outside the basic plane
// (an emoji, a rare CJK letter) is two UTF-16 units; the cut never splits
// one, since half a pair cannot be written to the file.
QString CutToWidth(const QString& t, int width) {
    // Example: width 3 and t = "ab" followed by a surrogate pair. t[2] is high and t[3] is low, so
    // n drops to 2 and "ab" is returned. A negative width yields an empty string.
    if (t.size() <= width)
        return t;
    qsizetype n = std::max(width, 0);
    if (n > 0 && t[n - 1].isHighSurrogate() && t[n].isLowSurrogate())
        --n;
    return t.left(n);
}

// Only the first five fields (Manuf, Size, Model, Char_Imp, Velocity) appear in the grid. The
// widths are minimum pixel widths that BindCatalog widens to fit the titles.
constexpr int ShownColumns = 5;
constexpr int ColumnWidths[ShownColumns] = {80, 68, 160, 56, 48};

} // namespace

// Every string field starts with the same width. SetRecord and FromXml cut texts to it, and ToXml
// writes it as WIDTH.
TCableCatalog::TCableCatalog(int stringWidth, QObject* parent) : QAbstractTableModel(parent) {
    widths_.fill(stringWidth);
}

// A flat table: any valid parent has no children.
int TCableCatalog::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TCableCatalog::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : CableFieldCount;
}

// Reals are right-aligned. The edit role gives the double itself for an editor, and the display
// role gives its shortest text. An absent value gives a null variant in both roles.
QVariant TCableCatalog::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= CableFieldCount)
        return {};
    const TCableRecord& r = rows_[static_cast<std::size_t>(index.row())];
    const int f = index.column();
    if (role == Qt::TextAlignmentRole)
        return IsText(f) ? QVariant() : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (IsText(f)) {
        const auto& t = r.Text[static_cast<std::size_t>(TextSlot(f))];
        return t ? QVariant(*t) : QVariant();
    }
    const auto& v = r.Real[static_cast<std::size_t>(RealSlot(f))];
    if (!v)
        return {};
    return role == Qt::EditRole ? QVariant(*v) : QVariant(RealText(*v));
}

// Changes a copy of the row and stores it through SetRecord, so string cutting and dataChanged
// apply as for any record. Text that StrToFloatRange rejects leaves the row unchanged and refuses
// the edit.
bool TCableCatalog::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount())
        return false;
    TCableRecord r = rows_[static_cast<std::size_t>(index.row())];
    const int f = index.column();
    if (IsText(f)) {
        r.Text[static_cast<std::size_t>(TextSlot(f))] = value.toString();
    } else {
        int32_t err = 0;
        const Extended v =
            StrToFloatRange(value.toString().toLatin1().toStdString(), 0, err, 0, -1e300L, 1e300L);
        if (err != 0)
            return false;
        r.Real[static_cast<std::size_t>(RealSlot(f))] = static_cast<double>(v);
    }
    SetRecord(index.row(), std::move(r));
    return true;
}

// Every cell is editable in the grid.
Qt::ItemFlags TCableCatalog::flags(const QModelIndex& index) const {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

// Vertical headers and sections outside the nine fields fall back to the base class.
QVariant TCableCatalog::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= CableFieldCount)
        return QAbstractTableModel::headerData(section, o, role);
    if (role == Qt::DisplayRole)
        return QString(CableFieldNames[static_cast<std::size_t>(section)]);
    if (role == Qt::TextAlignmentRole && !IsText(section))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

// A range reaching past the last row removes nothing. The begin/end pair tells attached views
// which rows went.
bool TCableCatalog::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    endRemoveRows();
    return true;
}

// Only the three string slots are cut; the Info memo is kept whole. An out-of-range row is ignored
// without a signal, and a stored row reports all its columns changed.
void TCableCatalog::SetRecord(int row, TCableRecord r) {
    if (row < 0 || row >= rowCount())
        return;
    for (int f = 0; f < 3; ++f)
        if (auto& t = r.Text[static_cast<std::size_t>(f)])
            t = CutToWidth(*t, widths_[static_cast<std::size_t>(f)]);
    rows_[static_cast<std::size_t>(row)] = std::move(r);
    emit dataChanged(index(row, 0), index(row, CableFieldCount - 1));
}

// The empty row is inserted inside begin/endInsertRows so views see the count change first.
// SetRecord then fills it and cuts it, and the new row's index is returned.
int TCableCatalog::AppendRecord(TCableRecord r) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    rows_.emplace_back();
    endInsertRows();
    SetRecord(row, std::move(r));
    return row;
}

QByteArray TCableCatalog::ToXml() const {
    // The declaration is written by hand, and the buffer opens in append mode so the writer
    // continues after it.
    QByteArray out = "<?xml version=\"1.0\" standalone=\"yes\"?>\n";
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly | QIODevice::Append);
    QXmlStreamWriter w(&buf);
    w.setAutoFormatting(false);
    w.writeStartElement("DATAPACKET");
    w.writeAttribute("Version", "2.0");
    w.writeStartElement("METADATA");
    w.writeStartElement("FIELDS");
    // One FIELD per name, in order. String fields carry their WIDTH so a load restores the same
    // cutting widths.
    for (int f = 0; f < CableFieldCount; ++f) {
        w.writeEmptyElement("FIELD");
        w.writeAttribute("attrname", CableFieldNames[static_cast<std::size_t>(f)]);
        if (f < CfCharImp) {
            w.writeAttribute("fieldtype", "string");
            w.writeAttribute("WIDTH", QString::number(widths_[static_cast<std::size_t>(f)]));
        } else if (f == CfInfo) {
            w.writeAttribute("fieldtype", "bin.hex");
            w.writeAttribute("SUBTYPE", "Text");
        } else {
            w.writeAttribute("fieldtype", "r8");
        }
    }
    w.writeEndElement(); // FIELDS
    w.writeEmptyElement("PARAMS");
    w.writeEndElement(); // METADATA
    w.writeStartElement("ROWDATA");
    w.writeCharacters("\n");
    // One empty ROW element per record. Only present values become attributes, so an absent
    // optional value reads back as absent.
    for (const TCableRecord& r : rows_) {
        w.writeEmptyElement("ROW");
        for (int f = 0; f < CableFieldCount; ++f) {
            const char* name = CableFieldNames[static_cast<std::size_t>(f)];
            if (IsText(f)) {
                if (const auto& t = r.Text[static_cast<std::size_t>(TextSlot(f))])
                    w.writeAttribute(name, *t);
            } else if (const auto& v = r.Real[static_cast<std::size_t>(RealSlot(f))]) {
                w.writeAttribute(name, RealText(*v));
            }
        }
        w.writeCharacters("\n");
    }
    w.writeEndElement(); // ROWDATA
    w.writeEndElement(); // DATAPACKET
    w.writeEndDocument();
    buf.close();
    return out;
}

// Returns nullptr with a reason on the first fault; the partly built catalogue is discarded.
// Elements other than those named below are skipped.
std::unique_ptr<TCableCatalog> TCableCatalog::FromXml(const QByteArray& xml, QString& error) {
    auto c = std::make_unique<TCableCatalog>();
    QXmlStreamReader r(xml);
    int fields = 0;
    bool haveRowData = false, havePacket = false, packetEnded = false;
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType token = r.readNext();
        // Tested before the start-element filter, because an end tag never reaches the branches
        // below. packetEnded makes a packet that never closes fail.
        if (token == QXmlStreamReader::EndElement && r.name() == u"DATAPACKET")
            packetEnded = true;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = r.name();
        const QXmlStreamAttributes a = r.attributes();
        if (name == u"DATAPACKET") {
            havePacket = true;
        } else if (name == u"FIELD") {
            if (fields >= CableFieldCount) {
                error = "more fields than a cable has";
                return nullptr;
            }
            const QString type = a.value("fieldtype").toString();
            // fields is below CableFieldCount here, so the name index stays in range.
            const bool ok = a.value("attrname") == QLatin1String(CableFieldNames[fields]) &&
                            (fields < CfCharImp ? type == "string"
                             : fields == CfInfo ? type == "bin.hex"
                                                : type == "r8");
            if (!ok) {
                error = QString("field %1 is not %2").arg(fields + 1).arg(CableFieldNames[fields]);
                return nullptr;
            }
            if (fields < CfCharImp) {
                bool num = false;
                const int width = a.value("WIDTH").toInt(&num);
                // A width outside 1..8192, or text that is not a number, rejects the file.
                if (!num || width < 1 || width > 8192) {
                    error = "a string field without a width";
                    return nullptr;
                }
                c->widths_[static_cast<std::size_t>(fields)] = width;
            }
            ++fields;
        } else if (name == u"ROWDATA") {
            // Rows are only accepted after all nine fields, so the widths are known before any row
            // is read.
            if (fields != CableFieldCount) {
                error = "the fields are not those of a cable";
                return nullptr;
            }
            haveRowData = true;
        } else if (name == u"ROW") {
            if (!haveRowData) {
                error = "a row outside the row data";
                return nullptr;
            }
            TCableRecord rec;
            for (int f = 0; f < CableFieldCount; ++f) {
                const QLatin1String key(CableFieldNames[static_cast<std::size_t>(f)]);
                if (!a.hasAttribute(key))
                    continue;
                const QString v = a.value(key).toString();
                if (IsText(f)) {
                    rec.Text[static_cast<std::size_t>(TextSlot(f))] = v;
                } else {
                    double d = 0;
                    const QByteArray t = v.toLatin1();
                    // from_chars reads the dot-decimal form that RealText writes, independent of
                    // locale. The whole attribute must be consumed and finite, so "12x" or "inf"
                    // rejects the file.
                    const auto res = std::from_chars(t.constData(), t.constData() + t.size(), d);
                    if (res.ec != std::errc() || res.ptr != t.constData() + t.size() ||
                        !std::isfinite(d)) {
                        error = QString("%1 is not a number: %2").arg(key).arg(v);
                        return nullptr;
                    }
                    rec.Real[static_cast<std::size_t>(RealSlot(f))] = d;
                }
            }
            c->rows_.push_back(std::move(rec));
        }
    }
    if (r.hasError()) {
        error = r.errorString();
        return nullptr;
    }
    // A document without DATAPACKET or ROWDATA fails. A ROWDATA with no rows loads as an empty
    // catalogue.
    if (!havePacket || !haveRowData || !packetEnded) {
        error = "not a whole data packet";
        return nullptr;
    }
    // Strings longer than their fields are cut as the catalogue would.
    for (TCableRecord& rec : c->rows_)
        for (int f = 0; f < 3; ++f)
            if (auto& t = rec.Text[static_cast<std::size_t>(f)])
                *t = CutToWidth(*t, c->widths_[static_cast<std::size_t>(f)]);
    return c;
}

std::unique_ptr<TCableCatalog> TCableCatalog::Load(const std::string& path, QString& error) {
    // The path is converted with the local 8-bit encoding, as CatalogDialog produces it. An open
    // failure reports QFile's own message.
    QFile f(QString::fromLocal8Bit(path.c_str()));
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return nullptr;
    }
    return FromXml(f.readAll(), error);
}

bool TCableCatalog::Save(const std::string& path, QString* error) const {
    const QByteArray xml = ToXml();
    // A file that would not load again is not written: the previous one
    // stays and the save fails.
    QString why;
    if (!FromXml(xml, why)) {
        if (error)
            *error = why;
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file.
    QSaveFile f(QString::fromLocal8Bit(path.c_str()));
    if (!f.open(QIODevice::WriteOnly) || !WriteAndCommit(f, xml)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

// --- The window ----------------------------------------------------------------------------

namespace {

// "Description|pattern" form, as passed to ExecuteFileDialog.
constexpr const char* XmlFilter = "Cable database file (*.xml)|*.xml";

std::string Std(const QLineEdit* e) {
    // Conversion to Latin-1; Qt turns characters outside it into '?'.
    return e->text().toLatin1().toStdString();
}
void Put(QLineEdit* e, const std::string& s) {
    e->setText(QString::fromLatin1(s.c_str()));
}
// A real of an edit in minimum..maximum; the default when it is invalid or
// outside.
Extended Real(const QLineEdit* e, Extended deflt, Extended minimum, Extended maximum) {
    // Example: deflt 50 with minimum 0.1 and maximum 1e12. Text that StrToFloatRange rejects, or
    // reports out of range through err, returns 50.
    int32_t err = 0;
    const Extended v = StrToFloatRange(Std(e), 0, err, deflt, minimum, maximum);
    return err == 0 ? v : deflt;
}
std::string R3(Extended v) {
    return FloatToText3(v);
}
std::string RX(Extended v) {
    return FloatToTextExp(v, 13, true);
}
std::string RXN(Extended v) {
    return NormalizeNumberText(RX(v), 1, true);
}
// Frequency text of a value in Hz, without blank.
std::string F(Extended hz) {
    return FreToText(HzToFre(hz), false);
}
// A typed frequency (plain numbers in MHz), limited to 1 Hz .. 100 GHz;
// `deflt` when it does not parse.
Extended Frequency(const QLineEdit* e, Extended deflt) {
    Extended v = deflt;
    // The clamp also applies to deflt, so a stored frequency of 0 shows as 1 Hz.
    StrToFloatSuffix(Std(e), v, 'M', deflt);
    return std::clamp<Extended>(v, 1, 1e11L);
}
constexpr Extended FootInMetres = 0.3048L;
// dB/m, dB/100m, dB/ft, dB/100ft.
constexpr Extended PerMetreFactor[4] = {1, 100, 0.3048L, 30.48L};
constexpr Extended UnitToPerMetre[4] = {1, 0.01L, 3.280839895013123L, 0.03280839895013123L};

QComboBox* Units(QWidget* parent, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->addItems(items);
    return c;
}

} // namespace

// The finder part is laid out here; FormShow hides it on each showing through ShowFinder(false).
TDlgCbl::TDlgCbl(QWidget* parent) : QDialog(parent) {
    setObjectName("DlgCbl");
    setWindowTitle("Cable Manager");
    QFont font("Tahoma");
    font.setPixelSize(11);
    setFont(font);
    auto* all = new QVBoxLayout(this);
    pcCable = new QTabWidget(this);
    pcCable->setToolTip("Change sheets by Ctrl+Tab");
    all->addWidget(pcCable);

    // Cable sheet.
    auto* tsCable = new QWidget;
    auto* cable = new QGridLayout(tsCable);
    auto* gbCblInfo = new QGroupBox("CABLE &INFO", tsCable);
    auto* info = new QGridLayout(gbCblInfo);
    // A captioned edit with an optional unit label in column 2. The edit pointer is returned
    // through the reference.
    auto edit = [](QWidget* parent, QGridLayout* g, int row, const char* caption, QLineEdit*& e,
                   const char* unit = nullptr) {
        auto* label = new QLabel(caption, parent);
        g->addWidget(label, row, 0);
        e = new QLineEdit(parent);
        // The caption's '&' marks the key that reaches the edit.
        label->setBuddy(e);
        g->addWidget(e, row, 1);
        if (unit)
            g->addWidget(new QLabel(unit, parent), row, 2);
    };
    edit(gbCblInfo, info, 0, "Manufacturer", edManuf);
    edit(gbCblInfo, info, 1, "Model", edModel);
    edit(gbCblInfo, info, 2, "Size", edSize);
    edit(gbCblInfo, info, 3, "Char impedance", edCharImp, "ohm");
    edit(gbCblInfo, info, 4, "Capacitance", edCapac, "pF/m");
    info->addWidget(new QLabel("Info", gbCblInfo), 5, 0);
    DBMemo1 = new QPlainTextEdit(gbCblInfo);
    // A cable's description has no use for tabs; the key moves on.
    DBMemo1->setTabChangesFocus(true);
    info->addWidget(DBMemo1, 5, 1, 1, 2);

    gbCblData = new QGroupBox("CABLE &DATA", tsCable);
    auto* data = new QGridLayout(gbCblData);
    edit(gbCblData, data, 0, "&Velocity factor", edVeloc);
    edit(gbCblData, data, 1, "Conductor loss factor", edCondLoss);
    edit(gbCblData, data, 2, "Dielectric loss factor", edDielLoss);
    bFindLossFact = new QPushButton("&Find loss factors...", gbCblData);
    data->addWidget(bFindLossFact, 3, 0, 1, 2);
    FinderPart = new QWidget(gbCblData);
    auto* fp = new QGridLayout(FinderPart);
    fp->addWidget(new QLabel("Find loss factors from attenuation data:", FinderPart), 0, 0, 1, 4);
    edit(FinderPart, fp, 1, "&Low frequency", edLoFreq);
    edit(FinderPart, fp, 2, "Attenuation &1", edLoAtt);
    edit(FinderPart, fp, 3, "&High frequency", edHiFreq);
    edit(FinderPart, fp, 4, "Attenuation &2", edHiAtt);
    fp->addWidget(new QLabel("Atten unit", FinderPart), 5, 0);
    cbUnits = Units(FinderPart, {"dB/m", "dB/100m", "dB/ft", "dB/100ft"});
    fp->addWidget(cbUnits, 5, 1);
    bComputeLoss = new QPushButton("Com&pute", FinderPart);
    bCloseLossCalc = new QPushButton("Close", FinderPart);
    bIgnoreLossCalc = new QPushButton("Ignore", FinderPart);
    bHelpLossCalc = new QPushButton("Help (&X)", FinderPart);
    fp->addWidget(bComputeLoss, 6, 0);
    fp->addWidget(bCloseLossCalc, 6, 1);
    fp->addWidget(bIgnoreLossCalc, 6, 2);
    fp->addWidget(bHelpLossCalc, 6, 3);
    data->addWidget(FinderPart, 0, 3, 7, 1);

    gbCalculator = new QGroupBox("&CALCULATOR", tsCable);
    auto* calc = new QGridLayout(gbCalculator);
    edit(gbCalculator, calc, 0, "Test length", edTestL);
    cbTestLUnit = Units(gbCalculator, {"m", "ft"});
    calc->addWidget(cbTestLUnit, 0, 2);
    edit(gbCalculator, calc, 1, "Test frequency", edTestF);
    bEvaluate = new QPushButton("&Evaluate", gbCalculator);
    calc->addWidget(bEvaluate, 2, 0);
    calc->addWidget(new QLabel("Results:", gbCalculator), 3, 0);
    edit(gbCalculator, calc, 4, "Attenuation", edTestAtt, "dB");
    edit(gbCalculator, calc, 5, "Per unit length", edTestAttPerM);
    cbAttPerMUnit = Units(gbCalculator, {"dB/m", "dB/100m", "dB/ft", "dB/100ft"});
    calc->addWidget(cbAttPerMUnit, 5, 2);
    // Every number box as wide as the widest value it shows; a loss factor
    // the finder computed carries thirteen digits.
    for (QLineEdit* e :
         {edCharImp, edCapac, edVeloc, edTestL, edLoAtt, edHiAtt, edTestAtt, edTestAttPerM})
        FitEditTo(e, Text3Extremes());
    for (QLineEdit* e : {edTestF, edLoFreq, edHiFreq})
        FitEditTo(e, FreTextExtremes(false));
    for (QLineEdit* e : {edCondLoss, edDielLoss})
        FitEditTo(e, {RX(-8.888888888888e-12L), RXN(-8.888888888888e-12L), RX(8.888888888888e12L)});
    bAppend = new QPushButton("Append", tsCable);
    bOverwrite = new QPushButton("Overwrite", tsCable);
    cable->addWidget(gbCblInfo, 0, 0, 1, 2);
    cable->addWidget(gbCblData, 1, 0);
    cable->addWidget(gbCalculator, 1, 1);
    cable->addWidget(bAppend, 2, 0);
    cable->addWidget(bOverwrite, 2, 1);
    pcCable->addTab(tsCable, " Cable ");

    // Database sheet.
    auto* tsDbase = new QWidget;
    auto* db = new QVBoxLayout(tsDbase);
    DBGrid2 = new QTableView(tsDbase);
    db->addWidget(DBGrid2);
    auto* nav = new QHBoxLayout;
    // Five faces for the navigator buttons: first, previous, next, last and delete.
    const char* faces[5] = {"|<", "<", ">", ">|", "-"};
    for (std::size_t i = 0; i < DBNavigator1.size(); ++i) {
        DBNavigator1[i] = new QToolButton(tsDbase);
        DBNavigator1[i]->setText(faces[i]);
        nav->addWidget(DBNavigator1[i]);
    }
    bUseRecord = new QPushButton("&Use", tsDbase);
    bLoad = new QPushButton("Load", tsDbase);
    bSave = new QPushButton("Save", tsDbase);
    bCreate = new QPushButton("New", tsDbase);
    for (QPushButton* b : {bUseRecord, bLoad, bSave, bCreate})
        nav->addWidget(b);
    db->addLayout(nav);
    pcCable->addTab(tsDbase, " Database ");

    lbErr = new QLabel(this);
    lbErr->setStyleSheet("color: red;");
    all->addWidget(lbErr);
    auto* buttons = new QHBoxLayout;
    BOk = new QPushButton("OK", this);
    BOk->setDefault(true);
    BOk->setToolTip("Close the form and accept CABLE DATA");
    BCancel = new QPushButton("Cancel", this);
    BCancel->setToolTip("Close the form without accepting CABLE DATA");
    bHelp = new QPushButton("Help", this);
    for (QPushButton* b : {BOk, BCancel, bHelp})
        buttons->addWidget(b);
    all->addLayout(buttons);

    // BOkClick runs before accept, so the cable data is stored while the edits still exist. Cancel
    // stores nothing from the edits, but values an earlier finder Close stored stay.
    connect(BOk, &QPushButton::clicked, this, [this] {
        BOkClick();
        accept();
    });
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bHelp, &QPushButton::clicked, this, [this] {
        if (Help)
            Help("Cable Manager");
    });
    connect(bHelpLossCalc, &QPushButton::clicked, this, [this] {
        if (Help)
            Help("Finding Cable Loss Factors");
    });
    connect(bFindLossFact, &QPushButton::clicked, this, [this] { bFindLossFactClick(); });
    connect(bComputeLoss, &QPushButton::clicked, this, [this] { bComputeLossClick(); });
    connect(bCloseLossCalc, &QPushButton::clicked, this, [this] { bCloseLossCalcClick(); });
    connect(bIgnoreLossCalc, &QPushButton::clicked, this, [this] { bIgnoreLossCalcClick(); });
    connect(bEvaluate, &QPushButton::clicked, this, [this] { bEvaluateClick(); });
    // Changing either unit re-evaluates at once.
    connect(cbAttPerMUnit, &QComboBox::activated, this, [this] { bEvaluateClick(); });
    connect(cbTestLUnit, &QComboBox::activated, this, [this] { bEvaluateClick(); });
    connect(bAppend, &QPushButton::clicked, this, [this] { bAppendClick(); });
    connect(bOverwrite, &QPushButton::clicked, this, [this] { bOverwriteClick(); });
    connect(bUseRecord, &QPushButton::clicked, this, [this] { bUseRecordClick(); });
    connect(bLoad, &QPushButton::clicked, this, [this] { bLoadClick(); });
    connect(bSave, &QPushButton::clicked, this, [this] { bSaveClick(); });
    connect(bCreate, &QPushButton::clicked, this, [this] { bCreateClick(); });
    connect(DBNavigator1[0], &QToolButton::clicked, this, [this] { SetCurrentRow(0); });
    // From no current row (-1), this goes to row 0. SetCurrentRow clamps past the ends, so Next at
    // the last row stays there.
    connect(DBNavigator1[1], &QToolButton::clicked, this,
            [this] { SetCurrentRow(std::max(0, CurrentRow() - 1)); });
    connect(DBNavigator1[2], &QToolButton::clicked, this,
            [this] { SetCurrentRow(CurrentRow() + 1); });
    connect(DBNavigator1[3], &QToolButton::clicked, this,
            [this] { SetCurrentRow(catalog_->rowCount() - 1); });
    // Deletes only with a current row and a yes to the question.
    connect(DBNavigator1[4], &QToolButton::clicked, this, [this] {
        const int row = CurrentRow();
        if (row >= 0 && AskYesNo("Delete record"))
            catalog_->removeRows(row, 1);
    });

    // Used by BOkClick after a velocity change.
    Redraw = [] { RedrawAll(3); };
    // The catalogue present at creation: strings of 20 characters, no rows.
    BindCatalog(std::make_unique<TCableCatalog>(20));
}

// The global is cleared only if it names this dialog, so another instance is never dropped.
TDlgCbl::~TDlgCbl() {
    if (DlgCbl == this)
        DlgCbl = nullptr;
}

void TDlgCbl::BindCatalog(std::unique_ptr<TCableCatalog> c) {
    // The view is switched before catalog_ is replaced, so the old model is destroyed only after
    // the view has left it. setModel makes a new selection model, so the row signal is connected
    // again on every bind.
    DBGrid2->setModel(c.get());
    for (int col = 0; col < CableFieldCount; ++col)
        DBGrid2->setColumnHidden(col, col >= ShownColumns);
    for (int col = 0; col < ShownColumns; ++col)
        DBGrid2->setColumnWidth(
            col, std::max(ColumnWidths[col], ColumnTitleWidth(DBGrid2->horizontalHeader(), col)));
    connect(DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ShowRecordInfo(); });
    catalog_ = std::move(c);
    if (catalog_->rowCount() > 0)
        SetCurrentRow(0);
}

int TDlgCbl::CurrentRow() const {
    const QModelIndex i = DBGrid2->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// With no rows this does nothing; otherwise the row is clamped to the table.
void TDlgCbl::SetCurrentRow(int row) {
    if (catalog_->rowCount() == 0)
        return;
    row = std::clamp(row, 0, catalog_->rowCount() - 1);
    DBGrid2->setCurrentIndex(catalog_->index(row, 0));
}

// Only the memo follows the selection. The other edits change only through Use.
void TDlgCbl::ShowRecordInfo() {
    const int row = CurrentRow();
    if (row < 0)
        return;
    const auto& info = catalog_->Record(row).Text[3];
    DBMemo1->setPlainText(info ? *info : QString());
}

bool TDlgCbl::FinderOpen() const {
    return !FinderPart->isHidden();
}

void TDlgCbl::ShowFinder(bool open) {
    FinderPart->setVisible(open);
    bFindLossFact->setVisible(!open);
}

// Centred on the work area and shrunk to fit it. The max() keeps the top-left corner inside the
// work area when the frame is larger.
void TDlgCbl::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centred on the screen rather than on the frame, which is narrower than
    // the pages; kept inside the work area.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect work = s->availableGeometry();
    resize(size().boundedTo(work.size()));
    QRect place(QPoint(), frameGeometry().size());
    place.moveCenter(work.center());
    move(std::max(place.left(), work.left()), std::max(place.top(), work.top()));
}

// OldV keeps the velocity at this showing for BOkClick to compare against. Clearing the three
// flags means the finder's Close stores only what this showing read or computed.
void TDlgCbl::FormShow() {
    const TCableData& c = CableObj ? CableObj->Data : CableDefaults;
    OldV = c.V;
    freqsRead_ = attsRead_ = factorsAccepted_ = false;
    Put(edManuf, c.Manuf);
    Put(edModel, c.Model);
    Put(edSize, c.Size);
    Put(edCharImp, R3(c.Z));
    Put(edCapac, R3(c.C));
    Put(edVeloc, R3(c.V));
    Put(edCondLoss, RXN(c.Kc));
    Put(edDielLoss, RXN(c.Kd));
    DBMemo1->setPlainText(QString::fromLatin1(c.Info.c_str()));
    Put(edTestL, R3(c.TestL));
    Put(edTestF, F(c.TestF));
    Put(edLoFreq, F(c.F1));
    Put(edHiFreq, F(c.F2));
    Put(edLoAtt, R3(c.A1));
    Put(edHiAtt, R3(c.A2));
    edTestAtt->clear();
    edTestAttPerM->clear();
    cbTestLUnit->setCurrentIndex(0);
    cbAttPerMUnit->setCurrentIndex(0);
    cbUnits->setCurrentIndex(0);
    ShowFinder(false);
    pcCable->setCurrentIndex(0);
    lbErr->clear();
}

// Without CableObj nothing is stored. Invalid numbers keep the previous value, strings are cut to
// 30, 30 and 10 bytes, and TestF changes only when it parses.
void TDlgCbl::BOkClick() {
    if (!CableObj)
        return;
    TCableData& c = CableObj->Data;
    c.Manuf = Std(edManuf).substr(0, 30);
    c.Model = Std(edModel).substr(0, 30);
    c.Size = Std(edSize).substr(0, 10);
    c.Z = Real(edCharImp, c.Z, 0.1L, 1e12L);
    c.C = Real(edCapac, c.C, 1e-12L, 1e12L);
    c.V = Real(edVeloc, c.V, 0.1L, 1);
    c.Kc = Real(edCondLoss, c.Kc, 0, 1e12L);
    c.Kd = Real(edDielLoss, c.Kd, 0, 1e12L);
    c.TestL =
        Real(edTestL, c.TestL, 0, 1e12L) * (cbTestLUnit->currentIndex() == 1 ? FootInMetres : 1);
    c.Info = DBMemo1->toPlainText().toLatin1().toStdString();
    Extended f = c.TestF;
    if (StrToFloatSuffix(Std(edTestF), f, 'M', c.TestF))
        c.TestF = std::clamp<Extended>(f, 1, 1e11L);
    // The air axis is the line axis divided by V (0..10 m at V=0.66 becomes 0..15.15), and the
    // time axis is taken from the air axis.
    if (c.V != OldV) {
        if (DisplObj) {
            TAxis& line = DisplObj->XAxes[XkLine];
            TAxis& air = DisplObj->XAxes[XkAir];
            TAxis& time = DisplObj->XAxes[XkTime];
            air.MinUser = line.MinUser / c.V;
            air.MaxUser = line.MaxUser / c.V;
            time.MinUser = air.MinUser * 1e9L / LightSpeed;
            time.MaxUser = air.MaxUser * 1e9L / LightSpeed;
        }
        if (TdrObj) {
            TdrObj->ConvertXUnits(XkLine);
            TdrObj->Invalidate("CPST");
        }
        if (Redraw)
            Redraw();
        OldV = c.V;
    }
    for (int32_t row : {10, 11, 13})
        if (TdrHooks.StatusRow)
            TdrHooks.StatusRow(row);
}

// Uses the typed factors, or the stored ones where the typed text is invalid, without storing
// anything. The frequency edit is rewritten with its clamped value.
void TDlgCbl::bEvaluateClick() {
    const TCableData& c = CableObj ? CableObj->Data : CableDefaults;
    const Extended kc = Real(edCondLoss, c.Kc, 0, 1e12L);
    const Extended kd = Real(edDielLoss, c.Kd, 0, 1e12L);
    const Extended f = Frequency(edTestF, c.TestF);
    Put(edTestF, F(f));
    const Extended L =
        Real(edTestL, c.TestL, 0, 1e12L) * (cbTestLUnit->currentIndex() == 1 ? FootInMetres : 1);
    const Extended alpha = CableAttenuation(kc, kd, f);
    Put(edTestAtt, R3(L * alpha));
    int u = cbAttPerMUnit->currentIndex();
    if (u < 0 || u > 3) {
        u = 0;
        cbAttPerMUnit->setCurrentIndex(0);
    }
    // alpha is per metre, so dB/100ft multiplies it by 30.48.
    Put(edTestAttPerM, R3(alpha * PerMetreFactor[u]));
}

void TDlgCbl::bFindLossFactClick() {
    ShowFinder(true);
}

void TDlgCbl::bComputeLossClick() {
    const TCableData& c = CableObj ? CableObj->Data : CableDefaults;
    // The frequencies are read and reformatted first, so Close stores them even when a check below
    // stops the computation.
    Fre1 = Frequency(edLoFreq, c.F1);
    Fre2 = Frequency(edHiFreq, c.F2);
    Put(edLoFreq, F(Fre1));
    Put(edHiFreq, F(Fre2));
    freqsRead_ = true;
    factorsAccepted_ = false;
    const Extended f1 = Fre1 / 1e6L, f2 = Fre2 / 1e6L;
    // Checked in MHz, before the attenuations are read. On this failure attsRead_ stays false and
    // Close keeps the stored attenuations.
    if (f2 / f1 < 2) {
        MessageDlg("High/Low frequency ratio must be greater than 2", TMsgDlgType::Information,
                   mbOK);
        return;
    }
    At1 = Real(edLoAtt, c.A1, 0, 1e12L);
    At2 = Real(edHiAtt, c.A2, 0, 1e12L);
    attsRead_ = true;
    // Compared in the typed unit; the conversion factor is the same for both, so the order does
    // not change.
    if (At1 > At2) {
        MessageDlg("Attenuation at high frequency must be greater\r\nthan that at low frequency",
                   TMsgDlgType::Information, mbOK);
        return;
    }
    int u = cbUnits->currentIndex();
    if (u < 0 || u > 3) {
        u = 0;
        cbUnits->setCurrentIndex(0);
    }
    At1 *= UnitToPerMetre[u];
    At2 *= UnitToPerMetre[u];
    Extended a = 0, b = 0;
    // Repeats the two checks and fits in dB/m against MHz. New factors reach the edits only on
    // success, and CableObj only on Close.
    const int r = CableLossFit(f1, f2, At1, At2, a, b, NewKc, NewKd);
    if (r == LossFitOk) {
        factorsAccepted_ = true;
        Put(edCondLoss, RX(NewKc));
        Put(edDielLoss, RX(NewKd));
    } else {
        MessageDlg("Physically inconsistent input data:\r\nOne or both loss factors result in "
                   "negative values",
                   TMsgDlgType::Error, mbOK);
    }
}

// Closes the finder and stores the values this showing read or accepted.
void TDlgCbl::bCloseLossCalcClick() {
    ShowFinder(false);
    if (!CableObj)
        return;
    // Only what this showing's finder has read or computed is stored.
    TCableData& c = CableObj->Data;
    if (freqsRead_) {
        c.F1 = Fre1;
        c.F2 = Fre2;
    }
    if (attsRead_) {
        c.A1 = At1;
        c.A2 = At2;
    }
    if (factorsAccepted_) {
        c.Kc = NewKc;
        c.Kd = NewKd;
    }
}

// Puts the stored factors back in the edits. The cable data itself is not touched.
void TDlgCbl::bIgnoreLossCalcClick() {
    const TCableData& c = CableObj ? CableObj->Data : CableDefaults;
    Put(edCondLoss, RX(c.Kc));
    Put(edDielLoss, RX(c.Kd));
    ShowFinder(false);
}

// Numbers that do not parse fall back to the stored cable values, so every real slot is filled.
// The strings go in as typed, and SetRecord cuts them.
TCableRecord TDlgCbl::RecordFromFields() const {
    const TCableData& c = CableObj ? CableObj->Data : CableDefaults;
    TCableRecord r;
    r.Text[CfManuf] = edManuf->text();
    r.Text[CfSize] = edSize->text();
    r.Text[CfModel] = edModel->text();
    r.Text[3] = DBMemo1->toPlainText();
    r.Real[0] = static_cast<double>(Real(edCharImp, c.Z, 0.1L, 1e12L));
    r.Real[1] = static_cast<double>(Real(edVeloc, c.V, 0.1L, 1));
    r.Real[2] = static_cast<double>(Real(edCondLoss, c.Kc, 0, 1e12L));
    r.Real[3] = static_cast<double>(Real(edDielLoss, c.Kd, 0, 1e12L));
    r.Real[4] = static_cast<double>(Real(edCapac, c.C, 1e-12L, 1e12L));
    return r;
}

void TDlgCbl::bAppendClick() {
    // The new row becomes current, and the view switches to the Database sheet.
    SetCurrentRow(catalog_->AppendRecord(RecordFromFields()));
    pcCable->setCurrentIndex(1);
}

// With no current row this appends, as Append does; otherwise the current row is replaced.
void TDlgCbl::bOverwriteClick() {
    const int row = CurrentRow();
    if (row < 0)
        SetCurrentRow(catalog_->AppendRecord(RecordFromFields()));
    else
        catalog_->SetRecord(row, RecordFromFields());
    pcCable->setCurrentIndex(1);
}

// Absent strings become empty and absent reals become 0. Nothing reaches the cable data until OK.
void TDlgCbl::bUseRecordClick() {
    const int row = CurrentRow();
    if (row < 0)
        return;
    const TCableRecord& r = catalog_->Record(row);
    auto text = [&r](int slot) { return r.Text[slot] ? *r.Text[slot] : QString(); };
    auto real = [&r](int slot) { return r.Real[slot] ? Extended(*r.Real[slot]) : Extended(0); };
    edManuf->setText(text(CfManuf));
    edSize->setText(text(CfSize));
    edModel->setText(text(CfModel));
    Put(edCharImp, R3(real(0)));
    Put(edVeloc, R3(real(1)));
    Put(edCondLoss, FloatToTextNorm(real(2)));
    Put(edDielLoss, FloatToTextNorm(real(3)));
    Put(edCapac, R3(real(4)));
    DBMemo1->setPlainText(text(3));
    pcCable->setCurrentIndex(0);
}

namespace {

// The load dialog requires an existing file and the save dialog asks before overwriting. Both
// start at the last catalogue path.
TFileDlgParams CatalogDialog(bool save) {
    const TCableData& c = CableObj ? CableObj->Data : CableDefaults;
    TFileDlgParams p;
    p.Save = save;
    p.Title = save ? "Save Cable Database" : "Load Cable Database";
    p.DefaultExt = "xml";
    p.Filter = XmlFilter;
    // The stored name may be relative to the user folder and use "\\".
    QString name = QString::fromLocal8Bit(c.XmlPathName.c_str()).replace('\\', '/');
    if (QFileInfo(name).isRelative())
        name = QString::fromLocal8Bit(UserDir.c_str()) + name;
    const QFileInfo fi(name);
    p.InitialDir = fi.path().toLocal8Bit().toStdString();
    p.FileName = fi.fileName().toLocal8Bit().toStdString();
    p.FileMustExist = !save;
    p.OverwritePrompt = save;
    return p;
}

} // namespace

// The path is remembered only after a successful load. On failure the error label shows a short
// text, and its tooltip gives the reason.
void TDlgCbl::bLoadClick() {
    lbErr->clear();
    std::string path;
    if (!ExecuteFileDialog(CatalogDialog(false), path))
        return;
    // Read into a catalogue of its own: the one shown stays unless the file
    // is a sound catalogue.
    QString why;
    std::unique_ptr<TCableCatalog> c = TCableCatalog::Load(path, why);
    if (!c) {
        lbErr->setText("Load Error");
        lbErr->setToolTip(why);
        return;
    }
    BindCatalog(std::move(c));
    if (CableObj)
        CableObj->Data.XmlPathName = path;
}

void TDlgCbl::bSaveClick() {
    lbErr->clear();
    std::string path;
    if (!ExecuteFileDialog(CatalogDialog(true), path))
        return;
    QString why;
    // A failed save keeps catalog_ and the stored path unchanged.
    if (!catalog_->Save(path, &why)) {
        lbErr->setText("Save Error");
        lbErr->setToolTip(why);
        return;
    }
    if (CableObj)
        CableObj->Data.XmlPathName = path;
}

// Replaces the shown catalogue with an empty one using 32-character strings. The current one is
// dropped without saving, and the stored path stays as it was.
bool TDlgCbl::CreateDataset() {
    BindCatalog(std::make_unique<TCableCatalog>(32));
    return catalog_ != nullptr;
}

void TDlgCbl::bCreateClick() {
    if (!CreateDataset())
        lbErr->setText("Create new database error");
}

// Only one dialog is made; a second call returns nullptr. The command refreshes the edits through
// FormShow and then shows the dialog modally.
TDlgCbl* CreateDlgCbl(TForm1& form) {
    if (DlgCbl)
        return nullptr;
    DlgCbl = new TDlgCbl(&form);
    form.SetCommand("CblMng1Click", [](QAction*) {
        if (!DlgCbl)
            return;
        DlgCbl->FormShow();
        DlgCbl->exec();
    });
    return DlgCbl;
}
