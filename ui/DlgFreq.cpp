/*
 * Builds the frequency dialog's five sheets, side buttons, presets and file buttons, and sends
 * each user action to the TDlgFreCtl it owns. After an action it calls Refresh, which copies the
 * controller's form texts and flags back into the widgets. Number boxes are registered in Edits
 * under their TFreEdit key and watched by the event filter, so leaving a box commits its text
 * through the controller. Showing the dialog lets the controller snapshot the state. OK commits
 * the pending box and sends the plan, while every reject path restores the snapshot. CreateDlgFre
 * makes the single global instance and binds it to two main-window commands.
 */
#include "ui/DlgFreq.h"

#include "ui/Chld1.h"
#include "ui/Displ.h"
#include "ui/DlgViewF.h"
#include "ui/FitText.h"
#include "ui/Main.h"

#include "core/FreLong.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

TDlgFre* DlgFre = nullptr;

namespace {

constexpr const char* HelpKeyword = "How to Select Measurement Frequencies";

QString Q(const std::string& s) {
    return QString::fromLatin1(s.c_str());
}

// With auto-default off, a focused button does not take over Enter. Enter reaches only OK, the
// dialog's default button.
QPushButton* NewButton(const char* caption, const char* hint, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

// A caption beside its box, the caption's access key moving to the box.
void AddRow(QGridLayout* g, int row, const char* caption, QLineEdit* ed) {
    auto* l = new QLabel(caption);
    l->setBuddy(ed);
    g->addWidget(l, row, 0);
    g->addWidget(ed, row, 1);
}

// Button ids are the caption indices from 0. The controller receives these ids directly, so
// caption order must match its numbering. For example, "DCS" is id 1, and BandClick turns it into
// band 2.
QButtonGroup* RadioGroup(QGroupBox* box, const std::vector<const char*>& captions) {
    auto* group = new QButtonGroup(box);
    auto* lay = new QVBoxLayout(box);
    for (size_t i = 0; i < captions.size(); ++i) {
        auto* rb = new QRadioButton(captions[i], box);
        group->addButton(rb, static_cast<int>(i));
        lay->addWidget(rb);
    }
    return group;
}

// The widest texts a frequency box shows; a span is negative when the stop
// lies below the start.
std::vector<std::string> FrequencyTexts(bool blank, bool negative) {
    // Three fixed negative counts are added only for the span box, whose value may be negative.
    std::vector<std::string> texts = FreTextExtremes(blank);
    if (negative)
        for (int32_t count : {-2147483647, -2088888888, -99999999})
            texts.push_back(FreToText(count, blank));
    return texts;
}

// The widest counts: point counts up to a sweep's points, channel numbers of
// every band.
std::vector<std::string> CountTexts(bool channels) {
    std::vector<std::string> texts = {std::to_string(KufMaxPts)};
    if (channels)
        for (const TChnBand& b : ChnBands)
            for (int32_t c : {b.First, b.Last})
                texts.push_back(std::to_string(c));
    return texts;
}

void Check(QButtonGroup* g, int id) {
    // An id with no button, such as -1 from band 0, leaves the group's current check unchanged.
    if (QAbstractButton* b = g->button(id))
        b->setChecked(true);
}

} // namespace

// The controller is built on the same system and display objects as the dialog, so both see one
// plan.
TDlgFre::TDlgFre(TKuf& kuf, TDispl& displ, QWidget* parent)
    : QDialog(parent), kuf_(kuf), displ_(displ), ctl_(std::make_unique<TDlgFreCtl>(kuf, displ)) {
    setObjectName("DlgFre");
    setWindowTitle("Frequency Menu");
    QFont f("Tahoma");
    f.setPixelSize(11);
    setFont(f);

    lbDevComb = new QLabel(this);
    lbBand = new QLabel(this);
    QFont bold = font();
    bold.setBold(true);
    lbDevComb->setFont(bold);
    lbBand->setFont(bold);
    lbFcToMrk = new QLabel(this);

    pcFreq = new QTabWidget(this);
    pcFreq->setToolTip("Change sheets by Ctrl+Tab");
    pcFreq->addTab(BuildSingle(), "Single");
    pcFreq->addTab(BuildLin(), "Lin");
    pcFreq->addTab(BuildLog(), "Log");
    pcFreq->addTab(BuildChnls(), "Chnls");
    pcFreq->addTab(BuildList(), "List");
    // The tab index is cast straight to TFreSheet, so the tabs must stay in the order Single, Lin,
    // Log, Chnls, List.
    connect(pcFreq, &QTabWidget::currentChanged, this, [this](int i) {
        ctl_->SheetChanged(static_cast<TFreSheet>(i));
        Refresh();
    });

    bOk = new QPushButton("&OK", this);
    bOk->setDefault(true);
    BCancel = NewButton("Cancel", "", this);
    bHelp = NewButton("&Help", "", this);
    bViewF = NewButton("&View", "Shows the list of selected frequencies", this);
    bMrkSwp = NewButton("&Mrkr 1-2", "", this);
    bMrkSwp->setEnabled(false);
    bFcToMrk = NewButton("Fc to Mrkr", "Shifts center frequency to active marker", this);
    const char* presetCaptions[] = {"&Trunking", "&GSM", "&DCS", "&PCS", "&UMTS", "&Full band"};
    const char* presetHints[] = {"400 - 470 MHz",   "880 - 960 MHz",   "1710 - 1880 MHz",
                                 "1850 - 1990 MHz", "1920 - 2170 MHz", "System's available band"};
    // The button index i is passed to Preset as its row. The sixth button passes 5.
    for (int i = 0; i < 6; ++i) {
        Presets[static_cast<size_t>(i)] = NewButton(presetCaptions[i], presetHints[i], this);
        connect(Presets[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] {
            ctl_->Preset(i);
            Refresh();
        });
    }
    bLoadTxt = NewButton("Load T&xt", "Load list of frequencies from text file", this);
    bSaveTxt = NewButton("Save Txt", "Save currently valid frequencies to text file", this);
    bLoadBin = NewButton("&Load Bin", "Load list of frequencies from binary file", this);
    bSaveBin = NewButton("&Save Bin", "Save currently valid frequencies to binary file", this);

    connect(bOk, &QPushButton::clicked, this, &TDlgFre::accept);
    connect(BCancel, &QPushButton::clicked, this, &TDlgFre::reject);
    // Help does nothing until its callback is installed.
    connect(bHelp, &QPushButton::clicked, this, [this] {
        if (Help)
            Help(HelpKeyword);
    });
    connect(bViewF, &QPushButton::clicked, this, &TDlgFre::bViewFClick);
    connect(bMrkSwp, &QPushButton::clicked, this, &TDlgFre::bViewFClick);
    connect(bFcToMrk, &QPushButton::clicked, this, [this] {
        ctl_->FcToMarker();
        Refresh();
    });
    connect(bLoadTxt, &QPushButton::clicked, this, [this] {
        ctl_->LoadTxt();
        Refresh();
    });
    connect(bLoadBin, &QPushButton::clicked, this, [this] {
        ctl_->LoadBin();
        Refresh();
    });
    // Saving changes no shown value, so no Refresh follows.
    connect(bSaveTxt, &QPushButton::clicked, this, [this] { ctl_->SaveTxt(); });
    connect(bSaveBin, &QPushButton::clicked, this, [this] { ctl_->SaveBin(); });

    auto* head = new QGridLayout;
    head->addWidget(new QLabel("Combination of instruments:"), 0, 0);
    head->addWidget(lbDevComb, 0, 1);
    head->addWidget(new QLabel("Permitted range:"), 1, 0);
    head->addWidget(lbBand, 1, 1);
    head->addWidget(lbFcToMrk, 2, 1);

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {bOk, BCancel, bHelp, bViewF, bMrkSwp, bFcToMrk})
        side->addWidget(b);
    side->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(pcFreq, 1);
    middle->addLayout(side);

