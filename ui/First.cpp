#include "ui/First.h"

#include "calib/DlgCable.h"
#include "calib/Im3Frm.h"
#include "calib/ResonFrm.h"

#include "ui/Chld1.h"

#include <QMdiSubWindow>

#include "calib/DlgEta.h"
#include "calib/RclFrm.h"
#include "calib/ScCalFrm.h"
#include "calib/Tdr.h"
#include "core/DlgCom.h"
#include "core/Edition.h"
#include "core/FilesWin.h"
#include "core/Globals.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/NewRut.h"
#include "core/PwmFrm.h"
#include "core/TmerD.h"
#include "core/TrkFrm.h"
#include "core/WinDirs.h"
#include "ui/AutoRun.h"
#include "ui/CalibCmds.h"
#include "ui/DbgFrm.h"
#include "ui/DevCmds.h"
#include "ui/DispCmds.h"
#include "ui/Displ.h"
#include "ui/DlgAbout.h"
#include "ui/DlgBusyM.h"
#include "ui/DlgFreq.h"
#include "ui/DlgMemo.h"
#include "ui/DlgScale.h"
#include "ui/DlgViewF.h"
#include "ui/FileCmds.h"
#include "ui/FileTransf.h"
#include "ui/HelpPages.h"
#include "ui/InpD.h"
#include "ui/InputFrm.h"
#include "ui/Main.h"
#include "ui/MainEdition.h"
#include "ui/MrkD.h"
#include "ui/MrkFrm.h"
#include "ui/MsgFrm.h"
#include "ui/MswLst.h"
#include "ui/SetupWin.h"
#include "ui/Startup.h"
#include "ui/StatFrm.h"
#include "ui/TdrCmds.h"
#include "ui/TmerD.h"
#include "ui/TraceCmds.h"
#include "ui/UiPrompt.h"
#include "ui/WinCmds.h"
#include "ui/WindowHooks.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLocale>
#include <QLockFile>
#include <QScreen>

#include <clocale>
#include <cstdio>
#include <malloc.h>
#include <memory>

namespace {

std::unique_ptr<QLockFile> InstanceLock;
QLocalServer* InstanceServer = nullptr;

QString ServerName() {
    return QString("%1-%2")
        .arg(Edition::ProgramWord)
        .arg(qHash(QString::fromLocal8Bit(UserDir.c_str())));
}

void CopyIfMissing(const QString& from, const QString& to) {
    if (QFileInfo(from).isFile() && !QFileInfo::exists(to))
        QFile::copy(from, to);
}

// Headless runs meet window-system limits that the program does not depend
// on (no runtime folder, no size hints or raising on the offscreen
// platform); their warnings would drown the program's own lines.
QtMessageHandler PreviousHandler = nullptr;

void QuietPlatformNotes(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (type == QtWarningMsg &&
        (msg.startsWith("This plugin does not support") || msg.startsWith("QStandardPaths: ")))
        return;
    if (PreviousHandler)
        PreviousHandler(type, ctx, msg);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, ctx, msg)));
}

void CopyFolderFiles(const QString& source, const QString& target) {
    if (!QDir().mkpath(target))
        return;
    for (const QFileInfo& fi : QDir(source).entryInfoList(QDir::Files))
        CopyIfMissing(fi.filePath(), target + "/" + fi.fileName());
}

} // namespace

