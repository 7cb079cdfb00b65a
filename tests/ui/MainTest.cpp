/*
 * Checks the main window TForm1 against fixed expectations: its menu tree and toolbar as exact
 * strings, the run interlock, the swap between the TDR menu and the normal menus, frame keys,
 * menus built at run time, captions that show instrument values, the close sequence with its
 * layout file, device switching, pen and frame colours, the reference impedance and the
 * FitInWorkArea geometry helper. MainFormTest points the global KufObj at a hand-built KufRig and
 * empties MainHooks before building the form, so the form reads the rig and calls the tests'
 * lambdas. PromptScript answers the form's dialogs in queue order and records what they asked.
 * MainCloseTest sends UserDir to a TempHome folder so the files written on close can be read back.
 */
#include "ui/Main.h"

#include "calib/RflCal.h"
#include "core/Daq_m.h"
#include "core/Kuf.h"
#include "core/NewStr.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/WinDirs.h"
#include "core/gen_m.h"
#include "support/ItemState.h"
#include "support/KufRig.h"
#include "support/Near.h"
#include "support/PromptScript.h"
#include "support/SharedDialogs.h"
#include "support/TempHome.h"
#include "support/UiApp.h"
#include "ui/TmerD.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTest>

#include <QToolBar>
#include <algorithm>

#include <string>

