#include "recipeplan.h"

#include "composer/nutrienttotals.h"
#include "data/valueconv.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace pomvale {

namespace {

const QStringList kSeasoningCategories = {u"调味品"_s, u"油脂"_s, u"糖及甜味"_s};

// Main ingredients: the heaviest one and every other within half its weight.
constexpr double kMainShareOfHeaviest = 0.5;

// A grams figure as the entry text shows it and the totals use it: to 0.1 g, so both agree.
double RoundGrams(double grams)
{
    return std::round(grams * 10.0) / 10.0;
}

// An ingredient as the library knows it (its row, category, water, seasoning), before anything is weighed.
PlannedIngredient DescribeIngredient(const QString& name, const IngredientTarget* target, const StarterData& data)
{
    PlannedIngredient ingredient;
    ingredient.name = name;
    if (target) {
        ingredient.target = *target;
        if (target->HasData()) {
            const LibraryFood* food = data.FoodByUid(target->uid);
            ingredient.libraryName = food->name;
            ingredient.category = food->category;
        } else if (target->quality == IngredientTarget::Quality::NoData) {
            const NoDataFood* food = data.NoDataByName(target->noDataName);
            ingredient.libraryName = food->name;
            ingredient.category = food->category;
        }
    }
    ingredient.water = target && target->quality == IngredientTarget::Quality::Water;
    ingredient.seasoning = target ? kSeasoningCategories.contains(ingredient.category) : LooksLikeSeasoning(name);
    return ingredient;
}

} // namespace

bool SharesNamesake(const QString& recipeName, const QString& ingredientName)
{
    if (recipeName.contains(ingredientName)) {
        return true;
    }
    for (qsizetype i = 0; i + 2 <= ingredientName.size(); ++i) {
        if (recipeName.contains(ingredientName.mid(i, 2))) {
            return true;
        }
    }
    return false;
}

bool LooksLikeSeasoning(const QString& name)
{
    static const QStringList contains = {u"盐"_s,   u"酱"_s,   u"鸡精"_s, u"味精"_s, u"料酒"_s,
                                         u"香料"_s, u"调料"_s, u"花椒"_s, u"胡椒"_s, u"孜然"_s};
    static const QStringList endings = {u"油"_s, u"醋"_s, u"糖"_s, u"粉"_s};
    static const QStringList notSeasoning = {u"米粉"_s, u"粉丝"_s, u"面粉"_s, u"淀粉"_s, u"奶粉"_s, u"藕粉"_s};
    for (const QString& word : notSeasoning) {
        if (name.endsWith(word)) {
            return false;
        }
    }
    return std::any_of(contains.cbegin(), contains.cend(), [&name](const QString& w) { return name.contains(w); }) ||
           std::any_of(endings.cbegin(), endings.cend(), [&name](const QString& w) { return name.endsWith(w); });
}

bool IsSpicy(const QString& name)
{
    static const QStringList words = {u"辣"_s,     u"花椒"_s,   u"麻椒"_s, u"藤椒"_s,     u"小米椒"_s, u"朝天椒"_s,
                                      u"美人椒"_s, u"二荆条"_s, u"尖椒"_s, u"杭椒"_s,     u"线椒"_s,   u"泡椒"_s,
                                      u"野山椒"_s, u"剁椒"_s,   u"豆瓣"_s, u"火锅底料"_s, u"老干妈"_s, u"灯笼椒"_s};
    return std::any_of(words.cbegin(), words.cend(), [&name](const QString& w) { return name.contains(w); });
}

