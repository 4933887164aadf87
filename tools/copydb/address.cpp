#include "address.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>

using namespace Qt::StringLiterals;

namespace pomvale::tools {

namespace {

std::optional<Engine> EngineOfDriver(const QString& driver, QString* error)
{
    if (driver == u"QSQLITE"_s) {
        return Engine::Sqlite;
    }
    if (driver == u"QPSQL"_s) {
        return Engine::Postgres;
    }
    *error = u"driver %1: these tools know QSQLITE and QPSQL"_s.arg(driver);
    return std::nullopt;
}

// The program's own test for DatabaseFileName: a plain name, so the settings cannot point anywhere else.
bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.contains(QChar(0));
}

std::optional<int> ReadPort(const QString& text, QString* error)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        *error = u"port %1 is not a port number"_s.arg(text);
        return std::nullopt;
    }
    return port;
}

} // namespace

QString DatabaseAddress::Describe() const
{
    if (engine == Engine::Sqlite) {
        return file;
    }
    QString text = u"postgresql://"_s;
    if (!user.isEmpty()) {
        text += QString::fromLatin1(QUrl::toPercentEncoding(user)) + u'@';
    }
    const bool socketFolder = host.startsWith(u'/');
    if (!socketFolder) {
        text += host;
    }
    if (port != -1) {
        text += u':' + QString::number(port);
    }
    text += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(database));
    if (socketFolder) {
        text += u"?host="_s + QString::fromLatin1(QUrl::toPercentEncoding(host, "/"));
    }
    return text;
}

std::optional<DatabaseAddress> AddressFromSettings(const QString& iniPath, QString* error)
{
    const QFileInfo info(iniPath);
    if (!info.isFile() || !info.isReadable()) {
        *error = iniPath + u": no such settings file"_s;
        return std::nullopt;
    }
    const QSettings ini(iniPath, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        *error = iniPath + u": cannot read it as a settings file"_s;
        return std::nullopt;
    }
    DatabaseAddress address;
    const auto engine = EngineOfDriver(ini.value(u"DatabaseDriver"_s, u"QSQLITE"_s).toString(), error);
    if (!engine) {
        *error = iniPath + u": "_s + *error;
        return std::nullopt;
    }
    address.engine = *engine;
    // The program's defaults for the keys a file leaves out.
    address.user = ini.value(u"DatabaseUser"_s, u"admin"_s).toString();
    address.password = ini.value(u"DatabasePassword"_s, u"tavrel"_s).toString();
    if (address.engine == Engine::Sqlite) {
        const QString name = ini.value(u"DatabaseFileName"_s, u"mcm.key"_s).toString();
        if (!IsPlainFileName(name)) {
            *error = iniPath + u": DatabaseFileName must be a plain file name"_s;
            return std::nullopt;
        }
        address.file = info.dir().filePath(name);
        return address;
    }
    address.host = ini.value(u"DatabaseHost"_s).toString();
    address.options = ini.value(u"DatabaseOptions"_s).toString();
    address.database = ini.value(u"DatabaseConnection"_s).toString();
    const QString port = ini.value(u"DatabasePort"_s, u"-1"_s).toString();
    if (port != u"-1"_s) {
        const auto number = ReadPort(port, error);
        if (!number) {
            *error = iniPath + u": DatabasePort: "_s + *error;
            return std::nullopt;
        }
        address.port = *number;
    }
    if (address.database.isEmpty()) {
        *error = iniPath + u": DatabaseConnection must name the server's database"_s;
        return std::nullopt;
    }
    return address;
}