namespace {

// One line per menu item, indented two blanks per level:
// name|caption|shortcut|tag|flags, flags R radio, X checked, H hidden,
// D disabled, F default item of its menu; "-" a separator with its tag.
void Walk(const QList<QAction*>& actions, QMenu* owner, int level, std::string& out) {
    // Works depth first: each item's line is written before the lines of its submenu, so a
    // submenu's items appear directly under their parent, as the menu shows them.
    for (QAction* a : actions) {
        // The indent is two blanks per level, so TypBMP at level 2 under File1 and miPicTyp starts
        // with four blanks.
        std::string line(static_cast<std::size_t>(level * 2), ' ');
        // A separator prints only "-" and its tag, with no name, caption or flags, and continue
        // keeps it from being treated as an item.
        if (a->isSeparator()) {
            out += line + "-|" + std::to_string(a->data().toInt()) + "\n";
            continue;
        }
        // Flags are appended in the fixed order R, X or C, H, D, F, and the golden text depends on
        // that order: "RX" is a checked radio item and "HD" is hidden and disabled. C marks only
        // an unchecked checkable item outside a group. A checked one shows X alone, and an
        // unchecked radio item shows only R.
        std::string flags;
        if (a->actionGroup())
            flags += 'R';
        if (a->isChecked())
            flags += 'X';
        else if (a->isCheckable() && !a->actionGroup())
            flags += 'C';
        // QAction::isVisible reports the item's own visible property, so H does not depend on
        // whether its menu is open.
        if (!a->isVisible())
            flags += 'H';
        if (!a->isEnabled())
            flags += 'D';
        // owner is the menu whose list is being walked. The top call passes nullptr, so items on
        // the menu bar itself never get F.
        if (owner && owner->defaultAction() == a)
            flags += 'F';
        // The tag is data().toInt(), which gives 0 for an item with no data, so untagged items
        // print 0 just like explicit zeros.
        line += a->objectName().toStdString() + "|" + a->text().toStdString() + "|" +
                a->shortcut().toString().toStdString() + "|" + std::to_string(a->data().toInt()) +
                "|" + flags;
        out += line + "\n";
        // Recurses with the submenu as owner so that the submenu's default item can be flagged.
        if (a->menu())
            Walk(a->menu()->actions(), a->menu(), level + 1, out);
    }
}

// sendEvent delivers the key press synchronously, so the form's handlers have run by the time Key
// returns. No release event is sent.
void Key(QWidget& w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(&w, &e);
}

std::string MenuDump(TForm1& f) {
    std::string out;
    // Starts at level 0 with no owner, over the menu bar's top actions.
    Walk(f.MainMenu1()->actions(), nullptr, 0, out);
    return out;
}

// The menu tree as the program offers it before the start-up: every item's
// order, caption, key, tag, radio/check flag and state.
const char* const GoldenMenu = R"(File1|F&ile||0|
  PicToClipb|&Copy Picture|Ctrl+C|0|
  PastePic|&Paste Picture|Ctrl+V|0|
  SavePic|&Save Picture||0|
  LoadPic|&Load Picture||0|
  miPicTyp|Picture Type||0|
    TypBMP|Bitmap||0|R
    TypGIF|GIF||0|R
    TypJPEG|JPEG||0|RX
  -|0
  SaveRes|Save &Results|Ctrl+S|0|
  LoadRes|Loa&d Results|Ctrl+L|0|
  miChartCapt|Caption Dialog||0|
  SaveasTXT1|Save as &TXT||0|
  SaveasGRA1|Save as &GRA||0|
  -|0
  Savesetup1|S&ave Setup|F2|0|
  Loadsetup1|L&oad Setup|F3|0|
  p|Quick Load Stp11|F6|11|HD
  miQLoadStp22|Quick Load Stp22|F7|22|HD
  miQLoadStp33|Quick Load Stp33|F8|33|HD
  -|0
  mOpenUserFolder|Open User Folder||0|
  Exit1|E&xit|Alt+X|0|
Run1|&Run||0|
  Sweep1|&Start|F9|0|F
  miOneShot|&One Shot||0|
  miSaveAllSweeps|Save All Sweeps||0|C
  -|0
  ResetSrv|&Restart Server||0|
Display1|&Display||0|
  TDR2|&TDR||-1|R
  -|-1
TdrOn|&TDR||0|D
TDR1|&TDR||0|HD
  Range1|&Range||0|D
  miXaxis|&X-axis||0|D
    miTime|&Time||0|R
    miAirDist|&Air Distance||1|R
    miLineDist|&Line Distance||2|R
  Yaxis1|&Y-axis||0|D
    True1|&True||0|R
    Abs1|&Abs||1|R
    LogMag1|&LogMag||2|R
    Vswr1|&Vswr||3|R
  Window2|&Window||0|D
    miWindRect|&Rectangular||0|R
    RaisedCosine1|Raised &Cosine||1|R
    Hamming1|&Hamming||2|R
    Blackman1|&Blackman||3|R
    Max2|&Max||4|R
  Method1|&Method||0|D
    miChirpZ|&ChirpZ (CZT)||0|R
    miFFT|&Fast (FFT)||0|RX
  Stimulus1|&Stimulus||0|D
    Impulse1|&Impulse||0|RX
    Step1|&Step||0|R
  miEnvel|En&velope||0|
  -|0
  F11|F&1||0|
  F21|F&2||0|
  Band1|&Band||0|D
    Full1|&Full||0|
    Trunking1|&Trunking||1|
    GSM1|&GSM||2|
    DCS1|&DCS||3|
    PCS1|&PCS||4|
    UMTS1|&UMTS||5|
    Sweep2|&Sweep||6|
  -|0
  Recover1|R&ecover|F4|0|
  miGatedResp|&Gated Response|F5|0|
  miGatingHlp|About Gating...||0|
  -|0
  CblMng1|C&able Manager...||0|
  CableCor|Cable L&oss Correction||0|
  PhaseCor|Cable &Delay Corection||0|
  CorLen1|Le&ngth to Correct||0|
miDevice|D&evice||0|
  Refl1|&Reflectometer||0|
    RfActive|&Active||0|
    RfShow|&Show||0|
    RfColor|Co&lor...||0|
    miRflWidth|Width||0|
    -|0
    RfAver|A&vrg||0|
    PlaneExt1|Plane &Ext|Ctrl+E|0|
    -|0
    Zref1|&Z Refer||0|
    miRfCali|&Calibration||0|
      miRfRecal|&Recalibrate||0|
      LoadMasterCal1|Load &Master Cal||0|
      LoadRecal1|&Load Recalib||0|
      RecalONOFF1|Recalib  &ON/OFF||0|
      RstRflCal|R&estore Calib Freq||0|
    miMasterCal|&Master Calib...||0|
  miDevSpe|&Spectrum Analyzer||0|D
    SpActive|&Active||0|
    miSpShow|&Show||0|
    SpColor|Co&lor...||0|
    miSpeWidth|Width||0|
    SpOfs|&Offset||0|
    -|0
    SpAver|A&vrg||0|
    miRbw|R&BW||0|
    Gainctrl1|&Gain Ctrl||0|
      miGctrlMan|&Manual||0|R
      miGctrlAuto|&Auto||0|R
      miGctrlAdapt|A&daptive||0|R
    miSpeAtten|Atte&n||0|
    miPreamp|Pr&eamp||0|
    -|0
    miTracking|&Tracking||0|
      miTrkOff|OFF||0|R
      miTrkBasic|Basic||1|R
      miIM3|IM3||0|R
        miIm3L|Lower Product||6|
        miIm3U|Upper Product||7|
      miTrkMix|Mixer||0|R
        miMixIfL|Const IF, Fin<LO||8|
        miMixIfU|Const IF, Fin>LO||9|
        miMixLoL|Const LO, Fin<LO||10|
        miMixLoU|Const LO, Fin>LO||11|
      miTrkHarm|Harmonics||2|R
      miTrkSubh|Subharmon||3|R
      miTrkShift|Shift||4|R
      miTrkCombi|Combin||5|R
      -|0
      miTrkPar|Params...||0|
      miTrkStp|&Setup...||0|
    CalibSp|&Calibration||0|
      DoSpCal|&Calibrate||0|
      SpCalTyp|Calib &Type||0|
        SpNrmCal|&Normal||0|R
        SpSevCal|&Semivector||0|R
      SpCalOnOff|Calib &ON/OFF||0|
      RstSpeCal|R&estore Calib Freq||0|
      SpClrClb|Clea&r||0|
    -|0
    miSpeSusp|S&uspended||0|
  Sca1|S&calar Network Ana||0|D
    SkActive|&Active||0|
    SkShow|&Show||0|
    SkColor|Co&lor...||0|
    miScaWidth|Width||0|
    SkOfs|&Offset||0|
    -|0
    SkAver|A&vrg||0|
    CalibSk|&Calibration||0|
      DoSkCal|&Calibrate||0|
      SkCalTyp|Calib &Type||0|
        SkNrmCal|&Normal||0|R
        SkSevCal|&Semivector||0|R
      SkCalOnOff|Calib &ON/OFF||0|
      RstScaCal|R&estore Calib Freq||0|
      SkClrClb|Clea&r||0|
    -|0
    PowMtr1|&Power Meter||0|
    PwmOfs|P&wm Offset||0|
    PwmFr|Pwm &Freq||0|
    ZeroPwm1|&Zero Power Meter||0|
  -|0
  miGen|&Generator||0|
    miGenFr|&Freq|Ctrl+F|0|
    miGenPw|&Power|Ctrl+P|1|
    miGenOnOff|&Status|Ctrl+O|4|
    miGenSusp|S&uspended||5|
  miGen1|A&ux Gen||0|HD
    miGen1Fr|&Freq||10|
    miGen1Pw|&Power||11|
    miGen1OnOff|&Status||14|
    miGen1Susp|S&uspended||15|
  -|0
  miRS232|RS&232...||0|
  miAdc|&A/D Converter||0|
    miArng|&AutoRange||100|
  -|0
  miDcOffs|DC &offset||0|
    miEachPoint|Each &Point||0|R
    miEachSweep|Each &Sweep||0|R
  miDaqDflts|&Defaults||0|
Freq1|&Freq||0|
Scale1|&Scale||0|
  miScale|&Set Scale...|Ctrl+Y|0|F
  Autoscale1|&Autoscale|Ctrl+A|0|
  Default1|&Default|Ctrl+D|0|
Trace1|Tr&ace||0|
  Impress1|&Impress|F10|0|
  Blank1|&Blank|Ctrl+B|0|
  Redraw1|&Redraw|Ctrl+R|0|
  miSmooth|&Smooth||0|
  miSmooWin|&Window||0|
  LblScr|L&abel||0|
  Caption1|&Caption||0|
  Limit1|&Limit||0|
    DrawLimLine|&Show||0|
    LimVal|&Value||0|
    LimColor|&Color...||0|
    LimStyle|Styl&e||0|
      LimSolid|&Solid||0|R
      LimDash|D&ashed||1|R
      LimDot|&Dotted||2|R
  Options2|&Options||0|
    Clear1|&Clear||0|X
    Persist1|&Persist||0|X
    CumulAver1|C&umul aver||0|
    MaxHold1|&Max hold||0|
  ReferTrace1|Re&fer Trace||0|
    RefTrLoad1|&Load...||0|
    RefTrUse1|&Use Measured|F11|0|
    ShowRefTr1|&Show||0|
    RefTrClr1|&Delete||0|
    RefTrColo1|&Color...||0|
    miRefWidth|&Width||0|
  miMemory|&Memory||0|
    miMemActive|Acti&ve||0|
    miMemAdd|&Add|Ctrl+T|0|
    miAskCmnt|As&k Comment||0|
    miAutoColor|A&uto Color||0|
    miMemColor|&Color...||0|
    miMemWidth|&Width||0|
    miMemLoad|&Load ASCII...||0|
    -|0
    miMemList|&Show List||0|
    miMemSave|Save ASCII...||0|
    miUseAsRef|Copy to &Reference||0|
    miDelMemLast|Dele&te Last||0|
    miDelMemSel|D&elete Selected||0|
    miDelMemAll|&Delete  All||0|
Markers1|&Markers||0|
  ViewMrk2|&Show||0|
  -|0
  miMrkMngr|&Manager...|Ctrl+M|0|F
  Activate1|&Activate||0|
    Mrk11|Mrk &1|Ctrl+1|1|
    Mrk21|Mrk &2|Ctrl+2|2|
    Mrk31|Mrk &3|Ctrl+3|3|
    Mrk41|Mrk &4|Ctrl+4|4|
    Mrk51|Mrk &5|Ctrl+5|5|
    Mrk61|Mrk &6|Ctrl+6|6|
    Mrk71|Mrk &7|Ctrl+7|7|
    Mrk81|Mrk &8|Ctrl+8|8|
    Mrk91|Mrk &9|Ctrl+9|9|
    MrkDelta|&Delta 2-1|Ctrl+0|0|
  NextOn|&Next ON||0|
  LastMrkOff|Las&t OFF|Ctrl+X|0|
  AllMrkOn|All &ON||0|
  AllMrkOff|A&ll OFF||0|
  -|0
  FindMax1|&Find||0|
    Min1|&Min|Ctrl+W|0|
    Max1|Ma&x|Ctrl+U|0|
  MrkImpr|I&mpress||0|
  MrkRLC|Show &RLC||0|
  -|0
  Help2|&Help||0|
Tools1|T&ools||0|
  FindExt1|Find &Extension||0|
  miFindTimeLbl|Find &Time Label||0|
  miFindGenPwLbl|Find &Gen Power Label||0|
  miFindSpePwLbl|Find &Spe Power Label||0|
  -|0
  CblMng2|&Cable Manager...||0|
  miReson|&Resonator...||0|
  miIm3Frm|&IM3 Calculator...||0|
  -|0
  miUtils|Utilitie&s||0|
    miUpdSrv|&Update Server||0|
    miUpload|&Send Files to Device||0|
    miDownLoad|&Load Files from Device||0|
Model1|Mode&l||0|HD
Window1|&Window||0|
  Arrange1|&Arrange||0|
    ArrNrml|&Normal||0|
    ArrForm|Max &Frame||0|
    ArrChld|Max &Child||0|
    ArrFrmChld|&Max Frame && Child||0|
  FocusMain|&Focus to Main|Ctrl+F11|0|
  miFocusToMrk|Focus to &Markers|Ctrl+F8|0|
  FocusMemo|Focus to M&emo|Shift+F8|0|
  -|0
  MainFormColor1|&Main Form Color...||0|
View2|&View||0|
  ViewStat|&Status Window||0|
  ViewMrk|&Markers||0|
  ViewMemo|M&emo||0|
  miViewGenPw|&Gen Power||0|
  miViewSpePw|Spe Power S&um||0|
  ViewPwm|&Power Meter||0|
  ViewTime|&Time||0|
  miViewDbg|Debu&g Window||0|
  miTBar|T&oolbar||0|
  miViewTrk|T&racking Setup||0|
Help1|&Help||0|
  HlpCont|&Contents||0|
  -|0
  About1|&About...||0|
)";

