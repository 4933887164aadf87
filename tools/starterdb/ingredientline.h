#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace pomvale {

// An amount as a recipe states it. `unit` is "g" or "ml" for weights and volumes (already scaled, so "2 斤"
// arrives as 1000 g), otherwise the household unit word as written, normalised ("大勺" → "汤匙").
struct StatedAmount
{
    double value = 0.0;
    QString unit;

    bool IsWeight() const { return unit == u"g"; }
    bool IsVolume() const { return unit == u"ml"; }
};

// One ingredient read from one line of a recipe's ingredient list.
struct IngredientLine
{
    QString name;                       // the recipe's own name, cut before amounts, notes and parentheses
    std::optional<StatedAmount> amount; // none for "适量", "少许" and lines without a number and unit
    QString alias; // the food this one is the chosen option for ("如果 面条 选择了 挂面：150g": 面条)
};

// Whether a name is one the caller knows as an ingredient (to tell apart names written together).
using KnownName = std::function<bool(const QString&)>;

// Reads one `text_quantity` line ("- 洋葱 200g *份数", "- 鸡蛋 1 个", "- 盐 2 g、生抽 15 ml"). One serving:
// "份数" counts as 1. A range ("2-3 个", "5g-10g", "300g 至 500g") gives its midpoint. When a line states both
// a weight or volume and a household unit ("1 只（大约 300g）", "15g（一小块）"), the first weight or volume wins,
// since it needs no conversion. A line naming several ingredients, each with its own amount, gives several.
// A count without a unit after the name ("鸡蛋 2") is so many pieces ("个"); "1.5 // 1" is floor division. A line
// that begins with "如果" is a remark and gives nothing, unless it states the amount of a chosen option.
// "A、B 各 N" gives both A and B the amount N; `knownName` splits "AB 各 N" where A and B are known names.
QList<IngredientLine> ParseIngredientLine(const QString& textQuantity, const KnownName& knownName = {});

// The amounts that stand right before or after `name` in free text such as a cooking step ("加入 30g 豆瓣酱",
// "倒入开水 300ml"), in order. An amount elsewhere in the sentence belongs to another food and is not returned.
QList<StatedAmount> AmountsNextTo(const QString& text, const QString& name);

} // namespace pomvale
