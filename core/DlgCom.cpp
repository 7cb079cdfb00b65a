/*
 * A Qt dialog for choosing and testing the serial port of the instrument link: a port list or
 * device path, the baud rate, parity (shown but disabled) and a test time-out. It works on the
 * global Rs232Obj. FormShow records the open settings as the ones to return to, CitajForm reads
 * the controls into Cport, Cpath, SpdIndex and Par, and Connect, AutoFind and Continue reopen the
 * port and run PortDialogTest. Connected says whether the settings now open passed a test, and any
 * edit clears it. Cancel, Exit and closing reopen the recorded settings when no test has passed.
 * The dialog is entered either at startup after a link failure or from the menu.
 */
#include "core/DlgCom.h"

#include "core/Maux.h"
#include "core/NewStr.h"
#include "core/RS232.h"
#include "core/SysPorts.h"
#include "ui/AutoRun.h"
#include "ui/InpD.h"
#include "ui/Main.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

// Help hook that takes a help keyword; while it is empty, Help and F1 do nothing.
std::function<void(const std::string&)> DlgComHelp;

namespace {

QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

constexpr const char* HelpKeyword = "Establishing Communication";

// AutoFind tries these baud-rate indices in turn (115200 down to 9600).
constexpr int32_t SearchOrder[] = {9, 8, 7, 6, 5};

// The tooltip is the text before '|', so "Try current COM settings|" shows as "Try current COM
// settings".
void Hint(QWidget* w, const char* hint) {
    std::string h = hint;
    w->setToolTip(Latin1(h.substr(0, h.find('|'))));
}

int32_t ReadTimeoutSeconds() {
    TCommTimeouts rs;
    Rs232Obj->GetRsTimeouts(rs);
    // RdCon is in milliseconds and the division truncates, so 2500 shows as 2.
    return static_cast<int32_t>(rs.RdCon / 1000);
}

} // namespace