// The first copy answers every caller at once whether its main window is
// there ('1') or not yet ('0'), and brings the window to the front when the
// caller then asks for it ('R'), after its user has read the box.
bool CheckSingleInstance() {
    InstanceLock = std::make_unique<QLockFile>(QString::fromLocal8Bit(UserDir.c_str()) + "." +
                                               Edition::ProgramWord + ".lock");
    InstanceLock->setStaleLockTime(0);
    if (InstanceLock->tryLock(100)) {
        InstanceServer = new QLocalServer(qApp);
        QLocalServer::removeServer(ServerName());
        InstanceServer->listen(ServerName());
        QObject::connect(InstanceServer, &QLocalServer::newConnection, [] {
            while (QLocalSocket* s = InstanceServer->nextPendingConnection()) {
                QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                QObject::connect(s, &QLocalSocket::readyRead, s, [s] {
                    if (!s->readAll().contains('R'))
                        return;
                    if (Form1) {
                        if (Form1->isMinimized())
                            Form1->showNormal();
                        Form1->raise();
                        Form1->activateWindow();
                    }
                    s->write("R");
                    s->flush();
                    s->disconnectFromServer();
                });
                s->write(Form1 ? "1" : "0");
                s->flush();
            }
        });
        return false;
    }
    QLocalSocket s;
    s.connectToServer(ServerName());
    const bool found = s.waitForConnected(2000) &&
                       (s.bytesAvailable() > 0 || s.waitForReadyRead(5000)) && s.read(1) == "1";
    const std::string word = Edition::ProgramWord;
    // Through the prompt layer: a box for a user, a line on standard error
    // in an unattended run.
    if (found)
        MessageDlg(word + " is already running!!!", TMsgDlgType::Warning, mbOK);
    else
        MessageDlg("Application " + word + " not found", TMsgDlgType::Information, mbOK);
    if (found && s.state() == QLocalSocket::ConnectedState) {
        s.write("R");
        s.flush();
        // Ends when the other copy has come up (or has gone).
        if (s.bytesAvailable() == 0)
            s.waitForReadyRead(5000);
    }
    return true;
}

void CopyDefaultFiles(const std::string& exeDir) {
    const QString from = QString::fromLocal8Bit(exeDir.c_str());
    const QString to = QString::fromLocal8Bit(UserDir.c_str());
    const QString stp = Edition::AutoSetupFile;
    CopyIfMissing(from + Edition::LayoutFile, to + Edition::LayoutFile);
    CopyIfMissing(from + stp, to + stp);
    const QString fre = stp.left(stp.lastIndexOf('.')) + ".fre";
    CopyIfMissing(from + fre, to + fre);
    CopyFolderFiles(from + "Cables", to + "Cables");
    CopyFolderFiles(from + "Etal", to + "Etal");
}