RecipePlan PlanRecipe(const QJsonObject& recipe, const StarterData& data)
{
    RecipePlan plan;
    plan.name = recipe.value(u"name"_s).toString();
    if (plan.name.endsWith(u"的做法"_s)) {
        plan.name.chop(3);
    }
    plan.name = plan.name.trimmed();
    plan.source = recipe.value(u"source_path"_s).toString();
    plan.difficulty = recipe.value(u"difficulty"_s).toInt();
    plan.method = CookingMethod(recipe);

    // The list names every ingredient twice: first bare names, then the same with amounts. The second list
    // begins at the first line that states an amount; a line repeated word for word is the first list's copy.
    const QJsonArray lines = recipe.value(u"ingredients"_s).toArray();
    qsizetype first = -1;
    QList<QList<IngredientLine>> parsed;
    for (const QJsonValue& line : lines) {
        parsed << ParseIngredientLine(line.toObject().value(u"text_quantity"_s).toString());
        if (first < 0 && std::any_of(parsed.last().cbegin(), parsed.last().cend(),
                                     [](const IngredientLine& l) { return l.amount.has_value(); })) {
            first = parsed.size() - 1;
        }
    }
    if (first < 0) {
        plan.verdict = RecipePlan::Verdict::NoAmounts;
        return plan;
    }
    QSet<QString> seenLines;
    for (qsizetype i = first; i < lines.size(); ++i) {
        const QString text = lines.at(i).toObject().value(u"text_quantity"_s).toString().trimmed();
        if (seenLines.contains(text)) {
            continue;
        }
        seenLines.insert(text);
        for (const IngredientLine& line : parsed.at(i)) {
            const IngredientTarget* target = data.Target(line.name);
            if (target && target->quality == IngredientTarget::Quality::Ignore) {
                continue;
            }
            std::optional<double> grams;
            if (line.amount) {
                grams = data.Grams(*line.amount, line.name, target ? target->uid : QString());
            }
            auto existing = std::find_if(plan.ingredients.begin(), plan.ingredients.end(),
                                         [&line](const PlannedIngredient& p) { return p.name == line.name; });
            if (existing == plan.ingredients.end()) {
                plan.ingredients << DescribeIngredient(line.name, target, data);
                existing = plan.ingredients.end() - 1;
            }
            // The same ingredient twice in the amounts list ("葱白 25g", "葱绿 10g") is one entry.
            existing->statedAmount = existing->statedAmount || line.amount.has_value();
            if (grams) {
                existing->grams = existing->grams.value_or(0.0) + *grams;
            }
        }
    }
    for (PlannedIngredient& ingredient : plan.ingredients) {
        if (ingredient.grams) {
            ingredient.grams = RoundGrams(*ingredient.grams);
            plan.parsedGrams += *ingredient.grams;
            if (ingredient.Matched()) {
                plan.matchedGrams += *ingredient.grams;
            }
        } else if (ingredient.statedAmount) {
            ++plan.unweighed;
        }
    }
    // A dish whose namesake ("红烧鱼" and its 鱼, "麻婆豆腐" and its 内脂豆腐) has no weight would be stored as
    // its garnish and seasonings. The names-only list counts too: a food named there and never weighed.
    bool namesakeUnweighed =
        std::any_of(plan.ingredients.cbegin(), plan.ingredients.cend(), [&plan](const PlannedIngredient& i) {
            return !i.grams && !i.seasoning && !i.water && SharesNamesake(plan.name, i.name);
        });
    for (qsizetype i = 0; i < first && !namesakeUnweighed; ++i) {
        for (const IngredientLine& line : parsed.at(i)) {
            const IngredientTarget* target = data.Target(line.name);
            const PlannedIngredient bare = DescribeIngredient(line.name, target, data);
            const bool food = !bare.water && !(target && target->quality == IngredientTarget::Quality::Ignore);
            const bool weighed =
                std::any_of(plan.ingredients.cbegin(), plan.ingredients.cend(), [&line](const PlannedIngredient& p) {
                    return p.grams && SharesNamesake(p.name, line.name);
                });
            namesakeUnweighed = food && !bare.seasoning && !weighed && SharesNamesake(plan.name, line.name);
            if (namesakeUnweighed) {
                break;
            }
        }
    }
    const QList<bool> main = MainIngredients(plan.ingredients);
    bool mainWithoutData = false;
    bool fryingOil = false;
    for (qsizetype i = 0; i < plan.ingredients.size(); ++i) {
        const PlannedIngredient& ingredient = plan.ingredients.at(i);
        mainWithoutData = mainWithoutData || (main.at(i) && !ingredient.Matched());
        fryingOil =
            fryingOil || (ingredient.category == u"油脂"_s && ingredient.grams.value_or(0.0) >= kFryingOilGrams);
    }
    if (plan.parsedGrams < kMinimumParsedGrams) {
        plan.verdict = RecipePlan::Verdict::NoAmounts;
    } else if (namesakeUnweighed) {
        plan.verdict = RecipePlan::Verdict::UnweighedNamesake;
    } else if (mainWithoutData) {
        plan.verdict = RecipePlan::Verdict::MainWithoutData;
    } else if (fryingOil) {
        plan.verdict = RecipePlan::Verdict::FryingOil;
    } else if (plan.Share() < kMinimumMatchedShare) {
        plan.verdict = RecipePlan::Verdict::LowShare;
    }
    return plan;
}

