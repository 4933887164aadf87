#include "namereader.h"

#include "database.h"
#include "valueconv.h"

namespace pomvale {

QStringList ReadNames(Database& database, const QString& statement, const QVariantList& parameters)
{
    QStringList names;
    ResultSet result = database.RunQuery(statement, parameters);
    for (result.MoveFirst(); !result.IsAfterLast(); result.MoveNext()) {
        names << ValueToText(result.ReadField(1));
    }
    result.CloseResult();
    return names;
}

} // namespace pomvale
