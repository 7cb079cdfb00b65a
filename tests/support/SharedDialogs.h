#pragma once
// The shared dialogs (Dmodul1) for a test that does not create the program's
// globals: made when missing, freed again only when this made them.
//
//     SharedDialogsUp dialogs;
//     PromptScript script;
//     script.File("/tmp/a.gra");
//     ... code that borrows Dmodul1->SaveDlg1 ...

#include "ui/Dmodul.h"

class SharedDialogsUp {
  public:
    SharedDialogsUp() : own_(!Dmodul1) { CreateDmodul1(); }
    ~SharedDialogsUp() {
        if (own_)
            FreeDmodul1();
    }
    SharedDialogsUp(const SharedDialogsUp&) = delete;
    SharedDialogsUp& operator=(const SharedDialogsUp&) = delete;

  private:
    bool own_;
};
