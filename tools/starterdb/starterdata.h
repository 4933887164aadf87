#pragma once

#include "ingredientline.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pomvale {

// A library food with SR24 data (library.tsv).
struct LibraryFood
{
    QString uid;
    QString name;
    QString category;
    QString note;
};

// A library food SR24 lacks (library_nodata.tsv): stored with its name and category and no nutrient values.
struct NoDataFood
{
    QString name;
    QString category;
    QString note;
};

// What a recipe's ingredient name stands for (ingredient_map.tsv).
struct IngredientTarget
{
    enum class Quality
    {
        Good,
        StandIn,
        Water,
        NoData,
        Ignore
    };
    QString recipeName;
    QString uid;        // SR24 food for good, stand-in and water
    QString noDataName; // the no-data library food for nodata
    Quality quality = Quality::Good;
    QString note;

    bool HasData() const
    {
        return quality == Quality::Good || quality == Quality::StandIn || quality == Quality::Water;
    }
};

// Grams of one household unit (units.tsv). `key` is a recipe ingredient name, an SR24 uid or "*" for any food.
struct UnitWeight
{
    QString key;
    QString unit;
    double amount = 0.0; // `amount` units weigh `grams`
    double grams = 0.0;
    QString source;
};

// The edible share of a food bought whole, bone-in or in its shell (edible.tsv), keyed by the recipe's own
// ingredient name: "排骨" is weighed with its bones, "里脊" is not, though both are pork. `share` is empty where
// no published share could be cited; the whole weight then counts and the entry says so.
struct EdibleShare
{
    QString key;
    std::optional<double> share; // 0 < share <= 1
    QString source;              // the published figure: "USDA SR28 FOOD_DES 15008 Refuse 56% …"
    QString note;
};

// A judgement about one recipe that rests on its own words (discards.tsv, servings.tsv): `quote` must occur in
// the recipe's text word for word, which the builder checks, so no row can stand on anything but the source.
struct RecipeNote
{
    QString recipe;     // the recipe's name without "的做法"
    QString ingredient; // discards.tsv: the ingredient as the recipe names it
    double value = 0.0; // discards.tsv: grams that count (0 for all of it discarded); servings.tsv: persons
    QString quote;
    int line = 0;
    QString table;
};

// The hand-made tables of data/starter, checked against each other when read.
class StarterData
{
public:
    bool Load(const QString& folder, QString* error);

    const QList<LibraryFood>& Library() const { return m_library; }
    const QList<NoDataFood>& NoData() const { return m_noData; }
    const IngredientTarget* Target(const QString& recipeName) const;
    const LibraryFood* FoodByUid(const QString& uid) const;
    const NoDataFood* NoDataByName(const QString& name) const;
    QStringList Uids() const;

    // Grams of the amount for this ingredient, or nothing when its unit has no weight for it. Weights are
    // taken as they are; volumes and household units go through units.tsv: first a row for the recipe's own
    // ingredient name, then one for the SR24 food it maps to, then a row for any food ("*").
    std::optional<double> Grams(const StatedAmount& amount, const QString& recipeName, const QString& uid) const;

    const EdibleShare* Edible(const QString& recipeName) const;
    const QList<RecipeNote>& Discards() const { return m_discards; }
    const QList<RecipeNote>& Servings() const { return m_servings; }

private:
    const UnitWeight* FindUnit(const QString& key, const QString& unit) const;

    QList<LibraryFood> m_library;
    QList<NoDataFood> m_noData;
    QList<IngredientTarget> m_targets;
    QList<UnitWeight> m_units;
    QList<EdibleShare> m_edible;
    QList<RecipeNote> m_discards;
    QList<RecipeNote> m_servings;
    QHash<QString, qsizetype> m_targetIndex;
    QHash<QString, qsizetype> m_uidIndex;
    QHash<QString, qsizetype> m_noDataIndex;
};

// A tab-separated table with a header row; '#' lines and blank lines are skipped. Every row is keyed by header.
bool ReadTable(const QString& path, const QStringList& requiredColumns, QList<QHash<QString, QString>>* rows,
               QString* error);

} // namespace pomvale
