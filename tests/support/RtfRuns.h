#pragma once
// Text runs written briefly, and shown as one comparable string, for the
// memo's and the Rich Text Format tests.

#include "ui/RtfText.h"

#include <cstdint>
#include <string>
#include <vector>

inline TRtfRun R(const char* text, const char* font = "Arial", int hp = 20, bool b = false,
                 bool i = false, bool u = false, uint32_t colour = RtfAutoColour) {
    TRtfRun r;
    r.Text = QString::fromUtf8(text);
    r.Font = font;
    r.HalfPoints = hp;
    r.Bold = b;
    r.Italic = i;
    r.Underline = u;
    r.Colour = colour;
    return r;
}

inline std::string Show(const std::vector<TRtfRun>& runs) {
    std::string s;
    for (const TRtfRun& r : runs)
        s += "[" + r.Text.toStdString() + "|" + r.Font.toStdString() + "|" +
             std::to_string(r.HalfPoints) + (r.Bold ? "|b" : "") + (r.Italic ? "|i" : "") +
             (r.Underline ? "|u" : "") + "|" +
             (r.Colour == RtfAutoColour ? std::string("auto") : std::to_string(r.Colour)) + "]";
    return s;
}
