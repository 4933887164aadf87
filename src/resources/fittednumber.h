#pragma once

#include <QString>

class QFontMetrics;

namespace pomvale {

// A stored value as it fits a unit `width` pixels wide in that font: the text itself when it fits; for a number
// that does not, the form that keeps most significant digits and fits, plain (0.000123457) or scientific
// (1.2346E+14), never a number cut short. A text that is no number comes back as it is. Used wherever a narrow
// unit shows a stored number: the nutrient panel's values and the ranking's figures.
QString FitNumberText(const QString& text, const QFontMetrics& metrics, int width);

} // namespace pomvale
