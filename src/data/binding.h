#pragma once

// Inside the data store only: how a statement's "?" placeholders get their values.

#include <QVariant>
#include <QVariantList>

class QSqlQuery;
struct sqlite3_stmt;

namespace pomvale::detail {

// As Qt's drivers decide it: an empty value is NULL, and so is a value of a type whose own null state says so.
bool IsNullValue(const QVariant& value);

// Binds the values in order, one to each "?" of a query Qt's driver runs.
void BindQt(QSqlQuery& query, const QVariantList& parameters);

// Binds a value to a statement of SQLite's own exactly as Qt's SQLite driver binds it, so a statement means the
// same by either road. Gives SQLite's result code.
int BindSqlite(sqlite3_stmt* statement, int position, const QVariant& value);

} // namespace pomvale::detail
