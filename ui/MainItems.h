#pragma once
// Shorthands that the main window's menu refreshes share (Main.cpp and
// MainStates.cpp): the fixed caption words, the modules and access to items
// by name.

#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/gen_m.h"
#include "ui/Main.h"

#include <QAction>

#include <cstddef>
#include <string>

namespace MainItems {

inline const char* YesNo(bool b) {
    return b ? "YES" : "NO";
}
inline const char* OffOn(bool b) {
    return b ? "ON" : "OFF";
}

// Entry i of a word table; "" outside it, so a bad value never reads past.
template <std::size_t N> const char* Word(const char* const (&table)[N], int i) {
    return i >= 0 && static_cast<std::size_t>(i) < N ? table[i] : "";
}

inline bool IsTdr() {
    return TdrDisplayShown();
}
inline TRefl* Refl() {
    return KufObj ? KufObj->Refl.get() : nullptr;
}
inline TSpe* Spe() {
    return KufObj ? KufObj->Spe.get() : nullptr;
}
inline TSkalar* Sca() {
    return KufObj ? KufObj->Skalar.get() : nullptr;
}
inline TGen* Gen(int i) {
    return KufObj ? KufObj->Gen[static_cast<std::size_t>(i)].get() : nullptr;
}
inline bool Present(const TDev* d) {
    return d && d->Present;
}

struct TItems {
    TForm1& f;
    QAction* operator()(const char* name) const { return f.Item(name); }
    void Cap(const char* name, const std::string& caption) const {
        f.Item(name)->setText(QString::fromLatin1(caption.c_str()));
    }
    void Check(const char* name, bool on) const {
        QAction* a = f.Item(name);
        a->setCheckable(true);
        a->setChecked(on);
    }
    void Enable(const char* name, bool on) const { f.Item(name)->setEnabled(on); }
    void Show(const char* name, bool on) const { f.Item(name)->setVisible(on); }
};

} // namespace MainItems
