#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace pomvale {

// A table printed below the text: its caption, a header row and the rows, every row as many cells as the header,
// then a note in running text.
struct PrintedTable
{
    QString caption;
    QStringList header;
    QList<QStringList> rows;
    QString note;

    bool operator==(const PrintedTable&) const = default;
};

// What one print job prints: a block of text, lines separated by "\r\n", then its tables in order.
struct PrintedDocument
{
    QString text;
    QList<PrintedTable> tables;
};

} // namespace pomvale
