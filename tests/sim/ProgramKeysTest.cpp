// The simulation program's keys on a real X server, where the platform gives
// Qt's own windows their desktop keys (the graph window's system menu
// among them): every key has one owner that can take it, the Markers
// menu's keys work after a sweep also when the menu was last opened while
// it hid its items, the graph window's keys work whichever way the user came
// back to the main window, and the main menu's keys work from the tool
// windows while their boxes keep the keys they need.

#include "sim/ProgramStart.h"
#include "support/WizardDriver.h"

#include "core/PwmFrm.h"
#include "ui/DlgMemo.h"
#include "ui/MrkD.h"
#include "ui/MrkFrm.h"
#include "ui/StatFrm.h"
#include "ui/TmerD.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>

#include <functional>

#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

// Qt's warnings while a test runs (an ambiguous key is one).
std::vector<std::string>* Warnings = nullptr;

void NoteWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (Warnings && type != QtDebugMsg && type != QtInfoMsg)
        Warnings->push_back(text.toStdString());
}

// The window in which an action's key can fire now, as Qt decides it for
// keys of the window: the action enabled (a hidden one reads disabled), and
// through the menus above it a shown, enabled menu bar or widget. Null when
// the key cannot fire.
QWidget* FiringWindow(const QAction* a) {
    if (!a->isEnabled())
        return nullptr;
    for (QObject* o : a->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(o)) {
            if (QWidget* w = FiringWindow(menu->menuAction()))
                return w;
        } else if (auto* w = qobject_cast<QWidget*>(o)) {
            if (w->isVisible() && w->isEnabled())
                return w->window();
        }
    }
    return nullptr;
}

std::string NameOf(const QObject* o, const QString& text = QString()) {
    const QString name = o->objectName().isEmpty() ? text : o->objectName();
    return (name.isEmpty() ? QString(o->metaObject()->className()) : name).toStdString();
}

// Keys that more than one owner could take at once in the same window:
// "key: owner, owner" for each.
std::vector<std::string> SharedKeys() {
    std::set<QAction*> actions;
    std::vector<QShortcut*> shortcuts;
    for (QWidget* w : QApplication::allWidgets())
        for (QAction* a : w->actions())
            actions.insert(a);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (QAction* a : top->findChildren<QAction*>())
            actions.insert(a);
        for (QShortcut* s : top->findChildren<QShortcut*>())
            shortcuts.push_back(s);
    }
    std::map<std::pair<QWidget*, std::string>, std::vector<std::string>> owners;
    for (QAction* a : actions) {
        QWidget* window = FiringWindow(a);
        if (!window)
            continue;
        for (const QKeySequence& key : a->shortcuts())
            owners[{window, key.toString().toStdString()}].push_back(NameOf(a, a->text()));
    }
    for (QShortcut* s : shortcuts) {
        auto* parent = qobject_cast<QWidget*>(s->parent());
        if (!s->isEnabled() || !parent || !parent->isVisible() || !parent->isEnabled())
            continue;
        for (const QKeySequence& key : s->keys())
            owners[{parent->window(), key.toString().toStdString()}].push_back("window key of " +
                                                                               NameOf(parent));
    }
    std::vector<std::string> shared;
    for (const auto& [where, names] : owners) {
        if (names.size() < 2)
            continue;
        std::string line = where.second + ":";
        for (const std::string& n : names)
            line += " " + n;
        shared.push_back(line);
    }
    return shared;
}

