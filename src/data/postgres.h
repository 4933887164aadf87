#pragma once

// Inside the data store only: a statement's text and values as libpq takes them.

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <vector>

namespace pomvale::detail {

// The statement in UTF-8 with its "?" placeholders numbered as the server wants them ($1, $2 …); a "?" inside a
// quoted text, a quoted name or a comment stays as it is. `placeholders` gets how many there were.
QByteArray ServerStatementText(const QString& statement, int* placeholders);

// The values of a statement in libpq's text form, as the server reads a value typed into the statement: it takes
// each as the type the statement needs there (a number column's value as that number, a text as text). Numbers
// are written with every digit that tells them apart, so a double arrives as the same double; bytes go as binary.
class ServerValues
{
public:
    explicit ServerValues(const QVariantList& parameters);

    int Count() const { return int(m_values.size()); }
    const char* const* Values() const { return m_values.data(); }
    const int* Lengths() const { return m_lengths.data(); }
    const int* Formats() const { return m_formats.data(); }

private:
    std::vector<QByteArray> m_texts;
    std::vector<const char*> m_values;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
};

} // namespace pomvale::detail
