#include "database.h"

#include "schema.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace pomvale {

Q_LOGGING_CATEGORY(lcSql, "pomvale.sql", QtCriticalMsg)

namespace {

QString NextConnectionName()
{
    static QAtomicInt counter;
    return u"pomvale-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

void LogFailure(const QString& statement, const QSqlError& error)
{
    qCWarning(lcSql).noquote() << "statement failed:" << statement << "|" << error.text();
}

bool Prepare(QSqlQuery& query, const QString& statement, const QVariantList& parameters)
{
    if (!query.prepare(statement)) {
        LogFailure(statement, query.lastError());
        return false;
    }
    for (const QVariant& value : parameters) {
        query.addBindValue(value);
    }
    return true;
}

// SQLite takes a URI so the open mode can be stated: "rw" never creates a file, "rwc" may.
QString SqliteUri(const QString& path, const QString& mode)
{
    QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    uri.setQuery(u"mode="_s + mode);
    return uri.toString(QUrl::FullyEncoded);
}

} // namespace

ResultSet::ResultSet(QSqlQuery&& query)
    : m_query(std::move(query))
    , m_open(true)
{}

void ResultSet::MoveFirst()
{
    if (!m_open || !m_query.isActive()) {
        return;
    }
    if (m_query.at() == QSql::BeforeFirstRow) {
        m_query.next();
    } else if (!m_query.isForwardOnly()) {
        m_query.first();
    }
}

bool ResultSet::IsAfterLast() const
{
    return !m_open || !m_query.isActive() || !m_query.isValid();
}

QVariant ResultSet::ReadField(int position) const
{
    if (IsAfterLast() || position < 1 || position > m_query.record().count()) {
        return {};
    }
    return m_query.value(position - 1);
}

QVariant ResultSet::ReadField(const QString& column) const
{
    if (IsAfterLast()) {
        return {};
    }
    const int index = m_query.record().indexOf(column);
    return index < 0 ? QVariant() : m_query.value(index);
}

void ResultSet::MoveNext()
{
    if (!IsAfterLast()) {
        m_query.next();
    }
}

void ResultSet::CloseResult()
{
    if (m_open) {
        m_query.finish();
        m_query = QSqlQuery();
        m_open = false;
    }
}

Database::Database(const QString& driver)
    : m_driver(driver)
    , m_connectionName(NextConnectionName())
{}

Database::~Database()
{
    Close();
}

bool Database::Open(const QString& name, const QString& options, const QString& user, const QString& password)
{
    Close();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(m_driver, m_connectionName);
        db.setDatabaseName(name);
        db.setConnectOptions(options);
        if (!m_host.isEmpty()) {
            db.setHostName(m_host);
            db.setPort(m_port);
        }
        if (!db.open(user, password)) {
            qCWarning(lcSql).noquote() << "cannot open database:" << db.lastError().text();
        }
    }
    if (!IsOpen()) {
        Close();
        return false;
    }
    return true;
}

bool Database::OpenDatabase(const QString& path, const QString& user, const QString& password)
{
    bool opened = false;
    if (m_driver == u"QSQLITE"_s) {
        opened = Open(SqliteUri(path, u"rw"_s), u"QSQLITE_OPEN_URI"_s, user, password);
    } else {
        opened = Open(path, {}, user, password);
    }
    if (!opened) {
        return false;
    }
    // Opening succeeds lazily on a file that is not a database, or one without our tables; one query settles it.
    bool proven = false;
    {
        QSqlQuery probe(Connection());
        proven = probe.exec(SchemaProbeStatement());
        if (!proven) {
            LogFailure(SchemaProbeStatement(), probe.lastError());
        }
    }
    if (!proven) {
        Close();
    }
    return proven;
}

bool Database::CreateDatabase(const QString& path)
{
    if (m_driver != u"QSQLITE"_s || QFileInfo::exists(path)) {
        return false;
    }
    return Open(SqliteUri(path, u"rwc"_s), u"QSQLITE_OPEN_URI"_s, {}, {});
}

void Database::SetServer(const QString& host, int port)
{
    m_host = host;
    m_port = port;
}

bool Database::IsOpen() const
{
    return QSqlDatabase::contains(m_connectionName) && QSqlDatabase::database(m_connectionName, false).isOpen();
}

void Database::Close()
{
    if (!QSqlDatabase::contains(m_connectionName)) {
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

ResultSet Database::RunQuery(const QString& statement, const QVariantList& parameters)
{
    if (!IsOpen()) {
        return {};
    }
    QSqlQuery query(Connection());
    query.setForwardOnly(true);
    if (!Prepare(query, statement, parameters)) {
        return {};
    }
    if (!query.exec()) {
        LogFailure(statement, query.lastError());
        return {};
    }
    return ResultSet(std::move(query));
}

bool Database::ExecuteStatement(const QString& statement, const QVariantList& parameters)
{
    if (!IsOpen()) {
        return false;
    }
    QSqlQuery query(Connection());
    if (!Prepare(query, statement, parameters)) {
        return false;
    }
    if (!query.exec()) {
        LogFailure(statement, query.lastError());
        return false;
    }
    return true;
}

QSqlDatabase Database::Connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

ScopedTransaction::ScopedTransaction(Database& database)
    : m_connection(database.Connection())
    , m_active(m_connection.transaction())
{}

ScopedTransaction::~ScopedTransaction()
{
    if (m_active) {
        m_connection.rollback();
    }
}

bool ScopedTransaction::Commit()
{
    if (!m_active) {
        return false;
    }
    m_active = false;
    return m_connection.commit();
}

} // namespace pomvale
