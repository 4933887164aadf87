#include "ingredientline.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace pomvale {

namespace {

struct UnitWord
{
    const char16_t* word;
    const char16_t* unit; // "g", "ml" or the normalised household unit
    double factor;        // to grams or millilitres; 1 for household units
};

// Longest words first, so that "毫升" is not read as "升" and "千克" not as "克".
const UnitWord kUnits[] = {
    {u"毫升", u"ml", 1.0},   {u"千克", u"g", 1000.0}, {u"公斤", u"g", 1000.0}, {u"瓶盖", u"瓶盖", 1.0},
    {u"汤匙", u"汤匙", 1.0}, {u"茶匙", u"茶匙", 1.0}, {u"大勺", u"汤匙", 1.0}, {u"汤勺", u"汤匙", 1.0},
    {u"大匙", u"汤匙", 1.0}, {u"小勺", u"茶匙", 1.0}, {u"小匙", u"茶匙", 1.0}, {u"kg", u"g", 1000.0},
    {u"KG", u"g", 1000.0},   {u"Kg", u"g", 1000.0},   {u"cups", u"cup", 1.0},  {u"cup", u"cup", 1.0},
    {u"ml", u"ml", 1.0},     {u"mL", u"ml", 1.0},     {u"ML", u"ml", 1.0},     {u"Ml", u"ml", 1.0},
    {u"g", u"g", 1.0},       {u"G", u"g", 1.0},       {u"克", u"g", 1.0},      {u"斤", u"g", 500.0},
    {u"两", u"g", 50.0},     {u"升", u"ml", 1000.0},  {u"L", u"ml", 1000.0},   {u"l", u"ml", 1000.0},
    {u"勺", u"汤匙", 1.0},   {u"匙", u"汤匙", 1.0},   {u"个", u"个", 1.0},     {u"枚", u"个", 1.0},
    {u"只", u"只", 1.0},     {u"根", u"根", 1.0},     {u"瓣", u"瓣", 1.0},     {u"片", u"片", 1.0},
    {u"杯", u"杯", 1.0},     {u"颗", u"颗", 1.0},     {u"块", u"块", 1.0},     {u"条", u"条", 1.0},
    {u"棵", u"棵", 1.0},     {u"张", u"张", 1.0},     {u"把", u"把", 1.0},     {u"碗", u"碗", 1.0},
    {u"粒", u"粒", 1.0},     {u"段", u"段", 1.0},     {u"朵", u"朵", 1.0},     {u"头", u"头", 1.0},
    {u"袋", u"袋", 1.0},     {u"包", u"包", 1.0},     {u"盒", u"盒", 1.0},     {u"瓶", u"瓶", 1.0},
    {u"罐", u"罐", 1.0},     {u"节", u"节", 1.0},     {u"串", u"串", 1.0},     {u"株", u"株", 1.0},
    {u"撮", u"撮", 1.0},     {u"滴", u"滴", 1.0},
};

// Size words a household unit may carry ("一小块"); the unit is looked up with the size word first.
constexpr QStringView kSizeWords = u"小大中";
constexpr QStringView kChineseDigits = u"一二两三四五六七八九十半";
constexpr QStringView kRangeWords = u"-~～—至到";

struct Token
{
    qsizetype begin = 0;
    qsizetype end = 0; // one past the amount, unit included
    StatedAmount amount;
};

bool IsChineseDigit(QChar c)
{
    return kChineseDigits.contains(c);
}

// "2½ cup", "⅛ cup": the fraction characters of recipes written with US cups.
std::optional<double> VulgarFraction(QChar c)
{
    static const std::pair<char16_t, double> kFractions[] = {
        {u'½', 0.5}, {u'¼', 0.25}, {u'¾', 0.75}, {u'⅓', 1.0 / 3.0}, {u'⅔', 2.0 / 3.0}, {u'⅛', 0.125},
    };
    for (const auto& [character, value] : kFractions) {
        if (c == QChar(character)) {
            return value;
        }
    }
    return std::nullopt;
}

bool IsAsciiDigit(QChar c)
{
    return c.isDigit() && c.unicode() < 128;
}

std::optional<double> ChineseNumber(QStringView run)
{
    if (run == u"半") {
        return 0.5;
    }
    const auto digit = [](QChar c) -> int {
        const qsizetype index = QStringView(u"一二三四五六七八九").indexOf(c);
        if (index >= 0) {
            return int(index) + 1;
        }
        return c == u'两' ? 2 : -1;
    };
    const qsizetype ten = run.indexOf(u'十');
    if (ten < 0) {
        return run.size() == 1 && digit(run[0]) > 0 ? std::optional<double>(digit(run[0])) : std::nullopt;
    }
    // 十, 十五, 二十, 二十五
    const QStringView tens = run.left(ten);
    const QStringView ones = run.mid(ten + 1);
    if (tens.size() > 1 || ones.size() > 1) {
        return std::nullopt;
    }
    const int t = tens.isEmpty() ? 1 : digit(tens[0]);
    const int o = ones.isEmpty() ? 0 : digit(ones[0]);
    if (t <= 0 || o < 0) {
        return std::nullopt;
    }
    return 10.0 * t + o;
}

qsizetype SkipSpaces(QStringView text, qsizetype i)
{
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    return i;
}

// A number at i: ASCII decimal or fraction, or a run of Chinese numerals. Sets `end` past it.
std::optional<double> ReadNumber(QStringView text, qsizetype i, qsizetype* end)
{
    if (i >= text.size()) {
        return std::nullopt;
    }
    if (const std::optional<double> fraction = VulgarFraction(text[i])) {
        *end = i + 1;
        return fraction;
    }
    if (IsAsciiDigit(text[i])) {
        qsizetype j = i;
        while (j < text.size() && ((text[j].isDigit() && text[j].unicode() < 128) || text[j] == u'.')) {
            ++j;
        }
        bool ok = false;
        double value = text.mid(i, j - i).toDouble(&ok);
        if (!ok) {
            return std::nullopt;
        }
        if (j < text.size()) {
            if (const std::optional<double> fraction = VulgarFraction(text[j])) {
                value += *fraction;
                ++j;
            }
        }
        if (j + 1 < text.size() && text[j] == u'/' && text[j + 1].isDigit()) {
            qsizetype k = j + 1;
            while (k < text.size() && text[k].isDigit()) {
                ++k;
            }
            const double denominator = text.mid(j + 1, k - j - 1).toDouble();
            if (denominator > 0) {
                value /= denominator;
                j = k;
            }
        }
        // "份数*1.5 // 1": floor division, as the recipe's own formula for a whole count.
        qsizetype k = SkipSpaces(text, j);
        if (k + 2 < text.size() && text[k] == u'/' && text[k + 1] == u'/') {
            const qsizetype divisorStart = SkipSpaces(text, k + 2);
            qsizetype divisorEnd = divisorStart;
            while (divisorEnd < text.size() && text[divisorEnd].isDigit() && text[divisorEnd].unicode() < 128) {
                ++divisorEnd;
            }
            const double divisor = text.mid(divisorStart, divisorEnd - divisorStart).toDouble();
            if (divisor > 0) {
                value = std::floor(value / divisor);
                j = divisorEnd;
            }
        }
        *end = j;
        return value;
    }
    if (IsChineseDigit(text[i])) {
        qsizetype j = i;
        while (j < text.size() && IsChineseDigit(text[j])) {
            ++j;
        }
        // "两三个", "四五瓣": two neighbouring numerals are a range, read as its midpoint.
        const QStringView run = text.mid(i, j - i);
        if (run.size() >= 2) {
            const std::optional<double> low = ChineseNumber(run.mid(0, 1));
            const std::optional<double> high = ChineseNumber(run.mid(1, 1));
            if (low && high && *high == *low + 1.0 && *low >= 1.0) {
                *end = i + 2;
                return (*low + *high) / 2.0;
            }
        }
        // "两" directly after a number is the weight unit, not a numeral; a run ending in it is read shorter.
        if (const std::optional<double> value = ChineseNumber(text.mid(i, j - i))) {
            *end = j;
            return value;
        }
        if (j - i > 1) {
            if (const std::optional<double> shorter = ChineseNumber(text.mid(i, j - i - 1))) {
                *end = j - 1;
                return shorter;
            }
        }
    }
    return std::nullopt;
}

// A unit at i (after optional spaces). Sets `end` past it.
std::optional<UnitWord> ReadUnit(QStringView text, qsizetype i, qsizetype* end, QString* sizeWord)
{
    i = SkipSpaces(text, i);
    sizeWord->clear();
    qsizetype start = i;
    if (i + 1 < text.size() && kSizeWords.contains(text[i])) {
        // "小勺" and "大勺" are units of their own; any other size word only qualifies the unit after it.
        for (const UnitWord& unit : kUnits) {
            if (text.mid(i).startsWith(QStringView(unit.word))) {
                *end = i + QStringView(unit.word).size();
                return unit;
            }
        }
        *sizeWord = text[i];
        start = i + 1;
    }
    for (const UnitWord& unit : kUnits) {
        const QStringView word(unit.word);
        if (!text.mid(start).startsWith(word)) {
            continue;
        }
        const qsizetype after = start + word.size();
        // Latin unit letters must not run on into a word ("g" of "good", "l" of "lemon").
        if (word[0].unicode() < 128 && after < text.size() && text[after].isLetter() && text[after].unicode() < 128) {
            continue;
        }
        *end = after;
        return unit;
    }
    return std::nullopt;
}

// Every amount with a unit in the text, in order. Ranges give their midpoint; "a + b" of one unit their sum.
QList<Token> FindAmounts(QStringView text)
{
    QList<Token> tokens;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = 0;
        // A numeral inside a word ("五花肉", "十三香", "八角") is no amount: the unit check below rejects it.
        const bool startsNumber =
            IsAsciiDigit(text[i]) || IsChineseDigit(text[i]) || VulgarFraction(text[i]).has_value();
        const bool insideNumber = i > 0 && ((text[i - 1].isDigit() && text[i - 1].unicode() < 128) ||
                                            text[i - 1] == u'.' || text[i - 1] == u'/');
        std::optional<double> first = startsNumber && !insideNumber ? ReadNumber(text, i, &end) : std::nullopt;
        if (!first) {
            ++i;
            continue;
        }
        double value = *first;
        qsizetype j = end;
        QString size;
        std::optional<UnitWord> unit = ReadUnit(text, j, &end, &size);
        // "5g-10g", "300g 至 500g", "2-3 个"
        auto readSecond = [&](qsizetype from, bool unitAfter) -> bool {
            qsizetype k = SkipSpaces(text, from);
            if (k >= text.size() || !kRangeWords.contains(text[k])) {
                return false;
            }
            qsizetype numberEnd = 0;
            const std::optional<double> second = ReadNumber(text, SkipSpaces(text, k + 1), &numberEnd);
            if (!second) {
                return false;
            }
            if (unitAfter) {
                QString secondSize;
                qsizetype unitEnd = 0;
                const std::optional<UnitWord> secondUnit = ReadUnit(text, numberEnd, &unitEnd, &secondSize);
                if (!secondUnit) {
                    return false;
                }
                if (!unit) {
                    unit = secondUnit;
                    size = secondSize;
                } else if (QStringView(secondUnit->word) != QStringView(unit->word)) {
                    return false;
                }
                numberEnd = unitEnd;
            }
            value = (value + *second) / 2.0;
            end = numberEnd;
            return true;
        };
        if (unit) {
            readSecond(end, true);
        } else if (!readSecond(j, true)) {
            i = j;
            continue;
        }
        Token token;
        token.begin = i;
        token.amount.value = value * unit->factor;
        const QString normalised = QString::fromUtf16(unit->unit);
        token.amount.unit = normalised == u"g"_s || normalised == u"ml"_s ? normalised : size + normalised;
        // "5 ml + 2.5 ml * 份数": a fixed part plus a part per serving, one serving here.
        qsizetype k = SkipSpaces(text, end);
        if (k < text.size() && text[k] == u'+') {
            qsizetype numberEnd = 0;
            if (const std::optional<double> more = ReadNumber(text, SkipSpaces(text, k + 1), &numberEnd)) {
                QString moreSize;
                qsizetype unitEnd = 0;
                const std::optional<UnitWord> moreUnit = ReadUnit(text, numberEnd, &unitEnd, &moreSize);
                if (moreUnit && QStringView(moreUnit->unit) == QStringView(unit->unit) && moreSize == size) {
                    token.amount.value += *more * moreUnit->factor;
                    end = unitEnd;
                }
            }
        }
        token.end = end;
        // "二斤五两": a weight in two units written together is one weight.
        if (!tokens.isEmpty() && token.amount.IsWeight() && tokens.last().amount.IsWeight() &&
            tokens.last().end == token.begin) {
            tokens.last().amount.value += token.amount.value;
            tokens.last().end = token.end;
            i = end;
            continue;
        }
        tokens << token;
        i = end;
    }
    return tokens;
}