    auto* presets = new QGridLayout;
    for (int i = 0; i < 6; ++i)
        presets->addWidget(Presets[static_cast<size_t>(i)], i / 3, i % 3);
    auto* files = new QGridLayout;
    files->addWidget(bLoadTxt, 0, 0);
    files->addWidget(bSaveTxt, 0, 1);
    files->addWidget(bLoadBin, 1, 0);
    files->addWidget(bSaveBin, 1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(presets);
    bottom->addLayout(files);

    auto* all = new QVBoxLayout(this);
    all->addLayout(head);
    all->addLayout(middle);
    all->addLayout(bottom);
    // FitBoxes must follow the Build calls, because NewEdit fills Edits only while the sheets are
    // being built.
    FitBoxes();
    resize(345, 300);
}

void TDlgFre::FitBoxes() {
    using E = TFreEdit;
    // Point-count boxes fit the sweep limit, and channel boxes also fit every band's channel
    // numbers. All other boxes fit frequency texts, with negative values allowed only for the
    // span.
    for (const auto& [e, ed] : Edits) {
        switch (e) {
        case E::SingleNPoints:
        case E::LinNPoints:
        case E::LogNPoints:
            FitEditTo(ed, CountTexts(false));
            break;
        case E::ChnStart:
        case E::ChnStop:
            FitEditTo(ed, CountTexts(true));
            break;
        default:
            FitEditTo(ed, FrequencyTexts(false, e == E::LinBandwidth));
            break;
        }
    }
    // The list boxes use the other FreToText form (second argument true), the same one Fill uses
    // for the list texts.
    FitEditTo(edListFstart, FrequencyTexts(true, false));
    FitEditTo(edListFstop, FrequencyTexts(true, false));
    FitEditTo(edListNPoints, CountTexts(false));
}

TDlgFre::~TDlgFre() = default;

QLineEdit* TDlgFre::NewEdit(TFreEdit e, QWidget* parent) {
    auto* ed = new QLineEdit(parent);
    // The filter routes the box's focus changes to eventFilter. Only boxes made here are in Edits,
    // so the read-only list boxes are never committed.
    ed->installEventFilter(this);
    Edits[e] = ed;
    return ed;
}

QWidget* TDlgFre::BuildSingle() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    AddRow(g, 0, "&Number of points", NewEdit(TFreEdit::SingleNPoints, w));
    AddRow(g, 1, "&Frequency", NewEdit(TFreEdit::SingleFreq, w));
    g->setRowStretch(2, 1);
    return w;
}

