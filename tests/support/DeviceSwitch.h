#pragma once
// A measuring device switched off and on again in the running program, as
// a user does it (its tool button, or its Device menu item with the menus
// opened first), checked on a real X server in either edition: right after
// the switch, after the next sweep and after a redraw (Ctrl+R) the graph
// shows what a full redraw shows, without the device's trace or legend;
// switched on again, its trace and legend come back with the next sweep.
// Its Show item hides and shows its trace at once, from the points kept.

#include "support/GraphOnScreen.h"

#include "core/Dev.h"
#include "ui/Main.h"
#include "ui/TmerD.h"

#include <QAction>
#include <QMenu>

#include <functional>
#include <string>

struct TDeviceSwitch {
    const char* name;
    const char* menu; // the device's sub-menu of the Device menu; null: a tool button
    const char* item;
    TDev* dev;
    const bool* active; // the device's active flag
    int trace;          // its trace: 1 reflectometer, 5 scalar, 6 spectrum analyzer
};

// The item must be there and enabled.
inline void UseItem(const char* name) {
    QAction* a = Form1->Item(name);
    ASSERT_NE(a, nullptr) << name;
    ASSERT_TRUE(a->isEnabled()) << name;
    Form1->Command(MenuItemHandler(a), a);
}
// An item of the Device menu's sub-menu `menu`, the menus opened first (a
// null menu: a tool button).
inline void UseDeviceItem(const char* menu, const char* name) {
    if (menu) {
        emit Form1->SubMenu("miDevice")->aboutToShow();
        emit Form1->SubMenu(menu)->aboutToShow();
    }
    UseItem(name);
}

// `sweep` measures one sweep to its end. `prefix` starts the pictures'
// names.
inline void CheckDeviceSwitch(const TDeviceSwitch& c, const std::string& prefix,
                              const std::function<void()>& sweep) {
    SCOPED_TRACE(c.name);
    const std::string name = prefix + c.name;
    const auto use = [&] { UseDeviceItem(c.menu, c.item); };
    const TColor colour = PortColor[static_cast<std::size_t>(c.trace)];
    sweep();
    ASSERT_TRUE(c.dev->ShownNow);
    ASSERT_TRUE(HasColour(GraphCanvasPart(GraphLegendRect()), colour));

    use();
    ASSERT_FALSE(*c.active);
    EXPECT_FALSE(c.dev->Show);
    EXPECT_FALSE(c.dev->ShownNow);
    EXPECT_FALSE(ActiveTraces[static_cast<std::size_t>(c.trace)]);
    EXPECT_FALSE(HasColour(ExpectGraphShowsFullRedraw(name + "-off"), colour));
    sweep();
    EXPECT_FALSE(HasColour(ExpectGraphShowsFullRedraw(name + "-off-swept", true), colour));
    UseItem("Redraw1");
    EXPECT_FALSE(HasColour(ExpectGraphShowsFullRedraw(name + "-off-redrawn"), colour));

    use();
    ASSERT_TRUE(*c.active);
    EXPECT_TRUE(c.dev->ShownNow);
    sweep();
    EXPECT_TRUE(HasColour(ExpectGraphShowsFullRedraw(name + "-on-swept", true), colour));
}

// `c.item` is the device's Show item; the device is active and measured.
inline void CheckDeviceShowToggle(const TDeviceSwitch& c, const std::string& prefix) {
    SCOPED_TRACE(c.name);
    const std::string name = prefix + c.name;
    const TColor colour = PortColor[static_cast<std::size_t>(c.trace)];
    ASSERT_TRUE(c.dev->ShownNow);
    ASSERT_TRUE(DataValid);
    UseDeviceItem(c.menu, c.item);
    ASSERT_FALSE(c.dev->Show);
    EXPECT_TRUE(*c.active);
    EXPECT_FALSE(c.dev->ShownNow);
    EXPECT_FALSE(HasColour(ExpectGraphShowsFullRedraw(name + "-hidden"), colour));
    EXPECT_TRUE(DataValid);
    UseDeviceItem(c.menu, c.item);
    ASSERT_TRUE(c.dev->Show);
    EXPECT_TRUE(c.dev->ShownNow);
    EXPECT_TRUE(HasColour(ExpectGraphShowsFullRedraw(name + "-shown-again"), colour));
}
