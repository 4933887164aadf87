#pragma once

#include <QString>
#include <QStringList>

namespace pomvale {

// The program's settings, read once at start from mcm.ini beside the program; a missing file or key
// keeps the default. Nothing here is ever logged: it holds the database password.
struct Settings
{
    QString DatabaseDriver = QStringLiteral("QSQLITE");
    QString DatabaseFileName = QStringLiteral("mcm.key");
    QString DatabaseUser = QStringLiteral("admin");
    QString DatabasePassword = QStringLiteral("tavrel");
    // For a driver other than SQLite: the database name the driver gets instead of the file path
    // (an ODBC connection string or data source name, or a server's database). Empty means the file path.
    QString DatabaseConnection;
    QString DatabaseHost;
    int DatabasePort = -1;
    // For a server: the driver's connect options, "key=value;key=value" (for PostgreSQL any of libpq's connection
    // parameters, such as sslmode=require;connect_timeout=3). SQLite ignores them.
    QString DatabaseOptions;

    QString PublisherName;
    QString PublisherForumName;
    // The two pages and the article pages hold only http and https addresses: Load() empties any other entry
    // (javascript:, file:, a bare word that a system opener would take as an option), so nothing opens for it.
    QString PublisherHomePage;
    QString PublisherForumPage;
    QString PublisherEmail;
    // One address each for 能量, 蛋白质, 脂肪, 维生素B6, 维生素B12, 维生素E, 钙, 铁 and 锌.
    QStringList NutrientArticlePages;

    static Settings Load(const QString& iniFile);
    // The database the driver is given: the file beside the program, or the configured connection. Empty when
    // DatabaseFileName is not a plain file name, since the program never reaches outside its own folder.
    QString DatabaseName(const QString& programDirectory) const;
};

// A name for a file directly in a folder: not empty, no separator, not "." or "..".
bool IsPlainFileName(const QString& name);
// An absolute http or https address with a host.
bool IsWebAddress(const QString& address);

QStringList DefaultNutrientArticlePages();

} // namespace pomvale
