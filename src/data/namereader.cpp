#include "namereader.h"

#include "database.h"

namespace pomvale {

QStringList ReadNames(Database& database, const QString& statement, const QVariantList& parameters)
{
    QStringList names;
    ResultSet result = database.RunQuery(statement, parameters);
    for (result.MoveFirst(); !result.IsAfterLast(); result.MoveNext()) {
        names << result.ReadText(1);
    }
    result.CloseResult();
    return names;
}

void ReadNames(Database& database, const QString& statement, const QVariantList& parameters, QString& text,
               std::vector<qsizetype>& ends)
{
    ResultSet result = database.RunQuery(statement, parameters);
    for (result.MoveFirst(); !result.IsAfterLast(); result.MoveNext()) {
        result.AppendText(1, text);
        ends.push_back(text.size());
    }
    result.CloseResult();
}

PackedNameFill NamesOf(Database& database, const QString& statement, const QVariantList& parameters)
{
    return [&database, statement, parameters](QString& text, std::vector<qsizetype>& ends) {
        ReadNames(database, statement, parameters, text, ends);
    };
}

} // namespace pomvale
