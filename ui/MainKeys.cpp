// Keys of the main window: the keys of its menu items (also when they
// reach another window of the program), the frame's own keys, and where
// the keyboard goes when the frame gets it back or a modal box closes.

#include "ui/Main.h"

#include "core/Kuf.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QShortcut>

#include <algorithm>

namespace {

// The item whose sub-menu holds `a`; null for top items and for items that
// are in no menu of the window.
QAction* ParentItem(const QAction* a) {
    for (QObject* o : a->associatedObjects())
        if (auto* m = qobject_cast<QMenu*>(o))
            return m->menuAction();
    return nullptr;
}

// The menu items above `a`, the top item first.
std::vector<QAction*> ParentsOf(const QAction* a) {
    std::vector<QAction*> chain;
    for (QAction* p = ParentItem(a); p; p = ParentItem(p))
        chain.insert(chain.begin(), p);
    return chain;
}

} // namespace

void TForm1::UpdateKeptKeys() {
    // One owner per key: the window's key only while the item's own is off
    // because the item or a menu above it is hidden.
    for (const auto& [item, key] : keptKeys_) {
        bool shown = item->isVisible();
        for (QAction* p : ParentsOf(item))
            shown = shown && p->isVisible();
        key->setEnabled(!shown);
    }
}

bool TForm1::KeyAllowed(const QAction* item) const {
    // Hidden reads as disabled in Qt; the menus here hide an item or a
    // sub-menu only to keep it out of sight, never to stop its command, so
    // only a shown item or menu that is disabled stops the key (the run
    // interlock disables the top items).
    std::vector<QAction*> chain = ParentsOf(item);
    chain.push_back(const_cast<QAction*>(item));
    return std::all_of(chain.begin(), chain.end(),
                       [](const QAction* a) { return !a->isVisible() || a->isEnabled(); });
}

void TForm1::RefreshForKey(const QKeySequence& key) {
    const auto it = keyItems_.find(key.toString().toStdString());
    if (it == keyItems_.end())
        return;
    // The menus above the item refresh as if they were opened now, top
    // first, as far as the user could open them, so the key finds the
    // item as its menu would show it.
    for (QAction* p : ParentsOf(it->second)) {
        if (!p->isVisible() || !p->isEnabled())
            break;
        Command(MenuItemHandler(p), p);
    }
}

void TForm1::keyPressEvent(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                         Qt::AltModifier | Qt::MetaModifier);
    switch (e->key()) {
    case Qt::Key_Escape:
        if (KufObj && (KufObj->Running || KufObj->SweepActive) && MainHooks.StopMeasurement)
            MainHooks.StopMeasurement();
        return;
    case Qt::Key_Space:
        Command("Sweep1Click", Item("Sweep1"));
        return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int dir = e->key() == Qt::Key_Left ? -1 : 1;
        if (mods == Qt::NoModifier) {
            if (MainHooks.MoveMarkerPoint)
                MainHooks.MoveMarkerPoint(dir);
        } else if (mods == Qt::ControlModifier) {
            if (MainHooks.MoveMarkerStep)
                MainHooks.MoveMarkerStep(dir);
        }
        return;
    }
    default:
        QMainWindow::keyPressEvent(e);
    }
}

bool TForm1::RunMenuKey(const QKeySequence& key) {
    const auto it = keyItems_.find(key.toString().toStdString());
    if (it == keyItems_.end())
        return false;
    RefreshForKey(key);
    QAction* item = it->second;
    const std::vector<QAction*> above = ParentsOf(item);
    const bool inSight =
        item->isVisible() &&
        std::all_of(above.begin(), above.end(), [](QAction* p) { return p->isVisible(); });
    // As the key acts in this window: the item's own key while it is in
    // sight, else the window's key kept for it.
    if (inSight) {
        if (!item->isEnabled() ||
            !std::all_of(above.begin(), above.end(), [](QAction* p) { return p->isEnabled(); }))
            return false;
        item->trigger();
        return true;
    }
    const auto kept = std::find_if(keptKeys_.begin(), keptKeys_.end(),
                                   [item](const auto& k) { return k.first == item; });
    if (kept == keptKeys_.end() || !kept->second->isEnabled() || !KeyAllowed(item))
        return false;
    Command(MenuItemHandler(item), item);
    return true;
}

