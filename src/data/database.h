#pragma once

#include "resultset.h"

#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;
struct sqlite3;
struct sqlite3_stmt;

namespace pomvale {

namespace detail {
class PostgresCursor;
class QtCursor;
class SqliteCursor;
struct SqliteStatement;
} // namespace detail

// Failing statements are logged here, off by default; a maintainer switches this on with the rule
// "pomvale.sql.warning=true" (QT_LOGGING_RULES or qtlogging.ini) to see the statement and the driver's error.
Q_DECLARE_LOGGING_CATEGORY(lcSql)
// A backup that could not be made is logged here, on by default.
Q_DECLARE_LOGGING_CATEGORY(lcBackup)

// Why the database refused a statement, for the causes a user can do something about. A statement that fails
// for any other reason (a table or column it names is missing, a malformed statement) is None.
enum class DatabaseFault
{
    None,
    Busy,         // another program holds the file (or, on a server, the rows or tables) locked
    Damaged,      // the file is corrupt, or is no longer a database
    ReadOnly,     // the file or its folder cannot be written, or the server's role may only read
    Full,         // the disk has no room for the change, or for the backup made before it
    Disconnected, // the connection to the database server has been lost
};

// The fault behind an error of the SQLite driver, from SQLite's result code (primary or extended).
DatabaseFault ClassifySqliteError(const QSqlError& error);
// The fault behind an error of a PostgreSQL server, from its SQLSTATE, on a connection that still stands.
DatabaseFault ClassifyPostgresError(const QString& sqlState);

// The program's one connection. Every value from outside the program travels as a bound parameter
// ("?" placeholders, in order); only names from fixed sets are ever joined into a statement's text.
//
// For SQLite, results are read from SQLite itself rather than through Qt's query classes, which cost several times
// SQLite's own work on large lists; the values are those Qt's driver would give. The connection also keeps the
// file safe:
// - every statement of an action (reads, kept lookups, changes, the backup) waits for another program's lock out
//   of one budget of 750 ms for the whole action: waits that end well use it up as much as one that gives up, and
//   once a statement has found the database busy, the rest of the action fails at once. The budget is renewed
//   by ActionEnded(); waits that ended well are also forgiven when control returns to the event loop, so an
//   action that never failed needs no ActionEnded() to start afresh;
// - every change takes the write lock first (BEGIN IMMEDIATE): alone, ExecuteStatement() runs in a transaction
//   of its own; inside a ScopedTransaction it joins that one;
// - before the first change of each run of a database opened with OpenDatabase(), the file is backed up beside
//   itself (BackUpDatabase(): "<file>.bak" and older generations), just before the change takes its lock. A copy
//   that fails its check means the database is damaged: the backups are kept and the change is refused as
//   Damaged. A disk too full for the copy refuses the change as Full: the user learns at once why nothing can be
//   saved, and nothing is written without a backup. A backup that fails for another reason is logged
//   (pomvale.backup), does not stop the change, and is tried again before the next change;
// - once a statement or the backup's check has found the file damaged, every later change is refused as Damaged:
//   writing on could spread the damage;
// - every statement that fails, read or change, is logged (pomvale.sql), and a read's ResultSet::Failed() tells
//   its failure apart from an empty answer;
// - a statement refused because the file is busy, damaged or read-only, or the disk is full, is told to the fault
//   reporter.
//
// For a PostgreSQL server (driver QPSQL) the statements go through libpq on the connection Qt's driver opened, for
// the same reason; the values are those of the SQLite road (whole numbers as qlonglong, the others as double).
// What a server needs instead:
// - the connection gives up after 2 s when the server cannot be reached or does not answer, and TCP keepalives
//   and a send timeout find a network that has gone away (each can be changed through the connect options);
// - a statement waits at most 750 ms for a row or table another client holds (lock_timeout), and once one has
//   found it busy, the rest of the action fails at once without running;
// - a connection that breaks fails the action's statements at once, told as Disconnected; the first statement of
//   a later action (after ActionEnded(), or once control has been back at the event loop) connects again;
// - a ScopedTransaction takes the program's write lock on the database (an advisory lock, held to the end of the
//   transaction) as SQLite's BEGIN IMMEDIATE takes the file's: two desks' saves run one after the other, and a
//   save that looks up a name inside its transaction sees every save that ended before it;
// - a role that may not insert, update and delete in the program's tables opens read-only, told as ReadOnly.
// SQLite's own machinery (the backup, the busy handler's budget, BEGIN IMMEDIATE) stays with SQLite.
class Database
{
public:
    // Hears each refused statement; the program turns it into a message for the user.
    using FaultReporter = std::function<void(DatabaseFault)>;