TDlgComPort::TDlgComPort(QWidget* parent) : QDialog(parent) {
    setObjectName("DlgComPort");
    setWindowTitle("COM Port Setting (8 data bits, 1 stop bit)");
    resize(362, 240);

    auto* gbPort = new QGroupBox(" &Port ", this);
    lbCommPorts = new QListWidget(gbPort);
    for (const std::string& c : PortCaptions)
        lbCommPorts->addItem(Latin1(c));
    edDevice = new QLineEdit(gbPort);
    edDevice->setObjectName("edDevice");
    edDevice->setToolTip("Device of the port; any device path may be typed");
    auto* portLay = new QVBoxLayout(gbPort);
    portLay->addWidget(lbCommPorts);
    portLay->addWidget(edDevice);
    connect(lbCommPorts, &QListWidget::itemClicked, this, [this] { lbCommPortsClick(); });
    // Typing a device invalidates the last test, as do choosing a new list entry and entering a
    // new rate.
    connect(edDevice, &QLineEdit::textEdited, this, [this] {
        WriteMessage("", Qt::black);
        Connected = false;
    });

    cbBaudRate = new QComboBox(this);
    cbBaudRate->setEditable(true);
    for (int32_t r : BaudRates)
        cbBaudRate->addItem(QString::number(r));
    Hint(cbBaudRate, "Data transmission speed: must be equal to that of meas system|");
    connect(cbBaudRate, &QComboBox::currentTextChanged, this, [this] { cbBaudRateChange(); });

    rgParity = new QGroupBox("P&arity", this);
    auto* parLay = new QVBoxLayout(rgParity);
    const char* const parities[] = {"0 None", "1 Odd", "2 Even", "3 High", "4 Low"};
    for (int i = 0; i < 5; ++i) {
        rbParity[i] = new QRadioButton(parities[i], rgParity);
        parLay->addWidget(rbParity[i]);
    }
    // Parity is shown but cannot be edited; CitajForm still reads the checked button.
    rgParity->setEnabled(false);

    cbTmout = new QComboBox(this);
    cbTmout->setEditable(true);
    for (const char* t : {"1", "2", "4", "8", "16", "32"})
        cbTmout->addItem(t);

    bDefaults = new QPushButton("&Defaults", this);
    Hint(bDefaults, "Set COM port defaults (COM1, 115200 Baud, no parity)|");
    bConnect = new QPushButton("&Connect", this);
    Hint(bConnect, "Try current COM settings|");
    bAutoFind = new QPushButton("&AutoFind", this);
    Hint(bAutoFind, "Try to find Baudrate automatically|");
    bStop = new QPushButton("&Stop", this);
    Hint(bStop, "Stop AutoFind|");
    bContinue = new QPushButton("C&ontinue", this);
    Hint(bContinue, "Continue program using current COM settings|");
    bCancel = new QPushButton("Cancel", this);
    Hint(bCancel, "Return to original COM settings|");
    bExit = new QPushButton("&Exit", this);
    Hint(bExit, "Terminate program execution|");
    bHelp = new QPushButton("&Help", this);
    for (QPushButton* b : {bDefaults, bConnect, bAutoFind, bStop, bCancel, bExit, bHelp})
        b->setAutoDefault(false);
    // Only Continue takes Enter; the other buttons lose auto-default, so moving the focus to them
    // cannot redirect Enter.
    bContinue->setDefault(true);
    connect(bDefaults, &QPushButton::clicked, this, &TDlgComPort::bDefaultsClick);
    connect(bConnect, &QPushButton::clicked, this, &TDlgComPort::bConnectClick);
    connect(bAutoFind, &QPushButton::clicked, this, &TDlgComPort::bAutoFindClick);
    connect(bStop, &QPushButton::clicked, this, &TDlgComPort::bStopClick);
    connect(bContinue, &QPushButton::clicked, this, &TDlgComPort::bContinueClick);
    connect(bCancel, &QPushButton::clicked, this, &TDlgComPort::bCancelClick);
    connect(bExit, &QPushButton::clicked, this, &TDlgComPort::bExitClick);
    connect(bHelp, &QPushButton::clicked, this, [] {
        if (DlgComHelp)
            DlgComHelp(HelpKeyword);
    });

    auto* gbMsg = new QGroupBox("Message", this);
    lbMsg = new QLabel(gbMsg);
    QFont f("Arial Narrow");
    f.setPixelSize(13);
    f.setBold(true);
    lbMsg->setFont(f);
    lbMsg->setWordWrap(true);
    // Room for a failure's two lines and a long reason's wrap, so that a new
    // message moves nothing else in the window.
    lbMsg->setText("1\n2\n3");
    lbMsg->setMinimumHeight(lbMsg->sizeHint().height());
    lbMsg->clear();
    auto* msgLay = new QVBoxLayout(gbMsg);
    msgLay->addWidget(lbMsg);
    Animate = new QProgressBar(this);
    // The range 0..0 turns the bar into a busy indicator while AutoFind runs.
    Animate->setRange(0, 0);
    Animate->setTextVisible(false);
    Animate->setVisible(false);

    auto* settings = new QGridLayout;
    settings->addWidget(new QLabel("Baud rate", this), 0, 0);
    settings->addWidget(cbBaudRate, 0, 1);
    settings->addWidget(new QLabel("Timeout", this), 1, 0);
    settings->addWidget(cbTmout, 1, 1);
    settings->addWidget(new QLabel("s", this), 1, 2);
    settings->addWidget(rgParity, 2, 0, 1, 3);
    auto* tests = new QVBoxLayout;
    for (QPushButton* b : {bDefaults, bConnect, bAutoFind, bStop})
        tests->addWidget(b);
    auto* top = new QHBoxLayout;
    top->addWidget(gbPort, 1);
    top->addLayout(settings);
    top->addLayout(tests);
    auto* leave = new QHBoxLayout;
    for (QPushButton* b : {bContinue, bCancel, bExit, bHelp})
        leave->addWidget(b);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(gbMsg);
    all->addWidget(Animate);
    all->addLayout(leave);

    // Cleared before NaplnForm and FormShow, which take the open port as the settings to return
    // to.
    Connected = false;
    NaplnForm();
    WriteMessage("", Qt::black);
    if (Rs232Obj)
        cbTmout->setCurrentText(QString::number(ReadTimeoutSeconds()));
    FormShow();
}

