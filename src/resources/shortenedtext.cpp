#include "shortenedtext.h"

namespace pomvale {

QString ShortenedText(const QString& text, qsizetype length)
{
    if (text.size() <= length) {
        return text;
    }
    // Never split a surrogate pair: half a character would show as a box.
    qsizetype cut = length;
    if (text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return text.left(cut) + QChar(0x2026);
}

} // namespace pomvale
