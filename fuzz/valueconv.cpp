// Fuzz target for the number conversions. Whatever the text, ParseNumber and TextToNumber agree; every number
// NumberToText writes is plain decimal notation that reads back as the same number to twelve significant digits
// and writes again as the same text. The input is read both as a text and, from its first eight bytes, as a double.
#include "data/valueconv.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void CheckWritten(double value)
{
    const QString text = pomvale::NumberToText(value);
    if (!std::isfinite(value)) {
        Require(text.isEmpty());
        return;
    }
    for (const QChar c : text) {
        Require(c.isDigit() || c == u'-' || c == u'.');
    }
    const std::optional<double> back = pomvale::ParseNumber(text);
    Require(back.has_value());
    Require(std::fabs(*back - value) <= std::fabs(value) * 1e-11 + 2 * std::numeric_limits<double>::denorm_min());
    Require(pomvale::NumberToText(*back) == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<double> parsed = pomvale::ParseNumber(text);
    Require(!parsed || std::isfinite(*parsed));
    Require(pomvale::TextToNumber(text) == parsed.value_or(0.0));
    if (parsed) {
        CheckWritten(*parsed);
    }
    if (size >= sizeof(double)) {
        double raw = 0.0;
        std::memcpy(&raw, data, sizeof raw);
        CheckWritten(raw);
    }
    return 0;
}
