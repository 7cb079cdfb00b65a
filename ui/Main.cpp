/*
 * Builds the main window: a menu bar made from the MenuTree table, a tool bar made from
 * ToolButtons, a two-panel status bar and an MDI area. Menu items and tool buttons carry a handler
 * name; triggering one, or opening a sub-menu, calls Command, which looks the name up in
 * commands_. Behaviour is therefore attached separately by SetCommand, SetCommands and the Install
 * methods run from the constructor, and items are reached by name through Item and SubMenu. A
 * group of routines keeps items enabled or visible according to whether a sweep runs, TDR mode is
 * on and which devices are present, and closing the window saves the setup and the layout file.
 */
#include "ui/Main.h"

#include "calib/RflCal.h"
#include "calib/ScaCal.h"
#include "calib/Tdr.h"
#include "core/Daq_m.h"
#include "core/Edition.h"
#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/NewStr.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/TmerD.h"
#include "core/WinDirs.h"
#include "core/gen_m.h"
#include "ui/Dmodul.h"
#include "ui/GrD.h"
#include "ui/InpD.h"
#include "ui/MainItems.h"
#include "ui/MrkD.h"
#include "ui/SetApply.h"
#include "ui/TmerD.h"
#include "ui/ToolIcons.h"
#include "ui/TraceCmds.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <map>

// Every call of a hook in this file tests the hook first, so a hook left unset turns its step into
// a no-op.
TMainHooks MainHooks;
TForm1* Form1 = nullptr;

using namespace MainItems;

// Reads the "Handler" property that AddItem, BuildMenus and BuildToolBar store; a null item, or an
// action without the property, gives an empty string.
std::string MenuItemHandler(const QAction* item) {
    return item ? item->property("Handler").toString().toStdString() : std::string();
}

namespace {

// Makes a copy of src in into with the state src has at copy time; triggering the copy triggers
// src, so src's own handler runs. groups maps each source group to one new group, so radio items
// that were exclusive together stay exclusive as copies.
QAction* CopyMenuItem(QAction* src, QMenu* into, std::map<QActionGroup*, QActionGroup*>& groups) {
    if (src->isSeparator()) {
        QAction* sep = into->addSeparator();
        sep->setVisible(src->isVisible());
        return sep;
    }
    QAction* c = into->addAction(src->text());
    c->setCheckable(src->isCheckable());
    c->setChecked(src->isChecked());
    c->setEnabled(src->isEnabled());
    c->setVisible(src->isVisible());
    c->setData(src->data());
    c->setToolTip(src->toolTip());
    c->setStatusTip(src->statusTip());
    if (QActionGroup* g = src->actionGroup()) {
        // The first lookup of a source group inserts a null entry, which is filled just below.
        QActionGroup*& mine = groups[g];
        if (!mine) {
            mine = new QActionGroup(into);
            mine->setExclusionPolicy(g->exclusionPolicy());
        }
        mine->addAction(c);
    }
    // src is the connection's context, so the forwarding ends when src is destroyed.
    QObject::connect(c, &QAction::triggered, src, [src] { src->trigger(); });
    return c;
}

} // namespace

// Replaces the contents of into with a copy of from's items and returns whether any visible,
// non-separator item was copied. The old items, sub-menus and groups are deleted later rather than
// at once. With a null from, into is left empty and false is returned. Only one level of sub-menus
// is copied: each sub-menu's items are copied flat, and their own sub-menus are not.
bool CopySubMenu(const QMenu* from, QMenu* into) {
    for (QAction* a : into->actions()) {
        into->removeAction(a);
        a->deleteLater();
    }
    // Sub-menus and groups of the last copy.
    for (QObject* o : into->children())
        if (qobject_cast<QMenu*>(o) || qobject_cast<QActionGroup*>(o))
            o->deleteLater();
    if (!from)
        return false;
    bool any = false;
    std::map<QActionGroup*, QActionGroup*> groups;
    for (QAction* src : from->actions()) {
        QAction* c = CopyMenuItem(src, into, groups);
        // Visibility is judged at the moment of copying.
        any = any || (src->isVisible() && !src->isSeparator());
        if (src->isSeparator() || !src->menu())
            continue;
        auto* sub = new QMenu(into);
        std::map<QActionGroup*, QActionGroup*> subGroups;
        for (QAction* s : src->menu()->actions())
            CopyMenuItem(s, sub, subGroups);
        c->setMenu(sub);
        const std::string handler = MenuItemHandler(src);
        // Opening the copied sub-menu runs the source item's command with the copy as the item, as
        // BuildMenus does for its own sub-menus; it does nothing while Form1 is null.
        QObject::connect(sub, &QMenu::aboutToShow, c, [c, handler] {
            if (Form1)
                Form1->Command(handler, c);
        });
    }
    return any;
}

// Removes mnemonic marks from a caption: "&&" becomes one "&", and a lone "&", including a
// trailing one, is dropped. Example: "&Max Frame && Child" gives "Max Frame & Child".
std::string StripAmpersands(const std::string& caption) {
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&')
                out += '&', ++i;
            continue;
        }
        out += caption[i];
    }
    return out;
}