// "（每个约 20g）", "（每个土豆大约重 120g": the weight of one piece, not of all.
bool IsPerPiece(QStringView text, const Token& token)
{
    const qsizetype each = text.left(token.begin).lastIndexOf(u'每');
    if (each < 0 || token.begin - each > 12) {
        return false;
    }
    const QStringView between = text.mid(each, token.begin - each);
    return std::none_of(between.cbegin(), between.cend(),
                        [](QChar c) { return QStringView(u"，,；;、（(").contains(c); });
}

// The amount a line gives: its first weight or volume, which needs no conversion; else its first count. A weight of
// one piece ("3-4 个（每个约 200g）") counts for every piece, unless the line also gives the total ("共约 240g").
std::optional<StatedAmount> PreferredAmount(QStringView text, const QList<Token>& tokens)
{
    const Token* perPiece = nullptr;
    for (const Token& token : tokens) {
        if (token.amount.IsWeight() || token.amount.IsVolume()) {
            if (!IsPerPiece(text, token)) {
                return token.amount;
            }
            perPiece = perPiece ? perPiece : &token;
        }
    }
    if (tokens.isEmpty()) {
        return std::nullopt;
    }
    const Token& first = tokens.first();
    if (perPiece && !first.amount.IsWeight() && !first.amount.IsVolume()) {
        return StatedAmount{first.amount.value * perPiece->amount.value, perPiece->amount.unit};
    }
    return first.amount;
}

