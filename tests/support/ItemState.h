#pragma once
// Compares a menu item or tool button with what a table case expects.

#include <gtest/gtest.h>

#include <QAction>

#include <string>

// caption nullptr and -1 for the flags: not compared.
inline void ExpectItemState(const QAction* a, const char* caption, int enabled, int checked,
                            int visible = -1) {
    ASSERT_NE(a, nullptr);
    if (caption) {
        EXPECT_EQ(a->text().toStdString(), caption);
    }
    if (enabled >= 0) {
        EXPECT_EQ(a->isEnabled(), enabled == 1);
    }
    if (checked >= 0) {
        EXPECT_EQ(a->isChecked(), checked == 1);
    }
    if (visible >= 0) {
        EXPECT_EQ(a->isVisible(), visible == 1);
    }
}