// Each window's place in the creation order is the edition's
// (EditionWindowOrder); the makers below follow the instrument program's
// order. A window of the list that is not built yet has its place marked.
TWindowMakers SharedWindowMakers() {
    TWindowMakers m;
    m["TDbgForm"] = [](TForm1& f) -> QObject* {
        DbgForm = new TDbgForm(&f);
        MainHooks.DebugWindowVisible = [] { return DbgForm && DbgForm->isVisible(); };
        // Its own file, written at its place among the layout's sections.
        f.LayoutWriters.push_back({"DbgForm", [](TIniFile&) {
                                       if (DbgForm)
                                           DbgForm->WriteStp();
                                   }});
        return DbgForm;
    };
    m["TStatForm"] = [](TForm1& f) -> QObject* {
        StatForm = new TStatForm(&f);
        InstallStatusHooks();
        return StatForm;
    };
    m["TMrkForm"] = [](TForm1& f) -> QObject* { return CreateMrkForm(&f); };
    m["TChild1"] = [](TForm1& f) -> QObject* {
        // Shown at once: its first show reads its layout and initialises
        // the graphics.
        TChild1* c = CreateChild1(f);
        c->SubWindow->show();
        return c;
    };
    m["TDlgScales"] = [](TForm1& f) -> QObject* { return CreateScaleDialog(&f); };
    m["TDlgRflEta"] = [](TForm1& f) -> QObject* {
        DlgRflEta = new TDlgRflEta(&f);
        QObject::connect(DlgRflEta, &QObject::destroyed, [] { DlgRflEta = nullptr; });
        return DlgRflEta;
    };
    m["TMemoForm"] = [](TForm1& f) -> QObject* {
        MemoForm = new TMemoForm(&f);
        MainHooks.MemoWindowVisible = [] { return MemoForm && MemoForm->isVisible(); };
        if (f.AbortPgm)
            return MemoForm;
        QScreen* scr = QGuiApplication::primaryScreen();
        MemoForm->FormCreate(f.AutoIniFile.get(), scr ? scr->geometry().size() : QSize(1024, 768),
                             f.size());
        f.LayoutWriters.push_back({"MemoForm", [](TIniFile& ini) {
                                       if (MemoForm)
                                           MemoForm->WriteLayout(ini);
                                   }});
        f.activateWindow();
        return MemoForm;
    };
    m["TDlgAbou"] = [](TForm1& f) -> QObject* {
        DlgAbou = new TDlgAbou(&f);
        return DlgAbou;
    };
    m["TDlgFre"] = [](TForm1& f) -> QObject* { return CreateDlgFre(f); };
    m["TDlgViewFre"] = [](TForm1& f) -> QObject* { return CreateDlgViewFre(f); };
    m["TPwmForm"] = [](TForm1& f) -> QObject* { return CreatePowerMeterWindow(f); };
    m["TDlgCbl"] = [](TForm1& f) -> QObject* { return CreateDlgCbl(f); };
    // "TRclF": the recalibration wizard, made by its command for each run.
    m["TScCalF"] = [](TForm1& f) -> QObject* {
        ScCalF = new TScCalF(&f);
        QObject::connect(ScCalF, &QObject::destroyed, [] { ScCalF = nullptr; });
        return ScCalF;
    };
    m["TResonForm"] = [](TForm1& f) -> QObject* { return CreateResonForm(f); };
    m["TInputForm"] = [](TForm1& f) -> QObject* {
        InputForm = new TInputForm(&f);
        QObject::connect(InputForm, &QObject::destroyed, [] { InputForm = nullptr; });
        return InputForm;
    };
    m["TTrackFrm"] = [](TForm1& f) -> QObject* { return CreateTrackWindow(f); };
    m["TIm3Frm"] = [](TForm1& f) -> QObject* { return CreateIm3Frm(f); };
    m["TMswList"] = [](TForm1& f) -> QObject* { return CreateMswList(f); };
    m["TMsgForm"] = [](TForm1& f) -> QObject* {
        MsgForm = new TMsgForm(&f);
        QObject::connect(MsgForm, &QObject::destroyed, [] { MsgForm = nullptr; });
        return MsgForm;
    };
    // The simulation program's list has two more shared windows.
    m["TRobimM"] = [](TForm1& f) -> QObject* {
        // Created hidden; a transfer's notice replaces it.
        RobimM = new TRobimM(&f);
        return RobimM;
    };
    // "TDmodul1": the shared dialogs' data module.
    return m;
}

void ConnectHelp(const std::string& exeDir) {
    SetHelpFolder(exeDir + "help/");
    const auto help = [](const std::string& keyword) { ShowHelp(keyword); };
    OnMessageHelp = [](int context) { ShowHelp(HelpContextKeyword(context)); };
    DispCmdHooks.ShowHelp = help;
    DlgComHelp = help;
    WizardHooks.Help = help;
    if (Child1)
        Child1->Help = help;
    if (DlgFre)
        DlgFre->Help = help;
    if (ResonForm)
        ResonForm->Help = help;
    TdrCmdHooks.Help = help;
    if (DlgCbl)
        DlgCbl->Help = help;
    if (Im3Frm)
        Im3Frm->Help = help;
}

void InstallResultsIntoMainWindow(TForm1& form) {
    InstallWindowHook(form, ResultHooks.DeviceButtons, [f = &form] {
        f->EnableDevButtons();
        f->PressDevButtons();
    });
}

std::vector<std::string> CreateProgramWindows(TForm1& form) {
    TWindowMakers makers = SharedWindowMakers();
    AddEditionWindowMakers(makers);
    std::vector<std::string> made;
    for (const std::string& name : EditionWindowOrder()) {
        const auto it = makers.find(name);
        if (it == makers.end() || !it->second)
            continue;
        if (QObject* w = it->second(form))
            made.emplace_back(w->metaObject()->className());
    }
    return made;
}

