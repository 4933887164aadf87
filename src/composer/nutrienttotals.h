#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace pomvale {

class Database;

// A recipe's nutrient totals built from the ingredient library: each ingredient adds
// value ÷ 重量 × grams for every column, dividing first, exactly as a composed recipe is saved.
class NutrientTotals
{
public:
    // Columns must be recipe nutrient columns; any other name is dropped, since it would be joined into SQL.
    explicit NutrientTotals(const QStringList& columns);

    // Looks the ingredient up in 营养库 by name and adds its share. An ingredient that is not in the library,
    // or whose reference weight is 0 or empty, adds nothing and gives false: a division by zero would only
    // turn every total into nonsense. Either way, every total it adds nothing to for want of a value names it
    // as missing. A lookup that fails also adds nothing, gives false and is remembered.
    bool AddIngredient(Database& database, const QString& name, double grams);
    // An ingredient whose amount is unknown: it adds nothing, and every total names it as missing.
    void AddUncounted(const QString& name);

    const QStringList& Columns() const { return m_columns; }
    const std::vector<double>& Values() const { return m_values; }
    double Value(const QString& column) const;
    // Whether any ingredient added so far had a value in that column; a total nobody recorded is no total.
    bool IsRecorded(const QString& column) const;
    // Whether a lookup failed (the database busy, say), rather than finding nothing: the totals then lack that
    // ingredient and must not be stored as if they were whole.
    bool LookupFailed() const { return m_lookupFailed; }
    // A read the totals depend on failed elsewhere (the library's columns, say): they are not whole either.
    void NoteFailedRead() { m_lookupFailed = true; }
    // The value a composed recipe stores: the composer's own 22 always, as it has always written them, and any
    // other total only when some ingredient recorded it, since an empty column is better than a false 0.
    QVariant ComposedValue(const QString& column) const;
    // The ingredients, in the order they were added, that the column's total leaves out.
    QStringList MissingFrom(const QString& column) const;
    // Every column with the ingredients its total leaves out, in column order, as the recipe table keeps them.
    QList<std::pair<QString, QStringList>> Gaps() const;

private:
    void NoteMissing(qsizetype column, const QString& name);

    QStringList m_columns;
    QString m_lookup;
    std::vector<double> m_values;
    std::vector<bool> m_recorded;
    bool m_lookupFailed = false;
    std::vector<QStringList> m_missing;
};

// The columns a composed recipe totals: the composer's 22, then every other recipe nutrient the library holds,
// so a composed recipe shows as full a nutrient panel as the library allows. Nothing when the library's columns
// could not be read: the recipe would silently lack every total beyond the 22.
std::optional<QStringList> ComposedTotalColumns(Database& database);

// One ingredient entry of a recipe text: the name, a space, the grams, "克" and a closing space.
QString IngredientEntry(const QString& name, const QString& grams);

} // namespace pomvale
