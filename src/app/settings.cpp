#include "settings.h"

#include <QDir>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace pomvale {

QStringList DefaultNutrientArticlePages()
{
    // The original publisher's pages are gone; these encyclopedia articles cover the same nutrients.
    QStringList pages;
    for (const QString& article : {u"食物能量"_s, u"蛋白质"_s, u"脂肪"_s, u"维生素B6"_s, u"维生素B12"_s, u"维生素E"_s,
                                   u"钙"_s, u"铁"_s, u"锌"_s}) {
        pages << u"https://zh.wikipedia.org/wiki/"_s + article;
    }
    return pages;
}

Settings Settings::Load(const QString& iniFile)
{
    Settings settings;
    settings.NutrientArticlePages = DefaultNutrientArticlePages();
    const QSettings ini(iniFile, QSettings::IniFormat);
    const auto text = [&ini](const QString& key, QString& value) { value = ini.value(key, value).toString(); };
    text(u"DatabaseDriver"_s, settings.DatabaseDriver);
    text(u"DatabaseFileName"_s, settings.DatabaseFileName);
    text(u"DatabaseUser"_s, settings.DatabaseUser);
    text(u"DatabasePassword"_s, settings.DatabasePassword);
    text(u"DatabaseConnection"_s, settings.DatabaseConnection);
    text(u"DatabaseHost"_s, settings.DatabaseHost);
    settings.DatabasePort = ini.value(u"DatabasePort"_s, settings.DatabasePort).toInt();
    text(u"PublisherName"_s, settings.PublisherName);
    text(u"PublisherForumName"_s, settings.PublisherForumName);
    text(u"PublisherHomePage"_s, settings.PublisherHomePage);
    text(u"PublisherForumPage"_s, settings.PublisherForumPage);
    text(u"PublisherEmail"_s, settings.PublisherEmail);
    settings.NutrientArticlePages = ini.value(u"NutrientArticlePages"_s, settings.NutrientArticlePages).toStringList();
    return settings;
}

QString Settings::DatabaseName(const QString& programDirectory) const
{
    if (DatabaseDriver != u"QSQLITE"_s && !DatabaseConnection.isEmpty()) {
        return DatabaseConnection;
    }
    return QDir(programDirectory).filePath(DatabaseFileName);
}

} // namespace pomvale