TEST(MainMenuTest, MenuBarMatchesTheTree) {
    // UiApp runs before any form is built, here and in both fixtures.
    UiApp();
    TForm1 f;
    // A single comparison covers the whole tree, so any moved, renamed or re-keyed item, or any
    // changed tag or flag, fails it. The raw string starts right after R"( with no leading newline
    // and ends with a newline, which matches Walk ending every line with "\n".
    EXPECT_EQ(MenuDump(f), GoldenMenu);
}

TEST(MainMenuTest, ToolBarButtonsInOrderWithHintsAndToggles) {
    UiApp();
    TForm1 f;
    std::string got;
    // Each button gives name|tooltip|status tip|T, with T only for checkable buttons. Every status
    // tip is expected to be empty.
    for (QAction* a : f.ToolBar1->actions())
        got += a->objectName().toStdString() + "|" + a->toolTip().toStdString() + "|" +
               a->statusTip().toStdString() + "|" + (a->isCheckable() ? "T" : "") + "\n";
    EXPECT_EQ(got, "sbRun1|Start/Stop measurement||T\n"
                   "sbScale1|Set scale||\n"
                   "sbAScale|Autoscale||\n"
                   "sbFreq1|Select frequency range and distribution||\n"
                   "sbDevRfl|Reflectometer||T\n"
                   "sbDevSpe|Spectrum analyzer||T\n"
                   "sbDevSca|Scalar network analyzer||T\n"
                   "sbGen|Switch GEN power on and off||T\n"
                   "sbLoadStp|Load system setup||\n"
                   "sbSaveStp|Save system setup||\n"
                   "sbLoadBin|Load binary-format results||\n"
                   "sbSaveBin|Save results in binary format||\n"
                   "sbLoadPic|Load picture||\n"
                   "sbSavePic|Save picture||\n"
                   "sbBlank|Clear screen||\n"
                   "sbImpress|Impress trace||\n"
                   "sbRefresh|Clear screen and redraw trace||\n"
                   "sbPersis|Persist||T\n"
                   "sbCumul|Cumul Aver||T\n"
                   "sbMaxHold|Max Hold||T\n"
                   "sbSmooth|Smooth||\n"
                   "sbClear|Clear screen before sweeping||T\n"
                   "sbRecal|Recalibrate reflectometer||\n"
                   "sbAddMem|Add sweep to memory (Ctrl+T)||\n"
                   "sbDelMemLast|Delete last swep from memory||\n"
                   "sbDelMemAll|Delete all sweps from memory||\n"
                   "sbMemList|View/edit list of memory sweeps||\n"
                   "sbMemLoad|Load ASCII sweep file to memory||\n");
}

// The main window over a measurement system whose modules are made by hand:
// main generator, reflectometer, spectrum and scalar analyzers present.
class MainFormTest : public ::testing::Test {
  protected:
    // The order matters: KufObj is saved and pointed at the rig, the three analyzers are marked
    // present and the hooks are emptied before the form is built. The form therefore starts from
    // the rig and from no leftover lambdas.
    void SetUp() override {
        UiApp();
        saved_ = KufObj;
        KufObj = &rig.k;
        rig.k.Spe->Present = true;
        rig.k.Skalar->Present = true;
        rig.k.Refl->Present = true;
        // Hooks left by an earlier test may capture locals of a body that has finished. Resetting
        // them here and in TearDown means every test starts with none installed.
        MainHooks = TMainHooks{};
        form = std::make_unique<TForm1>();
    }
    void TearDown() override {
        // The form is destroyed first, while the rig and hooks it may still use exist. The global
        // state is then put back in the reverse order of SetUp.
        form.reset();
        MainHooks = TMainHooks{};
        KufObj = saved_;
    }
    // Looks items up by object name through the form, for menu items and toolbar buttons alike;
    // both "Zref1" and "sbGen" pass through here.
    QAction* I(const char* name) { return form->Item(name); }
    KufRig rig;
    std::unique_ptr<TForm1> form;

  private:
    // Holds the KufObj that was in place before the test, restored in TearDown.
    TKuf* saved_ = nullptr;
    SharedDialogsUp dialogs_;
};

TEST_F(MainFormTest, RunInterlockLeavesOnlyTheRunMenuAndButton) {
    // false is the running state: only Run1 on the menu bar and sbRun1 on the toolbar stay usable,
    // and even ResetSrv inside Run1 is disabled.
    form->EnableDisableMainMenu(false);
    for (QAction* top : form->MainMenu1()->actions())
        EXPECT_EQ(top->isEnabled(), top->objectName() == "Run1") << top->objectName().toStdString();
    for (QAction* b : form->ToolBar1->actions())
        EXPECT_EQ(b->isEnabled(), b->objectName() == "sbRun1") << b->objectName().toStdString();
    EXPECT_FALSE(I("ResetSrv")->isEnabled());
    // A generator read-back during the sweep must not free its button.
    form->TreatSbGen();
    // TreatSbGen and TreatSbDevSpeEna refresh buttons from device state. Called during the
    // interlock, they must leave those buttons disabled.
    form->TreatSbDevSpeEna();
    EXPECT_FALSE(I("sbGen")->isEnabled());
    EXPECT_FALSE(I("sbDevSpe")->isEnabled());

    // After re-enabling, only the visible top items are required to be enabled; hidden ones such
    // as TDR1 and Model1 are left out of the check.
    form->EnableDisableMainMenu(true);
    for (QAction* top : form->MainMenu1()->actions())
        if (top->isVisible()) {
            EXPECT_TRUE(top->isEnabled()) << top->objectName().toStdString();
        }
    for (const char* b : {"sbRun1", "sbGen", "sbDevSpe", "sbDevSca", "sbFreq1", "sbSaveBin"})
        EXPECT_TRUE(I(b)->isEnabled()) << b;
    EXPECT_TRUE(I("ResetSrv")->isEnabled());
}

// A run leaves the TDR menu off outside the time domain; entering the time
// domain afterwards opens it again, its items' keys included.
TEST_F(MainFormTest, TdrMenuOpensWhenTheTimeDomainIsEnteredAfterARun) {
    // tdr is captured by reference, so changing it later changes what IsTdrDisplay answers without
    // reinstalling the hook.
    bool tdr = false;
    MainHooks.IsTdrDisplay = [&] { return tdr; };
    rig.k.Refl->Show = true;
    // The window is shown so that the TDR submenu can really pop up below.
    form->show();
    // A false call followed by a true call stands for one run started and then ended.
    form->EnableDisableMainMenu(false);
    form->EnableDisableMainMenu(true);
    QMenu* menu = I("TDR1")->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->isEnabled());
    tdr = true;
    form->NastavRozneMenuPreTdr(true);
    EXPECT_TRUE(I("TDR1")->isEnabled());
    EXPECT_TRUE(menu->isEnabled());
    // Making TDR1 the bar's active action opens its submenu. qWaitFor processes events and polls
    // for up to 2000 ms until the popup is visible.
    form->MainMenu1()->setActiveAction(I("TDR1"));
    EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
    // The popup is closed before leaving the time domain, so the last check reads the menu's
    // enabled state rather than a popup that is showing.
    menu->close();
    tdr = false;
    form->NastavRozneMenuPreTdr(false);
    EXPECT_FALSE(menu->isEnabled());
}