void InstallProgramCommands(TForm1& form, const std::string& exeDir) {
    MainHooks.RunStop = [] { RunStop(); };
    MainHooks.StopMeasurement = [] { StopMeasurement(); };
    MainHooks.OneShot = [] { return OneShot; };
    MainHooks.SetOneShot = [](bool b) { OneShot = b; };
    MainHooks.MoveMarkerPoint = [](int dir) { MoveMarkerPoint(dir > 0); };
    MainHooks.MoveMarkerStep = [](int dir) { MoveMarkerStep(dir > 0); };
    // The Display, Scale and Markers menus (also the graph window's digit keys).
    InstallDisplayCommands(form);
    // The sweep loop's view of the main window; like every hook that
    // reaches the window, gone with it.
    TForm1* f = &form;
    InstallWindowHook(form, SweepHooks.StatusPanel1,
                      [f](const std::string& t) { f->SetPanel(0, t); });
    InstallWindowHook(form, SweepHooks.StatusBold, [f](bool bold) { f->SetStatusBold(bold); });
    InstallWindowHook(form, SweepHooks.RunItemCaption, [f](const std::string& t) {
        f->Item("Run1")->setText(QString::fromLatin1(t.c_str()));
    });
    InstallWindowHook(form, SweepHooks.RunControls, [f](bool running) { f->RunControls(running); });
    InstallWindowHook(form, MauxHooks.MainGenButtons, [f] { f->TreatSbGen(); });
    InstallWindowHook(form, MauxHooks.MainSpeButtons, [f] { f->TreatSbDevSpeEna(); });
    InstallWindowHook(form, MauxHooks.StatusText, [f](const std::string& t) { f->SetPanel(1, t); });
    MauxHooks.PortDialog = [exeDir](int32_t err) {
        // The dialog comes before the windows' help is connected.
        SetHelpFolder(exeDir + "help/");
        DlgComHelp = [](const std::string& keyword) { ShowHelp(keyword); };
        return RunStartupPortDialog(err);
    };
    InstallWindowHook(form, StartupHooks.BuildAdcMenu, [f] { f->BuildAdcMenu(); });
    InstallWindowHook(form, StartupHooks.HideUnusedMenus, [f] { f->HideUnusedMenus(); });
    StartupHooks.UploadServer = [] { return UploadServer(); };
    InstallWindowHook(form, FileCmdHooks.EndProgram, [f] {
        f->MustTerminate = true;
        f->close();
    });
    InstallWindowHook(form, FileCmdHooks.StatusPanel, [f](int panel, const std::string& t) {
        f->SetPanel(panel, t);
        f->repaint();
    });
    InstallWindowHook(form, FileCmdHooks.ClearStatusBar, [f] { f->ClrSbar1(); });
    form.SetCommands(FileCommands());
    form.SetCommands(TraceCommands());
    InstallWindowHook(form, TraceCmdHooks.PressButton, [f](const std::string& button, bool down) {
        if (QAction* b = f->Item(button))
            b->setChecked(down);
    });
    TraceCmdHooks.RepaintLabels = [] {
        if (Child1)
            Child1->RepaintLabels();
    };
    InstallResultsIntoDisplay();
    InstallResultsIntoMainWindow(form);
    InstallDisplayIntoSweep();
    InstallSetupCommands(form);
    InstallTdrCommands(form);
    InstallCalibCommands(form);
    InstallDevCmds(form);
    // The display types of this program: the time-domain ones plus 0..7 and
    // 10..14; the Display menu offers those that are not time-domain types.
    if (DisplObj)
        DisplObj->Permitted = TdrDisplayTypes | 0xFFu | (0x1Fu << 10);
    MainHooks.OfferedDisplayTypes = [] {
        return DisplObj ? DisplayMenuTypes(DisplObj->Permitted)
                        : std::vector<std::pair<int, std::string>>{};
    };
    MainHooks.TdrBitRange = [](int& lo, int& hi) {
        if (!TdrObj)
            return false;
        lo = TdrObj->NumBitsMin;
        hi = TdrObj->NumBitsMax;
        return true;
    };
    form.BuildTdrRangeMenu();
    form.BuildDisplayMenu();
}

