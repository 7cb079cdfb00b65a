#pragma once
// The lines of a text whose lines are separated by CR LF (a last line
// without one included, so "a\r\n" gives "a" and "").

#include <string>
#include <vector>

inline std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find("\r\n", from);
        out.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return out;
        from = at + 2;
    }
}