TEST_F(MainFormTest, TimeDomainDisplaySwapsTheTdrMenus) {
    bool tdr = false;
    MainHooks.IsTdrDisplay = [&] { return tdr; };
    // Each case gives the TDR flag, the reflectometer's Show flag and the expected states. Outside
    // TDR with Show off, TdrOn stays visible but is disabled and TDR1 is hidden. In TDR, TdrOn is
    // hidden, TDR1 is visible and enabled, and the Freq menu and button, the spectrum menu and the
    // scalar menu and button are all disabled.
    struct Case {
        bool tdr, show;
        bool tdrOnVisible, tdrOnEnabled, tdr1Visible, freq, spe, sca;
    };
    for (const Case c : {Case{false, true, true, true, false, true, true, true},
                         Case{false, false, true, false, false, true, true, true},
                         Case{true, true, false, false, true, false, false, false}}) {
        tdr = c.tdr;
        rig.k.Refl->Show = c.show;
        // The hook's answer and the Show flag are set before the call, because the call reads
        // them.
        form->NastavRozneMenuPreTdr(c.tdr);
        SCOPED_TRACE(testing::Message() << "tdr " << c.tdr << " show " << c.show);
        EXPECT_EQ(I("TdrOn")->isVisible(), c.tdrOnVisible);
        EXPECT_EQ(I("TdrOn")->isEnabled(), c.tdrOnEnabled);
        EXPECT_EQ(I("TDR1")->isVisible(), c.tdr1Visible);
        // In every case, TDR1 is expected to be enabled exactly when it is visible.
        EXPECT_EQ(I("TDR1")->isEnabled(), c.tdr1Visible);
        EXPECT_EQ(I("Freq1")->isEnabled(), c.freq);
        EXPECT_EQ(I("sbFreq1")->isEnabled(), c.freq);
        EXPECT_EQ(I("miDevSpe")->isEnabled(), c.spe);
        EXPECT_EQ(I("Sca1")->isEnabled(), c.sca);
        EXPECT_EQ(I("sbDevSca")->isEnabled(), c.sca);
    }
}

TEST_F(MainFormTest, SuspendedAnalyzerAndGeneratorButtons) {
    TSpe& spe = *rig.k.Spe;
    // Active with State 1 is the suspended analyzer: the refresh returns false and leaves the
    // button disabled but still pressed, with a tooltip that says so.
    spe.Active = true;
    spe.State = 1;
    EXPECT_FALSE(form->TreatSbDevSpeEna());
    EXPECT_FALSE(I("sbDevSpe")->isEnabled());
    EXPECT_TRUE(I("sbDevSpe")->isChecked());
    EXPECT_EQ(I("sbDevSpe")->toolTip().toStdString(), "Spectrum Analyzer suspended");
    // Back at State 0, the refresh returns true and the plain tooltip comes back.
    spe.State = 0;
    EXPECT_TRUE(form->TreatSbDevSpeEna());
    EXPECT_EQ(I("sbDevSpe")->toolTip().toStdString(), "Spectrum Analyzer");

    TGen& g = *rig.k.Gen[0];
    // SetSuspend(1) on the main generator disables sbGen after the next TreatSbGen; SetSuspend(0)
    // frees it again.
    g.SetSuspend(1);
    form->TreatSbGen();
    EXPECT_FALSE(I("sbGen")->isEnabled());
    EXPECT_EQ(I("sbGen")->toolTip().toStdString(), "GEN suspended");
    g.SetSuspend(0);
    form->TreatSbGen();
    EXPECT_TRUE(I("sbGen")->isEnabled());
}

