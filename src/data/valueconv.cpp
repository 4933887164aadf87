#include "valueconv.h"

#include <QLocale>

#include <array>
#include <charconv>
#include <cmath>

namespace pomvale {

namespace {
constexpr int kSignificantDigits = 12;
}

QString NumberToText(double value)
{
    if (!std::isfinite(value)) {
        return {};
    }
    // Round to the significant digits first, then print the shortest fixed form that reads back as that value.
    std::array<char, 64> buffer{};
    auto rounded = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific,
                                 kSignificantDigits - 1);
    double cleaned = 0.0;
    std::from_chars(buffer.data(), rounded.ptr, cleaned);
    if (cleaned == 0.0) {
        cleaned = 0.0; // no "-0"
    }
    std::array<char, 512> plain{};
    auto written = std::to_chars(plain.data(), plain.data() + plain.size(), cleaned, std::chars_format::fixed);
    return QString::fromLatin1(plain.data(), written.ptr - plain.data());
}

std::optional<double> ParseNumber(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

double TextToNumber(const QString& text)
{
    return ParseNumber(text).value_or(0.0);
}

QString ValueToText(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return NumberToText(value.toDouble());
    default:
        return value.toString();
    }
}

std::optional<double> ValueToAmount(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    if (value.typeId() == QMetaType::QString) {
        return ParseNumber(value.toString());
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

double ValueToNumber(const QVariant& value)
{
    // A stored infinity or NaN is no amount of anything; it must not spread into totals.
    return ValueToAmount(value).value_or(0.0);
}

} // namespace pomvale
