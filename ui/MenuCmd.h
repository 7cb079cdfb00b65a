#pragma once
// A menu command as a command unit hands it to the main window: the name
// its items run ("SaveResClick") and its body, given the tag of the item
// that ran it (0 when run without an item). Widget-free, so the command
// units stay testable without a main window.

#include <functional>
#include <string>
#include <vector>

struct TMenuCommand {
    std::string Name;
    std::function<void(int tag)> Run;
};
using TMenuCommands = std::vector<TMenuCommand>;