TEST_F(MainFormTest, KeysOfTheFrame) {
    // The vector records each hook call in order, so the expected list checks both which keys act
    // and in what order.
    std::vector<std::string> calls;
    MainHooks.MoveMarkerPoint = [&](int d) { calls.push_back("point " + std::to_string(d)); };
    MainHooks.MoveMarkerStep = [&](int d) { calls.push_back("step " + std::to_string(d)); };
    MainHooks.StopMeasurement = [&] { calls.push_back("stop"); };
    MainHooks.RunStop = [&] { calls.push_back("runstop"); };
    // Traced against the expected list: Right alone moves the marker one point (+1), Ctrl+Left
    // moves one step back (-1), Ctrl+Shift+Right and Alt+Left do nothing, Space calls the run/stop
    // hook, and Escape calls stop only once SweepActive is set.
    Key(*form, Qt::Key_Right);
    Key(*form, Qt::Key_Left, Qt::ControlModifier);
    Key(*form, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    Key(*form, Qt::Key_Left, Qt::AltModifier);
    Key(*form, Qt::Key_Escape); // nothing runs: nothing to stop
    Key(*form, Qt::Key_Space);
    rig.k.SweepActive = true;
    Key(*form, Qt::Key_Escape);
    EXPECT_EQ(calls, (std::vector<std::string>{"point 1", "step -1", "runstop", "stop"}));
}

TEST_F(MainFormTest, HiddenQuickLoadItemsAnswerTheirKeys) {
    std::vector<int> tags;
    // The item named p has its handler under the name "pClick". The lambda records the tag of
    // whichever item it receives.
    form->SetCommand("pClick", [&](QAction* a) { tags.push_back(a->data().toInt()); });
    // The window's own shortcuts stand in for the hidden items' keys.
    for (const char* key : {"F6", "F7", "F8"})
        for (QShortcut* sc : form->findChildren<QShortcut*>())
            if (sc->key() == QKeySequence(key))
                emit sc->activated();
    // Tags 11, 22 and 33 arrive in key order even though the items are hidden, because the
    // window's own shortcuts reach them.
    EXPECT_EQ(tags, (std::vector<int>{11, 22, 33}));
    EXPECT_FALSE(I("p")->isVisible());
    // With the menu in its running state, emitting every shortcut the window owns adds no tag, so
    // these shortcuts follow the same interlock as the menu.
    form->EnableDisableMainMenu(false);
    for (QShortcut* sc : form->findChildren<QShortcut*>())
        emit sc->activated();
    EXPECT_EQ(tags.size(), 3u); // not during a sweep
}

TEST_F(MainFormTest, RunTimeItems) {
    // Three ranges are declared, but only slots 0 and 2 get names.
    rig.k.Daq.DevInfo.NRanges = 3;
    rig.k.Daq.DevInfo.RangeNames[0] = "5 mV";
    rig.k.Daq.DevInfo.RangeNames[2] = "5 V";
    // The A/D menu keeps AutoRange (tag 100) and a separator (also tag 100), then eight range
    // slots tagged 0 to 7. Slots 0 and 2 show their names. Slot 1, inside NRanges but unnamed,
    // comes out hidden, as do slots 3 to 7 beyond it.
    form->BuildAdcMenu();
    std::string got;
    for (QAction* a : form->SubMenu("miAdc")->actions())
        got += (a->isSeparator() ? std::string("-") : a->text().toStdString()) + "/" +
               std::to_string(a->data().toInt()) + (a->isVisible() ? "" : "H") + " ";
    EXPECT_EQ(got, "&AutoRange/100 -/100 5 mV/0 /1H 5 V/2 /3H /4H /5H /6H /7H ");

    // Each offered pair becomes a radio item tagged with its number, placed after the fixed TDR
    // item and its separator. The menu ends with a separator and a Units item tagged -1 that is
    // outside the radio group.
    MainHooks.OfferedDisplayTypes = [] {
        return std::vector<std::pair<int, std::string>>{{0, "&Mag"}, {14, "&Delay"}};
    };
    // The hook fills the bit range through its references and returns true. The Range menu then
    // gets one item per value, captioned by index and tagged with the value: 9, 10 and 11 become
    // 0/9, 1/10 and 2/11.
    MainHooks.TdrBitRange = [](int& lo, int& hi) {
        lo = 9;
        hi = 11;
        return true;
    };
    form->BuildDisplayMenu();
    form->BuildTdrRangeMenu();
    got.clear();
    for (QAction* a : form->SubMenu("Display1")->actions())
        got += (a->isSeparator() ? std::string("-") : a->text().toStdString()) + "/" +
               std::to_string(a->data().toInt()) + (a->actionGroup() ? "R " : " ");
    EXPECT_EQ(got, "&TDR/-1R -/-1 &Mag/0R &Delay/14R -/0 Units/-1 ");
    got.clear();
    for (QAction* a : form->SubMenu("miUnits")->actions())
        got += a->text().toStdString() + "/" + std::to_string(a->data().toInt()) + " ";
    EXPECT_EQ(got, "0/0 1/1 2/2 3/3 ");
    got.clear();
    for (QAction* a : form->SubMenu("Range1")->actions())
        got += a->text().toStdString() + "/" + std::to_string(a->data().toInt()) + " ";
    EXPECT_EQ(got, "0/9 1/10 2/11 ");
}

TEST_F(MainFormTest, StartUpPruning) {
    // With a second generator and no data acquisition unit, pruning shows miGen1 (hidden and
    // disabled in the golden tree), disables DC offset, hides Model1 and disables the debug view.
    rig.k.Gen[1]->Present = true;
    rig.k.Daq.Present = false;
    form->HideUnusedMenus();
    EXPECT_TRUE(I("miGen")->isEnabled());
    EXPECT_TRUE(I("miTracking")->isEnabled());
    EXPECT_TRUE(I("miGen1")->isVisible());
    EXPECT_FALSE(I("miDcOffs")->isEnabled());
    EXPECT_FALSE(I("Model1")->isVisible());
    EXPECT_FALSE(I("miViewDbg")->isEnabled());
}

TEST_F(MainFormTest, UninstalledCommandDoesNothingAndInstalledOneGetsItsItem) {
    // Triggering an item whose handler was never installed has no effect, and the test only needs
    // it not to fail.
    I("SaveRes")->trigger(); // nobody connected it yet
    QAction* got = nullptr;
    // One handler name serves every marker item: Mrk51 reaches the handler installed as
    // "Mrk11Click", and its tag 5 tells which marker was chosen.
    form->SetCommand("Mrk11Click", [&](QAction* a) { got = a; });
    I("Mrk51")->trigger();
    ASSERT_EQ(got, I("Mrk51"));
    EXPECT_EQ(got->data().toInt(), 5);
}

TEST_F(MainFormTest, MenuHintGoesToTheActivityPanel) {
    // The status tip lands in panel 1 with the ampersand of "Save &Results" removed.
    I("SaveRes")->showStatusText(form.get());
    EXPECT_EQ(form->PanelText(1), "Save Results");
    form->SetPanel(0, "WAIT");
    // ClrSbar1 empties both panel 0 and panel 1.
    form->ClrSbar1();
    EXPECT_EQ(form->PanelText(0), "");
    EXPECT_EQ(form->PanelText(1), "");
}

// Each case sets the instrument's state, opens one menu and reads one item.
TEST_F(MainFormTest, MenuStatesFollowTheValues) {
    // All cases share one rig and one form. The loop below resets every field that any case
    // changes before applying the next case.
    TKuf& k = rig.k;
    TSpe& spe = *k.Spe;
    TSkalar& sca = *k.Skalar;
    struct Case {
        const char* what;
        std::function<void()> set;
        const char* menu; // command run as the menu opens
        const char* item;
        const char* caption; // nullptr: not checked
        int enabled;         // -1: not checked
        int checked;         // -1: not checked
    };
    // Captions show the current value in parentheses after two blanks. For example, scalar
    // averaging 4095 gives "A&vrg  (4095)" and a power-meter offset of -1.5 gives "P&wm Offset
    // (-1.5 dB)".
    const std::vector<Case> cases = {
        {"suspended analyzer offers only its suspend item", [&] { spe.State = 1; }, "miDevSpeClick",
         "miSpeSusp", "S&uspended  (YES)", 1, 1},
        {"... and disables the rest", [&] { spe.State = 1; }, "miDevSpeClick", "SpAver",
         "A&vrg  (16)", 0, -1},
        {"adaptive gain: preamplifier varies", [&] { spe.GainCtrl = 2, spe.Active = true; },
         "miDevSpeClick", "miPreamp", "Pr&eamp  (var)", 0, 0},
        {"adaptive gain: attenuator varies", [&] { spe.GainCtrl = 2, spe.Active = true; },
         "miDevSpeClick", "miSpeAtten", "Atte&n  (var)", 0, -1},
        {"adaptive gain offered while tracking is possible",
         [&] { spe.GainCtrl = 2, spe.Active = true; }, "miDevSpeClick", "miGctrlAdapt", nullptr, 1,
         1},
        {"adaptive gain without tracking becomes automatic", [&] { spe.GainCtrl = 2; },
         "miDevSpeClick", "Gainctrl1", "&Gain Ctrl  (Auto)", -1, -1},
        {"adaptive gain not offered without tracking", [&] { spe.GainCtrl = 2; }, "miDevSpeClick",
         "miGctrlAdapt", nullptr, 0, 0},
        {"manual gain: attenuator in dB", [&] { spe.GainCtrl = 0, spe.Att = 20; }, "miDevSpeClick",
         "miSpeAtten", "Atte&n  (20 dB)", 1, -1},
        {"basic tracking fixes the bandwidth",
         [&] { spe.Rbw = 1, spe.Active = true, k.Trk.SetType(1); }, "miDevSpeClick", "miRbw",
         "R&BW  (300 kHz)", 0, -1},
        {"no tracking: bandwidth word", [&] { spe.Rbw = 1; }, "miDevSpeClick", "miRbw",
         "R&BW  (10 kHz)", 1, -1},
        {"tracking word", [&] { spe.Active = true, k.Trk.SetType(7); }, "miDevSpeClick",
         "miTracking", "&Tracking  (IM3 +)", 1, 1},
        {"gain control word", [&] { spe.GainCtrl = 1; }, "miDevSpeClick", "Gainctrl1",
         "&Gain Ctrl  (Auto)", -1, -1},
        {"spectrum calibration kind shown when selected",
         [&] {
             // The comma operator lets one expression statement make several assignments, as in
             // the other setters of this table.
             spe.Cal.Have = {true, true}, spe.Cal.CalTyp = 0, spe.Cal.CalIsOn = true;
         },
         "miDevSpeClick", "SpCalTyp", "Calib &Type   (Normal)", 1, -1},
        {"spectrum calibration switch",
         [&] {
             spe.Cal.Have = {true, false}, spe.Cal.CalIsOn = true;
         },
         "miDevSpeClick", "SpCalOnOff", "Calib on/off  (&ON)", 1, 1},
        {"semivector alone: type caption",
         [&] {
             sca.Cal.Have = {false, true}, sca.Cal.CalTyp = 1;
         },
         "Sca1Click", "SkCalTyp", "Calib &Type   (Semiv)", 1, -1},
        {"semivector alone: normal disabled",
         [&] {
             sca.Cal.Have = {false, true}, sca.Cal.CalTyp = 1;
         },
         "Sca1Click", "SkNrmCal", nullptr, 0, 0},
        {"semivector alone: semivector checked",
         [&] {
             sca.Cal.Have = {false, true}, sca.Cal.CalTyp = 1;
         },
         "Sca1Click", "SkSevCal", nullptr, 1, 1},
        {"inactive scalar analyzer leaves power-meter mode",
         [&] { sca.Active = false, sca.PowMeas = true; }, "Sca1Click", "PowMtr1", nullptr, 0, 0},
        {"power-meter offset", [&] { sca.PwmOfsetDB = -1.5L; }, "Sca1Click", "PwmOfs",
         "P&wm Offset  (-1.5 dB)", -1, -1},
        {"scalar averaging", [&] { sca.Avrg = 4095; }, "Sca1Click", "SkAver", "A&vrg  (4095)", -1,
         -1},
        {"generator power", [&] { k.Gen[0]->SetPower(-3.5L); }, "miDeviceClick", "miGenPw",
         "&Power  (-3.5 dBm)", 1, -1},
        {"generator frequency", [&] { k.Gen[0]->SetFre(123450000); }, "miDeviceClick", "miGenFr",
         "&Freq  (1.2345 GHz)", 1, -1},
        {"suspended generator", [&] { k.Gen[0]->SetSuspend(1); }, "miDeviceClick", "miGen",
         "&Generator  (Suspended)", -1, -1},
        {"suspended generator: power locked", [&] { k.Gen[0]->SetSuspend(1); }, "miDeviceClick",
         "miGenPw", nullptr, 0, -1},
        {"generator output", [&] { k.Gen[0]->SetPowerOn(1); }, "miDeviceClick", "miGenOnOff",
         "&Status  (Power ON)", 1, 1},
        {"automatic A/D ranging", [&] { k.Daq.Present = true, sca.Active = false; },
         "miDeviceClick", "miAdc", "&A/D Converter  (Auto)", 1, -1},
        {"fixed A/D range",
         [&] {
             // With NRanges 2, AutoRng 0 and ComRng 1, the caption shows range 1's name, "50 mV",
             // instead of "Auto".
             k.Daq.DevInfo.NRanges = 2, k.Daq.DevInfo.RangeNames[1] = "50 mV";
             k.Daq.DaqSetup.AutoRng = 0, k.Daq.DaqSetup.ComRng = 1;
         },
         "miDeviceClick", "miAdc", "&A/D Converter  (50 mV)", -1, -1},
        {"DC offset word", [&] { k.WhenModul = 1; }, "miDeviceClick", "miDcOffs",
         "DC &offs  (Each sweep)", -1, -1},
        {"each sweep checked", [&] { k.WhenModul = 1; }, "miDeviceClick", "miEachSweep", nullptr,
         -1, 1},
        {"reflectometer not calibrated", [&] { k.Refl->CalOK = false; }, "Refl1Click", "RfAver",
         "A&vrg  (16)", 0, -1},
        {"plane extension", [&] { k.Refl->CalOK = true, k.Refl->SetPlaneExt(12.5L); }, "Refl1Click",
         "PlaneExt1", "Plane &Ext  (12.5 mm)", 1, -1},
        {"reference impedance", [&] { k.Refl->Cal->Zsys = 75; }, "Refl1Click", "Zref1",
         "&Z Refer  (75 ohm)", -1, -1},
        {"recalibration switch",
         [&] { k.Refl->Cal->Recal.Enabled = true, k.Refl->Cal->Recal.IsOn = true; },
         "miRfCaliClick", "RecalONOFF1", "Recalib  (&ON)", 1, 1},
        {"no recalibration", [] {}, "miRfCaliClick", "RecalONOFF1", "Recalib  (&OFF)", 0, 0},
        {"tracking parameters only for the laws with parameters", [&] { k.Trk.SetType(1); },
         "miTrackingClick", "miTrkPar", nullptr, 0, -1},
        {"mixer mode checks its parent", [&] { k.Trk.SetType(10); }, "miTrackingClick", "miTrkMix",
         nullptr, 0, 1},
    };
    // Each pass restores the reflectometer, both analyzers, tracking, the main generator and data
    // acquisition before c.set, so a value set by one case cannot carry into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh state for each case.
        rig.k.Refl->Init();
        // Present is set again after Init, so the reflectometer counts as present whatever Init
        // leaves.
        rig.k.Refl->Present = true;
        spe.SettingsDefaults();
        spe.State = 0;
        spe.Cal.Have = {false, false};
        spe.Cal.CalIsOn = false;
        sca.Active = true;
        sca.PowMeas = false;
        sca.Avrg = 16;
        sca.Cal.Have = {false, false};
        k.Trk.SetType(0);
        // The main generator's settings and its power limits of -40 to 10 are restored for every
        // case, so the power and frequency captions start from one known state.
        k.Gen[0]->SetAll({100000000, 0, 0, 0});
        k.Gen[0]->SetPowerLimits(true, -40, 10);
        k.Daq.Present = true;
        k.Daq.DaqSetup.AutoRng = 1;
        // The case's setter runs after the reset, so it overrides the defaults just restored.
        c.set();
        // Runs the command that opening the menu would run, which refreshes the items' captions
        // and states; the item is read only after this.
        form->Command(c.menu);
        // A nullptr caption, or -1 for enabled or checked, leaves that property unchecked.
        ExpectItemState(I(c.item), c.caption, c.enabled, c.checked);
    }
}

