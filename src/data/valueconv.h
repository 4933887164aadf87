#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace pomvale {

// Plain decimal notation: never an exponent, no trailing zeros, and enough digits that trace nutrients such
// as 0.00017 survive. Floating-point noise below twelve significant digits is dropped, so 0.1 + 0.2 shows 0.3.
QString NumberToText(double value);

// Reads a decimal number in the C locale; surrounding spaces are allowed. Nothing for a text that is not one.
std::optional<double> ParseNumber(const QString& text);

// A text taken as a number: the empty text, and any text that does not read as a number, give 0.
double TextToNumber(const QString& text);

// A value read from a result turned into text: texts as they are, numbers in plain decimal notation,
// an empty value (no row, NULL, no such column) as the empty text.
QString ValueToText(const QVariant& value);

// A value read from a result turned into a number; an empty value, and one that is not finite, give 0.
double ValueToNumber(const QVariant& value);

// A value read from a result as an amount of something: nothing for an empty value, a text that is no number and
// a number that is not finite, where ValueToNumber() would give 0. A total that counts such a value is no more than
// a lower bound.
std::optional<double> ValueToAmount(const QVariant& value);

} // namespace pomvale
