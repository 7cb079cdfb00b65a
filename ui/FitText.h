#pragma once
// Boxes sized for the longest text they show, measured with their own font
// and the frame and margins the widget style draws around it, so that a value
// is never shown with its first digits scrolled away.

#include <string>
#include <vector>

class QFont;
class QHeaderView;
class QLineEdit;
class QString;

// The least width at which `edit` shows `text` whole in `font`.
int EditWidthFor(const QLineEdit* edit, const QString& text, const QFont& font);
// Makes `edit` at least wide enough for `longest` in its own font, or in
// bold as well when the edit shows results in bold.
void FitEditTo(QLineEdit* edit, const QString& longest, bool alsoBold = false);
// The same for the widest of `texts` (8-bit texts of the program).
void FitEditTo(QLineEdit* edit, const std::vector<std::string>& texts);

// The least width at which a section of the horizontal header `h` shows
// its title whole, with the margins the style draws around it.
int ColumnTitleWidth(const QHeaderView* h, int section);

// The widest texts FloatToText3 writes: a sign with four digits and three
// decimals, or a sign with four digits and a two-digit exponent.
std::vector<std::string> Text3Extremes();
// The widest texts FreToText writes over the whole count range.
std::vector<std::string> FreTextExtremes(bool blank);