TEST_F(MainFormTest, OneShotKeepsSaveAllSweepsUnchecked) {
    bool one = false;
    // The one-shot flag lives in a local bool behind the two hooks.
    MainHooks.OneShot = [&] { return one; };
    MainHooks.SetOneShot = [&](bool b) { one = b; };
    // Without one-shot mode, the item toggles on.
    I("miSaveAllSweeps")->trigger();
    EXPECT_TRUE(I("miSaveAllSweeps")->isChecked());
    I("miOneShot")->trigger();
    // Run1Click refreshes the Run menu: the caption gains "(ON)" and Save All Sweeps is cleared.
    form->Command("Run1Click");
    EXPECT_EQ(I("miOneShot")->text().toStdString(), "&One Shot  (ON)");
    EXPECT_FALSE(I("miSaveAllSweeps")->isChecked());
    // While one-shot mode is on, triggering the item leaves it unchecked.
    I("miSaveAllSweeps")->trigger();
    EXPECT_FALSE(I("miSaveAllSweeps")->isChecked());
}

} // namespace

namespace {

// The close sequence and the layout file, in a temporary user folder.
class MainCloseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UiApp();
        saved_ = UserDir;
        // File names are appended directly to UserDir, so the trailing slash places Selvik0.ini
        // and Selvik0.stp inside the temporary folder.
        UserDir = home.Path() + "/";
        MainHooks = TMainHooks{};
        // Each auto-setup write is recorded by its path instead of being performed.
        MainHooks.WriteAutoSetup = [this](const std::string& p) { setups.push_back(p); };
        form = std::make_unique<TForm1>();
        // This geometry reappears in the layout file as Top=30, Left=20, Width=640 and Height=480.
        form->setGeometry(20, 30, 640, 480);
    }
    void TearDown() override {
        form.reset();
        MainHooks = TMainHooks{};
        UserDir = saved_;
    }
    std::string LayoutPath() const { return home.Path() + "/Selvik0.ini"; }
    TempHome home;
    std::unique_ptr<TForm1> form;
    std::vector<std::string> setups;

  private:
    std::string saved_;
};

TEST_F(MainCloseTest, LayoutFileWrittenByteForByte) {
    // A section and a key added by hand disappear at the next close.
    home.WriteFile("Selvik0.ini", "[SelvikForm]\r\nTop=5\r\nMine=1\r\n[Extra]\r\nA=B\r\n");
    // The ini object is opened at the path TForm1 reports, which is the same file LayoutPath reads
    // back.
    form->AutoIniFile = std::make_unique<TIniFile>(TForm1::GetAutoIniFilepath());
    // The Last fields go to [ChildForm] in the expected order, with booleans written as 1 and 0.
    form->LastTop = 1, form->LastLeft = 2, form->LastWidth = 300, form->LastHeight = 200;
    form->LastWindowState = 2, form->LastTimeTop = 3, form->LastTimeLeft = 4;
    form->LastGenPowTop = 5, form->LastGenPowLeft = 6, form->LastSpePowTop = 7;
    form->LastSpePowLeft = 8, form->LastSpePowColor = 255, form->LastSpePowFontColor = 0;
    form->LastSpePowFontSize = 10, form->LastSpePowFontName = "Arial";
    form->LastSpePowFontBold = true, form->LastSpePowUnitDbm = false;
    // Each LayoutWriters entry writes its own section after [ChildForm]; here that is [PwmForm]
    // with three keys.
    form->LayoutWriters.push_back({"PwmForm", [](TIniFile& ini) {
                                       ini.WriteBool("PwmForm", "Visible", false);
                                       ini.WriteInteger("PwmForm", "Top", 40);
                                       ini.WriteInteger("PwmForm", "Left", 50);
                                   }});
    // MustTerminate lets close go ahead without a prompt, and no PromptScript is installed in this
    // test.
    form->MustTerminate = true;
    ASSERT_TRUE(form->close());
    // The whole file is rewritten: Mine=1 and [Extra] are gone, Top comes from the geometry rather
    // than the old 5, lines end in CRLF, and each section ends with a blank line.
    EXPECT_EQ(ReadWholeFile(LayoutPath()), "[SelvikForm]\r\nTop=30\r\nLeft=20\r\nWidth=640\r\n"
                                           "Height=480\r\n\r\n"
                                           "[ChildForm]\r\nTop=1\r\nLeft=2\r\nWidth=300\r\n"
                                           "Height=200\r\nWindowState=2\r\nTimeTop=3\r\n"
                                           "TimeLeft=4\r\nGenPowTop=5\r\nGenPowLeft=6\r\n"
                                           "SpePowTop=7\r\nSpePowLeft=8\r\nSpePowColor=255\r\n"
                                           "SpePowFontColor=0\r\nSpePowFontSize=10\r\n"
                                           "SpePowFontName=Arial\r\nSpePowFontBold=1\r\n"
                                           "SpePowUnitDbm=0\r\n\r\n"
                                           "[PwmForm]\r\nVisible=0\r\nTop=40\r\nLeft=50\r\n\r\n");
    EXPECT_TRUE(setups.empty()); // start-up never completed
}

