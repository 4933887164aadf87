#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace pomvale {

class Database;

// The standard walk over a result, reading its first column as text in row order; a NULL reads as the empty
// text and a failed statement gives no names. Every list fill of the program reads its names this way.
QStringList ReadNames(Database& database, const QString& statement, const QVariantList& parameters = {});

} // namespace pomvale
