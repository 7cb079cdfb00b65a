#pragma once
// The main window: the frame of the program. It carries the whole menu tree,
// the tool bar, the two-panel status bar, the keys that reach the frame, the
// run interlock that keeps commands from running inside a sweep, the
// switching of menus between frequency-domain and time-domain displays, the
// device buttons, the menu states refreshed when a menu opens, and the close
// sequence with the window-layout file.
//
// Menu items are QActions named after their components ("SaveRes"), with
// their tag in data(). Each item runs one named command ("SaveResClick");
// each sub-menu runs the command named after its item when it opens
// ("File1Click"). Commands are looked up in the window's command table:
// the units that own a command install it with SetCommand; a command that
// nobody installed does nothing (the item is there with its caption, key,
// tag and state until its unit connects it).

#include "ui/IniFile.h"
#include "ui/MenuCmd.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QColor;
class QKeyEvent;
class QShortcut;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;

// `frame` shrunk to the work area where it is larger and moved into it,
// the nearest place to where it was.
QRect FitInWorkArea(const QRect& frame, const QRect& work);

// What the main window needs from units that are not its own. Each does
// nothing, or gives the stated default, until its unit installs it.
struct TMainHooks {
    // The display is a time-domain type (default false).
    std::function<bool()> IsTdrDisplay;
    // The display types the Display menu offers, in ascending order, with
    // their menu captions (default none).
    std::function<std::vector<std::pair<int, std::string>>()> OfferedDisplayTypes;
    // The permitted range of the time-domain bit count; false: no range.
    std::function<bool(int& min, int& max)> TdrBitRange;
    // Start, or stop when running, and the end of a run.
    std::function<void()> RunStop;
    std::function<void()> StopMeasurement;
    // The one-shot mode of the sweep loop.
    std::function<bool()> OneShot;
    std::function<void(bool)> SetOneShot;
    // Marker moves of the arrow keys: one point, or the coarse step.
    std::function<void(int direction)> MoveMarkerPoint;
    std::function<void(int direction)> MoveMarkerStep;
    // The status window's grids and the tracking window follow the interlock.
    std::function<void(bool enabled)> EnableToolWindows;
    // Writes the automatic setup (the setup writer, information "AutoSetup").
    std::function<void(const std::string& path)> WriteAutoSetup;
    // Frees the shared dialogs at the end of the close.
    std::function<void()> FreeSharedDialogs;
    // The tracking window is visible (default false).
    std::function<bool()> TrackWindowVisible;
    // A measuring device (0 reflectometer, 1 scalar, 2 spectrum analyzer)
    // changed; the display, markers and status window follow (see
    // TDeviceEvent).
    std::function<void(int device, int event)> DeviceViews;
    // Loads the reflectometer's master calibration and applies the setup
    // again; the recalibration procedure's window.
    std::function<void()> LoadMasterCal;
    std::function<void()> RunRecalibration;
    // Tool windows the View and Tools menus check (default: not visible).
    std::function<bool()> StatusWindowVisible;
    std::function<bool()> MemoWindowVisible;
    std::function<bool()> DebugWindowVisible;
    std::function<bool()> PowerMeterWindowVisible;
    std::function<bool()> Im3WindowVisible;
    // The markers window's caption follows the reference trace's shown flag.
    std::function<void()> MarkerWindowCaption;
};

// What DeviceViews is told.
enum TDeviceEvent : int {
    DevActiveChanged = 0, // shown traces chosen anew, graph fully redrawn, rows
    DevActivated = 1,     // the status page; reflectometer: generator power check
    DevShowChanged = 2,   // shown traces, markers' devices, legend, rows
    DevPenChanged = 3,    // legend and traces redrawn
    DevAverChanged = 4,   // the averaging row
    DevPlaneExt = 5,      // plane-extension row, TDR "SCG" invalid, graph redrawn
    DevCalChanged = 6,    // every reflectometer row (graph redrawn when asked)
    DevInactive = 7,      // scalar analyzer off: the power meter window closes
};
extern TMainHooks MainHooks;

// One section of the window-layout file, written by its window at close in
// the file's order of sections (see TForm1::LayoutWriters).
struct TLayoutWriter {
    std::string Section;
    std::function<void(TIniFile& ini)> Write;
};