// "或" ends a name too: of "白糖或红糖" the first is taken, as with "五花肉/瘦肉".
constexpr QStringView kNameStops = u"（([【=:：，,、*×；;。/!！?？~或";
const QStringList kTrailingWords = {u"大约"_s, u"约"_s,   u"适量"_s, u"少许"_s,
                                    u"少量"_s, u"若干"_s, u"可选"_s, u"用量"_s};

// The name at the start of a segment, after any amount that comes first ("一个鸡蛋").
QString ReadName(QStringView text, const QList<Token>& tokens)
{
    qsizetype i = SkipSpaces(text, 0);
    for (const Token& token : tokens) {
        if (token.begin == i) {
            i = SkipSpaces(text, token.end);
            // "10g 的干紫菜"
            if (i < text.size() && text[i] == u'的') {
                i = SkipSpaces(text, i + 1);
            }
        }
    }
    qsizetype end = i;
    while (end < text.size() && !text[end].isSpace() && !kNameStops.contains(text[end]) &&
           !(text[end].isDigit() && text[end].unicode() < 128)) {
        bool amountStarts = false;
        for (const Token& token : tokens) {
            amountStarts = amountStarts || token.begin == end;
        }
        if (amountStarts) {
            break;
        }
        ++end;
    }
    QString name = text.mid(i, end - i).toString();
    for (const QString& word : kTrailingWords) {
        const qsizetype at = name.indexOf(word);
        if (at > 0) {
            name.truncate(at);
        }
    }
    // "肉量 = 200g", "土豆数量 = 1 个", "茄子的数量": the quantity of the named food.
    for (const QString& suffix : {u"的数量"_s, u"数量"_s, u"量"_s}) {
        if (name.size() > suffix.size() && name.endsWith(suffix)) {
            name.chop(suffix.size());
            break;
        }
    }
    return name;
}

