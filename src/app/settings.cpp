#include "settings.h"

#include <QDir>
#include <QSettings>
#include <QUrl>

#include <utility>

using namespace Qt::StringLiterals;

namespace pomvale {

QStringList DefaultNutrientArticlePages()
{
    // Encyclopedia articles on the nine nutrients, in Chinese like the rest of the program; mcm.ini may name others.
    QStringList pages;
    for (const QString& article : {u"食物能量"_s, u"蛋白质"_s, u"脂肪"_s, u"维生素B6"_s, u"维生素B12"_s, u"维生素E"_s,
                                   u"钙"_s, u"铁"_s, u"锌"_s}) {
        pages << u"https://zh.wikipedia.org/wiki/"_s + article;
    }
    return pages;
}

bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.contains(QChar(0)) && !QDir::isAbsolutePath(name);
}

bool IsWebAddress(const QString& address)
{
    const QUrl url(address.trimmed());
    return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s) && !url.host().isEmpty();
}

namespace {

QString WebAddressOrEmpty(const QString& address)
{
    return IsWebAddress(address) ? address.trimmed() : QString();
}

} // namespace

Settings Settings::Load(const QString& iniFile)
{
    Settings settings;
    settings.NutrientArticlePages = DefaultNutrientArticlePages();
    const QSettings ini(iniFile, QSettings::IniFormat);
    const std::pair<QString, QString Settings::*> texts[] = {
        {u"DatabaseDriver"_s, &Settings::DatabaseDriver},
        {u"DatabaseFileName"_s, &Settings::DatabaseFileName},
        {u"DatabaseUser"_s, &Settings::DatabaseUser},
        {u"DatabasePassword"_s, &Settings::DatabasePassword},
        {u"DatabaseConnection"_s, &Settings::DatabaseConnection},
        {u"DatabaseHost"_s, &Settings::DatabaseHost},
        {u"DatabaseOptions"_s, &Settings::DatabaseOptions},
        {u"PublisherName"_s, &Settings::PublisherName},
        {u"PublisherForumName"_s, &Settings::PublisherForumName},
        {u"PublisherHomePage"_s, &Settings::PublisherHomePage},
        {u"PublisherForumPage"_s, &Settings::PublisherForumPage},
        {u"PublisherEmail"_s, &Settings::PublisherEmail},
    };
    for (const auto& [key, member] : texts) {
        settings.*member = ini.value(key, settings.*member).toString();
    }
    settings.DatabasePort = ini.value(u"DatabasePort"_s, settings.DatabasePort).toInt();
    settings.NutrientArticlePages = ini.value(u"NutrientArticlePages"_s, settings.NutrientArticlePages).toStringList();
    // Each address keeps its place, since its position tells which nutrient link opens it.
    for (QString& page : settings.NutrientArticlePages) {
        page = WebAddressOrEmpty(page);
    }
    settings.PublisherHomePage = WebAddressOrEmpty(settings.PublisherHomePage);
    settings.PublisherForumPage = WebAddressOrEmpty(settings.PublisherForumPage);
    return settings;
}

QString Settings::DatabaseName(const QString& programDirectory) const
{
    if (DatabaseDriver != u"QSQLITE"_s && !DatabaseConnection.isEmpty()) {
        return DatabaseConnection;
    }
    if (!IsPlainFileName(DatabaseFileName)) {
        return {};
    }
    return QDir(programDirectory).filePath(DatabaseFileName);
}

} // namespace pomvale