class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    using TCommand = std::function<void(QAction* item)>;

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // --- Components --------------------------------------------------------
    // Menu item or tool button by component name; null when there is none.
    QAction* Item(const std::string& name) const;
    // The sub-menu of an item; null for items without one.
    QMenu* SubMenu(const std::string& name) const;
    QMenuBar* MainMenu1() const;
    QMdiArea* MdiArea = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QLabel* Panel0 = nullptr; // run state
    QLabel* Panel1 = nullptr; // activity and hints
    QTimer* Timer1 = nullptr;

    // --- Commands ----------------------------------------------------------
    void SetCommand(const std::string& name, TCommand command);
    // Installs the commands of a command unit; each gets its item's tag.
    void SetCommands(const TMenuCommands& commands);
    bool HasCommand(const std::string& name) const;
    // Runs a command as a click on `item` would (nothing when not installed).
    void Command(const std::string& name, QAction* item = nullptr);
    // Runs `remove` first thing when the window goes, the last given first:
    // hooks that reach this window are taken out there (ui/WindowHooks.h).
    void AtDestroy(std::function<void()> remove);

    // --- Fields shared with other units -----------------------------------
    bool MenusEnabled = true;
    bool MustTerminate = false;
    bool AbortPgm = false;
    bool BSaveStp = false;
    std::string ExeDir;
    std::unique_ptr<TIniFile> AutoIniFile;
    int32_t LastTop = 0, LastLeft = 0, LastWidth = 0, LastHeight = 0, LastWindowState = 0;
    int32_t LastTimeTop = 0, LastTimeLeft = 0, LastGenPowTop = 0, LastGenPowLeft = 0;
    int32_t LastSpePowTop = 0, LastSpePowLeft = 0, LastSpePowColor = 0;
    int32_t LastSpePowFontSize = 0, LastSpePowFontColor = 0;
    std::string LastSpePowFontName;
    bool LastSpePowFontBold = false;
    bool LastSpePowUnitDbm = true;
    // Picture type of saved and copied graphs: 0 BMP, 1 JPEG, 2 GIF.
    int32_t PicTyp = 1;
    // The graph window's date/time, generator-power and power-sum labels.
    bool ShowTime = false;
    bool ShowGenPow = false;
    bool ShowSpePow = false;

    // --- Menus and buttons -------------------------------------------------
    void EnableDisableMainMenu(bool Enbl);
    void NastavRozneMenuPreTdr(bool JeTdr);
    void HideUnusedMenus();
    void TreatSbGen();
    bool TreatSbDevSpeEna();
    void EnableDevButtons();
    void PressDevButtons();
    void ShowHideMrkMenu(bool Enbl);
    void BuildDisplayMenu();
    void BuildTdrRangeMenu();
    void BuildAdcMenu();
    QAction* NewMenuItem(QMenu* parent, const std::string& caption, const std::string& handler,
                         bool radio, int tag);
    void AddMenuItems(QMenu* parent, const std::vector<std::string>& captions,
                      const std::string& handler, const std::vector<int>& tags);

    // --- Menu states (ui/MainStates.cpp) ------------------------------------
    // Each runs when its menu opens and writes only captions, checks,
    // enabling and visibility of that menu's items, from the current
    // values; nothing is refreshed in between. Exceptions: TDR1Click enters
    // the time-domain mode first, Trace1Click hides a reference trace the
    // display cannot show.
    void File1Click();
    void UpdateDisplayMenu();
    void TDR1Click();
    // The TDR range items from the time-domain object's range table.
    void NaplnRangeMenu();
    void Trace1Click();
    void Limit1Click();
    void UpdateMarkersMenu();
    void Tools1Click();
    void UpdateViewMenu();

    // --- Measuring devices (0 reflectometer, 1 scalar, 2 spectrum) ---------
    // The Active toggle; `fromMenu` shows the keep-one-device notice.
    void ToggleActive(int device, bool fromMenu);

    // --- Status bar --------------------------------------------------------
    void SetPanel(int panel, const std::string& text);
    std::string PanelText(int panel) const;
    // Normal font, both panels emptied.
    void ClrSbar1();
    void SetStatusBold(bool bold);
    // The sweep loop started (true) or stopped: the Start/Stop item's
    // caption, the run button, the generator button and the interlock.
    void RunControls(bool running);

    // --- Place on the screen, close and the layout file ----------------------
    // The screen area the frame may take: its screen less the desktop's
    // panels.
    QRect GetWorkArea() const;
    // The frame's place and size from the layout file's "SelvikForm"
    // section (the work area less 10 pixels each way where a key is
    // missing), kept inside the work area so that the status bar stays in
    // sight.
    void PlaceFromLayout(const TIniFile& ini);
    // The layout file's path: the user folder + the edition's layout name.
    static std::string GetAutoIniFilepath();
    // Sections written after "SelvikForm" and "ChildForm", in the layout
    // file's order ("PwmForm", "ResonForm", "ModelForm", "StatusForm",
    // "TrackFrm", "Im3Frm", "MemoForm", "DbgForm" (the debug window's own file), "MrkForm",
    // "MswList"); sections not in that list follow in the order added. A window adds its writer
    // when it is created; a writer that fails (returns by throwing nothing: it writes into the ini
    // object only) cannot stop the close.
    std::vector<TLayoutWriter> LayoutWriters;
    // Set by the automatic run: no confirmation at close.
    bool AutoRunActive = false;
    // The close sequence; false keeps the program running.
    bool FormClose();
    // Rewrites the layout file from the windows (every section erased
    // first). False when the file could not be written.
    bool WriteLayout();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // Keys that no control of another window took, and modal boxes opening
    // and closing (ui/MainKeys.cpp).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void BuildMenus();
    void BuildToolBar();
    void InstallOwnCommands();
    void InstallDeviceCommands();
    void InstallStateCommands();
    QAction* AddItem(QMenu* parent, const std::string& name, const std::string& caption,
                     const std::string& handler);
    void Register(const std::string& name, QAction* action, QMenu* menu = nullptr);
    // Keys of menu items. A key finds its item as the item's menu would
    // show it if opened now: the menus above refresh first (RefreshForKey,
    // when the key reaches the window). Items that a menu hides keep their
    // key through a window key (the kept keys), on only while the item's
    // own key is off.
    void RefreshForKey(const QKeySequence& key);
    void UpdateKeptKeys();
    bool KeyAllowed(const QAction* item) const;
    // Runs the item of a main-menu key as the key would in this window;
    // false when no item took it.
    bool RunMenuKey(const QKeySequence& key);
    // A key in another window of the program (ShortcutOverride or
    // KeyPress at `receiver`): true when it was taken here.
    bool KeyOfOtherWindow(QWidget* receiver, QKeyEvent* e);
    // Where the keyboard goes back when the modal `box` closes: the window
    // it was opened from (`from`), else this window; null while another
    // modal box is in front.
    QWidget* ReturnWindow(QWidget* from, const QWidget* box);
    QWidget* ReturnOf(const QWidget* box) const;

    std::map<std::string, TCommand> commands_;
    std::map<std::string, QAction*> items_;
    std::map<std::string, QMenu*> menus_;
    std::map<QMenu*, QActionGroup*> radioGroups_;
    std::map<std::string, QAction*> keyItems_;
    std::vector<std::pair<QAction*, QShortcut*>> keptKeys_;
    // Each modal box shown and the window it returns to.
    std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> modalReturns_;
    // A tool window's own item claimed for the key now being pressed.
    std::pair<QPointer<QAction>, QKeySequence> ownKey_;
    bool closing_ = false;
    std::vector<std::function<void()>> atDestroy_;
};

// The one main window; null until the program creates it.
extern TForm1* Form1;

// The plane extension (mm) the plane-extension input offers next; "Find
// Extension" replaces it.
extern long double ProposedPlaneExt;

// The Display menu's type items: the types of the permitted set (bit t:
// type t) that are not time-domain types, ascending, with their captions.
std::vector<std::pair<int, std::string>> DisplayMenuTypes(uint32_t permitted);

// The display shows a time-domain type: MainHooks.IsTdrDisplay when
// installed, else the display description (false without one).
bool TdrDisplayShown();

// The name of the command an item runs ("miGenFrClick"); empty for items
// the main window did not make.
std::string MenuItemHandler(const QAction* item);

// Rebuilds `into` as a popup copy of the sub-menu `from`, two levels deep:
// captions, tags, hints, checks, enabling and visibility. A copy runs its
// original item; opening a copied sub-menu runs that item's command, as the
// main menu does. The copies' radio groups are their own, so the originals'
// checks stay. True when any copied item is visible.
bool CopySubMenu(const QMenu* from, QMenu* into);

// Caption text without access-key ampersands ("&Max Frame && Child" gives
// "Max Frame & Child").
std::string StripAmpersands(const std::string& caption);