// Splits at list separators outside parentheses.
QList<QStringView> Segments(QStringView text)
{
    QList<QStringView> segments;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'（' || c == u'(') {
            ++depth;
        } else if ((c == u'）' || c == u')') && depth > 0) {
            --depth;
        } else if (depth == 0 && QStringView(u"、，,；;").contains(c)) {
            segments << text.mid(start, i - start);
            start = i + 1;
        }
    }
    segments << text.mid(start);
    return segments;
}

bool StartsWithAmount(QStringView segment, const QList<Token>& tokens)
{
    return !tokens.isEmpty() && tokens.first().begin == SkipSpaces(segment, 0);
}

// A count without a unit right after the name ("鸡蛋 2", "鸡蛋 （1.5 // 1 向下取整）"): so many pieces. Only when
// nothing after the number could be a unit or a word of its own ("菜码 4-10 种" is no count).
std::optional<StatedAmount> BareCount(QStringView text, const QString& name)
{
    qsizetype i = text.indexOf(name);
    if (i < 0) {
        return std::nullopt;
    }
    i += name.size();
    while (i < text.size() && (text[i].isSpace() || QStringView(u"（(:：=").contains(text[i]))) {
        ++i;
    }
    qsizetype end = 0;
    std::optional<double> value = ReadNumber(text, i, &end);
    if (!value) {
        return std::nullopt;
    }
    qsizetype k = SkipSpaces(text, end);
    if (k < text.size() && kRangeWords.contains(text[k])) {
        qsizetype secondEnd = 0;
        const std::optional<double> second = ReadNumber(text, SkipSpaces(text, k + 1), &secondEnd);
        if (!second) {
            return std::nullopt;
        }
        value = (*value + *second) / 2.0;
        k = SkipSpaces(text, secondEnd);
    }
    const bool ends =
        k >= text.size() || QStringView(u"，,、）);；。").contains(text[k]) || text.mid(k).startsWith(u"向下取整");
    if (!ends || *value <= 0.0) {
        return std::nullopt;
    }
    return StatedAmount{*value, u"个"_s};
}

