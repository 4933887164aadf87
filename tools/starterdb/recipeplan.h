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
    std::optional<double> grams; // weight of one serving; none when no amount was given or it cannot be weighed
    bool statedAmount = false;   // the recipe gave an amount (converted or not)
    std::optional<IngredientTarget> target; // none when the name is not mapped
    QString libraryName;                    // the 营养库 row behind it, data or no-data food
    QString category;                       // that row's 种类
    bool seasoning = false;
    bool water = false;

    bool Matched() const { return target && target->HasData(); }
};

// What becomes of one HowToCook recipe.
struct RecipePlan
{
    enum class Verdict
    {
        Keep,
        NoAmounts,
        UnweighedNamesake,
        MainWithoutData,
        FryingOil,
        LowShare,
        Duplicate
    };

    QString name;   // without "的做法"
    QString source; // source_path in the HowToCook repository
    int difficulty = 1;
    QString method;
    QList<PlannedIngredient> ingredients;
    double parsedGrams = 0.0;  // weighed ingredients
    double matchedGrams = 0.0; // of which foods with SR24 data or water
    int unweighed = 0;         // ingredients with an amount that no unit row could weigh
    Verdict verdict = Verdict::Keep;

    double Share() const { return parsedGrams > 0.0 ? matchedGrams / parsedGrams : 0.0; }
};

// Less than this weighed in all is no dish but a garnish whose main food went without an amount.
constexpr double kMinimumParsedGrams = 30.0;

// Fat weighed at this or more is oil for deep-frying, of which an unknown part is eaten.
constexpr double kFryingOilGrams = 200.0;

// A recipe is kept when at least this share of its weighed ingredients has nutrient data.
constexpr double kMinimumMatchedShare = 0.75;

// Reads the recipe and decides whether it is kept (all but the duplicate check, which needs the other recipes).
RecipePlan PlanRecipe(const QJsonObject& recipe, const StarterData& data);

// The ingredient texts of the three roles in the composer's entry format; "0" for a role without entries.
struct RoleTexts
{
    QString main;
    QString side;
    QString seasoning;
};
RoleTexts SplitRoles(const QList<PlannedIngredient>& ingredients);
// Whether each ingredient is a main one (SplitRoles puts it into 主料).
QList<bool> MainIngredients(const QList<PlannedIngredient>& ingredients);

// Scores of 排序, each 1 to 9.
int SpicinessScore(const QList<PlannedIngredient>& ingredients);
int BeautyScore(double vitaminAUg, double vitaminCMg, double vitaminEMg, double energyKcal);
int DifficultyScore(int stars);

// 健康提示 from the recipe's own totals, or "0".
QString HealthTip(double sodiumMg);

// The numbered steps, one per line ("\r\n" between lines).
QString CookingMethod(const QJsonObject& recipe);

// The ingredient is what the dish is named after: the whole name, or two characters of it, occur in the dish's name.
bool SharesNamesake(const QString& recipeName, const QString& ingredientName);
// Ingredient names that count as seasoning when no library food tells (unmapped names).
bool LooksLikeSeasoning(const QString& name);
// Ingredient names whose grams make a dish hot.
bool IsSpicy(const QString& name);

} // namespace pomvale
