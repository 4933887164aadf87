#pragma once

#include "starterdata.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace pomvale {

// One ingredient of a recipe as the starter database stores it.
struct PlannedIngredient
{
    QString name;                // the recipe's own name, so a stand-in never renames what the cook buys
    std::optional<double> grams; // weight of the recipe's batch as stated; none when no amount could be weighed
    bool statedAmount = false;   // the recipe gave an amount (converted or not)
    std::optional<IngredientTarget> target; // none when the name is not mapped
    QString libraryName;                    // the 营养库 row behind it, data or no-data food
    QString category;                       // that row's 种类
    bool seasoning = false;
    bool water = false;

    QStringList aliases;               // other names the recipe gives it ("如果 面条 选择了 挂面": 面条)
    QString amountFrom;                // where the amount was read, when not in the amounts list ("步骤 3")
    bool weighedWhole = false;         // the amount is a weight or volume as bought, not a household unit of SR24
    std::optional<double> edibleShare; // applied to the weight: only what is eaten counts
    QString edibleSource;              // the published share, or why none could be cited
    bool withRefuse = false;           // weighed with bones or shell and no cited share: counted whole
    std::optional<double> discardedTo; // grams that count after a discard (0: nothing eaten); none: all counts
    QString discardReason;
    bool optional = false;    // the recipe calls it optional
    bool substantial = false; // a food whose weight a total cannot do without

    bool Matched() const { return target && target->HasData(); }
    // Grams that enter the totals: the edible part of what is eaten; water and discarded food count nothing.
    double CountedGrams() const;
};

// What becomes of one HowToCook recipe.
struct RecipePlan
{
    enum class Verdict
    {
        Keep,
        NoAmounts,
        UnweighedSubstantial,
        SubstantialWithoutData,
        LowShare,
        Duplicate
    };

    QString name;   // without "的做法"
    QString source; // source_path in the HowToCook repository
    int difficulty = 1;
    QString method;
    QString text; // every word of the recipe, for the quotes of the per-recipe tables
    QList<PlannedIngredient> ingredients;
    double parsedGrams = 0.0;       // counted grams of weighed foods, water and discards left out
    double matchedGrams = 0.0;      // of which foods with SR24 data
    int unweighed = 0;              // ingredients with an amount that no unit row could weigh
    std::optional<double> servings; // persons the amounts are for, when the recipe says; none: the whole dish
    QString servingsSource;
    Verdict verdict = Verdict::Keep;
    QString reason; // why it is left out, naming the food

    double Share() const { return parsedGrams > 0.0 ? matchedGrams / parsedGrams : 0.0; }
};

// Less than this weighed in all is no dish but a garnish whose main food went without an amount.
constexpr double kMinimumParsedGrams = 30.0;

// Fat weighed at this or more is oil for deep-frying, poured off after use.
constexpr double kFryingOilGrams = 200.0;

// A sauce, roux or thickener of this weight or more is a food of its own: it must be weighed and have data.
constexpr double kSubstantialSauceGrams = 20.0;

// A recipe is kept when at least this share of its weighed ingredients has nutrient data.
constexpr double kMinimumMatchedShare = 0.75;

// Reads the recipe and decides whether it is kept (all but the duplicate check, which needs the other recipes).
RecipePlan PlanRecipe(const QJsonObject& recipe, const StarterData& data);

// Whether the recipe's totals cannot do without this food's weight: meat, poultry, fish, seafood, egg, soy,
// grain, flour, noodles, rice, bread, starchy roots, the dish's vegetables, mushrooms, dairy, fruit and nuts;
// sauces, roux and thickeners from kSubstantialSauceGrams; the dish's namesake. Aromatics (葱, 姜, 蒜, 香菜,
// dried chillies, whole spices, sesame), seasonings, fats, sugar and water are not.
bool IsSubstantial(const PlannedIngredient& ingredient, const QString& recipeName);
// Herbs and spices used for their flavour in small amounts, whose weight a total can do without.
bool IsAromatic(const QString& name);
// Kitchen tools named in the list of an unmapped name ("量杯", "密封袋").
bool LooksLikeTool(const QString& name);

// The ingredient texts of the three roles in the composer's entry format; "0" for a role without entries.
struct RoleTexts
{
    QString main;
    QString side;
    QString seasoning;
};
// `servings` divides every weight when the row holds one serving of a batch for several.
RoleTexts SplitRoles(const QList<PlannedIngredient>& ingredients, double servings = 1.0);
// Whether each ingredient is a main one (SplitRoles puts it into 主料).
QList<bool> MainIngredients(const QList<PlannedIngredient>& ingredients);

// Scores of 排序, each 1 to 9.
int SpicinessScore(const QList<PlannedIngredient>& ingredients, double servings = 1.0);
int BeautyScore(double vitaminAUg, double vitaminCMg, double vitaminEMg, double energyKcal);
int DifficultyScore(int stars);

// 健康提示 from the recipe's own totals, or "0": per serving when the row holds one serving, else for the whole dish.
QString HealthTip(double sodiumMg, bool perServing);

// A total kept to the precision its data carries: 4 significant digits. A value that is not 0 stays not 0.
double RoundSignificant(double value, int digits = 4);

// The numbered steps, one per line ("\r\n" between lines).
QString CookingMethod(const QJsonObject& recipe);

// The ingredient is what the dish is named after: the whole name, or two characters of it, occur in the dish's name.
bool SharesNamesake(const QString& recipeName, const QString& ingredientName);
// Ingredient names that count as seasoning when no library food tells (unmapped names).
bool LooksLikeSeasoning(const QString& name);
// Ingredient names whose grams make a dish hot.
bool IsSpicy(const QString& name);

} // namespace pomvale