QWidget* TDlgFre::BuildLin() {
    auto* w = new QWidget;
    auto* ss = new QGroupBox("Start / Stop", w);
    auto* sg = new QGridLayout(ss);
    AddRow(sg, 0, "F&1 - start", NewEdit(TFreEdit::LinFstart, ss));
    AddRow(sg, 1, "F&2 - stop", NewEdit(TFreEdit::LinFstop, ss));
    auto* cs = new QGroupBox("Center / Span", w);
    auto* cg = new QGridLayout(cs);
    AddRow(cg, 0, "F &center", NewEdit(TFreEdit::LinFcenter, cs));
    AddRow(cg, 1, "Sp&an", NewEdit(TFreEdit::LinBandwidth, cs));
    auto* np = new QGroupBox(w);
    auto* ng = new QGridLayout(np);
    RBNpoints = new QRadioButton("&N points", np);
    RBIncrement = new QRadioButton("&Increment", np);
    ng->addWidget(RBNpoints, 0, 0);
    ng->addWidget(NewEdit(TFreEdit::LinNPoints, np), 0, 1);
    ng->addWidget(RBIncrement, 1, 0);
    ng->addWidget(NewEdit(TFreEdit::LinIncrement, np), 1, 1);
    // Points mode is the starting choice, so the increment box starts disabled. Refresh later sets
    // both boxes from the plan.
    Edits[TFreEdit::LinIncrement]->setEnabled(false);
    // The radio click updates the controller and the box states without a Refresh.
    auto choose = [this](bool incr) {
        ctl_->SetIncrement(incr);
        Edits[TFreEdit::LinNPoints]->setEnabled(!incr);
        Edits[TFreEdit::LinIncrement]->setEnabled(incr);
    };
    connect(RBNpoints, &QRadioButton::clicked, this, [choose] { choose(false); });
    connect(RBIncrement, &QRadioButton::clicked, this, [choose] { choose(true); });
    auto* g = new QGridLayout(w);
    g->addWidget(ss, 0, 0);
    g->addWidget(cs, 0, 1);
    g->addWidget(np, 1, 0, 1, 2);
    return w;
}

QWidget* TDlgFre::BuildLog() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    AddRow(g, 0, "F&1 - start", NewEdit(TFreEdit::LogFstart, w));
    AddRow(g, 1, "F&2 - stop", NewEdit(TFreEdit::LogFstop, w));
    AddRow(g, 2, "&N points", NewEdit(TFreEdit::LogNPoints, w));
    g->setRowStretch(3, 1);
    return w;
}