std::optional<DatabaseAddress> AddressFromUri(const QString& uri, QString* error)
{
    const QUrl url(uri, QUrl::StrictMode);
    const QUrlQuery query(url);
    // Checked first, and the address is not repeated in the message, since it holds the password.
    if (!url.password().isEmpty() || query.hasQueryItem(u"password"_s)) {
        *error = u"a password never goes on the command line; give it in PGPASSWORD or ~/.pgpass"_s;
        return std::nullopt;
    }
    if (!url.isValid() || (url.scheme() != u"postgresql"_s && url.scheme() != u"postgres"_s)) {
        *error = uri + u": not a postgresql:// address"_s;
        return std::nullopt;
    }
    DatabaseAddress address;
    address.engine = Engine::Postgres;
    address.user = url.userName(QUrl::FullyDecoded);
    address.host = url.host(QUrl::FullyDecoded);
    address.port = url.port(-1);
    address.database = url.path(QUrl::FullyDecoded).mid(1);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == u"host"_s) {
            address.host = value;
        } else if (key == u"port"_s) {
            const auto port = ReadPort(value, error);
            if (!port) {
                return std::nullopt;
            }
            address.port = *port;
        } else if (key == u"user"_s) {
            address.user = value;
        } else if (key == u"dbname"_s) {
            address.database = value;
        } else {
            // Everything else libpq offers comes from its environment variables (PGSSLMODE …).
            *error = uri + u": unknown parameter "_s + key + u"; libpq's environment variables give the others"_s;
            return std::nullopt;
        }
    }
    if (address.database.isEmpty() || address.database.contains(u'/')) {
        *error = uri + u": name one database, as in postgresql://USER@HOST/DATABASE"_s;
        return std::nullopt;
    }
    return address;
}

std::optional<DatabaseAddress> ParseAddress(const QString& argument, QString* error)
{
    if (argument.startsWith(u"postgresql:"_s) || argument.startsWith(u"postgres:"_s)) {
        return AddressFromUri(argument, error);
    }
    if (argument.endsWith(u".ini"_s)) {
        return AddressFromSettings(argument, error);
    }
    DatabaseAddress address;
    address.file = argument;
    return address;
}

Connection::Connection()
{
    static std::atomic<int> count{0};
    m_name = u"pomvale-tools-%1"_s.arg(++count);
}

Connection::~Connection()
{
    m_sql.close();
    m_sql = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

bool Connection::Open(const DatabaseAddress& address, Mode mode, QString* error)
{
    m_address = address;
    const QString driver = address.engine == Engine::Sqlite ? u"QSQLITE"_s : u"QPSQL"_s;
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        *error = address.engine == Engine::Sqlite
                     ? u"Qt's SQLite driver is missing (Debian package libqt6sql6-sqlite)"_s
                     : u"Qt's PostgreSQL driver is missing (Debian package libqt6sql6-psql)"_s;
        return false;
    }
    m_sql = QSqlDatabase::addDatabase(driver, m_name);
    if (address.engine == Engine::Postgres) {
        m_sql.setHostName(address.host);
        m_sql.setPort(address.port);
        m_sql.setDatabaseName(address.database);
        m_sql.setUserName(address.user);
        m_sql.setPassword(address.password);
        // A server that does not answer is reported rather than waited for without end.
        m_sql.setConnectOptions(u"connect_timeout=15"_s +
                                (address.options.isEmpty() ? QString() : u';' + address.options));
        if (!m_sql.open()) {
            *error = address.Describe() + u": cannot connect: "_s + m_sql.lastError().text();
            return false;
        }
        return true;
    }

    const QFileInfo info(address.file);
    // A link could point the file written anywhere, even where nothing exists yet.
    if (mode != Mode::Read && info.isSymLink()) {
        *error = address.file + u" is a symbolic link; give the file itself"_s;
        return false;
    }
    if (mode == Mode::CreateFile) {
        // Made here, exclusively, so that a failure later deletes only a file this run made.
        QFile file(address.file);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            *error = address.file + u": cannot make a new file: "_s + file.errorString();
            return false;
        }
        m_madeFile = true;
    } else if (!info.isFile()) {
        *error = address.file + u": no such file"_s;
        return false;
    }
    m_sql.setDatabaseName(address.file);
    // Another program may hold the file for a moment; the copy waits for it a while rather than fail at once.
    m_sql.setConnectOptions(mode == Mode::Read ? u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"_s
                                               : u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    if (!m_sql.open()) {
        *error = address.file + u": cannot open: "_s + m_sql.lastError().text();
        CloseAndDiscard();
        return false;
    }
    return true;
}

void Connection::CloseAndDiscard()
{
    m_sql.close();
    if (m_madeFile) {
        QFile::remove(m_address.file);
        QFile::remove(m_address.file + u"-journal"_s);
        m_madeFile = false;
    }
}

} // namespace pomvale::tools