    explicit Database(const QString& driver = QStringLiteral("QSQLITE"));
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing database and proves, in one query, that it holds every table and column the program
    // reads. For SQLite the file is never created: a missing or foreign file is left exactly as it was. A file
    // or folder the program may not write opens read-only, and the fault reporter hears ReadOnly; every change then
    // fails as ReadOnly while reads work.
    // A database that another program holds locked, or that is damaged, fails and the reporter hears why.
    // For a server, `path` is the database's name; an empty `user` or `password` is left to libpq, which then
    // takes PGUSER or the login name, and PGPASSWORD or ~/.pgpass.
    bool OpenDatabase(const QString& path, const QString& user, const QString& password);
    // Creates a new SQLite file (it must not exist yet) and opens it; used by the tools that build databases.
    // Such a database is never backed up. On a server it connects to an existing database without looking for
    // the program's tables, so that CreateSchema() can make them.
    bool CreateDatabase(const QString& path, const QString& user = {}, const QString& password = {});
    // For a database server: its host (or the folder of its Unix socket), its port (-1: the default) and the
    // driver's connect options ("key=value;key=value", for PostgreSQL any of libpq's connection parameters, such as
    // sslmode=require;connect_timeout=3), which come after the program's own and so win over them. SQLite ignores
    // all three.
    void SetServer(const QString& host, int port, const QString& options = {});
    bool IsOpen() const;
    void Close();
    // The Qt driver's name: QSQLITE, QPSQL ...
    QString Driver() const { return m_driver; }

    // A failed statement gives a result whose Failed() is true; it is logged, and the reporter hears why when the
    // cause is one the user can act on.
    ResultSet RunQuery(const QString& statement, const QVariantList& parameters = {});
    // Like RunQuery(), for the lookups that run on every user action: the connection prepares the statement the
    // first time it sees its text and keeps it until it closes, so every later run only binds and executes.
    // Meant for a few fixed texts (at most 32 are kept), not for statements built anew each time. While a
    // result of the kept statement is still open, a further run gets a statement of its own. A PostgreSQL server
    // keeps it as a named statement of the session; the other drivers prepare it each time.
    ResultSet RunPreparedQuery(const QString& statement, const QVariantList& parameters = {});
    // Ends a select that needs no more than `rows` rows, so the database stops sorting and reading there: " LIMIT n"
    // for SQLite and PostgreSQL, nothing for the drivers whose engines may not know the clause. A walk over the
    // result still has to stop after `rows` rows itself.
    QString RowLimitClause(int rows) const;
    // The order after "ORDER BY column" that lists the highest value first and NULL last, as SQLite's " DESC"
    // does by itself: PostgreSQL puts NULL first unless told " DESC NULLS LAST".
    QString DescendingOrder() const;
    // The same for the lowest value first, after NULL: nothing for SQLite, " NULLS FIRST" for PostgreSQL. The
    // program's indexes sort so on both, so either engine reads such an order from the index.
    QString AscendingOrder() const;
    // The comparison of a keyword search, with a space on either side, for "column" + LikeOperator() + "?":
    // SQLite's LIKE ignores the case of ASCII letters and of nothing else. PostgreSQL's LIKE heeds every case, so
    // there it is ILIKE in the collation "C", which folds ASCII letters alone: the same rows match on both.
    QString LikeOperator() const;
    // For insert, update, delete and the schema statements; true when the statement ran.
    bool ExecuteStatement(const QString& statement, const QVariantList& parameters = {});

    // The reporter hears Busy, Damaged, ReadOnly, Full and Disconnected refusals; an empty one stops the telling.
    void SetFaultReporter(FaultReporter reporter);
    // Marks the end of one user action: the next action has the whole wait for a busy database again.
    void ActionEnded();

    // How a statement waits out one pause while another program holds the lock; `first` starts a statement's
    // wait. The connection counts `milliseconds` against the action's budget. Empty (the default): it sleeps, and
    // the time it really took counts. Tests set one to count waits and to let time pass on their own terms.
    using BusyPause = std::function<void(bool first, int milliseconds)>;
    void SetBusyPause(BusyPause pause);

    QSqlDatabase Connection() const;

private:
    friend class ScopedTransaction;
    friend class detail::QtCursor;
    friend class detail::SqliteCursor;
    enum class Transaction
    {
        None,
        Open,
        Refused, // a ScopedTransaction could not take the lock; every change fails until it ends
    };