namespace {

// One row of the menu tree. Level 0 is a top item; an item is the parent of
// the deeper rows that follow it. Flags: R radio item of its sub-menu's
// group, X checked, C check item, H hidden, F the sub-menu's default item,
// M a sub-menu whose items are made at run time, K a keyed item that its
// menu hides at times and whose key works all the same.
// A name "-" is a separator. An empty handler means name + "Click".
struct TMenuRow {
    // Depth in the tree. A sub-menu row at level L stores its menu in slot L+1 of BuildMenus'
    // 8-slot parents vector, so levels must stay below 7.
    int Level;
    const char* Name;
    const char* Caption = "";
    const char* Key = "";
    // Becomes the action's data; SetCommands passes it to the command, so rows that share one
    // handler are told apart by it (miAirDist runs miTimeClick with 1).
    int Tag = 0;
    const char* Flags = "";
    // The name Command looks up; it is also kept in the action's "Handler" property.
    const char* Handler = "";
};

// Row order carries the structure: a row opens a sub-menu when the next row is deeper or when it
// has the M flag, and every deeper row that follows it, up to the next row at its own level or
// shallower, goes into it. Example: Mrk11 to Mrk91 all run Mrk11Click, with tags 1 to 9.
const TMenuRow MenuTree[] = {
    {0, "File1", "F&ile"},
    {1, "PicToClipb", "&Copy Picture", "Ctrl+C"},
    {1, "PastePic", "&Paste Picture", "Ctrl+V"},
    {1, "SavePic", "&Save Picture"},
    {1, "LoadPic", "&Load Picture"},
    {1, "miPicTyp", "Picture Type"},
    {2, "TypBMP", "Bitmap", "", 0, "R"},
    {2, "TypGIF", "GIF", "", 0, "R"},
    {2, "TypJPEG", "JPEG", "", 0, "RX"},
    {1, "-"},
    {1, "SaveRes", "Save &Results", "Ctrl+S"},
    {1, "LoadRes", "Loa&d Results", "Ctrl+L"},
    {1, "miChartCapt", "Caption Dialog"},
    {1, "SaveasTXT1", "Save as &TXT"},
    {1, "SaveasGRA1", "Save as &GRA"},
    {1, "-"},
    {1, "Savesetup1", "S&ave Setup", "F2"},
    {1, "Loadsetup1", "L&oad Setup", "F3"},
    {1, "p", "Quick Load Stp11", "F6", 11, "H", "pClick"},
    {1, "miQLoadStp22", "Quick Load Stp22", "F7", 22, "H", "pClick"},
    {1, "miQLoadStp33", "Quick Load Stp33", "F8", 33, "H", "pClick"},
    {1, "-"},
    {1, "mOpenUserFolder", "Open User Folder"},
    {1, "Exit1", "E&xit", "Alt+X"},

    {0, "Run1", "&Run"},
    {1, "Sweep1", "&Start", "F9", 0, "F"},
    {1, "miOneShot", "&One Shot"},
    {1, "miSaveAllSweeps", "Save All Sweeps", "", 0, "C"},
    {1, "-"},
    {1, "ResetSrv", "&Restart Server"},

    {0, "Display1", "&Display"},
    {1, "TDR2", "&TDR", "", -1, "R"},
    {1, "-", "", "", -1},

    {0, "TdrOn", "&TDR"},

    {0, "TDR1", "&TDR", "", 0, "H"},
    {1, "Range1", "&Range", "", 0, "M"},
    {1, "miXaxis", "&X-axis"},
    {2, "miTime", "&Time", "", 0, "R", "miTimeClick"},
    {2, "miAirDist", "&Air Distance", "", 1, "R", "miTimeClick"},
    {2, "miLineDist", "&Line Distance", "", 2, "R", "miTimeClick"},
    {1, "Yaxis1", "&Y-axis"},
    {2, "True1", "&True", "", 0, "R", "True1Click"},
    {2, "Abs1", "&Abs", "", 1, "R", "True1Click"},
    {2, "LogMag1", "&LogMag", "", 2, "R", "True1Click"},
    {2, "Vswr1", "&Vswr", "", 3, "R", "True1Click"},
    {1, "Window2", "&Window"},
    {2, "miWindRect", "&Rectangular", "", 0, "R", "miWindRectClick"},
    {2, "RaisedCosine1", "Raised &Cosine", "", 1, "R", "miWindRectClick"},
    {2, "Hamming1", "&Hamming", "", 2, "R", "miWindRectClick"},
    {2, "Blackman1", "&Blackman", "", 3, "R", "miWindRectClick"},
    {2, "Max2", "&Max", "", 4, "R", "miWindRectClick"},
    {1, "Method1", "&Method"},
    {2, "miChirpZ", "&ChirpZ (CZT)", "", 0, "R"},
    {2, "miFFT", "&Fast (FFT)", "", 0, "RX"},
    {1, "Stimulus1", "&Stimulus"},
    {2, "Impulse1", "&Impulse", "", 0, "RX"},
    {2, "Step1", "&Step", "", 0, "R"},
    {1, "miEnvel", "En&velope"},
    {1, "-"},
    {1, "F11", "F&1"},
    {1, "F21", "F&2", "", 0, "", "F22Click"},
    {1, "Band1", "&Band"},
    {2, "Full1", "&Full", "", 0, "", "PredvolTdrPasmo"},
    {2, "Trunking1", "&Trunking", "", 1, "", "PredvolTdrPasmo"},
    {2, "GSM1", "&GSM", "", 2, "", "PredvolTdrPasmo"},
    {2, "DCS1", "&DCS", "", 3, "", "PredvolTdrPasmo"},
    {2, "PCS1", "&PCS", "", 4, "", "PredvolTdrPasmo"},
    {2, "UMTS1", "&UMTS", "", 5, "", "PredvolTdrPasmo"},
    {2, "Sweep2", "&Sweep", "", 6, "", "PredvolTdrPasmo"},
    {1, "-"},
    {1, "Recover1", "R&ecover", "F4"},
    {1, "miGatedResp", "&Gated Response", "F5"},
    {1, "miGatingHlp", "About Gating..."},
    {1, "-"},
    {1, "CblMng1", "C&able Manager..."},
    {1, "CableCor", "Cable L&oss Correction"},
    {1, "PhaseCor", "Cable &Delay Corection"},
    {1, "CorLen1", "Le&ngth to Correct"},

    {0, "miDevice", "D&evice"},
    {1, "Refl1", "&Reflectometer"},
    {2, "RfActive", "&Active"},
    {2, "RfShow", "&Show"},
    {2, "RfColor", "Co&lor..."},
    {2, "miRflWidth", "Width"},
    {2, "-"},
    {2, "RfAver", "A&vrg"},
    {2, "PlaneExt1", "Plane &Ext", "Ctrl+E"},
    {2, "-"},
    {2, "Zref1", "&Z Refer"},
    {2, "miRfCali", "&Calibration"},
    {3, "miRfRecal", "&Recalibrate"},
    {3, "LoadMasterCal1", "Load &Master Cal"},
    {3, "LoadRecal1", "&Load Recalib"},
    {3, "RecalONOFF1", "Recalib  &ON/OFF"},
    {3, "RstRflCal", "R&estore Calib Freq"},
    {2, "miMasterCal", "&Master Calib..."},
    {1, "miDevSpe", "&Spectrum Analyzer"},
    {2, "SpActive", "&Active"},
    {2, "miSpShow", "&Show"},
    {2, "SpColor", "Co&lor..."},
    {2, "miSpeWidth", "Width"},
    {2, "SpOfs", "&Offset"},
    {2, "-"},
    {2, "SpAver", "A&vrg"},
    {2, "miRbw", "R&BW"},
    {2, "Gainctrl1", "&Gain Ctrl"},
    {3, "miGctrlMan", "&Manual", "", 0, "R"},
    {3, "miGctrlAuto", "&Auto", "", 0, "R"},
    {3, "miGctrlAdapt", "A&daptive", "", 0, "R"},
    {2, "miSpeAtten", "Atte&n"},
    {2, "miPreamp", "Pr&eamp"},
    {2, "-"},
    {2, "miTracking", "&Tracking"},
    {3, "miTrkOff", "OFF", "", 0, "R", "miTrkOffClick"},
    {3, "miTrkBasic", "Basic", "", 1, "R", "miTrkOffClick"},
    {3, "miIM3", "IM3", "", 0, "R", "miTrkOffClick"},
    {4, "miIm3L", "Lower Product", "", 6, "", "miTrkOffClick"},
    {4, "miIm3U", "Upper Product", "", 7, "", "miTrkOffClick"},
    {3, "miTrkMix", "Mixer", "", 0, "R", "miTrkOffClick"},
    {4, "miMixIfL", "Const IF, Fin<LO", "", 8, "", "miTrkOffClick"},
    {4, "miMixIfU", "Const IF, Fin>LO", "", 9, "", "miTrkOffClick"},
    {4, "miMixLoL", "Const LO, Fin<LO", "", 10, "", "miTrkOffClick"},
    {4, "miMixLoU", "Const LO, Fin>LO", "", 11, "", "miTrkOffClick"},
    {3, "miTrkHarm", "Harmonics", "", 2, "R", "miTrkOffClick"},
    {3, "miTrkSubh", "Subharmon", "", 3, "R", "miTrkOffClick"},
    {3, "miTrkShift", "Shift", "", 4, "R", "miTrkOffClick"},
    {3, "miTrkCombi", "Combin", "", 5, "R", "miTrkOffClick"},
    {3, "-"},
    {3, "miTrkPar", "Params..."},
    {3, "miTrkStp", "&Setup...", "", 0, "", "miViewTrkClick"},
    {2, "CalibSp", "&Calibration"},
    {3, "DoSpCal", "&Calibrate"},
    {3, "SpCalTyp", "Calib &Type"},
    {4, "SpNrmCal", "&Normal", "", 0, "R"},
    {4, "SpSevCal", "&Semivector", "", 0, "R"},
    {3, "SpCalOnOff", "Calib &ON/OFF"},
    {3, "RstSpeCal", "R&estore Calib Freq"},
    {3, "SpClrClb", "Clea&r"},
    {2, "-"},
    {2, "miSpeSusp", "S&uspended"},
    {1, "Sca1", "S&calar Network Ana"},
    {2, "SkActive", "&Active"},
    {2, "SkShow", "&Show"},
    {2, "SkColor", "Co&lor..."},
    {2, "miScaWidth", "Width"},
    {2, "SkOfs", "&Offset"},
    {2, "-"},
    {2, "SkAver", "A&vrg"},
    {2, "CalibSk", "&Calibration"},
    {3, "DoSkCal", "&Calibrate"},
    {3, "SkCalTyp", "Calib &Type"},
    {4, "SkNrmCal", "&Normal", "", 0, "R"},
    {4, "SkSevCal", "&Semivector", "", 0, "R"},
    {3, "SkCalOnOff", "Calib &ON/OFF"},
    {3, "RstScaCal", "R&estore Calib Freq"},
    {3, "SkClrClb", "Clea&r"},
    {2, "-"},
    {2, "PowMtr1", "&Power Meter"},
    {2, "PwmOfs", "P&wm Offset"},
    {2, "PwmFr", "Pwm &Freq"},
    {2, "ZeroPwm1", "&Zero Power Meter"},
    {1, "-"},
    {1, "miGen", "&Generator"},
    {2, "miGenFr", "&Freq", "Ctrl+F", 0, "", "miGenFrClick"},
    {2, "miGenPw", "&Power", "Ctrl+P", 1, "", "miGenFrClick"},
    {2, "miGenOnOff", "&Status", "Ctrl+O", 4, "", "miGenFrClick"},
    {2, "miGenSusp", "S&uspended", "", 5, "", "miGenFrClick"},
    {1, "miGen1", "A&ux Gen", "", 0, "H"},
    {2, "miGen1Fr", "&Freq", "", 10, "", "miGenFrClick"},
    {2, "miGen1Pw", "&Power", "", 11, "", "miGenFrClick"},
    {2, "miGen1OnOff", "&Status", "", 14, "", "miGenFrClick"},
    {2, "miGen1Susp", "S&uspended", "", 15, "", "miGenFrClick"},
    {1, "-"},
    {1, "miRS232", "RS&232..."},
    {1, "miAdc", "&A/D Converter"},
    {2, "miArng", "&AutoRange", "", 100},
    {1, "-"},
    {1, "miDcOffs", "DC &offset"},
    {2, "miEachPoint", "Each &Point", "", 0, "R", "miEachPointClick"},
    {2, "miEachSweep", "Each &Sweep", "", 0, "R", "miEachPointClick"},
    {1, "miDaqDflts", "&Defaults"},

    {0, "Freq1", "&Freq"},

    {0, "Scale1", "&Scale"},
    {1, "miScale", "&Set Scale...", "Ctrl+Y", 0, "F"},
    {1, "Autoscale1", "&Autoscale", "Ctrl+A"},
    {1, "Default1", "&Default", "Ctrl+D"},

    {0, "Trace1", "Tr&ace"},
    {1, "Impress1", "&Impress", "F10"},
    {1, "Blank1", "&Blank", "Ctrl+B"},
    {1, "Redraw1", "&Redraw", "Ctrl+R"},
    {1, "miSmooth", "&Smooth"},
    {1, "miSmooWin", "&Window"},
    {1, "LblScr", "L&abel"},
    {1, "Caption1", "&Caption"},
    {1, "Limit1", "&Limit"},
    {2, "DrawLimLine", "&Show"},
    {2, "LimVal", "&Value"},
    {2, "LimColor", "&Color..."},
    {2, "LimStyle", "Styl&e"},
    {3, "LimSolid", "&Solid", "", 0, "R", "LimSolidClick"},
    {3, "LimDash", "D&ashed", "", 1, "R", "LimSolidClick"},
    {3, "LimDot", "&Dotted", "", 2, "R", "LimSolidClick"},
    {1, "Options2", "&Options"},
    {2, "Clear1", "&Clear", "", 0, "X"},
    {2, "Persist1", "&Persist", "", 0, "X"},
    {2, "CumulAver1", "C&umul aver"},
    {2, "MaxHold1", "&Max hold"},
    {1, "ReferTrace1", "Re&fer Trace"},
    {2, "RefTrLoad1", "&Load..."},
    {2, "RefTrUse1", "&Use Measured", "F11"},
    {2, "ShowRefTr1", "&Show"},
    {2, "RefTrClr1", "&Delete"},
    {2, "RefTrColo1", "&Color..."},
    {2, "miRefWidth", "&Width"},
    {1, "miMemory", "&Memory"},
    {2, "miMemActive", "Acti&ve"},
    {2, "miMemAdd", "&Add", "Ctrl+T"},
    {2, "miAskCmnt", "As&k Comment"},
    {2, "miAutoColor", "A&uto Color"},
    {2, "miMemColor", "&Color..."},
    {2, "miMemWidth", "&Width"},
    {2, "miMemLoad", "&Load ASCII..."},
    {2, "-"},
    {2, "miMemList", "&Show List"},
    {2, "miMemSave", "Save ASCII..."},
    {2, "miUseAsRef", "Copy to &Reference"},
    {2, "miDelMemLast", "Dele&te Last"},
    {2, "miDelMemSel", "D&elete Selected"},
    {2, "miDelMemAll", "&Delete  All"},

    {0, "Markers1", "&Markers"},
    {1, "ViewMrk2", "&Show", "", 0, "", "ViewMrkClick"},
    {1, "-"},
    {1, "miMrkMngr", "&Manager...", "Ctrl+M", 0, "FK"},
    {1, "Activate1", "&Activate"},
    {2, "Mrk11", "Mrk &1", "Ctrl+1", 1, "K", "Mrk11Click"},
    {2, "Mrk21", "Mrk &2", "Ctrl+2", 2, "K", "Mrk11Click"},
    {2, "Mrk31", "Mrk &3", "Ctrl+3", 3, "K", "Mrk11Click"},
    {2, "Mrk41", "Mrk &4", "Ctrl+4", 4, "K", "Mrk11Click"},
    {2, "Mrk51", "Mrk &5", "Ctrl+5", 5, "K", "Mrk11Click"},
    {2, "Mrk61", "Mrk &6", "Ctrl+6", 6, "K", "Mrk11Click"},
    {2, "Mrk71", "Mrk &7", "Ctrl+7", 7, "K", "Mrk11Click"},
    {2, "Mrk81", "Mrk &8", "Ctrl+8", 8, "K", "Mrk11Click"},
    {2, "Mrk91", "Mrk &9", "Ctrl+9", 9, "K", "Mrk11Click"},
    {2, "MrkDelta", "&Delta 2-1", "Ctrl+0", 0, "K"},
    {1, "NextOn", "&Next ON"},
    {1, "LastMrkOff", "Las&t OFF", "Ctrl+X", 0, "K"},
    {1, "AllMrkOn", "All &ON"},
    {1, "AllMrkOff", "A&ll OFF"},
    {1, "-"},
    {1, "FindMax1", "&Find"},
    {2, "Min1", "&Min", "Ctrl+W", 0, "K"},
    {2, "Max1", "Ma&x", "Ctrl+U", 0, "K"},
    {1, "MrkImpr", "I&mpress"},
    {1, "MrkRLC", "Show &RLC"},
    {1, "-"},
    {1, "Help2", "&Help"},

    {0, "Tools1", "T&ools"},
    {1, "FindExt1", "Find &Extension"},
    {1, "miFindTimeLbl", "Find &Time Label"},
    {1, "miFindGenPwLbl", "Find &Gen Power Label"},
    {1, "miFindSpePwLbl", "Find &Spe Power Label"},
    {1, "-"},
    {1, "CblMng2", "&Cable Manager...", "", 0, "", "CblMng1Click"},
    {1, "miReson", "&Resonator..."},
    {1, "miIm3Frm", "&IM3 Calculator..."},
    {1, "-"},
    {1, "miUtils", "Utilitie&s"},
    {2, "miUpdSrv", "&Update Server"},
    {2, "miUpload", "&Send Files to Device"},
    {2, "miDownLoad", "&Load Files from Device"},

    // Hidden from the start: only the simulation's start-up shows it.
    {0, "Model1", "Mode&l", "", 0, "H"},

    {0, "Window1", "&Window"},
    {1, "Arrange1", "&Arrange"},
    {2, "ArrNrml", "&Normal", "", 0, "", "ArrNrmlClick"},
    {2, "ArrForm", "Max &Frame", "", 0, "", "ArrNrmlClick"},
    {2, "ArrChld", "Max &Child", "", 0, "", "ArrNrmlClick"},
    {2, "ArrFrmChld", "&Max Frame && Child", "", 0, "", "ArrNrmlClick"},
    {1, "FocusMain", "&Focus to Main", "Ctrl+F11"},
    {1, "miFocusToMrk", "Focus to &Markers", "Ctrl+F8"},
    {1, "FocusMemo", "Focus to M&emo", "Shift+F8"},
    {1, "-"},
    {1, "MainFormColor1", "&Main Form Color...", "", 0, "", "miFormColorClick"},

    {0, "View2", "&View"},
    {1, "ViewStat", "&Status Window"},
    {1, "ViewMrk", "&Markers"},
    {1, "ViewMemo", "M&emo"},
    {1, "miViewGenPw", "&Gen Power"},
    {1, "miViewSpePw", "Spe Power S&um"},
    {1, "ViewPwm", "&Power Meter"},
    {1, "ViewTime", "&Time"},
    {1, "miViewDbg", "Debu&g Window"},
    {1, "miTBar", "T&oolbar"},
    {1, "miViewTrk", "T&racking Setup"},

    {0, "Help1", "&Help"},
    {1, "HlpCont", "&Contents"},
    {1, "-"},
    {1, "About1", "&About..."},
};

// Tool bar, left to right. Faces stand in for the glyphs; each hint ends in
// "|" so a button leaves the status bar's activity panel empty.
struct TButtonRow {
    // Both the name the button is registered under, so Item can find it, and the key that ToolIcon
    // uses to pick its picture.
    const char* Name;
    const char* Face;
    const char* Hint;
    // Makes the button checkable.
    bool Toggle;
    const char* Handler;
};

// Several buttons run the same commands as menu items; sbAScale runs Autoscale1Click, for example.
// Device commands tell a button from a menu item by the "sb" prefix of its object name.
const TButtonRow ToolButtons[] = {
    {"sbRun1", "Run", "Start/Stop measurement|", true, "Sweep1Click"},
    {"sbScale1", "Sc", "Set scale|", false, "sbScale1Click"},
    {"sbAScale", "AS", "Autoscale|", false, "Autoscale1Click"},
    {"sbFreq1", "Fr", "Select frequency range and distribution|", false, "sbFreq1Click"},
    {"sbDevRfl", "Rfl", "Reflectometer|", true, "sbDevRflClick"},
    {"sbDevSpe", "Spe", "Spectrum analyzer|", true, "SpActiveClick"},
    {"sbDevSca", "Sca", "Scalar network analyzer|", true, "SkActiveClick"},
    {"sbGen", "G", "Switch GEN power on and off|", true, "sbGenClick"},
    {"sbLoadStp", "LS", "Load system setup|", false, "Loadsetup1Click"},
    {"sbSaveStp", "SS", "Save system setup|", false, "Savesetup1Click"},
    {"sbLoadBin", "LR", "Load binary-format results|", false, "LoadResClick"},
    {"sbSaveBin", "SR", "Save results in binary format|", false, "SaveResClick"},
    {"sbLoadPic", "LP", "Load picture|", false, "LoadPicClick"},
    {"sbSavePic", "SP", "Save picture|", false, "SavePicClick"},
    {"sbBlank", "Bl", "Clear screen|", false, "Blank1Click"},
    {"sbImpress", "Im", "Impress trace|", false, "Impress1Click"},
    {"sbRefresh", "Rd", "Clear screen and redraw trace|", false, "Redraw1Click"},
    {"sbPersis", "Pe", "Persist|", true, "Persist1Click"},
    {"sbCumul", "Cu", "Cumul Aver|", true, "CumulAver1Click"},
    {"sbMaxHold", "MH", "Max Hold|", true, "MaxHold1Click"},
    {"sbSmooth", "Sm", "Smooth|", false, "miSmoothClick"},
    {"sbClear", "Cl", "Clear screen before sweeping|", true, "Clear1Click"},
    {"sbRecal", "Ca", "Recalibrate reflectometer|", false, "miRfRecalClick"},
    {"sbAddMem", "M+", "Add sweep to memory (Ctrl+T)|", false, "miMemAddClick"},
    {"sbDelMemLast", "M-", "Delete last swep from memory|", false, "miDelMemLastClick"},
    {"sbDelMemAll", "M--", "Delete all sweps from memory|", false, "miDelMemAllClick"},
    {"sbMemList", "Mv", "View/edit list of memory sweeps|", false, "miMemListClick"},
    {"sbMemLoad", "ML", "Load ASCII sweep file to memory|", false, "miMemLoadClick"},
};

// Example: flags "RX" contain both 'R' and 'X'.
bool Has(const char* flags, char f) {
    return std::string(flags).find(f) != std::string::npos;
}

// "short|long": the tool tip and the status text.
void SetHint(QAction* a, const std::string& hint) {
    // Example: "Autoscale|" gives the tool tip "Autoscale" and an empty status tip; a hint with no
    // bar, such as "Save Picture", becomes both the tool tip and the status tip.
    const std::size_t bar = hint.find('|');
    a->setToolTip(QString::fromLatin1(hint.substr(0, bar).c_str()));
    a->setStatusTip(bar == std::string::npos ? QString::fromLatin1(hint.c_str())
                                             : QString::fromLatin1(hint.substr(bar + 1).c_str()));
}

} // namespace

