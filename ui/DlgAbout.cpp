/*
 * Builds the about box once as loose, hand-placed widgets, then refills and re-lays it out at
 * every show. showEvent calls FormShow, which reads the program's version data and the system
 * description, sets the label texts and then positions each widget in pixels from the ones above
 * it. The constructor only creates the widgets, sets fonts and the left x of the first column, and
 * wires OK to accept. The global DlgAbou is cleared when the dialog it points to is destroyed.
 */
#include "ui/DlgAbout.h"

#include "core/FilesWin.h"
#include "ui/SysInfo.h"

#include <QApplication>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

TDlgAbou* DlgAbou = nullptr;

namespace {

// Labels are plain text, so a '<' in a version or system string is shown as typed and never read
// as markup. The dialog is the parent and deletes them.
QLabel* Label(QWidget* parent, const char* name, const char* text = "") {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Each byte becomes one character, so no input string is ever rejected as malformed text.
QString L(const std::string& s) {
    return QString::fromLatin1(s.c_str());
}

// Bottom and Right give the first pixel past the widget in parent coordinates. FormShow chains
// each position from these edges.
int Bottom(const QWidget* w) {
    return w->y() + w->height();
}
int Right(const QWidget* w) {
    return w->x() + w->width();
}

} // namespace

TDlgAbou::TDlgAbou(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName("DlgAbou");
    setWindowTitle("About System");
    imgPgmIco = Label(this, "imgPgmIco");
    // The pixmap is stretched to the label's fixed 32x32 size.
    imgPgmIco->setScaledContents(true);
    imgPgmIco->resize(32, 32);
    lbPgmName = Label(this, "lbPgmName");
    QFont nameFont("Arial");
    nameFont.setPixelSize(16);
    nameFont.setBold(true);
    nameFont.setItalic(true);
    lbPgmName->setFont(nameFont);
    lbPgmInfo = Label(this, "lbPgmInfo");
    lbExeInfo = Label(this, "lbExeInfo");
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    lbSystem = Label(this, "lbSystem", "System");
    QFont bold = font();
    bold.setBold(true);
    lbSystem->setFont(bold);
    lbKufInfo = Label(this, "lbKufInfo");
    lbKufInfo->setFont(bold);
    lbCompo = Label(this, "lbCompo", "Composition:");
    QFont compo("Verdana");
    compo.setUnderline(true);
    lbCompo->setFont(compo);
    lbDevInfo1 = Label(this, "lbDevInfo1");
    lbDevInfo2 = Label(this, "lbDevInfo2");
    // Both columns get a fixed height in FormShow, so their text is pinned to the top instead of
    // being centred in that height.
    for (QLabel* l : {lbDevInfo1, lbDevInfo2}) {
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QFont f = l->font();
        f.setPixelSize(11);
        l->setFont(f);
    }
    lbBestSrv = Label(this, "lbBestSrv");
    bOk = new QPushButton("OK", this);
    bOk->setObjectName("bOk");
    bOk->setDefault(true);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    BestSrv = 0;
    // Only x is set here. Each y is computed in FormShow.
    for (QLabel* l : {lbPgmName, lbSystem, lbCompo, lbDevInfo1, lbBestSrv})
        l->move(8, l->y());
    // The icon's y is replaced in FormShow. Only its x of 16 survives.
    imgPgmIco->move(16, 8);
    lbPgmName->move(8, 8);
}

TDlgAbou::~TDlgAbou() {
    // A second instance being destroyed leaves the global pointing at the first.
    if (DlgAbou == this)
        DlgAbou = nullptr;
}

void TDlgAbou::showEvent(QShowEvent* e) {
    // FormShow runs before the base handler, so the dialog already has its final fixed size when
    // it appears.
    FormShow();
    QDialog::showEvent(e);
}

void TDlgAbou::FormShow() {
    // Contents.
    std::string fileLine, description, version, copyright;
    GetProgramInfo(fileLine, description, version, copyright);
    lbExeInfo->setText(L("(" + fileLine + ")"));
    lbPgmName->setText(L(description));
    std::string info;
    if (!version.empty())
        info = "Version " + version;
    if (!copyright.empty())
        info += (info.empty() ? "" : "\n") + copyright;
    lbPgmInfo->setText(L(info));
    // Without an application icon, the style's standard computer icon is used.
    const QIcon icon = QApplication::windowIcon().isNull()
                           ? style()->standardIcon(QStyle::SP_ComputerIcon)
                           : QApplication::windowIcon();
    imgPgmIco->setPixmap(icon.pixmap(32, 32));
    const TSystemInfo si = SystemInfoText();
    QString names = L(si.Names), ids = L(si.Identities);
    // Each CR-LF pair becomes a single newline, so a line break is not counted twice.
    names.replace("\r\n", "\n");
    ids.replace("\r\n", "\n");
    lbKufInfo->setText(L(si.System));
    lbDevInfo1->setText(names);
    lbDevInfo2->setText(ids);
    lbBestSrv->setText(L(RecommendationText(BestSrv, si.ServerVersion)));

    // Layout, in pixels.
    for (QLabel* l : {lbPgmName, lbPgmInfo, lbExeInfo, lbSystem, lbKufInfo, lbCompo, lbBestSrv})
        l->adjustSize();
    // The height comes from the system's line count rather than from the text, at 13 px per line.
    // For example, 4 lines give 52 px. Both columns get the same height, so their rows line up.
    for (QLabel* l : {lbDevInfo1, lbDevInfo2}) {
        l->adjustSize();
        l->resize(l->width(), si.LineCount * 13);
    }
    // The vertical chain runs name, then info 7 px lower, then the exe line directly under it. The
    // icon sits 2 px below the info's top.
    lbPgmInfo->move(lbPgmInfo->x(), Bottom(lbPgmName) + 7);
    imgPgmIco->move(imgPgmIco->x(), lbPgmInfo->y() + 2);
    lbExeInfo->move(lbExeInfo->x(), Bottom(lbPgmInfo));
    // The separator goes 4 px below whichever is lower, the icon or the exe line.
    Bevel1->move(Bevel1->x(), std::max(Bottom(imgPgmIco), Bottom(lbExeInfo)) + 4);
    lbSystem->move(lbSystem->x(), Bevel1->y() + 11);
    lbCompo->move(lbCompo->x(), lbSystem->y() + 16);
    lbDevInfo1->move(lbDevInfo1->x(), lbCompo->y() + 16);
    lbBestSrv->move(lbBestSrv->x(), Bottom(lbDevInfo1) + 2);
    // okTop is taken from the text, not from visibility. An empty recommendation puts OK 6 px
    // under the device list.
    const int okTop = (lbBestSrv->text().isEmpty() ? Bottom(lbDevInfo1) : Bottom(lbBestSrv)) + 6;
    lbBestSrv->setVisible(!lbBestSrv->text().isEmpty());
    // With the icon at x 16 and 32 px wide, its right edge is 48, so these labels start at x 58.
    lbPgmInfo->move(Right(imgPgmIco) + 10, lbPgmInfo->y());
    lbExeInfo->move(Right(imgPgmIco) + 10, lbExeInfo->y());
    // The second column starts 8 px right of the wider of the caption and the device names.
    const int col2 = std::max(Right(lbCompo), Right(lbDevInfo1)) + 8;
    lbKufInfo->move(col2, lbSystem->y());
    lbDevInfo2->move(col2, lbDevInfo1->y());
    const int w =
        std::max({Right(lbPgmName), Right(lbPgmInfo), Right(lbExeInfo), Right(lbDevInfo2)}) + 8;
    // OK is centred in the width. For example, w 300 and a button 80 wide give x 110.
    bOk->move((w - bOk->width()) / 2, okTop);
    // The separator spans the full width minus 2 px on each side.
    Bevel1->setGeometry(2, Bevel1->y(), w - 4, 2);
    setFixedSize(w, Bottom(bOk) + 4);
}
