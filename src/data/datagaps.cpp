#include "datagaps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace pomvale {

namespace {

QString JsonString(const QString& text)
{
    // QJsonDocument writes one string the way it writes any other; only the enclosing array is taken off.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

QString DataGapsColumn()
{
    return u"数据缺项"_s;
}

DataGaps::DataGaps(QList<std::pair<QString, QStringList>> missing)
    : m_known(true)
    , m_missing(std::move(missing))
{}

QStringList DataGaps::MissingFrom(const QString& column) const
{
    for (const auto& [name, ingredients] : m_missing) {
        if (name == column) {
            return ingredients;
        }
    }
    return {};
}

DataGaps ReadDataGaps(const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull() || stored.typeId() != QMetaType::QString) {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return {};
    }
    QList<std::pair<QString, QStringList>> missing;
    const QJsonObject object = document.object();
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        if (!entry.value().isArray()) {
            return {};
        }
        QStringList ingredients;
        for (const QJsonValue name : entry.value().toArray()) {
            if (!name.isString()) {
                return {};
            }
            ingredients << name.toString();
        }
        if (!ingredients.isEmpty()) {
            missing.emplace_back(entry.key(), ingredients);
        }
    }
    return DataGaps(missing);
}

QString DataGapsText(const QList<std::pair<QString, QStringList>>& missing)
{
    // Written by hand rather than through QJsonObject, which would sort the columns by their code points.
    QStringList entries;
    for (const auto& [column, ingredients] : missing) {
        if (ingredients.isEmpty()) {
            continue;
        }
        QStringList names;
        for (const QString& name : ingredients) {
            names << JsonString(name);
        }
        entries << JsonString(column) + u":["_s + names.join(u',') + u']';
    }
    return u"{"_s + entries.join(u',') + u"}"_s;
}

} // namespace pomvale
