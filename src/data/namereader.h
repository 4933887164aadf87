#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <vector>

namespace pomvale {

class Database;

// The standard walk over a result, reading its first column as text in row order; a NULL reads as the empty
// text and a failed statement gives no names. Every name list of the program is filled by this walk, mostly in
// its packed form below.
QStringList ReadNames(Database& database, const QString& statement, const QVariantList& parameters = {});

// Names packed end to end: each name's characters are appended to `text`, and the text's length after it to
// `ends`. A list of a million names then costs its characters and an offset each, not a text per name; the list
// units fill themselves this way.
using PackedNameFill = std::function<void(QString& text, std::vector<qsizetype>& ends)>;

// The same walk, packed: the names are appended to the text as they are read, with no list in between.
void ReadNames(Database& database, const QString& statement, const QVariantList& parameters, QString& text,
               std::vector<qsizetype>& ends);
// That walk as a fill for a list of packed names; it reads when the list calls it, so the list can be cleared first.
PackedNameFill NamesOf(Database& database, const QString& statement, const QVariantList& parameters = {});

} // namespace pomvale
