#pragma once
// Feeds the lines of a setup-section text to a key handler as the setup
// reader does: CR LF or LF lines, headers, comments and empty lines skipped,
// each line split at its first "=".

#include "core/NewStr.h"

#include <sstream>
#include <string>

template <class Handler> void FeedSection(const std::string& text, Handler handler) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '[')
            continue;
        std::string key;
        SplitKeyValue(line, key);
        handler(key, line);
    }
}
