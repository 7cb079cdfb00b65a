#pragma once
// Pictures of the tool bar's glyph buttons: the desktop theme's icon where
// one fits the button, otherwise a small icon of ours from the program's
// resources, so that every glyph button shows a picture on any desktop.

#include <QIcon>

#include <string>

// The icon of a glyph button by its component name ("sbRun1"); a null icon
// for buttons whose face is text.
QIcon ToolIcon(const std::string& button);