TEST_F(MainCloseTest, ConfirmationDecidesAndCompletedStartUpSavesTheAutoSetup) {
    form->BSaveStp = true;
    {
        // The inner block destroys this script before the second one is made, so each script
        // counts only its own prompts.
        PromptScript script;
        script.Button(mrNo);
        // Answering No keeps the window open and writes neither the auto setup nor the layout
        // file.
        EXPECT_FALSE(form->close());
        ASSERT_EQ(script.Prompts().size(), 1u);
        EXPECT_EQ(script.Prompts()[0].text, "Terminate Selvik?");
    }
    EXPECT_TRUE(setups.empty());
    EXPECT_TRUE(ReadWholeFile(LayoutPath()).empty());
    PromptScript script;
    script.Button(mrYes);
    EXPECT_TRUE(form->close());
    // Answering Yes closes the window, saves the auto setup as Selvik0.stp in the user folder and
    // writes the layout.
    EXPECT_EQ(setups, (std::vector<std::string>{home.Path() + "/Selvik0.stp"}));
    EXPECT_NE(ReadWholeFile(LayoutPath()).find("[ChildForm]"), std::string::npos);
}

TEST_F(MainCloseTest, AbandonedStartUpAndAutomaticRunAskNothing) {
    PromptScript script;
    // AbortPgm closes without asking and without writing the setup or the layout, even with
    // BSaveStp set.
    form->AbortPgm = true;
    form->BSaveStp = true;
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(setups.empty());
    EXPECT_TRUE(ReadWholeFile(LayoutPath()).empty());

    // A second form with AutoRunActive closes without a prompt but does write the layout file.
    TForm1 other;
    other.AutoRunActive = true;
    EXPECT_TRUE(other.close());
    EXPECT_TRUE(script.Prompts().empty());
    EXPECT_FALSE(ReadWholeFile(LayoutPath()).empty());
}

TEST_F(MainCloseTest, UnwritableLayoutStillCloses) {
    // The layout folder does not exist, yet close still returns true.
    UserDir = home.Path() + "/missing/";
    form->MustTerminate = true;
    EXPECT_TRUE(form->close());
}

} // namespace

namespace {

TEST_F(MainFormTest, KeepOneDeviceActive) {
    struct Case {
        const char* what;
        bool rfl, sca, spe, spePresent;
        int device;     // 0 reflectometer, 1 scalar, 2 spectrum
        const char* by; // the item or button clicked
        bool after;     // the device's active flag afterwards
        bool notice;
    };
    // The cases trace as follows. With only the scalar analyzer active, SkActive keeps it on and
    // shows the notice, while sbDevSca keeps it on silently. An absent spectrum analyzer cannot be
    // switched on. With two devices active, one may go off. An inactive, present device comes on.
    const Case cases[] = {
        {"last device, menu", false, true, false, true, 1, "SkActive", true, true},
        {"last device, button", false, true, false, true, 1, "sbDevSca", true, false},
        {"absent analyzer stays off", true, false, false, false, 2, "SpActive", false, false},
        {"one of two goes off", true, true, false, true, 0, "RfActive", false, false},
        {"inactive comes on", true, false, false, true, 2, "sbDevSpe", true, false},
    };
    // The scalar detector's corrections follow a rebuilt table.
    rig.k.Skalar->Det = std::make_unique<TScaDet>();
    // Sets 2048 zero corrections.
    rig.k.Skalar->FreqCorr.assign(2048, 0);
    rig.k.Refl->Init();
    rig.k.Refl->Present = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.k.Refl->Active = c.rfl;
        rig.k.Skalar->Active = c.sca;
        rig.k.Spe->Active = c.spe;
        rig.k.Spe->Present = c.spePresent;
        // 7 is a marker count: a change resets it to 0, and no change leaves it at 7.
        rig.k.MeasCount = 7;
        std::vector<std::pair<int, int>> events;
        // Each device change is expected to report (device, 0) exactly once.
        MainHooks.DeviceViews = [&](int d, int e) { events.emplace_back(d, e); };
        PromptScript script;
        // Only the notice cases queue an OK answer for the message.
        if (c.notice)
            script.Button(mrOk);
        I(c.by)->trigger();
        const bool flags[] = {rig.k.Refl->Active, rig.k.Skalar->Active, rig.k.Spe->Active};
        EXPECT_EQ(flags[c.device], c.after);
        EXPECT_EQ(script.Prompts().size(), c.notice ? 1u : 0u);
        if (c.notice) {
            EXPECT_EQ(script.Prompts()[0].text, "At least one device must remain active");
        }
        const bool was[] = {c.rfl, c.sca, c.spe};
        // changed is true only in the last two cases, where the device's flag flips.
        const bool changed = was[c.device] != c.after;
        // A change drops the measured points, which no longer match.
        EXPECT_EQ(rig.k.MeasCount, changed ? 0 : 7);
        EXPECT_EQ(std::count(events.begin(), events.end(), std::make_pair(c.device, 0)),
                  changed ? 1 : 0);
        const char* buttons[] = {"sbDevRfl", "sbDevSca", "sbDevSpe"};
        // The toolbar button ends up pressed exactly when its device ends up active.
        EXPECT_EQ(I(buttons[c.device])->isChecked(), c.after);
    }
}

// Each device's pen: the shared colour dialog starts from the device's
// colour and OK stores the choice; the width input stores its answer. Cancel
// keeps the pen, and the legend and traces are drawn again either way.
TEST_F(MainFormTest, DevicePenColourAndWidthFromTheDeviceMenu) {
    struct Case {
        const char* colourItem;
        const char* widthItem;
        // trace indexes PortColor and PortWidth: 1 for the reflectometer, 5 for the scalar
        // analyzer and 6 for the spectrum analyzer.
        int device, trace;
    };
    const Case cases[] = {
        {"RfColor", "miRflWidth", 0, 1},
        {"SkColor", "miScaWidth", 1, 5},
        {"SpColor", "miSpeWidth", 2, 6},
    };
    // PortColor and PortWidth are globals, so they are copied here and restored after the loop.
    const auto colours = PortColor;
    const auto widths = PortWidth;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colourItem);
        const std::size_t t = static_cast<std::size_t>(c.trace);
        PortColor[t] = 0x0000FF;
        PortWidth[t] = 1;
        std::vector<std::pair<int, int>> events;
        MainHooks.DeviceViews = [&](int d, int e) { events.emplace_back(d, e); };
        PromptScript script;
        // The answers, in order, are: colour dialog OK with green, colour dialog cancelled, width
        // 7, width 40.
        script.Colour(0x00FF00).CancelColour().Text("7").Text("40");
        I(c.colourItem)->trigger();
        EXPECT_EQ(PortColor[t], 0x00FF00u);
        I(c.colourItem)->trigger();
        EXPECT_EQ(PortColor[t], 0x00FF00u);
        I(c.widthItem)->trigger();
        EXPECT_EQ(PortWidth[t], 7);
        I(c.widthItem)->trigger();
        // The answer 40 is stored as 25.
        EXPECT_EQ(PortWidth[t], 25);
        EXPECT_TRUE(script.AllAnswered());
        const auto shown = script.Of(PromptScript::Kind::Colour);
        ASSERT_EQ(shown.size(), 2u);
        // The first dialog starts at the blue set above; the second starts at the green that the
        // first one stored.
        EXPECT_EQ(shown[0].colour, 0x0000FFu);
        EXPECT_EQ(shown[1].colour, 0x00FF00u);
        const auto inputs = script.Of(PromptScript::Kind::Input);
        ASSERT_EQ(inputs.size(), 2u);
        EXPECT_EQ(inputs[0].text.rfind("Trace width", 0), 0u);
        // The second width prompt offers the previous answer, 7, as its default.
        EXPECT_EQ(inputs[1].deflt, "7");
        // Four triggers give four (device, 3) events, so both cancel and OK redraw.
        EXPECT_EQ(std::count(events.begin(), events.end(), std::make_pair(c.device, 3)), 4);
    }
    PortColor = colours;
    PortWidth = widths;
}