class ProgramKeysX11 : public ProgramStartTest {
  protected:
    void SetUp() override {
        ProgramStartTest::SetUp();
        Warnings = &warnings;
        oldHandler_ = qInstallMessageHandler(NoteWarning);
    }
    void TearDown() override {
        qInstallMessageHandler(oldHandler_);
        Warnings = nullptr;
        ProgramStartTest::TearDown();
    }
    // The main window itself active (not one of its tool windows, which
    // Qt counts as the main window's activation).
    void Activate() {
        form->activateWindow();
        ASSERT_TRUE(KeyboardIn(form)) << "keyboard in " << KeyboardWindow();
    }
    // Opens a menu of the main window as the user does; it refreshes as it
    // is about to show.
    void Open(const char* name) {
        QMenu* m = form->SubMenu(name);
        ASSERT_NE(m, nullptr) << name;
        m->popup(form->mapToGlobal(QPoint(20, 20)));
        m->hide();
    }
    // A key pressed where the user works: in the graph window.
    void Press(Qt::Key key, Qt::KeyboardModifiers mods) {
        Activate();
        QTest::keyClick(Child1, key, mods);
    }
    // The window that has the keyboard, once the desktop has given it.
    static bool KeyboardIn(const QWidget* window) {
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000);
    }
    static std::string KeyboardWindow() {
        const QWidget* w = QApplication::activeWindow();
        return w ? NameOf(w) : "no window";
    }
    // A key pressed where the keyboard is, as the desktop delivers it.
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow();
        ASSERT_NE(target, nullptr) << "no window has the keyboard";
        QTest::keyClick(target, key, mods);
    }
    // The user clicks into the graph and makes marker 3 active.
    void GraphHasTheKeyboard() {
        Activate();
        QTest::mouseClick(Child1, Qt::LeftButton, Qt::NoModifier,
                          QPoint(Child1->width() / 2, Child1->height() / 2));
        ASSERT_EQ(QApplication::focusWidget(), Child1)
            << NameOf(QApplication::focusWidget()) << " in " << KeyboardWindow();
        Key(Qt::Key_3);
        ASSERT_EQ(MrkSet.Act, 3);
    }
    // The graph window's keys reach it: "2" makes marker 2 active, "0"
    // switches the delta marker on and off.
    void ExpectGraphKeys() {
        ASSERT_TRUE(KeyboardIn(form)) << "keyboard in " << KeyboardWindow();
        EXPECT_EQ(QApplication::focusWidget(), Child1);
        Key(Qt::Key_2);
        EXPECT_EQ(MrkSet.Act, 2);
        EXPECT_TRUE(MrkSet.IsOn[2]);
        const bool delta = MrkSet.Bdelta;
        Key(Qt::Key_0);
        EXPECT_NE(MrkSet.Bdelta, delta);
        Key(Qt::Key_0);
        EXPECT_EQ(MrkSet.Bdelta, delta);
    }
    // A menu of the menu bar opened and one of its items clicked with the
    // mouse.
    void Choose(const char* menuName, QAction* item) {
        ASSERT_NE(item, nullptr);
        QMenuBar* bar = form->menuBar();
        QMenu* menu = form->SubMenu(menuName);
        ASSERT_NE(menu, nullptr) << menuName;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000)) << menuName;
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(item).center());
        ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000)) << menuName;
    }
    // The Display menu's item for a display type.
    QAction* DisplayTypeItem(int type) {
        for (QAction* a : form->SubMenu("Display1")->actions())
            if (MenuItemHandler(a) == "DisplayTypeClick" && a->data().toInt() == type)
                return a;
        return nullptr;
    }
    // A tool button clicked; the modal box it opens is closed with `key`.
    void ClickAndClose(const char* button, Qt::Key key) {
        QWidget* b = form->ToolBar1->widgetForAction(form->Item(button));
        ASSERT_NE(b, nullptr) << button;
        bool shown = false;
        ModalDriver closer([&](QWidget* box) {
            shown = true;
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, key);
        });
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_TRUE(shown) << button;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    std::vector<std::string> warnings;

  private:
    QtMessageHandler oldHandler_ = nullptr;
};

TEST_F(ProgramKeysX11, NoKeyHasTwoOwnersAtOnce) {
    StartAsTheProgramDoes();
    Activate();
    SCOPED_TRACE("as started");
    EXPECT_EQ(SharedKeys(), std::vector<std::string>{});
    SweepOnce();
    for (const bool markersShown : {false, true, false}) {
        SCOPED_TRACE(markersShown ? "markers window shown" : "markers window hidden");
        if (MrkForm->isVisible() != markersShown)
            Use("ViewMrk");
        ASSERT_EQ(MrkForm->isVisible(), markersShown);
        Activate();
        Open("Markers1");
        EXPECT_EQ(SharedKeys(), std::vector<std::string>{});
    }
}