void TDlgComPort::NaplnForm() {
    if (!Rs232Obj)
        return;
    const T232& l = *Rs232Obj;
    const std::string path = l.GetPortPath();
    // A list name is looked up only for a port opened by number; a port opened by path selects no
    // row.
    const std::string name = path.empty() ? PortNumName(l.GetPortNum()) : std::string();
    int row = -1;
    for (std::size_t i = 0; i < PortNames.size(); ++i)
        if (!name.empty() && PortNames[i] == name)
            row = static_cast<int>(i);
    // A port that is no longer listed shows the first entry.
    if (row < 0 && path.empty() && lbCommPorts->count() > 0)
        row = 0;
    lbCommPorts->setCurrentRow(row);
    // The device text comes from the open path first, then the listed port's /dev name, then the
    // device PortNumToDevice gives for the port number.
    if (!path.empty())
        edDevice->setText(Latin1(path));
    else if (row >= 0 && static_cast<std::size_t>(row) < PortNames.size())
        edDevice->setText(Latin1("/dev/" + PortNames[static_cast<std::size_t>(row)]));
    else
        edDevice->setText(Latin1(PortNumToDevice(l.GetPortNum())));
    // Blocks cbBaudRateChange during the refill, so setting a rate from code neither clears the
    // message nor touches Connected.
    const QSignalBlocker block(cbBaudRate);
    cbBaudRate->setCurrentText(
        QString::number(BaudRates[std::clamp<int32_t>(l.GetBaudIdx(), 0, 9)]));
    rbParity[std::clamp<int32_t>(l.GetParity(), 0, 4)]->setChecked(true);
}

void TDlgComPort::CitajForm() {
    // Device text wins over the list: text that DeviceToPortNum maps gives a port number, other
    // non-empty text gives a path, and only empty text uses the selected row. When none of these
    // applies, Cport keeps its value.
    const std::string device = edDevice->text().trimmed().toStdString();
    Cpath.clear();
    const int32_t num = DeviceToPortNum(device);
    if (num >= 0)
        Cport = num;
    else if (!device.empty())
        Cpath = device;
    else if (QListWidgetItem* it = lbCommPorts->currentItem())
        Cport = ComPortIndex(it->text().toStdString());
    // The rate is bounded to 300..115200 with 115200 as fallback; BaudIndex then maps the rate to
    // an index.
    const int32_t rate =
        StrToIntRange(cbBaudRate->currentText().toStdString(), 115200, 300, 115200, 0);
    SpdIndex = BaudIndex(rate);
    Par = 0;
    for (int i = 0; i < 5; ++i)
        if (rbParity[i]->isChecked())
            Par = i;
}

void TDlgComPort::WriteMessage(const std::string& text, const QColor& colour) {
    QPalette p = lbMsg->palette();
    p.setColor(QPalette::WindowText, colour);
    lbMsg->setPalette(p);
    // Red text sits higher: it takes two lines.
    lbMsg->setAlignment(Qt::AlignHCenter |
                        (colour == QColor(Qt::red) ? Qt::AlignTop : Qt::AlignVCenter));
    lbMsg->setText(Latin1(text));
}

void TDlgComPort::CommunAttemptMsg(int32_t err) {
    if (err == 0)
        WriteMessage("CONNECTION ESTABLISHED", Qt::darkGreen);
    else
        WriteMessage("COMMUNICATION FAIL:\r\n" + LinkErrorText(err), Qt::red);
}

// Keeps the port's current RS232 and USB time-outs, so only the port, rate and parity change. An
// empty path opens the port by number.
void TDlgComPort::Reopen(int32_t port, const std::string& path, int32_t speed, int32_t parity) {
    if (!Rs232Obj)
        return;
    TCommTimeouts rs, usb;
    Rs232Obj->GetRsTimeouts(rs);
    Rs232Obj->GetUsbTimeouts(usb);
    if (path.empty())
        Rs232Obj->Open(port, speed, parity, rs, usb);
    else
        Rs232Obj->OpenPath(path, speed, parity, rs, usb);
}

void TDlgComPort::ReopenOld() {
    Reopen(OldPort, OldPath, OldSpeedIndex, OldParity);
}

void TDlgComPort::FormShow() {
    if (!Rs232Obj)
        return;
    // The snapshot is taken before NaplnForm and OldRateTxt after it, so later rate edits are
    // compared against what the dialog showed.
    OldPort = Rs232Obj->GetPortNum();
    OldPath = Rs232Obj->GetPortPath();
    OldSpeedIndex = Rs232Obj->GetBaudIdx();
    OldParity = Rs232Obj->GetParity();
    NaplnForm();
    OldRateTxt = cbBaudRate->currentText().toStdString();
    bStop->setEnabled(false);
}

void TDlgComPort::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each showing retakes the snapshot that Cancel and Exit return to.
    FormShow();
}

