#include "tablerows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace pomvale {

QStringList TableRows(Database& database, const QString& statement)
{
    QStringList rows;
    QSqlQuery query(database.Connection());
    // A read that failed must not pass for a table without rows.
    if (!query.exec(statement)) {
        return {QStringLiteral("statement failed: ") + query.lastError().text()};
    }
    while (query.next()) {
        QStringList columns;
        for (int i = 0; i < query.record().count(); ++i) {
            columns << (query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
        }
        rows << columns.join(u'|');
    }
    return rows;
}

} // namespace pomvale
