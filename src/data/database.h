#pragma once

#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace pomvale {

// Failing statements never reach the user; a maintainer switches this on with the rule
// "pomvale.sql.warning=true" (QT_LOGGING_RULES or qtlogging.ini) to see the statement and the driver's error.
Q_DECLARE_LOGGING_CATEGORY(lcSql)

// One result of a row-returning statement. It walks forward only and releases itself when it leaves scope.
// A failed statement gives an empty result: IsAfterLast() is true at once and every field reads empty.
class ResultSet
{
public:
    ResultSet() = default;
    explicit ResultSet(QSqlQuery&& query);
    ResultSet(ResultSet&& other) noexcept = default;
    ResultSet& operator=(ResultSet&& other) noexcept = default;
    ResultSet(const ResultSet&) = delete;
    ResultSet& operator=(const ResultSet&) = delete;
    ~ResultSet() { CloseResult(); }

    void MoveFirst();
    bool IsAfterLast() const;
    // Position counted from 1. Empty value with no current row, for a column the result lacks, or for NULL.
    QVariant ReadField(int position) const;
    QVariant ReadField(const QString& column) const;
    void MoveNext();
    void CloseResult();

private:
    QSqlQuery m_query;
    bool m_open = false;
};

// The program's one connection. Every value from outside the program travels as a bound parameter
// ("?" placeholders, in order); only names from fixed sets are ever joined into a statement's text.
class Database
{
public:
    explicit Database(const QString& driver = QStringLiteral("QSQLITE"));
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing database and proves it holds the program's tables. For SQLite the file is opened
    // read-write without create, so a missing or foreign file is left exactly as it was.
    bool OpenDatabase(const QString& path, const QString& user, const QString& password);
    // Creates a new SQLite file (it must not exist yet) and opens it; used by the tools that build databases.
    bool CreateDatabase(const QString& path);
    // For a database server; SQLite and ODBC ignore it.
    void SetServer(const QString& host, int port);
    bool IsOpen() const;
    void Close();

    ResultSet RunQuery(const QString& statement, const QVariantList& parameters = {});
    bool ExecuteStatement(const QString& statement, const QVariantList& parameters = {});

    QSqlDatabase Connection() const;

private:
    bool Open(const QString& name, const QString& options, const QString& user, const QString& password);

    QString m_driver;
    QString m_connectionName;
    QString m_host;
    int m_port = -1;
};

// Rolls back unless committed; for the tools that write many rows at once.
class ScopedTransaction
{
public:
    explicit ScopedTransaction(Database& database);
    ~ScopedTransaction();
    ScopedTransaction(const ScopedTransaction&) = delete;
    ScopedTransaction& operator=(const ScopedTransaction&) = delete;
    // False when the transaction could not be begun; statements would then take effect one by one.
    bool IsActive() const { return m_active; }
    bool Commit();

private:
    QSqlDatabase m_connection;
    bool m_active = false;
};

} // namespace pomvale
