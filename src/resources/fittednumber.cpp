#include "fittednumber.h"

#include "data/valueconv.h"

#include <QFontMetrics>

#include <cmath>

using namespace Qt::StringLiterals;

namespace pomvale {

namespace {

// The most significant digits a plain decimal text shows (NumberToText's limit).
constexpr int kMostDigits = 12;

// The value rounded to `digits` significant digits, in plain notation; none when the rounding would change the
// digits before the point, which would show a different number of the same look.
std::optional<QString> PlainForm(double value, int digits)
{
    const double magnitude = std::fabs(value);
    const int wholeDigits = magnitude < 1.0 ? 0 : int(std::floor(std::log10(magnitude))) + 1;
    if (wholeDigits > digits) {
        return std::nullopt;
    }
    return NumberToText(QString::number(value, 'g', digits).toDouble());
}

QString ScientificForm(double value, int digits)
{
    QString text = QString::number(value, 'E', digits - 1);
    // 1.2300E+14 says no more than 1.23E+14.
    const qsizetype exponent = text.indexOf(u'E');
    QString mantissa = text.left(exponent);
    if (mantissa.contains(u'.')) {
        while (mantissa.endsWith(u'0')) {
            mantissa.chop(1);
        }
        if (mantissa.endsWith(u'.')) {
            mantissa.chop(1);
        }
    }
    return mantissa + text.mid(exponent);
}

} // namespace

QString FitNumberText(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    const std::optional<double> value = ParseNumber(text);
    if (!value) {
        return text;
    }
    const auto fits = [&](const QString& form) { return metrics.horizontalAdvance(form) <= width; };
    for (int digits = kMostDigits; digits >= 1; --digits) {
        if (const std::optional<QString> plain = PlainForm(*value, digits); plain && fits(*plain)) {
            return *plain;
        }
        if (const QString scientific = ScientificForm(*value, digits); fits(scientific)) {
            return scientific;
        }
    }
    // Narrower than any number: the shortest form, which the unit clips as it must.
    return ScientificForm(*value, 1);
}

} // namespace pomvale