QWidget* TDlgFre::BuildChnls() {
    auto* w = new QWidget;
    auto* band = new QGroupBox("&Band", w);
    rgBand = RadioGroup(band, {"GSM", "DCS", "PCS"});
    auto* sub = new QGroupBox("S&ubrange", w);
    rgSubRng = RadioGroup(sub, {"Uplink", "Downlink"});
    auto* pts = new QGroupBox("Points per cha&nnel", w);
    rgPoints = RadioGroup(pts, {"1", "2", "5", "10"});
    // Each id is passed unchanged; the controller adds 1 for the band and subrange numbers and
    // maps the points id.
    connect(rgBand, &QButtonGroup::idClicked, this, [this](int i) {
        ctl_->BandClick(i);
        Refresh();
    });
    connect(rgSubRng, &QButtonGroup::idClicked, this, [this](int i) {
        ctl_->SubRngClick(i);
        Refresh();
    });
    connect(rgPoints, &QButtonGroup::idClicked, this, [this](int i) {
        ctl_->PointsClick(i);
        Refresh();
    });
    lbStart = new QLabel(w);
    lbStop = new QLabel(w);
    lbPoints = new QLabel(w);
    btAllChnls = NewButton("&All", "Select all channels", w);
    connect(btAllChnls, &QPushButton::clicked, this, [this] {
        ctl_->AllChannels();
        Refresh();
    });
    auto* chn = new QGridLayout;
    AddRow(chn, 0, "Start (&1)", NewEdit(TFreEdit::ChnStart, w));
    chn->addWidget(lbStart, 0, 2);
    AddRow(chn, 1, "Stop (&2)", NewEdit(TFreEdit::ChnStop, w));
    chn->addWidget(lbStop, 1, 2);
    chn->addWidget(lbPoints, 2, 1);
    chn->addWidget(btAllChnls, 3, 0, 1, 3);
    auto* g = new QGridLayout(w);
    g->addWidget(band, 0, 0);
    g->addWidget(sub, 0, 1);
    g->addWidget(pts, 0, 2);
    g->addLayout(chn, 1, 0, 1, 3);
    return w;
}

QWidget* TDlgFre::BuildList() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    edListFstart = new QLineEdit(w);
    edListFstop = new QLineEdit(w);
    edListNPoints = new QLineEdit(w);
    AddRow(g, 0, "F start", edListFstart);
    AddRow(g, 1, "F stop", edListFstop);
    AddRow(g, 2, "N points", edListNPoints);
    for (QLineEdit* ed : {edListFstart, edListFstop, edListNPoints})
        ed->setReadOnly(true);
    lbInfoTxt = new QLabel(w);
    lbInfoTxt->setWordWrap(true);
    g->addWidget(new QLabel("Info:"), 3, 0);
    g->addWidget(lbInfoTxt, 3, 1);
    g->setRowStretch(4, 1);
    return w;
}

void TDlgFre::Refresh() {
    const TFreForm& f = ctl_->Form();
    lbDevComb->setText(Q(f.DevComb));
    lbBand->setText(Q(f.Band));
    lbFcToMrk->setText(Q(f.FcToMrk));
    {
        // Bringing a sheet to front from here is no sheet change of the user.
        const QSignalBlocker quiet(pcFreq);
        // Without the blocker, currentChanged would call SheetChanged. That would rewrite the
        // plan's distribution and refill the form in the middle of this Refresh.
        pcFreq->setCurrentIndex(f.Sheet);
    }
    // Each box shows its value from the start, as a box newly filled does.
    const auto show = [](QLineEdit* ed, const std::string& text) {
        ed->setText(Q(text));
        ed->home(false);
    };
    // Every registered box is overwritten. A commit on focus-out must therefore happen before any
    // Refresh, or the typed text is lost.
    for (const auto& [e, ed] : Edits)
        show(ed, f.Text(e));
    RBIncrement->setChecked(f.Increment);
    RBNpoints->setChecked(!f.Increment);
    // The enabled boxes follow the plan's increment flag, matching the radio choice made in
    // BuildLin.
    Edits[TFreEdit::LinNPoints]->setEnabled(!f.Increment);
    Edits[TFreEdit::LinIncrement]->setEnabled(f.Increment);
    show(edListFstart, f.ListFstart);
    show(edListFstop, f.ListFstop);
    show(edListNPoints, f.ListNPoints);
    lbInfoTxt->setText(Q(f.InfoTxt));
    Check(rgBand, f.BandIndex);
    Check(rgSubRng, f.SubRngIndex);
    Check(rgPoints, f.PointsIndex);
    lbStart->setText(Q(f.StartMark));
    lbStop->setText(Q(f.StopMark));
    lbPoints->setText(Q(f.Points));
    btAllChnls->setText(Q(f.AllChnls));
    bOk->setEnabled(f.OkEnabled);
    bViewF->setEnabled(f.ViewEnabled);
    bFcToMrk->setEnabled(f.FcToMrkEnabled);
}