void TDlgComPort::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        if (DlgComHelp)
            DlgComHelp(HelpKeyword);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TDlgComPort::bConnectClick() {
    if (!Rs232Obj)
        return;
    WriteMessage("Establishing Communication...", Qt::blue);
    bStop->setEnabled(true);
    CitajForm();
    TCommTimeouts before, usb;
    Rs232Obj->GetRsTimeouts(before);
    Rs232Obj->GetUsbTimeouts(usb);
    // The current read time-out in seconds, kept to 1..60, is the fallback for the box. Example:
    // RdCon 2500 gives 2; with "8" in the box, the test runs with RdCon 8000.
    const int32_t present = std::clamp<int32_t>(static_cast<int32_t>(before.RdCon / 1000), 1, 60);
    const int32_t t = StrToIntRange(cbTmout->currentText().toStdString(), present, 1, 60, 0);
    cbTmout->setCurrentText(QString::number(t));
    TCommTimeouts test = before;
    test.RdCon = static_cast<uint32_t>(t) * 1000;
    if (Cpath.empty())
        Rs232Obj->Open(Cport, SpdIndex, Par, test, usb);
    else
        Rs232Obj->OpenPath(Cpath, SpdIndex, Par, test, usb);
    const int32_t e = PortDialogTest(false);
    Connected = e == 0;
    // Exit is offered only after a failed test, and only where ExitAllowed is set.
    SetExit(e != 0);
    CommunAttemptMsg(e);
    bStop->setEnabled(false);
    // The chosen time-out applies to this test only.
    if (Cpath.empty())
        Rs232Obj->Open(Cport, SpdIndex, Par, before, usb);
    else
        Rs232Obj->OpenPath(Cpath, SpdIndex, Par, before, usb);
}

void TDlgComPort::EnableForSearch(bool searching) {
    // Parity is left out because it stays disabled anyway. During a search Exit is off; afterwards
    // it follows the test result.
    for (QWidget* w :
         std::initializer_list<QWidget*>{lbCommPorts, edDevice, cbBaudRate, cbTmout, bDefaults,
                                         bConnect, bAutoFind, bContinue, bCancel, bHelp})
        w->setEnabled(!searching);
    if (searching)
        bExit->setEnabled(false);
    else
        SetExit(!Connected);
    bStop->setEnabled(searching);
}

void TDlgComPort::bAutoFindClick() {
    // searching_ guards against a second search being started from the events processed inside the
    // loop.
    if (!Rs232Obj || searching_)
        return;
    const int32_t remembered = Rs232Obj->GetBaudIdx();
    DoStop = false;
    searching_ = true;
    EnableForSearch(true);
    Animate->setVisible(true);
    CitajForm();
    // e stays 7 when Stop arrives before the first attempt, so the message then shows a failure.
    int32_t e = 7;
    for (int32_t idx : SearchOrder) {
        // Stop and a close take effect between attempts.
        if (MauxHooks.ProcessEvents)
            MauxHooks.ProcessEvents();
        else
            QCoreApplication::processEvents();
        if (DoStop)
            break;
        SpdIndex = idx;
        // Parity is taken from the open port, not from the form; the port and path are the ones
        // CitajForm read.
        Reopen(Cport, Cpath, idx, Rs232Obj->GetParity());
        NaplnForm();
        WriteMessage("Searching for Communication...", Qt::blue);
        // Painted at once, because the loop lets events through only at the top of each attempt.
        lbMsg->repaint();
        e = PortDialogTest(true);
        Connected = e == 0;
        if (Connected)
            break;
    }
    // A Stop that arrives during the successful attempt still discards its success.
    if (DoStop)
        Connected = false;
    // When no rate worked, the rate that was open before the search is restored on the chosen
    // port.
    if (!Connected) {
        Reopen(Cport, Cpath, remembered, Rs232Obj->GetParity());
        NaplnForm();
    }
    searching_ = false;
    EnableForSearch(false);
    SetExit(!Connected);
    Animate->setVisible(false);
    CommunAttemptMsg(e);
    bStop->setEnabled(false);
    if (closePending_) {
        // Cleared before close(), which then reaches closeEvent with searching_ false and closes
        // normally.
        closePending_ = false;
        close();
    }
}

void TDlgComPort::SetExit(bool on) {
    // ExitAllowed takes precedence, so the dialog opened from the menu never enables Exit.
    bExit->setEnabled(ExitAllowed && on);
}

void TDlgComPort::bStopClick() {
    // Only a flag is set; the search loop reads it between attempts.
    DoStop = true;
    bStop->setEnabled(false);
}

