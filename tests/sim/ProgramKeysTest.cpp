// The simulation program's keys on a real X server, where the platform gives
// Qt's own windows their desktop keys (the graph window's system menu
// among them): every key has one owner that can take it, and the Markers
// menu's keys work after a sweep also when the menu was last opened while
// it hid its items.

#include "sim/ProgramStart.h"

#include "ui/MrkD.h"
#include "ui/MrkFrm.h"
#include "ui/TmerD.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QShortcut>
#include <QTest>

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
    void Activate() {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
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

} // namespace