QWidget* TForm1::ReturnOf(const QWidget* box) const {
    for (const auto& [shown, back] : modalReturns_)
        if (shown == box)
            return back;
    return nullptr;
}

QWidget* TForm1::ReturnWindow(QWidget* from, const QWidget* box) {
    std::erase_if(modalReturns_, [](const auto& r) { return !r.first; });
    // A box that closed in the meantime hands on to its own return.
    for (std::size_t hops = 0; from && !from->isVisible() && hops <= modalReturns_.size(); ++hops)
        from = ReturnOf(from);
    if (!from || from == box || !from->isVisible())
        from = isVisible() ? this : nullptr;
    // Only the box in front of the program may have the keyboard.
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != from ? nullptr : from;
}

void TForm1::focusInEvent(QFocusEvent* e) {
    QMainWindow::focusInEvent(e);
    // The frame passes the keyboard on to its active child, whose keys
    // (digits, arrows, Space, Esc) are the ones the user means.
    QMdiSubWindow* sub = MdiArea ? MdiArea->activeSubWindow() : nullptr;
    if (!sub && MdiArea && !MdiArea->subWindowList().isEmpty())
        sub = MdiArea->subWindowList().front();
    QWidget* child = sub ? sub->widget() : nullptr;
    if (child && child->isVisible() && child->isEnabled() && child->focusPolicy() != Qt::NoFocus)
        child->setFocus(e->reason());
}

namespace {

// An item of `window`'s own menus that takes `key` now.
QAction* OwnItem(const QWidget* window, const QKeySequence& key) {
    for (QAction* a : window->findChildren<QAction*>())
        if (a->isVisible() && a->isEnabled() && a->shortcuts().contains(key))
            return a;
    return nullptr;
}

} // namespace

bool TForm1::KeyOfOtherWindow(QWidget* receiver, QKeyEvent* e) {
    QWidget* window = receiver->window();
    const Qt::WindowType kind = window->windowType();
    if (window == this || kind == Qt::Popup || kind == Qt::ToolTip || !isVisible() ||
        QApplication::activeModalWidget())
        return false;
    const QKeySequence key(e->keyCombination());
    if (e->type() == QEvent::ShortcutOverride) {
        ownKey_ = {};
        // Qt offers the main window's keys in its tool windows too, so a key
        // that a tool window's own menu shares with the main menu would have
        // two owners and do nothing. The window's own menu goes first, then
        // the main menu; only what no control claimed gets this far.
        if (receiver != window || !keyItems_.contains(key.toString().toStdString()))
            return false;
        QAction* own = OwnItem(window, key);
        if (!own)
            return false;
        ownKey_ = {own, key};
        return true;
    }
    if (ownKey_.first && ownKey_.second == key) {
        QPointer<QAction> own = ownKey_.first;
        ownKey_ = {};
        if (own)
            own->trigger();
        return true;
    }
    // A key that no control of the window took (a control keeps what it
    // needs: typing, arrows, digits) is a key of the main menu.
    return receiver == window && RunMenuKey(key);
}

bool TForm1::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type type = e->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::Show &&
        type != QEvent::Hide)
        return QMainWindow::eventFilter(watched, e);
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return QMainWindow::eventFilter(watched, e);
    if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
        if (KeyOfOtherWindow(w, static_cast<QKeyEvent*>(e))) {
            e->accept();
            return true;
        }
    } else if (w->isWindow() && w->isModal() && !e->spontaneous()) {
        // The window that was active when a modal box opened is active again
        // when it closes, as the box was asked from it; left to itself the
        // desktop may give the keyboard to another window or to none. (The
        // desktop's own hiding and showing, as in minimising, is no closing.)
        if (type == QEvent::Show) {
            QWidget* back = ReturnWindow(QApplication::activeWindow(), w);
            std::erase_if(modalReturns_, [w](const auto& r) { return r.first == w; });
            modalReturns_.emplace_back(w, back);
        } else if (QWidget* back = ReturnWindow(ReturnOf(w), w)) {
            back->activateWindow();
        }
    }
    return QMainWindow::eventFilter(watched, e);
}