// Menus and the tool bar are built before the commands are installed, and NastavRozneMenuPreTdr
// runs last, because it looks up registered items by name and dereferences them.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Form1");
    setWindowTitle("Vantor Microwave Analyzer");
    QFont f("Tahoma");
    f.setPixelSize(11);
    setFont(f);
    setStyleSheet("QMainWindow { background: aqua; }");
    MdiArea = new QMdiArea(this);
    MdiArea->setBackground(QColor(Qt::cyan));
    setCentralWidget(MdiArea);
    BuildMenus();
    BuildToolBar();
    auto* bar = new QStatusBar(this);
    bar->setObjectName("Sbar1");
    Panel0 = new QLabel(bar);
    Panel0->setObjectName("Panel0");
    // Panel0 keeps a fixed width, and Panel1 gets stretch 1, so it takes the rest of the bar.
    Panel0->setFixedWidth(84);
    Panel1 = new QLabel(bar);
    Panel1->setObjectName("Panel1");
    bar->addWidget(Panel0);
    bar->addWidget(Panel1, 1);
    setStatusBar(bar);
    // The timer is only created here; it is neither started nor connected.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    InstallOwnCommands();
    InstallDeviceCommands();
    // Keys of the other windows and modal boxes closing (ui/MainKeys.cpp).
    qApp->installEventFilter(this);
    InstallStateCommands();
    NastavRozneMenuPreTdr(false);
}