void TDlgFre::showEvent(QShowEvent* event) {
    // accept and reject set closing_, so it is cleared for the new session before any focus event
    // is handled.
    closing_ = false;
    // Show snapshots the state that Cancel restores and fills the form. Refresh then displays that
    // form.
    ctl_->Show();
    Refresh();
    QDialog::showEvent(event);
}

void TDlgFre::EditExit(TFreEdit e) {
    // The channel boxes are committed as a pair, because start and stop are set on the channel
    // plan together.
    if (e == TFreEdit::ChnStart || e == TFreEdit::ChnStop)
        ctl_->ChannelsExit(Edits[TFreEdit::ChnStart]->text().toLatin1().toStdString(),
                           Edits[TFreEdit::ChnStop]->text().toLatin1().toStdString());
    else
        ctl_->EditExit(e, Edits[e]->text().toLatin1().toStdString());
    Refresh();
}

bool TDlgFre::eventFilter(QObject* watched, QEvent* event) {
    const bool in = event->type() == QEvent::FocusIn;
    const bool out = event->type() == QEvent::FocusOut;
    // Focus events that arrive while the dialog is closing are ignored, so OK and Cancel decide
    // alone what is kept.
    if ((in || out) && !closing_) {
        for (const auto& [e, ed] : Edits) {
            if (ed != watched)
                continue;
            const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
            if (in)
                ctl_->EditEnter(e);
            // Another window taking the focus (a message box, a file
            // dialog) does not end the edit.
            else if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason)
                EditExit(e);
            break;
        }
    }
    // The event always goes on to the base handler, so the box still gains or loses focus
    // normally.
    return QDialog::eventFilter(watched, event);
}

void TDlgFre::accept() {
    // Any path into accept is refused while OK is disabled, for example on the List sheet with an
    // empty list (see OkEnabled in Fill).
    if (!bOk->isEnabled())
        return;
    // closing_ is set before the controller runs, so focus leaving a box during the close does not
    // commit a second time.
    closing_ = true;
    // The callback returns any registered box's current text, or an empty string for a key with no
    // box.
    ctl_->Ok([this](TFreEdit e) {
        const auto it = Edits.find(e);
        return it == Edits.end() ? std::string() : it->second->text().toLatin1().toStdString();
    });
    QDialog::accept();
}

// Cancel, Escape and the window's close button all come here.
void TDlgFre::reject() {
    // The controller restores the state saved at show, including the channel plan and the axes'
    // linear flags.
    closing_ = true;
    ctl_->Cancel();
    QDialog::reject();
}

TDlgViewFre* TDlgFre::View() {
    // The view window is parented to this dialog, and its destroyed signal clears the global so it
    // is made again next time.
    if (!DlgViewFre) {
        DlgViewFre = new TDlgViewFre(this);
        QObject::connect(DlgViewFre, &QObject::destroyed, [] { DlgViewFre = nullptr; });
    }
    return DlgViewFre;
}

void TDlgFre::bViewFClick() {
    TDlgViewFre* v = View();
    // The view is rebuilt from the current plan and channels at each click and shown modally.
    v->SetView(BuildFreView(kuf_, displ_.Kanaly));
    v->exec();
}

TDlgFre* CreateDlgFre(TForm1& form) {
    if (!KufObj || !DisplObj || DlgFre)
        return nullptr;
    DlgFre = new TDlgFre(*KufObj, *DisplObj, &form);
    QObject::connect(DlgFre, &QObject::destroyed, [] { DlgFre = nullptr; });
    const auto open = [](QAction*) {
        // The commands can outlive the dialog, so each call checks the global first.
        if (!DlgFre)
            return;
        DlgFre->exec();
        // After the dialog closes by either button, the graph window's power-sum label is refilled
        // when that window exists.
        if (Child1)
            Child1->NaplnSpePow(0);
    };
    form.SetCommand("Freq1Click", open);
    form.SetCommand("sbFreq1Click", open);
    return DlgFre;
}
