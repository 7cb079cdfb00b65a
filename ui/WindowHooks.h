#pragma once
// Hooks that reach the main window. A unit that installs one for a window
// does it through InstallWindowHook: when that window goes, the hook is
// emptied again (it then does nothing, as before it was installed), unless
// another window has installed its own in the meantime.

#include "ui/Main.h"

#include <functional>
#include <utility>

// A hook's callable tagged with the window it was installed for.
template <class Fn> struct TWindowHook {
    const TForm1* Owner;
    Fn Call;
    template <class... A> decltype(auto) operator()(A&&... args) const {
        return Call(std::forward<A>(args)...);
    }
};

// `slot` := `fn` for `window`; `slot` must outlive the window (the hook
// tables are globals).
template <class Sig, class Fn>
void InstallWindowHook(TForm1& window, std::function<Sig>& slot, Fn fn) {
    slot = TWindowHook<Fn>{&window, std::move(fn)};
    window.AtDestroy([&slot, owner = &window] {
        const auto* hook = slot.template target<TWindowHook<Fn>>();
        if (hook && hook->Owner == owner)
            slot = nullptr;
    });
}