// The frame colour: a double click on the frame's background and the Window
// menu's item open the shared colour dialog at the frame's colour.
TEST_F(MainFormTest, FrameColourByDoubleClickAndMenu) {
    form->show();
    PromptScript script;
    // Script colours have red in the low byte: 0x0000FF shows as QColor(255, 0, 0).
    script.Colour(0x0000FF).CancelColour().Colour(0x00FF00);
    // A double click on the MDI viewport opens the dialog, which is answered with red.
    QTest::mouseDClick(form->MdiArea->viewport(), Qt::LeftButton);
    EXPECT_EQ(form->MdiArea->background().color(), QColor(255, 0, 0));
    // This dialog is cancelled, so the background stays red.
    I("MainFormColor1")->trigger();
    EXPECT_EQ(form->MdiArea->background().color(), QColor(255, 0, 0));
    // The third answer sets green.
    I("MainFormColor1")->trigger();
    EXPECT_EQ(form->MdiArea->background().color(), QColor(0, 255, 0));
    EXPECT_TRUE(script.AllAnswered());
    const auto shown = script.Of(PromptScript::Kind::Colour);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].colour, 0xFFFF00u); // aqua at start
    // The menu's dialog starts at the red that the double click stored.
    EXPECT_EQ(shown[1].colour, 0x0000FFu);
}

// The reference impedance asked for is the one reflections are reported in:
// the calibration's standards keep theirs, and the step between the two
// follows the set in use.
TEST_F(MainFormTest, ReferenceImpedanceIsTheReportingImpedance) {
    rig.k.Refl->Init();
    rig.k.Refl->Present = true;
    rig.k.Refl->CalOK = true;
    ASSERT_NE(rig.k.Refl->Cal, nullptr);
    TRflCal& cal = *rig.k.Refl->Cal;
    struct Case {
        bool recalOn;
        const char* typed;
        Extended zsys;
    };
    // Cases run in order, so each prompt's default is the previous case's Zsys; the first one
    // reads whatever Init left.
    const Case cases[] = {{false, "75", 75}, {true, "25", 25}, {false, "50", 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const Extended before = cal.Zsys;
        // Zref is set to 50 on both sides before each case, and the checks show it stays
        // untouched.
        cal.Zref = {50, 50};
        cal.Recal.IsOn = c.recalOn;
        // k selects the calibration set in use: 1 with recalibration on, 0 otherwise.
        const int k = c.recalOn ? 1 : 0;
        PromptScript script;
        script.Text(c.typed);
        form->Command("Refl1Click");
        I("Zref1")->trigger();
        ASSERT_TRUE(script.AllAnswered());
        const auto inputs = script.Of(PromptScript::Kind::Input);
        ASSERT_EQ(inputs.size(), 1u);
        EXPECT_EQ(inputs[0].deflt, FloatToText3(before));
        EXPECT_EQ(cal.Zsys, c.zsys);
        EXPECT_EQ(cal.Zref[0], 50);
        EXPECT_EQ(cal.Zref[1], 50);
        // Rho = (50 - Zsys) / (50 + Zsys): 75 gives -25/125 = -0.2, 25 gives 25/75 ≈ 0.333, and 50
        // gives 0. Renorm is set only when Zsys differs from 50.
        EXPECT_EQ(cal.Renorm[k], c.zsys != 50);
        EXPECT_TRUE(NearAbs(cal.Rho[k], (50 - c.zsys) / (50 + c.zsys), 1e-18L));
        // Reopening the menu refreshes the caption, for example to "&Z Refer  (75 ohm)".
        form->Command("Refl1Click");
        ExpectItemState(I("Zref1"), ("&Z Refer  (" + FloatToText3(c.zsys) + " ohm)").c_str(), -1,
                        -1);
    }
}

TEST_F(MainFormTest, AveragingInputClampsToItsRange) {
    PromptScript script;
    // 4095 is accepted as typed; 5000 is above the range and is stored as 4095.
    script.Text("4095").Text("5000");
    I("RfAver")->trigger();
    EXPECT_EQ(rig.k.Refl->Avrg, 4095);
    I("SpAver")->trigger();
    EXPECT_EQ(rig.k.Spe->Avrg, 4095);
    ASSERT_EQ(script.Prompts().size(), 2u);
    EXPECT_EQ(script.Prompts()[1].text.rfind("Spectrum analyzer averaging", 0), 0u);
}

TEST_F(MainFormTest, RecalibrationRefusedWhenInactiveOrInTimeDomain) {
    bool tdr = false;
    MainHooks.IsTdrDisplay = [&] { return tdr; };
    int runs = 0;
    MainHooks.RunRecalibration = [&] { ++runs; };
    PromptScript script;
    // Two OK answers cover the two refusal messages; the third trigger asks nothing.
    script.Button(mrOk).Button(mrOk);
    rig.k.Refl->Active = false;
    // Refused because the reflectometer is inactive.
    I("miRfRecal")->trigger();
    rig.k.Refl->Active = true;
    tdr = true;
    // The toolbar button is refused as well while in the time domain.
    I("sbRecal")->trigger();
    tdr = false;
    // Active and outside TDR, this trigger is the one run counted.
    I("miRfRecal")->trigger();
    ASSERT_EQ(script.Prompts().size(), 2u);
    EXPECT_EQ(script.Prompts()[0].text, "Reflectometer is not active");
    EXPECT_EQ(script.Prompts()[1].text, "Recalibration is not possible in TDR mode");
    EXPECT_EQ(runs, 1);
}

TEST_F(MainFormTest, UncalibratedReflectometerButtonStaysReleased) {
    rig.k.Refl->CalOK = false;
    PromptScript script;
    // Answering No declines loading the master calibration, so the button is released again.
    script.Button(mrNo);
    I("sbDevRfl")->trigger();
    EXPECT_FALSE(I("sbDevRfl")->isChecked());
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text,
              "Reflectometer not calibrated - load master calibration now?");
}

// The frame kept inside the work area: shrunk where it is larger, moved the
// least distance in; a frame that fits stays where it is.
TEST(FrameInWorkArea, ShrunkAndMovedIntoTheArea) {
    struct Case {
        const char* what;
        QRect frame, work, fitted;
    };
    // Traced: x 900 plus width 600 passes 1366, so x becomes 1366 - 600 = 766, and y 500 plus 400
    // passes 768, so y becomes 368. A frame 800 high in a 768-high area is cut to 768. x -30, left
    // of a panel at 64, moves to 64. A frame larger both ways becomes the work area.
    const Case cases[] = {
        {"default frame on a laptop", QRect(0, 0, 940, 800), QRect(0, 0, 1366, 768),
         QRect(0, 0, 940, 768)},
        {"below a top panel", QRect(0, 0, 940, 800), QRect(0, 27, 1366, 741),
         QRect(0, 27, 940, 741)},
        {"past the right and bottom edges", QRect(900, 500, 600, 400), QRect(0, 0, 1366, 768),
         QRect(766, 368, 600, 400)},
        {"left of a side panel", QRect(-30, 10, 800, 600), QRect(64, 0, 1302, 768),
         QRect(64, 10, 800, 600)},
        {"wider and taller", QRect(-5, -5, 2000, 1200), QRect(0, 0, 1600, 1000),
         QRect(0, 0, 1600, 1000)},
        {"fits", QRect(100, 50, 940, 700), QRect(0, 0, 1600, 1000), QRect(100, 50, 940, 700)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // QRect equality compares both position and size.
        EXPECT_EQ(FitInWorkArea(c.frame, c.work), c.fitted);
    }
}

} // namespace
