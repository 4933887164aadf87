#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace pomvale {

// The recipe table's extra column that says how complete each nutrient total is: a JSON object mapping a
// nutrient column to the ingredients the total leaves out, because their library row has no value for it or
// the recipe never gives their amount, e.g. {"钠":["咖喱块"]}. "{}" means every total is complete; NULL, or a
// database without the column, means nobody knows.
QString DataGapsColumn();

// What a recipe row says about the completeness of its totals.
class DataGaps
{
public:
    // Unknown: nothing was recorded, so no total may be called complete or incomplete.
    DataGaps() = default;
    // Known; each entry is a column with the ingredients its total leaves out, in the order they were named.
    explicit DataGaps(QList<std::pair<QString, QStringList>> missing);

    bool IsKnown() const { return m_known; }
    // The ingredients the column's total leaves out; empty when it is complete or nothing is known.
    QStringList MissingFrom(const QString& column) const;
    const QList<std::pair<QString, QStringList>>& Entries() const { return m_missing; }

private:
    bool m_known = false;
    QList<std::pair<QString, QStringList>> m_missing;
};

// Reads the stored column. A NULL, an empty text, or anything that is not an object of name lists is unknown:
// a damaged note must not make an incomplete total look complete.
DataGaps ReadDataGaps(const QVariant& stored);

// The compact JSON text stored for those entries, in their order; columns with nobody missing are left out.
QString DataGapsText(const QList<std::pair<QString, QStringList>>& missing);

} // namespace pomvale