TEST_F(ProgramKeysX11, FindKeysPutTheActiveMarkerOnTheMeasuredMinimumAndMaximum) {
    StartAsTheProgramDoes();
    SweepOnce();
    Use("Mrk11");
    ASSERT_TRUE(MrkSet.IsOn[1]);
    ASSERT_EQ(MrkSet.Act, 1);
    ASSERT_NE(MrkTrace[1], nullptr);
    const std::span<const Extended> trace(MrkTrace[1], static_cast<std::size_t>(ShownPoints));
    ASSERT_GT(trace.size(), 2u);
    const Extended lowest = *std::min_element(trace.begin(), trace.end());
    const Extended highest = *std::max_element(trace.begin(), trace.end());
    ASSERT_LT(lowest, highest);

    // Each key moves the marker from where the other left it.
    const auto findKeys = [&] {
        Press(Qt::Key_W, Qt::ControlModifier);
        EXPECT_EQ(trace[static_cast<std::size_t>(MarkerIndex[1])], lowest);
        Press(Qt::Key_U, Qt::ControlModifier);
        EXPECT_EQ(trace[static_cast<std::size_t>(MarkerIndex[1])], highest);
    };
    {
        SCOPED_TRACE("Markers menu opened with the markers window shown");
        ASSERT_TRUE(MrkForm->isVisible());
        Activate();
        Open("Markers1");
        findKeys();
    }
    {
        // The menu hides its items while the window is closed; Ctrl+1 shows
        // the window again with marker 1 active.
        SCOPED_TRACE("Markers menu opened with the markers window closed");
        Use("ViewMrk");
        ASSERT_FALSE(MrkForm->isVisible());
        Activate();
        Open("Markers1");
        Press(Qt::Key_1, Qt::ControlModifier);
        ASSERT_TRUE(MrkForm->isVisible());
        ASSERT_EQ(MrkSet.Act, 1);
        findKeys();
    }
    for (const std::string& w : warnings)
        EXPECT_EQ(w.find("Ambiguous"), std::string::npos) << w;
    for (const auto& p : prompts.Prompts())
        ADD_FAILURE() << "asked: " << p.text;
}

// However the user came back to the main window, the keyboard is in the
// graph window again, whose keys select markers.
TEST_F(ProgramKeysX11, GraphKeysWorkAfterEveryWayBackToTheMainWindow) {
    StartAsTheProgramDoes();
    SweepOnce();
    const auto infoGrid = [&] {
        Key(Qt::Key_F8, Qt::ControlModifier);
        ASSERT_TRUE(KeyboardIn(MrkForm)) << "keyboard in " << KeyboardWindow();
        QTableWidget* grid = MrkForm->sgMrkInfo;
        ASSERT_TRUE(grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget()));
        // A digit typed there is the note's, not a marker key.
        Key(Qt::Key_7);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(grid->isAncestorOf(editor));
        EXPECT_TRUE(editor->text().endsWith('7'));
        EXPECT_EQ(MrkSet.Act, 3);
    };
    const std::vector<std::pair<std::string, std::function<void()>>> ways = {
        {"Focus to Main key in the graph", [&] { Key(Qt::Key_F11, Qt::ControlModifier); }},
        {"frequency dialog closed", [&] { ClickAndClose("sbFreq1", Qt::Key_Escape); }},
        {"scale dialog closed", [&] { ClickAndClose("sbScale1", Qt::Key_Return); }},
        {"TDR chosen from the Display menu", [&] { Choose("Display1", form->Item("TDR2")); }},
        {"Mag chosen from the Display menu", [&] { Choose("Display1", DisplayTypeItem(0)); }},
        {"Info grid left with the Focus to Main key",
         [&] {
             ASSERT_NO_FATAL_FAILURE(infoGrid());
             Key(Qt::Key_F11, Qt::ControlModifier);
         }},
        {"Info grid left for the markers table",
         [&] {
             ASSERT_NO_FATAL_FAILURE(infoGrid());
             QTableWidget* table = MrkForm->sgMrk;
             const QRect cell = table->visualRect(table->model()->index(1, 2));
             QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
         }},
    };
    for (const auto& [name, goAndComeBack] : ways) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(GraphHasTheKeyboard());
        ASSERT_NO_FATAL_FAILURE(goAndComeBack());
        ExpectGraphKeys();
    }
    EXPECT_FALSE(TdrDisplayShown());
    for (const std::string& w : warnings)
        EXPECT_EQ(w.find("Ambiguous"), std::string::npos) << w;
}

