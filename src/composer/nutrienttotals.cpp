#include "nutrienttotals.h"

#include "data/database.h"
#include "data/schema.h"
#include "data/valueconv.h"

using namespace Qt::StringLiterals;

namespace pomvale {

NutrientTotals::NutrientTotals(const QStringList& columns)
{
    for (const QString& column : columns) {
        if (IsRecipeNutrient(column) && !m_columns.contains(column)) {
            m_columns << column;
        }
    }
    m_values.assign(m_columns.size(), 0.0);
    m_recorded.assign(m_columns.size(), false);
    m_missing.assign(m_columns.size(), {});
    m_lookup = u"select 重量, "_s + QuotedNames(m_columns) + u" from 营养库 where 名称=?"_s;
}

bool NutrientTotals::AddIngredient(Database& database, const QString& name, double grams)
{
    ResultSet row = database.RunPreparedQuery(m_lookup, {name});
    row.MoveFirst();
    if (row.IsAfterLast()) {
        m_lookupFailed = m_lookupFailed || row.Failed();
        AddUncounted(name);
        return false;
    }
    const double weight = ValueToNumber(row.ReadField(1));
    if (weight == 0.0) {
        AddUncounted(name);
        return false;
    }
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const QVariant value = row.ReadField(int(i) + 2);
        const std::optional<double> amount = ValueToAmount(value);
        m_values[i] += amount.value_or(0.0) / weight * grams;
        m_recorded[i] = m_recorded[i] || !value.isNull();
        // A value that is no amount adds 0, which leaves the total short by whatever the ingredient holds.
        if (!amount) {
            NoteMissing(i, name);
        }
    }
    return true;
}

void NutrientTotals::AddUncounted(const QString& name)
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        NoteMissing(i, name);
    }
}

void NutrientTotals::NoteMissing(qsizetype column, const QString& name)
{
    if (!m_missing[column].contains(name)) {
        m_missing[column] << name;
    }
}

double NutrientTotals::Value(const QString& column) const
{
    const qsizetype index = m_columns.indexOf(column);
    return index < 0 ? 0.0 : m_values[index];
}

bool NutrientTotals::IsRecorded(const QString& column) const
{
    const qsizetype index = m_columns.indexOf(column);
    return index >= 0 && m_recorded[index];
}

QVariant NutrientTotals::ComposedValue(const QString& column) const
{
    if (!m_columns.contains(column)) {
        return QVariant(QMetaType::fromType<double>());
    }
    if (ComposerNutrients().contains(column) || IsRecorded(column)) {
        return Value(column);
    }
    return QVariant(QMetaType::fromType<double>());
}

QStringList NutrientTotals::MissingFrom(const QString& column) const
{
    const qsizetype index = m_columns.indexOf(column);
    return index < 0 ? QStringList() : m_missing[index];
}

QList<std::pair<QString, QStringList>> NutrientTotals::Gaps() const
{
    QList<std::pair<QString, QStringList>> gaps;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        gaps.emplace_back(m_columns[i], m_missing[i]);
    }
    return gaps;
}

std::optional<QStringList> ComposedTotalColumns(Database& database)
{
    ResultSet library = database.RunQuery(u"select * from 营养库 where 1=0"_s);
    library.MoveFirst();
    if (library.Failed()) {
        return std::nullopt;
    }
    QStringList columns = ComposerNutrients();
    for (const QString& column : RecipeNutrients()) {
        if (!columns.contains(column) && library.HasColumn(column)) {
            columns << column;
        }
    }
    return columns;
}

QString IngredientEntry(const QString& name, const QString& grams)
{
    return name + u' ' + grams + u"克 "_s;
}

} // namespace pomvale