// "青椒，甜椒 各 2 个", "葱花、姜各 10g", "菜椒甜椒各一个，各 50g": every food named right before "各" has the amount
// after it (of several, the weight, as everywhere). A food with an amount of its own earlier in the line keeps it.
// Names written together without a separator ("菜椒甜椒") are told apart by the names the caller knows.
std::optional<QList<IngredientLine>> ReadEach(const QString& text, const KnownName& known)
{
    qsizetype at = -1;
    for (qsizetype i = text.indexOf(u'各'); i > 0 && at < 0; i = text.indexOf(u'各', i + 1)) {
        const QStringView after = QStringView(text).mid(i + 1);
        const QList<Token> tokens = FindAmounts(after);
        if (!tokens.isEmpty() && tokens.first().begin == SkipSpaces(after, 0)) {
            at = i;
        }
    }
    if (at < 0) {
        return std::nullopt;
    }
    const QStringView afterEach = QStringView(text).mid(at + 1);
    const std::optional<StatedAmount> each = PreferredAmount(afterEach, FindAmounts(afterEach));
    QList<IngredientLine> lines;
    qsizetype sharedFrom = 0; // the foods after the last one with an amount of its own share the amount
    for (QStringView segment : Segments(QStringView(text).left(at))) {
        for (QStringView piece : segment.split(u'和')) {
            const QList<Token> tokens = FindAmounts(piece);
            const QString name = ReadName(piece, tokens);
            if (name.isEmpty()) {
                continue;
            }
            lines << IngredientLine{name, PreferredAmount(piece, tokens), {}};
            if (!tokens.isEmpty()) {
                sharedFrom = lines.size();
            }
        }
    }
    QList<IngredientLine> shared;
    for (qsizetype i = sharedFrom; i < lines.size(); ++i) {
        const QString& name = lines.at(i).name;
        QStringList names{name};
        for (qsizetype k = 1; known && !known(name) && k < name.size(); ++k) {
            if (known(name.left(k)) && known(name.mid(k))) {
                names = QStringList{name.left(k), name.mid(k)};
                break;
            }
        }
        for (const QString& one : names) {
            shared << IngredientLine{one, each, {}};
        }
    }
    lines.resize(sharedFrom);
    return lines + shared;
}

// "如果 面条 选择了 挂面 ：150g": the amount of the option named, which stands for the food named first.
std::optional<IngredientLine> ReadChoice(const QString& text)
{
    static const QStringList chosen = {u"选择了"_s, u"选择"_s, u"选用了"_s, u"选用"_s, u"用"_s};
    for (const QString& word : chosen) {
        const qsizetype at = text.indexOf(word);
        if (at < 0) {
            continue;
        }
        const QString after = text.mid(at + word.size());
        const QList<Token> tokens = FindAmounts(after);
        const QString name = ReadName(after, tokens);
        if (name.isEmpty() || tokens.isEmpty()) {
            return std::nullopt;
        }
        IngredientLine line{name, PreferredAmount(after, tokens), {}};
        const qsizetype prefix = text.startsWith(u"如果"_s) ? 2 : 1;
        const QString condition = text.mid(prefix, at - prefix);
        line.alias = ReadName(condition, FindAmounts(condition));
        return line;
    }
    return std::nullopt;
}

} // namespace

