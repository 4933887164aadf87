#pragma once

#include <QString>

namespace pomvale {

// A stored text may be of any length. Laying out megabytes stalls the window, so what a unit shows stops at a
// length no real recipe or note reaches, with an ellipsis; the program still reads the full text where it
// uses it (lookups, saving).
inline constexpr qsizetype kShownTextLength = 20000;
// List rows and grid cells show a name on one line.
inline constexpr qsizetype kShownNameLength = 200;

QString ShortenedText(const QString& text, qsizetype length = kShownTextLength);

} // namespace pomvale