// The main menu's keys work while a tool window has the keyboard.
TEST_F(ProgramKeysX11, MainMenuKeysWorkFromTheToolWindows) {
    StartAsTheProgramDoes();
    SweepOnce();
    const std::vector<std::pair<std::string, std::function<QWidget*()>>> windows = {
        {"markers window's Info grid",
         [&] {
             Key(Qt::Key_F8, Qt::ControlModifier);
             return static_cast<QWidget*>(MrkForm);
         }},
        {"status window",
         [&] {
             StatForm->show();
             StatForm->activateWindow();
             return static_cast<QWidget*>(StatForm);
         }},
        {"memo",
         [&] {
             if (!MemoForm->isVisible())
                 Key(Qt::Key_F8, Qt::ShiftModifier);
             Key(Qt::Key_F8, Qt::ShiftModifier);
             return static_cast<QWidget*>(MemoForm);
         }},
        {"power meter window",
         [&] {
             if (!PwmForm->isVisible())
                 Use("ViewPwm");
             PwmForm->activateWindow();
             return static_cast<QWidget*>(PwmForm);
         }},
    };
    for (const auto& [name, focus] : windows) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(GraphHasTheKeyboard());
        Use("Mrk11");
        Use("Max1");
        ASSERT_NE(MrkTrace[1], nullptr);
        const std::span<const Extended> trace(MrkTrace[1], static_cast<std::size_t>(ShownPoints));
        ASSERT_GT(trace.size(), 2u);
        const Extended lowest = *std::min_element(trace.begin(), trace.end());
        ASSERT_NE(trace[static_cast<std::size_t>(MarkerIndex[1])], lowest);
        QWidget* window = focus();
        ASSERT_TRUE(KeyboardIn(window)) << "keyboard in " << KeyboardWindow();
        Key(Qt::Key_W, Qt::ControlModifier);
        EXPECT_EQ(trace[static_cast<std::size_t>(MarkerIndex[1])], lowest);
        form->SetPanel(1, "");
        OneShot = true;
        Key(Qt::Key_F9);
        QDeadlineTimer deadline(30000);
        while (KufObj->Running && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(form->PanelText(1), "Sweep completed");
        EXPECT_EQ(QApplication::activeWindow(), window);
    }
    for (const std::string& w : warnings)
        EXPECT_EQ(w.find("Ambiguous"), std::string::npos) << w;
}

// What the memo needs stays with it: typing, and its own menu's keys, which
// go before the main menu's same keys.
TEST_F(ProgramKeysX11, MemoKeepsItsOwnKeys) {
    StartAsTheProgramDoes();
    SweepOnce();
    ASSERT_NO_FATAL_FAILURE(GraphHasTheKeyboard());
    if (!MemoForm->isVisible())
        Key(Qt::Key_F8, Qt::ShiftModifier);
    Key(Qt::Key_F8, Qt::ShiftModifier);
    ASSERT_TRUE(KeyboardIn(MemoForm)) << "keyboard in " << KeyboardWindow();
    ASSERT_EQ(QApplication::focusWidget(), MemoForm->Redit1);
    Key(Qt::Key_2);
    EXPECT_EQ(MemoForm->Redit1->toPlainText(), "2");
    EXPECT_EQ(MrkSet.Act, 3);
    // Ctrl+T is also the main menu's "add the sweep to memory".
    const QString before = MemoForm->Redit1->toPlainText();
    Key(Qt::Key_T, Qt::ControlModifier);
    EXPECT_GT(MemoForm->Redit1->toPlainText().size(), before.size());
    // Ctrl+S and Ctrl+O are also the main menu's "save results" and
    // "generator status".
    for (const Qt::Key key : {Qt::Key_S, Qt::Key_O}) {
        prompts.Clear();
        prompts.CancelFile();
        Key(key, Qt::ControlModifier);
        const auto files = prompts.Of(PromptScript::Kind::File);
        ASSERT_EQ(files.size(), 1u) << QKeySequence(key).toString().toStdString();
        EXPECT_NE(files[0].file.Filter.find("*.rtf"), std::string::npos) << files[0].file.Filter;
    }
    for (const std::string& w : warnings)
        EXPECT_EQ(w.find("Ambiguous"), std::string::npos) << w;
}

} // namespace