QList<IngredientLine> ParseIngredientLine(const QString& textQuantity, const KnownName& knownName)
{
    QString text;
    // Emoji and markdown marks decorate some names ("🥛 牛奶", "`开水`"); they are no part of the name.
    for (const QChar c : textQuantity) {
        if (!c.isSurrogate() && c.category() != QChar::Symbol_Other && c != u'`') {
            text += c;
        }
    }
    text = text.trimmed();
    if (text.startsWith(u'-')) {
        text = text.mid(1).trimmed();
    }
    for (const QString& label : {u"主料"_s, u"辅料"_s, u"调料"_s}) {
        if (text.startsWith(label + u'：') || text.startsWith(label + u':')) {
            text = text.mid(label.size() + 1).trimmed();
        }
    }
    // "盐量 = 兔肉斤数 * 2 克" scales with another ingredient's weight; no amount can be read from it.
    const bool relative = text.contains(u"斤数"_s);
    // One serving: "*份数", "份数 *", "份数*2 个" all leave just the amount. A '*' also marks emphasis.
    text.replace(u"份数"_s, u" "_s);
    text.replace(u'*', u' ');
    text.replace(u'×', u' ');
    text.replace(u'\\', u' ');
    // "1 : 1 蔗糖糖浆 30~40 克": a mixing ratio before the name is part of the name's description.
    static const QRegularExpression ratio(u"^\\d+\\s*[:：]\\s*\\d+\\s*"_s);
    text.remove(ratio);
    // "草莓糖浆:", "原料：": the heading of a part of the list, no ingredient.
    if (text.endsWith(u':') || text.endsWith(u'：')) {
        return {};
    }
    // A line that begins with a condition is a cook's remark ("如果觉得酱料较为清淡，可以加入 2 至 5 克盐"), unless
    // it gives the amount of one option ("如果 面条 选择了 挂面：150g").
    if (text.startsWith(u"如果"_s) || text.startsWith(u"若"_s)) {
        if (const std::optional<IngredientLine> choice = ReadChoice(text.simplified())) {
            return {*choice};
        }
        return {};
    }
    if (std::optional<QList<IngredientLine>> each = ReadEach(text, knownName)) {
        return *each;
    }

    QList<IngredientLine> lines;
    const QList<QStringView> segments = Segments(text);
    // Segments that each name an ingredient with an amount of its own, with the amounts found in them.
    QList<std::pair<QStringView, QList<Token>>> named;
    // Words of a cook's remark ("根据个人口味加减 ±5g"), which names no ingredient of its own.
    static const QStringList remarkWords = {u"根据"_s, u"如果"_s, u"可以"_s, u"建议"_s, u"最多"_s,
                                            u"加减"_s, u"口味"_s, u"即可"_s, u"不"_s};
    for (QStringView segment : segments) {
        const QList<Token> tokens = FindAmounts(segment);
        const QString name = ReadName(segment, tokens);
        const bool remark = std::any_of(remarkWords.cbegin(), remarkWords.cend(),
                                        [&name](const QString& word) { return name.contains(word); });
        if (!tokens.isEmpty() && !StartsWithAmount(segment, tokens) && !name.isEmpty() && !remark) {
            named.append({segment, tokens});
        }
    }
    if (named.size() >= 2) {
        for (const auto& [segment, tokens] : named) {
            lines << IngredientLine{ReadName(segment, tokens), PreferredAmount(segment, tokens), {}};
        }
        return lines;
    }
    const QList<Token> tokens = FindAmounts(text);
    const QString name = ReadName(text, tokens);
    if (!name.isEmpty()) {
        std::optional<StatedAmount> amount = PreferredAmount(text, tokens);
        if (!amount && !relative) {
            amount = BareCount(text, name);
        }
        lines << IngredientLine{name, relative ? std::nullopt : amount, {}};
    }
    return lines;
}

QList<StatedAmount> AmountsNextTo(const QString& text, const QString& name)
{
    QList<StatedAmount> amounts;
    if (name.isEmpty()) {
        return amounts;
    }
    const QList<Token> tokens = FindAmounts(text);
    for (const Token& token : tokens) {
        // "加入 30g 豆瓣酱", "放入 500 克的排骨", "倒入开水 300ml", "姜 50g"
        qsizetype after = SkipSpaces(text, token.end);
        if (text.mid(after).startsWith(u'的')) {
            after = SkipSpaces(text, after + 1);
        }
        bool next = text.mid(after).startsWith(name);
        qsizetype before = token.begin;
        while (before > 0 && text[before - 1].isSpace()) {
            --before;
        }
        for (const QString& word : {u"约"_s, u"大约"_s}) {
            if (!next && before >= word.size() && text.mid(before - word.size(), word.size()) == word) {
                before -= word.size();
                while (before > 0 && text[before - 1].isSpace()) {
                    --before;
                }
            }
        }
        const bool previous = before >= name.size() && text.mid(before - name.size(), name.size()) == name;
        if (next || previous) {
            amounts << token.amount;
        }
    }
    return amounts;
}

} // namespace pomvale