int RunProgram(int argc, char** argv) {
    // The measured-data buffers, the graph's image and the calibration
    // tables are large blocks that live until the end. Kept on the heap, they
    // are not unmapped one by one at exit, which costs a TLB flush across
    // every thread each: on a loaded machine that was a third of an
    // unattended run.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // "." as the decimal separator whatever the user's locale.
    QLocale::setDefault(QLocale::c());
    PreviousHandler = qInstallMessageHandler(QuietPlatformNotes);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(Edition::ProgramWord);
    CreateGlobals();

    std::vector<std::string> params;
    for (int i = 1; i < argc; ++i)
        params.emplace_back(argv[i]);
    std::string dir;
    const int32_t made = ProfileSubDir(Edition::UserSubfolder, dir);
    if (made == ProfileDirFailed || !QFileInfo(QString::fromLocal8Bit(dir.c_str())).isWritable()) {
        const std::string text = "No usable home folder for the user folder " +
                                 std::string(Edition::UserSubfolder) +
                                 " - the program must terminate";
        std::fprintf(stderr, "%s\n", text.c_str());
        // Someone started the program to use it: tell them in a box too.
        if (params.empty()) {
            InstallUiPrompts();
            MessageDlg(text, TMsgDlgType::Error, mbOK);
        }
        FreeGlobals();
        return 2;
    }
    UserDir = dir;
    // Whether a person is there to read the second copy's box.
    ParseCommandLine(params);
    if (AutoRun)
        InstallAutoRunPrompts();
    else {
        InstallUiPrompts();
        InstallFileTransfPrompt();
    }
    if (CheckSingleInstance()) {
        FreeGlobals();
        return 1;
    }
    const std::string exeDir = GetExeDir();
    // Also into a folder the user made before the first start (to set the
    // port, say): a default file that is missing comes, none is replaced.
    CopyDefaultFiles(exeDir);
    int status = 0;
    TForm1* form = OpenMainWindow(exeDir, !params.empty(), status);
    if (!form) {
        FreeGlobals();
        return status;
    }
    if (AutoRun) {
        status = DoAutoRun();
        form->close();
        FreeGlobals();
        return status;
    }
    const int rc = app.exec();
    FreeGlobals();
    return rc;
}

TForm1* OpenMainWindow(const std::string& exeDir, bool hadParams, int& status) {
    InstallAutoRunHooks();
    auto* form = new TForm1;
    Form1 = form;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->ExeDir = exeDir;
    form->AutoRunActive = AutoRun;
    InstallProgramCommands(*form, exeDir);
    Randomize();
    form->AutoIniFile = std::make_unique<TIniFile>(TForm1::GetAutoIniFilepath());
    form->PlaceFromLayout(*form->AutoIniFile);
    InstallEditionShell(*form);
    form->show();

    // The start-up's boxes have Help buttons too; the windows made after it
    // are connected again below.
    ConnectHelp(exeDir);
    TStartup s;
    StartSystem(s);
    form->AbortPgm = s.AbortPgm;
    form->MustTerminate = s.MustTerminate;
    form->BSaveStp = s.BSaveStp;
    if (s.AbortPgm) {
        const bool failedRun = !ArunErrStr.empty() || hadParams;
        form->close();
        status = failedRun ? 1 : 0;
        return nullptr;
    }
    if (!s.Caption.empty())
        form->setWindowTitle(QString::fromLatin1(s.Caption.c_str()));
    CreateProgramWindows(*form);
    InstallWindowCommands(*form);
    ConnectHelp(exeDir);
    form->EnableDevButtons();
    form->PressDevButtons();
    return form;
}
