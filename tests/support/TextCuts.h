#pragma once
// What a window's boxes would cut of their texts, measured with the fonts the
// widgets really have (under the tests that is DejaVu Sans, the desktop's
// font that fontconfig gives for every family the windows ask for) and with
// the margins the widget style draws. Each fault is a line naming the widget
// and what does not fit; no line means the user sees every text whole.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace textcuts {

inline std::string Name(const QWidget* w) {
    std::string s = w->metaObject()->className();
    if (!w->objectName().isEmpty())
        s += " " + w->objectName().toStdString();
    return s;
}

inline int Advance(const QFont& f, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(f).horizontalAdvance(text)));
}

// A mnemonic's '&' is not drawn; "&&" draws one.
inline QString WithoutMnemonic(QString text) {
    text.replace("&&", QString(QChar(0x1)));
    text.remove('&');
    text.replace(QChar(0x1), '&');
    return text;
}

// The width an edit's line of text gets, as the edit paints it: the style's
// contents rectangle less the text margins and the edit's own two pixels a
// side; one more pixel goes to the cursor.
inline int EditRoom(const QLineEdit* e) {
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth =
        e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    if (e->isReadOnly())
        opt.state |= QStyle::State_ReadOnly;
    QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    r = r.marginsRemoved(e->textMargins());
    return r.width() - 2 * 2 - 1;
}

inline void CheckEdit(const QLineEdit* e, std::vector<std::string>& faults) {
    if (e->text().isEmpty() || e->echoMode() != QLineEdit::Normal)
        return;
    const int need = Advance(e->font(), e->text());
    const int room = EditRoom(e);
    if (need > room)
        faults.push_back(Name(e) + " cuts \"" + e->text().toStdString() +
                         "\": " + std::to_string(need) + " px in " + std::to_string(room));
}

inline void CheckLabel(const QLabel* l, std::vector<std::string>& faults) {
    const QString text = l->text();
    if (text.isEmpty() || l->textFormat() == Qt::RichText ||
        (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return;
    // Without a buddy the label draws its text as it is, ampersands too.
    if (!l->buddy() && text.contains('&'))
        faults.push_back(Name(l) + " shows '&' in \"" + text.toStdString() + "\"");
    const QString shown = l->buddy() ? WithoutMnemonic(text) : text;
    QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    const QFontMetrics fm(l->font());
    if (l->indent() > 0)
        room.setWidth(room.width() - l->indent());
    else if (l->indent() < 0 && l->frameWidth() > 0)
        room.setWidth(room.width() - fm.horizontalAdvance('x') / 2);
    if (l->wordWrap()) {
        const QRect need = fm.boundingRect(room, Qt::TextWordWrap | int(l->alignment()), shown);
        if (need.height() > room.height())
            faults.push_back(Name(l) + " wraps \"" + text.toStdString() + "\" beyond its height");
        return;
    }
    for (const QString& line : shown.split('\n')) {
        const int need = Advance(l->font(), line);
        if (need > room.width())
            faults.push_back(Name(l) + " cuts \"" + line.toStdString() + "\": " +
                             std::to_string(need) + " px in " + std::to_string(room.width()));
    }
    if (fm.height() * int(shown.count('\n') + 1) > room.height() + 1)
        faults.push_back(Name(l) + " is lower than its lines \"" + text.toStdString() + "\"");
}

// Push, radio and check buttons need at least the width their own size hint
// asks for their caption.
inline void CheckButton(const QAbstractButton* b, std::vector<std::string>& faults) {
    if (b->text().isEmpty())
        return;
    if (!qobject_cast<const QPushButton*>(b) && !qobject_cast<const QRadioButton*>(b) &&
        !qobject_cast<const QCheckBox*>(b))
        return;
    const int need = b->sizeHint().width();
    if (b->width() < need)
        faults.push_back(Name(b) + " cuts \"" + b->text().toStdString() +
                         "\": " + std::to_string(need) + " px in " + std::to_string(b->width()));
}

inline void CheckGroup(const QGroupBox* g, std::vector<std::string>& faults) {
    if (g->title().isEmpty())
        return;
    const int need = g->minimumSizeHint().width();
    if (g->width() < need)
        faults.push_back(Name(g) + " cuts its title \"" + g->title().toStdString() + "\"");
}

// Column titles and cells are drawn elided when their section is narrower
// than what the style asks for their text; the rows checked are those a
// window could show at once.
inline void CheckItemView(const QAbstractItemView* v, std::vector<std::string>& faults) {
    const QAbstractItemModel* m = v->model();
    if (!m)
        return;
    for (const QHeaderView* hv : v->findChildren<QHeaderView*>()) {
        if (hv->orientation() != Qt::Horizontal || hv->isHidden())
            continue;
        for (int c = 0; c < hv->count(); ++c) {
            if (hv->isSectionHidden(c))
                continue;
            QStyleOptionHeader opt;
            opt.initFrom(hv);
            opt.section = c;
            opt.orientation = Qt::Horizontal;
            opt.text = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            opt.fontMetrics = hv->fontMetrics();
            if (hv->isSortIndicatorShown())
                opt.sortIndicator = QStyleOptionHeader::SortDown;
            const int need =
                hv->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), hv).width();
            if (hv->sectionSize(c) < need)
                faults.push_back(Name(v) + " cuts the column title \"" + opt.text.toStdString() +
                                 "\": " + std::to_string(need) + " px in " +
                                 std::to_string(hv->sectionSize(c)));
        }
    }
    const int rows = std::min(m->rowCount(), 200);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            const QModelIndex i = m->index(r, c);
            const QString text = m->data(i, Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const QRect cell = v->visualRect(i);
            if (cell.isEmpty())
                continue;
            const int need = v->sizeHintForIndex(i).width();
            if (cell.width() < need)
                faults.push_back(Name(v) + " cuts the cell \"" + text.toStdString() + "\": " +
                                 std::to_string(need) + " px in " + std::to_string(cell.width()));
        }
}

} // namespace textcuts

// Every text under `root` that the user could see, checked against its box.
inline std::vector<std::string> TextCuts(const QWidget* root) {
    using namespace textcuts;
    std::vector<std::string> faults;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root))
            continue;
        if (auto* e = qobject_cast<const QLineEdit*>(w))
            CheckEdit(e, faults);
        else if (auto* l = qobject_cast<const QLabel*>(w))
            CheckLabel(l, faults);
        else if (auto* b = qobject_cast<const QAbstractButton*>(w))
            CheckButton(b, faults);
        else if (auto* g = qobject_cast<const QGroupBox*>(w))
            CheckGroup(g, faults);
        else if (auto* v = qobject_cast<const QAbstractItemView*>(w);
                 v && !qobject_cast<const QHeaderView*>(w))
            CheckItemView(v, faults);
    }
    return faults;
}

// The family the widget's font resolved to, for the tests to say what they
// measured.
inline std::string FontMeasured(const QWidget* w) {
    return QFontInfo(w->font()).family().toStdString() + " " +
           std::to_string(QFontInfo(w->font()).pixelSize()) + " px";
}
