/*
 * Shows a TFreView as a read-only grid through a table model that reads each cell from the view on
 * demand. SetView swaps the view in with a model reset, then sets alternating column widths and
 * sizes the window to fit every column plus the scrollbar, and every row up to the height of the
 * screen's work area. The one instance lives in DlgViewFre; CreateDlgViewFre makes it, and the
 * pointer is cleared when the dialog is destroyed.
 */
#include "ui/DlgViewF.h"

#include "ui/Main.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

TDlgViewFre* DlgViewFre = nullptr;

// The grid's cells straight from the view: nothing is copied per cell, so a
// 2048-point plan shows at once.
class TFreViewModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override {
        // A valid parent means a child index; the table is flat, so children have no rows.
        return parent.isValid() ? 0 : View.Rows;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : View.Cols;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return QString::fromLatin1(View.Cell(index.row(), index.column()).c_str());
    }
    void Set(TFreView v) {
        // The reset tells the table that the row and column counts may have changed; without it,
        // the table would keep the old counts.
        beginResetModel();
        View = std::move(v);
        endResetModel();
    }
    TFreView View;
};

TDlgViewFre::TDlgViewFre(QWidget* parent) : QDialog(parent) {
    setObjectName("DlgViewFre");
    setWindowTitle("Measurement Frequencies");
    QFont f("Tahoma");
    f.setPixelSize(11);
    setFont(f);
    model_ = new TFreViewModel(this);
    SGViewFreq = new QTableView(this);
    SGViewFreq->setModel(model_);
    SGViewFreq->horizontalHeader()->hide();
    SGViewFreq->verticalHeader()->hide();
    SGViewFreq->verticalHeader()->setDefaultSectionSize(18);
    SGViewFreq->setShowGrid(true);
    SGViewFreq->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bClose = new QPushButton("&Close", this);
    bClose->setDefault(true);
    connect(bClose, &QPushButton::clicked, this, &QDialog::accept);
    auto* panel = new QHBoxLayout;
    panel->addStretch();
    panel->addWidget(bClose);
    panel->addStretch();
    auto* all = new QVBoxLayout(this);
    all->addWidget(SGViewFreq, 1);
    all->addLayout(panel);
}

TDlgViewFre::~TDlgViewFre() = default;

const TFreView& TDlgViewFre::View() const {
    return model_->View;
}

void TDlgViewFre::SetView(TFreView view) {
    model_->Set(std::move(view));
    const QFontMetrics fm(SGViewFreq->font());
    // Widths are measured in the table's font from sample texts: even columns get w1 and odd
    // columns w2.
    const int w1 = fm.horizontalAdvance("XXXX_");
    const int w2 = fm.horizontalAdvance("XXX.XXX_MHz_");
    const int cols = model_->View.Cols;
    for (int c = 0; c < cols; ++c)
        SGViewFreq->setColumnWidth(c, c % 2 == 0 ? w1 : w2);
    const int grid = 1;
    // Each column pair takes w1 plus w2, plus one grid pixel per column. With 4 columns, w1 30 and
    // w2 70, inner is 2 * 100 + 4 = 204.
    const int inner = cols / 2 * (w1 + w2) + grid * cols;
    const int frame = 2 * SGViewFreq->frameWidth();
    const int scroll = SGViewFreq->verticalScrollBar()->sizeHint().width();
    const QMargins m = layout()->contentsMargins();
    // Tall enough for every row, or for as many as the screen's work area
    // holds below the title bar.
    const int rows = model_->View.Rows * SGViewFreq->verticalHeader()->defaultSectionSize();
    const int panel = bClose->sizeHint().height() + layout()->spacing();
    int h = rows + frame + panel + m.top() + m.bottom();
    if (const QScreen* s = screen()) {
        // Once visible, the title height is measured from the frame; before that, the style's
        // title-bar metric is used.
        const int title = isVisible() ? frameGeometry().height() - height()
                                      : style()->pixelMetric(QStyle::PM_TitleBarHeight);
        h = std::min(h, s->availableGeometry().height() - title);
    }
    resize(inner + frame + scroll + m.left() + m.right(), h);
}

TDlgViewFre* CreateDlgViewFre(TForm1& form) {
    // An existing dialog is neither replaced nor returned.
    if (DlgViewFre)
        return nullptr;
    DlgViewFre = new TDlgViewFre(&form);
    QObject::connect(DlgViewFre, &QObject::destroyed, [] { DlgViewFre = nullptr; });
    return DlgViewFre;
}