// Runs the cleanups registered through AtDestroy, newest first. Form1 is cleared only when it
// still points to this window.
TForm1::~TForm1() {
    for (auto it = atDestroy_.rbegin(); it != atDestroy_.rend(); ++it)
        (*it)();
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::AtDestroy(std::function<void()> remove) {
    atDestroy_.push_back(std::move(remove));
}

// --- Components -------------------------------------------------------------

QAction* TForm1::Item(const std::string& name) const {
    // Returns null for a name that was never registered; most callers in this file dereference the
    // result at once, so the names they use must exist in MenuTree, ToolButtons or a Register
    // call.
    const auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second;
}

QMenu* TForm1::SubMenu(const std::string& name) const {
    const auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : it->second;
}

QMenuBar* TForm1::MainMenu1() const {
    return menuBar();
}

// Sets the object name, which EnableDisableMainMenu and the device commands compare against, and
// names the menu with a "Menu" suffix. A name registered again replaces the earlier entry in
// items_ and menus_.
void TForm1::Register(const std::string& name, QAction* action, QMenu* menu) {
    action->setObjectName(QString::fromStdString(name));
    items_[name] = action;
    if (menu) {
        menu->setObjectName(QString::fromStdString(name + "Menu"));
        menus_[name] = menu;
    }
}

// Adds a leaf action, either to parent or, when parent is null, straight onto the menu bar. The
// caption has no '|', so the tool tip and the status tip are both the caption without its
// ampersands. An empty name leaves the item unregistered, which is how run-time items are made.
QAction* TForm1::AddItem(QMenu* parent, const std::string& name, const std::string& caption,
                         const std::string& handler) {
    auto* a = new QAction(QString::fromLatin1(caption.c_str()), this);
    SetHint(a, StripAmpersands(caption));
    if (parent)
        parent->addAction(a);
    else
        menuBar()->addAction(a);
    connect(a, &QAction::triggered, this, [this, a, handler] { Command(handler, a); });
    a->setProperty("Handler", QString::fromStdString(handler));
    if (!name.empty())
        Register(name, a);
    return a;
}

void TForm1::BuildMenus() {
    menuBar()->setObjectName("MainMenu1");
    const std::size_t n = std::size(MenuTree);
    // The sub-menu that receives rows of each level.
    std::vector<QMenu*> parents(8, nullptr);
    for (std::size_t i = 0; i < n; ++i) {
        const TMenuRow& r = MenuTree[i];
        // Rows at level 0 go on the menu bar; a deeper row goes into the latest sub-menu created
        // one level above it.
        QMenu* parent = r.Level == 0 ? nullptr : parents[static_cast<std::size_t>(r.Level)];
        const std::string name = r.Name;
        if (name == "-") {
            QAction* sep = parent->addSeparator();
            // Separators keep their tag as well; Display1's separator has -1.
            sep->setData(r.Tag);
            continue;
        }
        const bool hasChildren =
            Has(r.Flags, 'M') || (i + 1 < n && MenuTree[i + 1].Level > r.Level);
        // Example: PicToClipb has no handler of its own and gets "PicToClipbClick".
        const std::string handler = *r.Handler ? r.Handler : name + "Click";
        QAction* a = nullptr;
        if (hasChildren) {
            auto* menu = new QMenu(QString::fromLatin1(r.Caption),
                                   parent ? static_cast<QWidget*>(parent) : menuBar());
            a = menu->menuAction();
            SetHint(a, StripAmpersands(r.Caption));
            if (parent)
                parent->addMenu(menu);
            else
                menuBar()->addMenu(menu);
            // Registers both sides: Item(name) gives the sub-menu's action, and SubMenu(name)
            // gives the menu.
            Register(name, a, menu);
            a->setProperty("Handler", QString::fromStdString(handler));
            // Rows one level deeper fill this menu until another sub-menu at this level takes the
            // slot.
            parents[static_cast<std::size_t>(r.Level + 1)] = menu;
            // Opening a sub-menu runs its item's command: the menu's refresh.
            connect(menu, &QMenu::aboutToShow, this, [this, a, handler] { Command(handler, a); });
        } else {
            a = AddItem(parent, name, r.Caption, handler);
        }
        a->setData(r.Tag);
        if (*r.Key)
            a->setShortcut(QKeySequence(QString::fromLatin1(r.Key)));
        if (Has(r.Flags, 'R') && parent) {
            // All R rows of one sub-menu share one group, and ExclusiveOptional lets none of them
            // be checked. NewMenuItem uses the same map, so run-time radio items join the table's
            // group for that menu.
            QActionGroup*& g = radioGroups_[parent];
            if (!g) {
                g = new QActionGroup(parent);
                g->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
            }
            a->setCheckable(true);
            g->addAction(a);
        }
        if (Has(r.Flags, 'C'))
            a->setCheckable(true);
        // X implies checkable; TypJPEG's "RX" makes it the checked item of its group.
        if (Has(r.Flags, 'X')) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        if (Has(r.Flags, 'H'))
            a->setVisible(false);
        // F makes the row its menu's default action; Sweep1 is one example.
        if (Has(r.Flags, 'F') && parent)
            parent->setDefaultAction(a);
        if (*r.Key && !hasChildren)
            keyItems_[a->shortcut().toString().toStdString()] = a;
        // A hidden action's own key is off (so is one under a hidden
        // sub-menu); the window carries a key for items that are hidden for
        // good or that their menu hides at times.
        if ((Has(r.Flags, 'H') || Has(r.Flags, 'K')) && *r.Key && !hasChildren) {
            // A second key on the window itself that runs the item's command only when KeyAllowed
            // lets it. keptKeys_ pairs the key with its item for UpdateKeptKeys.
            auto* sc = new QShortcut(QKeySequence(QString::fromLatin1(r.Key)), this);
            connect(sc, &QShortcut::activated, this, [this, a, handler] {
                if (KeyAllowed(a))
                    Command(handler, a);
            });
            keptKeys_.emplace_back(a, sc);
        }
    }
    // Runs once all rows exist, so every pair in keptKeys_ is set up first.
    UpdateKeptKeys();
}

void TForm1::BuildToolBar() {
    // The bar has a fixed height of 27 and cannot be moved; every button is registered under its
    // Name, so Item("sbGen") and the like work.
    ToolBar1 = addToolBar("ToolBar1");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFixedHeight(27);
    for (const TButtonRow& b : ToolButtons) {
        auto* a = new QAction(QString::fromLatin1(b.Face), this);
        // Glyph buttons show a picture; the face text stays as its name.
        a->setIcon(ToolIcon(b.Name));
        SetHint(a, b.Hint);
        a->setCheckable(b.Toggle);
        ToolBar1->addAction(a);
        const std::string handler = b.Handler;
        connect(a, &QAction::triggered, this, [this, a, handler] { Command(handler, a); });
        a->setProperty("Handler", QString::fromStdString(handler));
        Register(b.Name, a);
    }
}

// --- Commands -----------------------------------------------------------------

void TForm1::SetCommand(const std::string& name, TCommand command) {
    // A second command under the same name replaces the first.
    commands_[name] = std::move(command);
}

void TForm1::SetCommands(const TMenuCommands& commands) {
    for (const TMenuCommand& c : commands)
        SetCommand(c.Name, [run = c.Run](QAction* item) { run(item ? item->data().toInt() : 0); });
}

bool TForm1::HasCommand(const std::string& name) const {
    const auto it = commands_.find(name);
    return it != commands_.end() && it->second;
}

// An unknown name, or a name whose command is empty, does nothing, so an item whose command was
// never installed is inert.
void TForm1::Command(const std::string& name, QAction* item) {
    const auto it = commands_.find(name);
    if (it != commands_.end() && it->second)
        it->second(item);
}

// --- Run-time items -------------------------------------------------------------

QAction* TForm1::NewMenuItem(QMenu* parent, const std::string& caption, const std::string& handler,
                             bool radio, int tag) {
    // A caption of "-" gives a separator and ignores the handler. With an empty handler, the
    // triggered connection AddItem made is removed, so the item does nothing when chosen; this is
    // how an item that only holds a sub-menu is made.
    QAction* a = nullptr;
    if (caption == "-") {
        a = parent->addSeparator();
    } else {
        a = AddItem(parent, "", caption, handler);
        if (handler.empty())
            disconnect(a, &QAction::triggered, this, nullptr);
    }
    a->setData(tag);
    if (radio) {
        QActionGroup*& g = radioGroups_[parent];
        if (!g) {
            g = new QActionGroup(parent);
            g->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        }
        a->setCheckable(true);
        g->addAction(a);
    }
    return a;
}

// Pairs captions with tags up to the shorter of the two lists; every item made is a radio item.
void TForm1::AddMenuItems(QMenu* parent, const std::vector<std::string>& captions,
                          const std::string& handler, const std::vector<int>& tags) {
    for (std::size_t i = 0; i < captions.size() && i < tags.size(); ++i)
        NewMenuItem(parent, captions[i], handler, true, tags[i]);
}

// Appends to Display1 after the table's TDR2 row and separator; TDR2 is an R row, so the offered
// display types join its exclusive group. No types are offered while the hook is unset. The Units
// item runs nothing itself; its sub-menu, registered as miUnits, holds four radio items tagged 0
// to 3.
void TForm1::BuildDisplayMenu() {
    QMenu* m = SubMenu("Display1");
    std::vector<std::pair<int, std::string>> types;
    if (MainHooks.OfferedDisplayTypes)
        types = MainHooks.OfferedDisplayTypes();
    for (const auto& [tag, caption] : types)
        NewMenuItem(m, caption, "DisplayTypeClick", true, tag);
    NewMenuItem(m, "-", "", false, 0);
    QAction* units = NewMenuItem(m, "Units", "", false, -1);
    auto* sub = new QMenu(m);
    units->setMenu(sub);
    Register("miUnits", units, sub);
    AddMenuItems(sub, {"0", "1", "2", "3"}, "UnitsItemClick", {0, 1, 2, 3});
}

// Nothing is added unless the hook is set and returns true. Example: lo 3 and hi 5 give the
// captions "0", "1" and "2" with tags 3, 4 and 5; hi below lo gives no items.
void TForm1::BuildTdrRangeMenu() {
    int lo = 0, hi = -1;
    if (!MainHooks.TdrBitRange || !MainHooks.TdrBitRange(lo, hi))
        return;
    QMenu* m = SubMenu("Range1");
    for (int i = 0; i <= hi - lo; ++i)
        NewMenuItem(m, std::to_string(i), "TdrRangeClick", true, lo + i);
}

// Adds one radio item per range index, tagged with that index; ranges with no name, and all of
// them while KufObj is null, stay hidden.
void TForm1::BuildAdcMenu() {
    QMenu* m = SubMenu("miAdc");
    NewMenuItem(m, "-", "", false, 100);
    for (int i = 0; i < DaqMaxRanges; ++i) {
        const std::string name = KufObj ? KufObj->Daq.RangeName(i) : std::string();
        QAction* a = NewMenuItem(m, name, "AdcRangeClick", true, i);
        a->setVisible(!name.empty());
    }
}

// --- Interlock and menu sets -----------------------------------------------------

namespace {

int Width(int trace) {
    return PortWidth[static_cast<std::size_t>(trace)];
}

} // namespace

// Run1 and sbRun1 stay enabled whatever Enbl is, so a sweep started by RunControls, which disables
// everything else, can still be stopped.
void TForm1::EnableDisableMainMenu(bool Enbl) {
    MenusEnabled = Enbl;
    const bool tdr = IsTdr();
    for (QAction* top : menuBar()->actions()) {
        const std::string name = top->objectName().toStdString();
        if (name == "Run1")
            top->setEnabled(true);
        else if (name == "TDR1")
            top->setEnabled(Enbl && tdr);
        else if (name == "TdrOn")
            top->setEnabled(Enbl && !tdr && Refl() && Refl()->Show);
        else if (name == "Freq1")
            top->setEnabled(Enbl && !tdr);
        else
            top->setEnabled(Enbl);
        // A top-level sub-menu follows its title, so a disabled title cannot still open an active
        // menu.
        if (QMenu* m = top->menu())
            m->setEnabled(top->isEnabled());
    }
    for (QAction* b : ToolBar1->actions())
        b->setEnabled(b->objectName() == "sbRun1" || Enbl);
    // sbGen is looked at again only when the tool-bar loop left it enabled, that is when Enbl is
    // true; its state then depends on the generator as well.
    if (Item("sbGen")->isEnabled())
        TreatSbGen();
    Item("ResetSrv")->setEnabled(Enbl);
    if (MainHooks.EnableToolWindows)
        MainHooks.EnableToolWindows(Enbl);
    // MenusEnabled was set at the top, so this last pass applies the TDR rules with the new state.
    NastavRozneMenuPreTdr(tdr);
}

// Exactly one of TDR1 and TdrOn is visible: TDR1 in TDR mode, TdrOn outside it. TdrOn needs the
// reflectometer to be shown, and the spectrum and scalar menus need their device present and TDR
// off; every enable also depends on MenusEnabled.
void TForm1::NastavRozneMenuPreTdr(bool JeTdr) {
    QAction* tdr1 = Item("TDR1");
    tdr1->setVisible(JeTdr);
    tdr1->setEnabled(JeTdr && MenusEnabled);
    // A run switched the menu itself off with its title.
    if (QMenu* m = tdr1->menu())
        m->setEnabled(tdr1->isEnabled());
    QAction* tdrOn = Item("TdrOn");
    tdrOn->setVisible(!JeTdr);
    tdrOn->setEnabled(MenusEnabled && !JeTdr && Refl() && Refl()->Show);
    Item("Freq1")->setEnabled(MenusEnabled && !JeTdr);
    QAction* devSpe = Item("miDevSpe");
    devSpe->setEnabled(MenusEnabled && Present(Spe()) && !JeTdr);
    Item("Sca1")->setEnabled(MenusEnabled && Present(Sca()) && !JeTdr);
    // The button's own state is worked out only when the menu allows it.
    Item("sbDevSpe")->setEnabled(devSpe->isEnabled() && TreatSbDevSpeEna());
    Item("sbDevSca")->setEnabled(Item("Sca1")->isEnabled());
    // Example: in TDR mode Freq1 is disabled, so sbFreq1 is disabled too.
    Item("sbFreq1")->setEnabled(Item("Freq1")->isEnabled());
}

// The second generator's menu is hidden outright when that generator is absent. DC offset is only
// ever disabled here, and Model1 is hidden again.
void TForm1::HideUnusedMenus() {
    Item("miGen")->setEnabled(Present(Gen(0)));
    Item("miTracking")->setEnabled(Present(Gen(0)));
    Item("miGen1")->setVisible(Present(Gen(1)));
    Item("miGen1")->setEnabled(Present(Gen(1)));
    if (!(KufObj && KufObj->Daq.Present))
        Item("miDcOffs")->setEnabled(false);
    Item("Model1")->setVisible(false);
    Item("miViewDbg")->setEnabled(false);
}

// The check mark follows generator 0 being on; the hint switches between the suspended and normal
// texts.
void TForm1::TreatSbGen() {
    QAction* b = Item("sbGen");
    TGen* g = Gen(0);
    b->setChecked(KufObj && KufObj->IsGenOn(0));
    const bool suspended = g && g->IsSuspended();
    // A refresh during a sweep must not free the button from the interlock.
    b->setEnabled(MenusEnabled && Present(g) && !suspended);
    SetHint(b, suspended ? "GEN suspended|" : "Switch GEN power on and off|");
}

// Returns whether the device alone allows the button, without MenusEnabled, so
// NastavRozneMenuPreTdr can combine it with the menu's own state.
bool TForm1::TreatSbDevSpeEna() {
    QAction* b = Item("sbDevSpe");
    TSpe* s = Spe();
    b->setChecked(s && s->Active);
    const bool suspended = s && s->IsSuspended();
    const bool enabled = Present(s) && !suspended;
    b->setEnabled(MenusEnabled && enabled);
    SetHint(b, suspended ? "Spectrum Analyzer suspended|" : "Spectrum Analyzer|");
    return enabled;
}

void TForm1::EnableDevButtons() {
    Item("sbDevRfl")->setEnabled(MenusEnabled && Present(Refl()));
    // Without a reflectometer the recalibrate button is hidden, not disabled.
    Item("sbRecal")->setVisible(Present(Refl()));
    Item("sbDevSca")->setEnabled(MenusEnabled && Present(Sca()));
    TreatSbGen();
    TreatSbDevSpeEna();
}

// Brings the device buttons' check marks into line with the devices' Active flags.
void TForm1::PressDevButtons() {
    Item("sbDevRfl")->setChecked(Refl() && Refl()->Active);
    Item("sbDevSca")->setChecked(Sca() && Sca()->Active);
    TreatSbGen();
    TreatSbDevSpeEna();
}

void TForm1::ShowHideMrkMenu(bool Enbl) {
    // Every Markers entry, separators included, follows Enbl except ViewMrk2, which stays so the
    // markers can be shown again. UpdateKeptKeys then runs because K rows such as Mrk11 change
    // visibility here.
    for (QAction* a : SubMenu("Markers1")->actions())
        if (a != Item("ViewMrk2"))
            a->setVisible(Enbl);
    UpdateKeptKeys();
}

// --- Status bar -------------------------------------------------------------------

void TForm1::SetPanel(int panel, const std::string& text) {
    (panel == 0 ? Panel0 : Panel1)->setText(QString::fromLatin1(text.c_str()));
}

// Panel 0 selects Panel0, and any other number selects Panel1.
std::string TForm1::PanelText(int panel) const {
    return (panel == 0 ? Panel0 : Panel1)->text().toLatin1().toStdString();
}

void TForm1::SetStatusBold(bool bold) {
    QFont f = statusBar()->font();
    f.setBold(bold);
    statusBar()->setFont(f);
}

// The Run item's caption swaps between Start and Stop, and menus are disabled for the whole run.
void TForm1::RunControls(bool running) {
    Item("Sweep1")->setText(running ? "&Stop" : "&Start");
    Item("sbRun1")->setChecked(running);
    EnableDisableMainMenu(!running);
    if (!running)
        TreatSbGen();
}

void TForm1::ClrSbar1() {
    QFont f = statusBar()->font();
    f.setBold(false);
    statusBar()->setFont(f);
    Panel0->clear();
    Panel1->clear();
    // repaint draws at once, so the cleared panels show before the caller goes on.
    statusBar()->repaint();
}

bool TForm1::event(QEvent* e) {
    // A key is offered here before Qt looks for its owner among the items.
    if (e->type() == QEvent::ShortcutOverride)
        RefreshForKey(QKeySequence(static_cast<QKeyEvent*>(e)->keyCombination()));
    // The hint of the item under the mouse goes to the activity panel.
    if (e->type() == QEvent::StatusTip) {
        // Consuming the event stops QMainWindow from showing the tip its own way. An empty tip,
        // from a hint ending in "|", clears the panel.
        Panel1->setText(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

// --- Mouse -------------------------------------------------------------------------

void TForm1::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double-click on the window runs the same command as Main Form Color, with no item.
    Command("miFormColorClick", nullptr);
    QMainWindow::mouseDoubleClickEvent(e);
}

// --- Place on the screen, close and the layout file ---------------------------------

QRect FitInWorkArea(const QRect& frame, const QRect& work) {
    const int w = std::min(frame.width(), work.width());
    const int h = std::min(frame.height(), work.height());
    const int left = std::clamp(frame.left(), work.left(), work.left() + work.width() - w);
    const int top = std::clamp(frame.top(), work.top(), work.top() + work.height() - h);
    return QRect(left, top, w, h);
}

QRect TForm1::GetWorkArea() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // Without any screen, a 1024 x 768 area at the origin is assumed.
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

void TForm1::PlaceFromLayout(const TIniFile& ini) {
    const QRect work = GetWorkArea();
    // Missing keys default to the work area's top-left corner and a size 10 smaller than the area
    // in each direction.
    const QRect stored(ini.ReadInteger("SelvikForm", "Left", work.left()),
                       ini.ReadInteger("SelvikForm", "Top", work.top()),
                       ini.ReadInteger("SelvikForm", "Width", work.width() - 10),
                       ini.ReadInteger("SelvikForm", "Height", work.height() - 10));
    // The window manager's border (none before the first show) counts
    // against the work area too.
    const QRect inner = geometry(), outer = frameGeometry();
    const QMargins border(inner.left() - outer.left(), inner.top() - outer.top(),
                          outer.right() - inner.right(), outer.bottom() - inner.bottom());
    // The outer frame is what gets fitted; the border is then taken off again to give the client
    // geometry.
    setGeometry(FitInWorkArea(stored.marginsAdded(border), work).marginsRemoved(border));
}

std::string TForm1::GetAutoIniFilepath() {
    return UserDir + Edition::LayoutFile;
}

bool TForm1::WriteLayout() {
    // The layout file object is created on first use and is released in FormClose.
    if (!AutoIniFile)
        AutoIniFile = std::make_unique<TIniFile>(GetAutoIniFilepath());
    TIniFile& ini = *AutoIniFile;
    // Every section is erased first, so a window that no longer writes leaves no old section
    // behind.
    for (const std::string& s : ini.ReadSections())
        ini.EraseSection(s);
    // The main window's section keeps its name in both editions.
    const QRect g = geometry();
    ini.WriteInteger("SelvikForm", "Top", g.top());
    ini.WriteInteger("SelvikForm", "Left", g.left());
    ini.WriteInteger("SelvikForm", "Width", g.width());
    ini.WriteInteger("SelvikForm", "Height", g.height());
    const char* c = "ChildForm";
    ini.WriteInteger(c, "Top", LastTop);
    ini.WriteInteger(c, "Left", LastLeft);
    ini.WriteInteger(c, "Width", LastWidth);
    ini.WriteInteger(c, "Height", LastHeight);
    ini.WriteInteger(c, "WindowState", LastWindowState);
    ini.WriteInteger(c, "TimeTop", LastTimeTop);
    ini.WriteInteger(c, "TimeLeft", LastTimeLeft);
    ini.WriteInteger(c, "GenPowTop", LastGenPowTop);
    ini.WriteInteger(c, "GenPowLeft", LastGenPowLeft);
    ini.WriteInteger(c, "SpePowTop", LastSpePowTop);
    ini.WriteInteger(c, "SpePowLeft", LastSpePowLeft);
    ini.WriteInteger(c, "SpePowColor", LastSpePowColor);
    ini.WriteInteger(c, "SpePowFontColor", LastSpePowFontColor);
    ini.WriteInteger(c, "SpePowFontSize", LastSpePowFontSize);
    ini.WriteString(c, "SpePowFontName", LastSpePowFontName);
    ini.WriteBool(c, "SpePowFontBold", LastSpePowFontBold);
    ini.WriteBool(c, "SpePowUnitDbm", LastSpePowUnitDbm);
    // Windows are created in another order than their sections are written.
    // "DbgForm" writes the debug window's own file, not a section here.
    static const char* const Order[] = {"PwmForm",  "ResonForm", "ModelForm", "StatusForm",
                                        "TrackFrm", "Im3Frm",    "MemoForm",  "DbgForm",
                                        "MrkForm",  "MswList"};
    // Sections missing from Order rank 10, one past the list's end, so they come last; stable_sort
    // keeps registration order among equal ranks.
    auto rank = [](const TLayoutWriter& w) {
        const auto* end = std::end(Order);
        return std::find(std::begin(Order), end, w.Section) - std::begin(Order);
    };
    std::vector<TLayoutWriter> writers = LayoutWriters;
    std::stable_sort(
        writers.begin(), writers.end(),
        [&rank](const TLayoutWriter& a, const TLayoutWriter& b) { return rank(a) < rank(b); });
    for (const TLayoutWriter& w : writers)
        if (w.Write)
            w.Write(ini);
    // The result says whether the file was written; FormClose ignores it.
    return ini.UpdateFile();
}

// Returns whether the window may close. With AbortPgm set, it closes at once and saves nothing.
// Otherwise the user is asked, unless MustTerminate or an auto run is active; a running
// measurement is stopped before the auto setup (when BSaveStp is set) and the layout are saved.
bool TForm1::FormClose() {
    if (AbortPgm)
        return true;
    if (!MustTerminate && !AutoRunActive &&
        !AskYesNo(std::string("Terminate ") + Edition::ProgramWord))
        return false;
    if (KufObj && (KufObj->Running || KufObj->SweepActive) && MainHooks.StopMeasurement)
        MainHooks.StopMeasurement();
    if (BSaveStp && MainHooks.WriteAutoSetup)
        MainHooks.WriteAutoSetup(UserDir + Edition::AutoSetupFile);
    // A layout that cannot be written must not keep the program open.
    WriteLayout();
    AutoIniFile.reset();
    if (MainHooks.FreeSharedDialogs)
        MainHooks.FreeSharedDialogs();
    return true;
}

void TForm1::closeEvent(QCloseEvent* e) {
    // Once one close has been accepted, a later close event is accepted again without running
    // FormClose, and so without a second prompt or save.
    if (closing_) {
        e->accept();
        return;
    }
    if (FormClose()) {
        closing_ = true;
        e->accept();
    } else {
        e->ignore();
    }
}

void TForm1::InstallOwnCommands() {
    const TItems it{*this};

    // Run menu.
    SetCommand("Sweep1Click", [](QAction*) {
        if (MainHooks.RunStop)
            MainHooks.RunStop();
    });
    SetCommand("miOneShotClick", [](QAction*) {
        if (MainHooks.OneShot && MainHooks.SetOneShot)
            MainHooks.SetOneShot(!MainHooks.OneShot());
    });
    // Qt toggles a checkable item before this runs when the item itself triggers it; any other
    // caller, including one with no item, gets the toggle here.
    SetCommand("miSaveAllSweepsClick", [it](QAction* a) {
        // The item toggles itself; one-shot mode keeps it unchecked.
        const bool one = MainHooks.OneShot && MainHooks.OneShot();
        if (one)
            it.Check("miSaveAllSweeps", false);
        else if (a != it("miSaveAllSweeps"))
            it.Check("miSaveAllSweeps", !it("miSaveAllSweeps")->isChecked());
        SaveAllSweeps = it("miSaveAllSweeps")->isChecked();
    });
    SetCommand("ResetSrvClick", [](QAction*) {
        if (AskYesNo("Terminate and restart the instrument's internal program execution"))
            SendControl(Cmd::ServerHalt);
    });
    // Goes through closeEvent, so Exit asks and saves like any other way of closing.
    SetCommand("Exit1Click", [this](QAction*) { close(); });
    SetCommand("miFormColorClick", [this](QAction*) {
        // The dialog starts from the current background, and Cancel changes nothing.
        TColorDlg& dlg = Dmodul1->ColorDlg1;
        dlg.Color = ToTColor(MdiArea->background().color());
        if (!dlg.Execute())
            return;
        MdiArea->setBackground(ToQColor(dlg.Color));
        // Nudging the width repaints the client area.
        resize(width() + 1, height());
        resize(width() - 1, height());
    });
}

// --- Measuring devices --------------------------------------------------------------

namespace {

// Pointers into one device object; all three are null when DevRef cannot provide the device.
struct TDevRef {
    TDev* dev = nullptr;
    bool* active = nullptr;
    uint16_t* avrg = nullptr;
};

TDevRef DevRef(int d) {
    // All three devices must exist, or an empty reference is returned for any d; 0 selects the
    // reflectometer, 1 the scalar analyzer and any other value the spectrum analyzer.
    if (!KufObj || !KufObj->Refl || !KufObj->Skalar || !KufObj->Spe)
        return {};
    TKuf& k = *KufObj;
    switch (d) {
    case 0:
        return {k.Refl.get(), &k.Refl->Active, &k.Refl->Avrg};
    case 1:
        return {k.Skalar.get(), &k.Skalar->Active, &k.Skalar->Avrg};
    default:
        return {k.Spe.get(), &k.Spe->Active, &k.Spe->Avrg};
    }
}

// These arrays are indexed by the device number d, from 0 to 2, as DevRef uses it.
const char* const DevButtonNames[] = {"sbDevRfl", "sbDevSca", "sbDevSpe"};
const char* const AverPrompts[] = {"Reflectometer averaging", "Scalar network analyzer averaging",
                                   "Spectrum analyzer averaging"};
// Trace of each device in the pen tables.
const int DevTrace[] = {1, 5, 6};

void DeviceViews(int d, int event) {
    if (MainHooks.DeviceViews)
        MainHooks.DeviceViews(d, event);
}

} // namespace

// The value offered by the next plane-extension prompt; 0 means the current value is read from the
// reflectometer first.
Extended ProposedPlaneExt = 0;

// Keeps at least one of the three devices active. When another device is active the flag is
// flipped, though the spectrum analyzer cannot become active unless present; when none is, the
// device is forced on, with a message only for a menu that tried to switch it off. Show follows
// Active. Example: only the reflectometer is on and RfActive is chosen, so it stays on, nothing is
// rebuilt, and DevActivated is still sent.
void TForm1::ToggleActive(int d, bool fromMenu) {
    const TDevRef D = DevRef(d);
    if (!D.dev)
        return;
    const bool a = *D.active;
    bool others = false;
    for (int o = 0; o < 3; ++o)
        if (o != d && *DevRef(o).active)
            others = true;
    if (others) {
        *D.active = !a;
        if (d == 2 && !D.dev->Present)
            *D.active = false;
    } else {
        if (a && fromMenu)
            MessageDlg("At least one device must remain active", TMsgDlgType::Information, mbOK);
        *D.active = true;
    }
    D.dev->Show = *D.active;
    Item(DevButtonNames[d])->setChecked(*D.active);
    if (*D.active != a) {
        KufObj->UpdateMode();
        // The sweep draws only the traces chosen here: a trace left chosen
        // would be drawn from its last rows by every later sweep and redraw.
        UpdateShownTraces();
        KufObj->SetFrequencies(false);
        // The old points no longer match the device set or its frequencies.
        KufObj->MeasCount = 0;
        SetShownPoints(0);
        if (GraphCanvas)
            RedrawAll(3);
        DeviceViews(d, DevActiveChanged);
    }
    // DevActivated is sent whenever the device ends up active, even when it already was.
    if (*D.active) {
        DeviceViews(d, DevActivated);
    }
    if (d == 0)
        Item("TdrOn")->setEnabled(MenusEnabled && !IsTdr() && D.dev->Show);
    if (d == 2) {
        // The power sum of an analyzer switched off is not shown; a new one
        // waits for the next sweep.
        if (SweepHooks.PowerSumLabel)
            SweepHooks.PowerSumLabel(*D.active);
        if (PointHooks.ShowSpePowerSum)
            PointHooks.ShowSpePowerSum(0);
    }
    // The scalar analyzer also gets DevInactive when it ends inactive.
    if (d == 1 && !*D.active)
        DeviceViews(d, DevInactive);
}

void TForm1::InstallDeviceCommands() {
    // Parallel arrays indexed by device: entry d of each names that device's command of that kind.
    const char* active[] = {"RfActiveClick", "SkActiveClick", "SpActiveClick"};
    const char* show[] = {"RfShowClick", "SkShowClick", "miSpShowClick"};
    const char* colour[] = {"RfColorClick", "SkColorClick", "SpColorClick"};
    const char* width[] = {"miRflWidthClick", "miScaWidthClick", "miSpeWidthClick"};
    const char* aver[] = {"RfAverClick", "SkAverClick", "SpAverClick"};
    for (int d = 0; d < 3; ++d) {
        SetCommand(active[d], [this, d](QAction* a) {
            // Menu items name themselves; tool buttons and other callers do not.
            const bool fromMenu = a && !a->objectName().startsWith("sb");
            ToggleActive(d, fromMenu);
        });
        // Shows or hides the trace only; whether the device is active does not change.
        SetCommand(show[d], [d](QAction*) {
            const TDevRef D = DevRef(d);
            if (!D.dev)
                return;
            D.dev->Show = !D.dev->Show;
            UpdateShownTraces();
            // Drawn again from the points kept, so that a hidden trace
            // leaves the graph and a shown one comes back at once.
            if (GraphCanvas)
                RedrawAll(3);
            DeviceViews(d, DevShowChanged);
        });
        SetCommand(colour[d], [d](QAction*) {
            TColorDlg& dlg = Dmodul1->ColorDlg1;
            dlg.Color = PortColor[static_cast<std::size_t>(DevTrace[d])];
            if (dlg.Execute())
                PortColor[static_cast<std::size_t>(DevTrace[d])] = dlg.Color;
            // Cancelled or not, the legend and traces are drawn again, on a
            // cleared graph so that no edge of a wider pen stays.
            if (GraphCanvas)
                RedrawAll(3);
            DeviceViews(d, DevPenChanged);
        });
        SetCommand(width[d], [d](QAction*) {
            // The prompt starts from the current width and keeps the value between 1 and 25.
            PortWidth[static_cast<std::size_t>(DevTrace[d])] =
                InputIntegerRange("Trace width", Width(DevTrace[d]), 1, 25);
            if (GraphCanvas)
                RedrawAll(3);
            DeviceViews(d, DevPenChanged);
        });
        SetCommand(aver[d], [d](QAction*) {
            const TDevRef D = DevRef(d);
            if (!D.dev)
                return;
            *D.avrg = static_cast<uint16_t>(InputIntegerRange(AverPrompts[d], *D.avrg, 1, 4095));
            DeviceViews(d, DevAverChanged);
        });
    }
    SetCommand("sbDevRflClick", [this](QAction* a) {
        TRefl* r = Refl();
        if (!r)
            return;
        // An uncalibrated reflectometer is offered the master calibration. If it is still
        // uncalibrated afterwards, the click's check mark is taken back and nothing toggles.
        if (!r->CalOK) {
            if (AskYesNo("Reflectometer not calibrated - load master calibration now") &&
                MainHooks.LoadMasterCal)
                MainHooks.LoadMasterCal();
            if (!r->CalOK) {
                Item("sbDevRfl")->setChecked(false);
                return;
            }
            DeviceViews(0, DevCalChanged);
        }
        (void)a;
        // Passing false means switching the last active device off from this button shows no
        // message.
        ToggleActive(0, false);
    });
    SetCommand("PlaneExt1Click", [](QAction*) {
        TRefl* r = Refl();
        if (!r)
            return;
        if (ProposedPlaneExt == 0)
            ProposedPlaneExt = r->GetPlaneExt();
        Extended mult = 1;
        char suffix = ' ';
        const Extended mm = InputValueSuffix("Measurement plane extension (mm of air-line)", mult,
                                             suffix, ProposedPlaneExt);
        r->SetPlaneExt(mm);
        // Read back after setting, so the next prompt shows the value the reflectometer took.
        ProposedPlaneExt = r->GetPlaneExt();
        DeviceViews(0, DevPlaneExt);
        // What was measured and computed belongs to the old plane: a redraw
        // may not bring it back.
        if (TdrObj)
            TdrObj->Invalidate("SCG");
        SetShownPoints(0);
        if (GraphCanvas)
            BlankAndRedraw();
        if (TraceCmdHooks.RepaintLabels)
            TraceCmdHooks.RepaintLabels();
    });
    SetCommand("Zref1Click", [](QAction*) {
        TRefl* r = Refl();
        if (!r || !r->Cal)
            return;
        // Selects the recalibration's reflection set while recalibration is on.
        const int k = r->Cal->Recal.IsOn ? 1 : 0;
        Extended mult = 1;
        char suffix = ' ';
        // The impedance the reflections are reported in; the standards'
        // own impedance stays as the calibration measured it.
        r->Cal->Zsys =
            InputValueRange("Reference impedance (ohm)", mult, suffix, 1, 1e5L, r->Cal->Zsys);
        r->Cal->ZrefReflection(k);
        DeviceViews(0, DevCalChanged);
    });
    SetCommand("miRfRecalClick", [](QAction*) {
        TRefl* r = Refl();
        if (!r)
            return;
        // With the reflectometer inactive, or in TDR mode, only a message is shown; DevCalChanged
        // is still sent in every case.
        if (!r->Active)
            ShowMessage("Reflectometer is not active");
        else if (IsTdr())
            ShowMessage("Recalibration is not possible in TDR mode");
        else if (MainHooks.RunRecalibration)
            MainHooks.RunRecalibration();
        DeviceViews(0, DevCalChanged);
    });
    SetCommand("LoadMasterCal1Click", [](QAction*) {
        if (MainHooks.LoadMasterCal)
            MainHooks.LoadMasterCal();
    });
    SetCommand("LoadRecal1Click", [](QAction*) {
        TRefl* r = Refl();
        if (!r)
            return;
        if (MainHooks.LoadMasterCal)
            MainHooks.LoadMasterCal();
        // The recalibration is loaded only when the master load left the reflectometer calibrated.
        if (r->CalOK) {
            KufObj->LoadRecal("");
            // Nothing of a bad recalibration may stay in use.
            if (r->Err == 69 && MainHooks.LoadMasterCal)
                MainHooks.LoadMasterCal();
        }
        if (GraphCanvas)
            RedrawAll(3);
        DeviceViews(0, DevCalChanged);
    });
    SetCommand("RecalONOFF1Click", [](QAction*) {
        TRefl* r = Refl();
        if (!r || !r->Cal)
            return;
        // Flips recalibration between on and off.
        r->Cal->SwitchRecal(!r->Cal->Recal.IsOn);
        DeviceViews(0, DevCalChanged);
    });
    // Restoring a calibration's frequencies says so and redraws, from any
    // menu that offers it.
    ScaCalHooks.StatusText = [f = QPointer<TForm1>(this)](const std::string& t) {
        // The QPointer makes the hook do nothing once the window is gone.
        if (f)
            f->SetPanel(1, t);
    };
    // Unlike the status text, the redraw hook does not depend on the window.
    ScaCalHooks.Redraw = [] { RedrawAll(3); };
    SetCommand("RstRflCalClick", [](QAction*) {
        // Restores the reflectometer calibration's frequencies, then tells the device views the
        // calibration changed.
        RestoreCalFrequencies(CalModRefl);
        DeviceViews(0, DevCalChanged);
    });
}