void TDlgComPort::bDefaultsClick() {
    if (!Rs232Obj)
        return;
    WriteMessage("", Qt::black);
    Rs232Obj->Reset();
    NaplnForm();
    // Connected survives only when the snapshot was a numbered port and Reset gives the same
    // number, rate and parity.
    if (Rs232Obj->GetPortNum() != OldPort || !OldPath.empty() ||
        Rs232Obj->GetBaudIdx() != OldSpeedIndex || Rs232Obj->GetParity() != OldParity)
        Connected = false;
}

void TDlgComPort::lbCommPortsClick() {
    WriteMessage("", Qt::black);
    // The device box follows the selected row, so CitajForm, which prefers the text, uses the new
    // choice.
    Connected = false;
    const int row = lbCommPorts->currentRow();
    if (row >= 0 && static_cast<std::size_t>(row) < PortNames.size())
        edDevice->setText(Latin1("/dev/" + PortNames[static_cast<std::size_t>(row)]));
}

void TDlgComPort::cbBaudRateChange() {
    WriteMessage("", Qt::black);
    const std::string t = cbBaudRate->currentText().toStdString();
    // The message clears on every change, but Connected clears only when the text really differs
    // from the last one seen.
    if (t != OldRateTxt) {
        OldRateTxt = t;
        Connected = false;
    }
}

void TDlgComPort::Finish(int r) {
    // A passed test overrides the requested result, so the caller gets mrOk whenever the open
    // settings work.
    done(Connected ? mrOk : r);
}

void TDlgComPort::bContinueClick() {
    if (searching_)
        return;
    if (Connected) {
        done(mrOk);
        return;
    }
    // Not yet tested: the form's settings are opened and tested now; on failure the snapshot is
    // reopened and the dialog returns mrIgnore.
    CitajForm();
    Reopen(Cport, Cpath, SpdIndex, Par);
    const int32_t e = PortDialogTest(false);
    Connected = e == 0;
    SetExit(e != 0);
    if (Connected) {
        done(mrOk);
        return;
    }
    ReopenOld();
    done(mrIgnore);
}

void TDlgComPort::bCancelClick() {
    if (searching_)
        return;
    ReopenOld();
    // The old settings are tested again, so Cancel returns mrOk when they work.
    const int32_t e = PortDialogTest(false);
    Connected = e == 0;
    SetExit(e != 0);
    Finish(mrCancel);
}

void TDlgComPort::bExitClick() {
    if (searching_)
        return;
    // A choice that was not tested, or that failed its test, is not left open on exit.
    if (!Connected)
        ReopenOld();
    Finish(mrAbort);
}

void TDlgComPort::reject() {
    // Esc and the close box: a search stops first; otherwise the Cancel
    // button, or where it is not offered, leaving with the former settings.
    if (searching_) {
        bStopClick();
        return;
    }
    if (bCancel->isEnabled()) {
        bCancelClick();
        return;
    }
    if (!Connected)
        ReopenOld();
    Finish(mrCancel);
}

void TDlgComPort::closeEvent(QCloseEvent* event) {
    // The search runs inside this dialog: it stops first, and the dialog
    // closes when it has.
    if (searching_) {
        DoStop = true;
        closePending_ = true;
        event->ignore();
        return;
    }
    // Closed after a good test: the settings that worked stay, nothing is
    // tested again (Esc still means Cancel).
    if (Connected && isVisible()) {
        done(mrOk);
        event->accept();
        return;
    }
    QDialog::closeEvent(event);
}

// Under AutoRun, or without a port, no dialog is shown and the result is mrAbort. Cancel is
// disabled, so Esc leaves through the last branch of reject with the old settings.
int RunStartupPortDialog(int32_t err) {
    if (!Rs232Obj || AutoRun)
        return mrAbort;
    TDlgComPort d(Form1);
    d.bContinue->setText("C&ontinue");
    d.bCancel->setEnabled(false);
    d.CommunAttemptMsg(err);
    return d.exec();
}

void RunPortDialogFromMenu() {
    if (!Rs232Obj)
        return;
    int r = mrCancel;
    {
        // Scoped so that the dialog is gone before the warning appears.
        TDlgComPort d(Form1);
        d.bContinue->setText("&Return");
        // ExitAllowed false keeps Exit off through every later SetExit call.
        d.ExitAllowed = false;
        d.bExit->setEnabled(false);
        d.WriteMessage("", Qt::black);
        r = d.exec();
    }
    // Any result other than mrOk reports a failed test.
    if (r != mrOk)
        MessageDlg("Communication test failed !", TMsgDlgType::Warning, mbOK);
}