QList<bool> MainIngredients(const QList<PlannedIngredient>& ingredients)
{
    // Main candidates are the weighed foods that are neither seasoning nor water; a recipe made only of
    // seasonings (a sauce, a syrup) takes them from everything weighed, water last of all.
    using Rule = std::function<bool(const PlannedIngredient&)>;
    const Rule rules[] = {
        [](const PlannedIngredient& i) { return !i.seasoning && !i.water; },
        [](const PlannedIngredient& i) { return !i.water; },
        [](const PlannedIngredient&) { return true; },
    };
    QList<bool> main(ingredients.size(), false);
    for (const Rule& eligible : rules) {
        double most = 0.0;
        for (const PlannedIngredient& ingredient : ingredients) {
            if (ingredient.grams && eligible(ingredient)) {
                most = std::max(most, *ingredient.grams);
            }
        }
        if (most <= 0.0) {
            continue;
        }
        for (qsizetype i = 0; i < ingredients.size(); ++i) {
            const PlannedIngredient& ingredient = ingredients.at(i);
            main[i] = ingredient.grams && eligible(ingredient) && *ingredient.grams >= most * kMainShareOfHeaviest;
        }
        break;
    }
    return main;
}

RoleTexts SplitRoles(const QList<PlannedIngredient>& ingredients)
{
    const QList<bool> main = MainIngredients(ingredients);
    RoleTexts texts;
    for (qsizetype i = 0; i < ingredients.size(); ++i) {
        const PlannedIngredient& ingredient = ingredients.at(i);
        if (!ingredient.grams) {
            continue;
        }
        const QString entry = IngredientEntry(ingredient.name, NumberToText(*ingredient.grams));
        if (main.at(i)) {
            texts.main += entry;
        } else if (ingredient.seasoning) {
            texts.seasoning += entry;
        } else {
            texts.side += entry;
        }
    }
    for (QString* text : {&texts.main, &texts.side, &texts.seasoning}) {
        if (text->isEmpty()) {
            *text = u"0"_s;
        }
    }
    return texts;
}

int SpicinessScore(const QList<PlannedIngredient>& ingredients)
{
    double grams = 0.0;
    bool unweighed = false;
    for (const PlannedIngredient& ingredient : ingredients) {
        if (IsSpicy(ingredient.name)) {
            grams += ingredient.grams.value_or(0.0);
            unweighed = unweighed || !ingredient.grams;
        }
    }
    // Upper bounds in grams of hot ingredients per serving for scores 2 to 8; more is 9.
    constexpr double kBounds[] = {2.0, 5.0, 10.0, 15.0, 20.0, 30.0, 50.0};
    if (grams <= 0.0) {
        return unweighed ? 2 : 1;
    }
    int score = 2;
    for (double bound : kBounds) {
        if (grams <= bound) {
            return score;
        }
        ++score;
    }
    return 9;
}

int BeautyScore(double vitaminAUg, double vitaminCMg, double vitaminEMg, double energyKcal)
{
    if (energyKcal <= 0.0) {
        return 1;
    }
    // Percent of the NRV (GB 28050-2011: A 800 µg, C 100 mg, E 14 mg) of the three, summed, per 100 kcal.
    const double density = (vitaminAUg / 800.0 + vitaminCMg / 100.0 + vitaminEMg / 14.0) * 100.0 / (energyKcal / 100.0);
    // Lower bounds for scores 2 to 9.
    constexpr double kBounds[] = {5.0, 10.0, 20.0, 30.0, 45.0, 60.0, 80.0, 110.0};
    int score = 1;
    for (double bound : kBounds) {
        if (density < bound) {
            return score;
        }
        ++score;
    }
    return 9;
}

int DifficultyScore(int stars)
{
    return std::clamp(stars, 1, 9);
}

QString HealthTip(double sodiumMg)
{
    // Half the day's sodium NRV (2000 mg, GB 28050-2011) in one serving is worth a word.
    constexpr double kSodiumNrvMg = 2000.0;
    if (sodiumMg < kSodiumNrvMg / 2.0) {
        return u"0"_s;
    }
    return u"每份约含钠"_s + NumberToText(std::round(sodiumMg)) + u"毫克，达营养素参考值的"_s +
           QString::number(qRound(sodiumMg / kSodiumNrvMg * 100.0)) + u"%，当天其他饮食宜清淡少盐。"_s;
}

QString CookingMethod(const QJsonObject& recipe)
{
    QStringList lines;
    const QJsonArray steps = recipe.value(u"steps"_s).toArray();
    for (const QJsonValue& step : steps) {
        const QString text = step.toObject().value(u"description"_s).toString().trimmed();
        if (!text.isEmpty()) {
            lines << QString::number(lines.size() + 1) + u". "_s + text;
        }
    }
    if (lines.isEmpty()) {
        // A few recipes have prose only: keep it, without the title and the difficulty line.
        const QStringList prose = recipe.value(u"description"_s).toString().split(u'\n');
        for (const QString& line : prose) {
            const QString text = line.trimmed();
            if (!text.isEmpty() && !text.startsWith(u'#') && !text.startsWith(u"预估烹饪难度"_s)) {
                lines << text;
            }
        }
    }
    return lines.join(u"\r\n"_s);
}

} // namespace pomvale