    bool Open(const QString& name, const QString& options, const QString& user, const QString& password);
    // The connection to the server, with the session set up; false when the server cannot be reached.
    bool ConnectToServer();
    // Whether the read-only notice is due: the role lacks a privilege a change needs, or the session only reads.
    std::optional<bool> ServerAllowsChanges();
    // False, with the statement refused and told, when it must not reach the server: the connection broke in
    // this action, or a statement of this action found the database busy. A connection broken in an earlier
    // action is made again first.
    bool MayReachServer(const QString& statement);
    ResultSet RunOnServer(const QString& statement, const QVariantList& parameters, bool keep);
    // The statement as libpq takes it ($1, $2 … for ?), or nothing when the values do not fit its placeholders;
    // inside a transaction, that refuses the transaction as any failed statement does.
    std::optional<QByteArray> ServerText(const QString& statement, const QVariantList& parameters);
    // After a read found the connection broken: true when a new one is made and the read may run again.
    bool ConnectAgainForRead();
    bool ExecuteOnServer(const QString& statement, const QVariantList& parameters);
    // Runs a statement of the connection's own (session settings, transaction control, the write lock) that takes
    // no values and gives no rows. A failure is logged, and `fault` gets its kind; the caller reports it.
    bool RunServerControl(const char* statement, DatabaseFault* fault = nullptr);
    // Ends the connection itself; what is known about the database (read-only, damaged …) stays.
    void CloseConnection();
    bool IsServer() const;
    // Runs `work` once control is back at the event loop, where one action has ended.
    void AfterThisAction(std::function<void()> work);
    DatabaseFault NoteServerFailure(const QString& statement, const QString& sqlState, const QString& message);
    bool InOpenTransaction() const;
    std::shared_ptr<detail::SqliteStatement> Prepare(const QString& statement, bool keep);
    ResultSet Run(const std::shared_ptr<detail::SqliteStatement>& statement, const QVariantList& parameters);
    void ReportStepFailure(sqlite3_stmt* statement);
    bool InTransaction() const;
    // `change` names what waits for the lock, for the log.
    bool BeginWrite(const QString& change);
    bool CommitWrite();
    void RollbackWrite();
    DatabaseFault RunControl(const char* statement);
    // Outside any transaction; the fault that keeps the change from going ahead, or None.
    DatabaseFault BackUpOnce();
    // Logs a failure and says what kind it was; the caller reports it once no lock is held any more.
    DatabaseFault NoteFailure(const QString& statement, const QSqlError& error);
    // Logs a statement refused before it reached the database.
    void NoteRefusal(const QString& statement, const QString& reason);
    void Report(DatabaseFault fault);
    // SQLite's busy handler: true to try the lock again after a pause, false to give up.
    static int OnBusy(void* database, int count);
    bool WaitForLock(int count);

    QString m_driver;
    QString m_connectionName;
    QSqlDatabase m_connection;
    QString m_host;
    int m_port = -1;
    QString m_options;
    sqlite3* m_sqlite = nullptr;
    pg_conn* m_server = nullptr;
    // What OpenDatabase() was given, so that a broken connection can be made again. Never logged.
    QString m_name;
    QString m_user;
    QString m_password;
    bool m_disconnected = false;
    bool m_mayReconnect = false;
    bool m_reconnectTried = false; // a read of this action has connected again
    // Kept statements on the server: the statement's text and the name the server knows it by.
    QHash<QString, QByteArray> m_serverPrepared;
    int m_serverStatements = 0;
    bool m_readOnly = false;
    bool m_damaged = false;
    bool m_backupWanted = false;
    bool m_backedUp = false;
    // The wait spent in this action, and whether a statement of it has found the database busy.
    qint64 m_waitedNs = 0;
    bool m_busyFound = false;
    bool m_forgivenessPosted = false;
    BusyPause m_busyPause;
    // Owns the posted forgiveness, so a connection that is gone is never called.
    std::unique_ptr<QObject> m_events;
    Transaction m_transaction = Transaction::None;
    FaultReporter m_reporter;
    QHash<QString, std::shared_ptr<detail::SqliteStatement>> m_prepared;
    // Every statement prepared on the connection, so closing it can finalise those a result still holds.
    std::vector<std::weak_ptr<detail::SqliteStatement>> m_statements;
};

// Rolls back unless committed. It takes the write lock when it starts, so a save either has the database at once
// or fails before it writes anything; while it lasts, ExecuteStatement() opens no transaction of its own. A change
// that fails inside it ends it at once: what it held is rolled back before anyone is told, and every later change
// and the commit fail. Inside another ScopedTransaction it joins that one, and only the outermost one commits or
// rolls back.
//
//     ScopedTransaction transaction(database);
//     if (!database.ExecuteStatement(...) || !database.ExecuteStatement(...) || !transaction.Commit()) { ... }
class ScopedTransaction
{
public:
    explicit ScopedTransaction(Database& database);
    ~ScopedTransaction();
    ScopedTransaction(const ScopedTransaction&) = delete;
    ScopedTransaction& operator=(const ScopedTransaction&) = delete;
    // False when the lock was never taken, a change inside it failed, or the commit failed; nothing of the
    // transaction is kept then.
    bool Commit();

private:
    // True while it holds the write lock, before a commit and before any of its changes failed.
    bool IsActive() const;

    Database& m_database;
    bool m_outermost = false;
    bool m_pending = false;
};

} // namespace pomvale
