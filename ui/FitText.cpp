/*
 * Works out how wide a line edit or a header section must be to show a text whole, by asking the
 * widget's own style rather than adding fixed margins. EditWidthFor builds the inner text box from
 * font metrics and margins, has the style turn it into an outer size, then checks the style's
 * contents rectangle and adds any shortfall. The FitEditTo overloads take the widest of these
 * measurements and only ever raise an edit's minimum width. The two extremes helpers supply the
 * sample texts, made by the program's own number formatters.
 */
#include "ui/FitText.h"

#include "core/FreLong.h"
#include "core/NewStr.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLineEdit>
#include <QString>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>

#include <algorithm>
#include <cmath>

namespace {

// QLineEdit keeps two pixels clear each side of its text and one for the
// cursor after it.
constexpr int EditTextMargin = 2;
constexpr int CursorWidth = 1;

} // namespace

int EditWidthFor(const QLineEdit* edit, const QString& text, const QFont& font) {
    const QMargins tm = edit->textMargins();
    // The fractional advance is rounded up, so a text measuring 40.3 pixels gets 41 and is never
    // clipped by rounding down.
    const int textWidth = static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
    const QSize inner(textWidth + 2 * EditTextMargin + CursorWidth + tm.left() + tm.right(),
                      QFontMetrics(font).height());
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.rect = QRect(QPoint(), inner);
    opt.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QSize outer = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, inner, edit);
    // The style's contents rectangle may take more than its size hint adds.
    opt.rect = QRect(QPoint(), outer);
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    // When the style's contents rectangle comes out narrower than the inner box, the difference is
    // added on top. For example, inner 60 and contents 56 give the outer width plus 4.
    return outer.width() + std::max(0, inner.width() - contents.width());
}

void FitEditTo(QLineEdit* edit, const QString& longest, bool alsoBold) {
    int w = EditWidthFor(edit, longest, edit->font());
    if (alsoBold) {
        QFont bold = edit->font();
        bold.setBold(true);
        w = std::max(w, EditWidthFor(edit, longest, bold));
    }
    // An existing larger minimum is kept, so fitting never shrinks an edit.
    edit->setMinimumWidth(std::max(edit->minimumWidth(), w));
}

void FitEditTo(QLineEdit* edit, const std::vector<std::string>& texts) {
    int w = 0;
    for (const std::string& t : texts)
        w = std::max(w, EditWidthFor(edit, QString::fromLatin1(t.c_str()), edit->font()));
    edit->setMinimumWidth(std::max(edit->minimumWidth(), w));
}

int ColumnTitleWidth(const QHeaderView* h, int section) {
    QStyleOptionHeader opt;
    opt.initFrom(h);
    opt.section = section;
    opt.orientation = Qt::Horizontal;
    if (h->model())
        opt.text = h->model()->headerData(section, Qt::Horizontal).toString();
    opt.fontMetrics = h->fontMetrics();
    // A sort arrow is assumed whenever the header can show one, so the width also leaves room for
    // it.
    if (h->isSortIndicatorShown())
        opt.sortIndicator = QStyleOptionHeader::SortDown;
    return h->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), h).width();
}

std::vector<std::string> Text3Extremes() {
    std::vector<std::string> out;
    for (Extended v : {-9999.999L, -0.09999L, -1.888e-12L, -8.888e12L, -888.8888L})
        out.push_back(FloatToText3(v));
    return out;
}

std::vector<std::string> FreTextExtremes(bool blank) {
    std::vector<std::string> out;
    // The most digits after the point in each unit, and the highest count.
    for (int32_t count : {99999999, 99999, 99, 2147483647, 2088888888})
        out.push_back(FreToText(count, blank));
    return out;
}
