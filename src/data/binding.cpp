#include "binding.h"

#include <QDateTime>
#include <QSqlQuery>

#include <sqlite3.h>

namespace pomvale::detail {

bool IsNullValue(const QVariant& value)
{
    if (value.isNull()) {
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime*>(value.constData())->isValid();
    case QMetaType::QDate:
        return !static_cast<const QDate*>(value.constData())->isValid();
    case QMetaType::QTime:
        return !static_cast<const QTime*>(value.constData())->isValid();
    default:
        return false;
    }
}

namespace {

int BindText(sqlite3_stmt* statement, int position, const QString& text)
{
    return sqlite3_bind_text16(statement, position, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
}

} // namespace

void BindQt(QSqlQuery& query, const QVariantList& parameters)
{
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        query.bindValue(int(i), parameters.at(i));
    }
}

int BindSqlite(sqlite3_stmt* statement, int position, const QVariant& value)
{
    if (IsNullValue(value)) {
        return sqlite3_bind_null(statement, position);
    }
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(statement, position, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, position, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, position, value.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, position, value.toLongLong());
    case QMetaType::QDateTime:
        return BindText(statement, position, value.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return BindText(statement, position, value.toTime().toString(u"hh:mm:ss.zzz"));
    default:
        return BindText(statement, position, value.toString());
    }
}

} // namespace pomvale::detail
