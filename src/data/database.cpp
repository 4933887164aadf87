#include "database.h"

#include "schema.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QTemporaryFile>
#include <QUrl>

#include <filesystem>
#include <sqlite3.h>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace pomvale {

Q_LOGGING_CATEGORY(lcSql, "pomvale.sql", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcBackup, "pomvale.backup", QtWarningMsg)

namespace {

// Long enough to outwait another program's commit, short enough that a locked database is told within a second.
constexpr int kBusyTimeoutMs = 750;
constexpr qsizetype kMaxPreparedQueries = 32;

QString NextConnectionName()
{
    static QAtomicInt counter;
    return u"pomvale-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

void LogFailure(const QString& statement, const QSqlError& error)
{
    qCWarning(lcSql).noquote() << "statement failed:" << statement << "|" << error.text();
}

void Bind(QSqlQuery& query, const QVariantList& parameters)
{
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        query.bindValue(int(i), parameters.at(i));
    }
}

// SQLite takes a URI so the open mode can be stated: "rw" and "ro" never create a file, "rwc" may.
QString SqliteUri(const QString& path, const QString& mode)
{
    QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    uri.setQuery(u"mode="_s + mode);
    return uri.toString(QUrl::FullyEncoded);
}

QString SqliteOptions()
{
    return u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1"_s.arg(kBusyTimeoutMs);
}

// Asks for the effective user, as the kernel will when SQLite opens the file: root may write where the
// permissions say no, and a process acting for another user may not write where its real user could.
bool CanWrite(const QString& path)
{
#ifdef Q_OS_UNIX
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
#else
    return QFileInfo(path).isWritable();
#endif
}

// Insert, update, delete and the schema statements change the file; everything else (select, pragma,
// transaction control) runs as it is.
bool ChangesData(const QString& statement)
{
    const QStringView text = QStringView(statement).trimmed();
    qsizetype end = 0;
    while (end < text.size() && text.at(end).isLetter()) {
        ++end;
    }
    const QStringView verb = text.first(end);
    for (const QStringView change : {u"insert", u"update", u"delete", u"replace", u"create", u"drop", u"alter"}) {
        if (verb.compare(change, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

int SqliteCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code : SQLITE_OK;
}

} // namespace

DatabaseFault ClassifySqliteError(const QSqlError& error)
{
    // SQLITE_LOCKED is left out on purpose: with a private cache it only ever means a conflict inside this one
    // connection, never another program.
    switch (SqliteCode(error) & 0xff) {
    case SQLITE_BUSY:
        return DatabaseFault::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DatabaseFault::Damaged;
    case SQLITE_READONLY:
        return DatabaseFault::ReadOnly;
    default:
        return DatabaseFault::None;
    }
}

ResultSet::ResultSet(QSqlQuery&& query)
    : ResultSet(std::make_shared<QSqlQuery>(std::move(query)), nullptr)
{}

ResultSet::ResultSet(std::shared_ptr<QSqlQuery> query, Database* database)
    : m_query(std::move(query))
    , m_database(database)
    , m_record(m_query->record())
    , m_columnCount(int(m_record.count()))
{}

void ResultSet::MoveFirst()
{
    if (!m_query || !m_query->isActive()) {
        return;
    }
    if (m_query->at() == QSql::BeforeFirstRow) {
        Advance();
    } else if (!m_query->isForwardOnly()) {
        m_query->first();
    }
}

bool ResultSet::IsAfterLast() const
{
    return !m_query || !m_query->isActive() || !m_query->isValid();
}

QVariant ResultSet::ReadField(int position) const
{
    if (position < 1 || position > m_columnCount || IsAfterLast()) {
        return {};
    }
    return m_query->value(position - 1);
}

QVariant ResultSet::ReadField(const QString& column) const
{
    if (IsAfterLast()) {
        return {};
    }
    auto found = m_columnIndexes.constFind(column);
    if (found == m_columnIndexes.constEnd()) {
        found = m_columnIndexes.insert(column, int(m_record.indexOf(column)));
    }
    return found.value() < 0 ? QVariant() : m_query->value(found.value());
}

void ResultSet::MoveNext()
{
    if (!IsAfterLast()) {
        Advance();
    }
}

void ResultSet::Advance()
{
    if (m_query->next() || !m_database) {
        return;
    }
    const QSqlError error = m_query->lastError();
    if (error.isValid()) {
        m_database->Report(m_database->NoteFailure(m_query->lastQuery(), error));
    }
}

void ResultSet::CloseResult()
{
    if (m_query) {
        // A kept statement stays prepared for its next run; any other is released with the last reference.
        m_query->finish();
        m_query.reset();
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
    m_connection = QSqlDatabase::addDatabase(m_driver, m_connectionName);
    m_connection.setDatabaseName(name);
    m_connection.setConnectOptions(options);
    if (!m_host.isEmpty()) {
        m_connection.setHostName(m_host);
        m_connection.setPort(m_port);
    }
    if (!m_connection.open(user, password)) {
        qCWarning(lcSql).noquote() << "cannot open database:" << m_connection.lastError().text();
        Close();
        return false;
    }
    if (m_driver == u"QSQLITE"_s) {
        const QVariant handle = m_connection.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
            m_sqlite = *static_cast<sqlite3* const*>(handle.constData());
        }
    }
    return true;
}

bool Database::OpenDatabase(const QString& path, const QString& user, const QString& password)
{
    Close();
    if (path.isEmpty()) {
        return false;
    }
    bool opened = false;
    if (m_driver == u"QSQLITE"_s) {
        // SQLite needs the folder as well as the file: it writes its journal beside the database.
        const QFileInfo file(path);
        const bool writable = CanWrite(file.absoluteFilePath()) && CanWrite(file.absolutePath());
        opened = Open(SqliteUri(path, writable ? u"rw"_s : u"ro"_s), SqliteOptions(), user, password);
        // SQLite falls back to reading only where the system refuses to write, a read-only mount for one.
        m_readOnly = opened && (!writable || (m_sqlite && sqlite3_db_readonly(m_sqlite, "main") == 1));
    } else {
        opened = Open(path, {}, user, password);
    }
    if (!opened) {
        return false;
    }
    // Opening succeeds lazily on a file that is not a database, or one without our tables; one query settles it.
    DatabaseFault fault = DatabaseFault::None;
    bool proven = false;
    {
        QSqlQuery probe(m_connection);
        proven = probe.exec(SchemaProbeStatement());
        if (!proven) {
            fault = NoteFailure(SchemaProbeStatement(), probe.lastError());
            // A file that is no database at all is simply not ours; a damaged one of ours is worth a word.
            if ((SqliteCode(probe.lastError()) & 0xff) == SQLITE_NOTADB) {
                fault = DatabaseFault::None;
            }
        }
    }
    if (!proven) {
        Close();
        Report(fault);
        return false;
    }
    m_backupWanted = m_sqlite != nullptr;
    if (m_readOnly) {
        Report(DatabaseFault::ReadOnly);
    }
    return true;
}

bool Database::CreateDatabase(const QString& path)
{
    if (m_driver != u"QSQLITE"_s || QFileInfo::exists(path)) {
        return false;
    }
    return Open(SqliteUri(path, u"rwc"_s), SqliteOptions(), {}, {});
}

void Database::SetServer(const QString& host, int port)
{
    m_host = host;
    m_port = port;
}

bool Database::IsOpen() const
{
    return m_connection.isOpen();
}

void Database::Close()
{
    m_prepared.clear();
    m_sqlite = nullptr;
    m_readOnly = false;
    m_damaged = false;
    m_backupWanted = false;
    m_backedUp = false;
    m_failFast = false;
    m_transaction = Transaction::None;
    if (!QSqlDatabase::contains(m_connectionName)) {
        return;
    }
    m_connection.close();
    m_connection = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

ResultSet Database::RunQuery(const QString& statement, const QVariantList& parameters)
{
    if (!IsOpen()) {
        return {};
    }
    auto query = std::make_shared<QSqlQuery>(m_connection);
    query->setForwardOnly(true);
    if (!query->prepare(statement)) {
        Report(NoteFailure(statement, query->lastError()));
        return {};
    }
    return Run(query, statement, parameters);
}

ResultSet Database::RunPreparedQuery(const QString& statement, const QVariantList& parameters)
{
    if (!IsOpen()) {
        return {};
    }
    std::shared_ptr<QSqlQuery> query = m_prepared.value(statement);
    if (query && query->isActive()) {
        return RunQuery(statement, parameters);
    }
    if (!query) {
        query = std::make_shared<QSqlQuery>(m_connection);
        query->setForwardOnly(true);
        if (!query->prepare(statement)) {
            Report(NoteFailure(statement, query->lastError()));
            return {};
        }
        if (m_prepared.size() >= kMaxPreparedQueries) {
            m_prepared.clear();
        }
        m_prepared.insert(statement, query);
    }
    ResultSet result = Run(query, statement, parameters);
    if (!result.m_query) {
        // The driver may have released the statement with its error; the next run prepares it afresh.
        m_prepared.remove(statement);
    }
    return result;
}

ResultSet Database::Run(const std::shared_ptr<QSqlQuery>& query, const QString& statement,
                        const QVariantList& parameters)
{
    Bind(*query, parameters);
    if (!query->exec()) {
        Report(NoteFailure(statement, query->lastError()));
        return {};
    }
    if (m_failFast) {
        WaitWhenBusy(true);
    }
    return ResultSet(query, this);
}

bool Database::ExecuteStatement(const QString& statement, const QVariantList& parameters)
{
    if (!IsOpen() || m_transaction == Transaction::Refused) {
        return false;
    }
    const bool ownTransaction = m_sqlite && ChangesData(statement) && !InTransaction();
    if (ownTransaction && !BeginWrite()) {
        return false;
    }
    DatabaseFault fault = DatabaseFault::None;
    bool ran = false;
    {
        QSqlQuery query(m_connection);
        ran = query.prepare(statement);
        if (ran) {
            Bind(query, parameters);
            ran = query.exec();
        }
        if (!ran) {
            fault = NoteFailure(statement, query.lastError());
        }
    }
    if (!ran) {
        // Nothing of a failed change is kept, and no lock is held while the user is told.
        if (ownTransaction) {
            RollbackWrite();
        } else if (m_transaction == Transaction::Open) {
            RollbackWrite();
            m_transaction = Transaction::Refused;
        }
        Report(fault);
        return false;
    }
    if (ownTransaction) {
        return CommitWrite();
    }
    if (m_failFast) {
        WaitWhenBusy(true);
    }
    return true;
}

void Database::SetFaultReporter(FaultReporter reporter)
{
    m_reporter = std::move(reporter);
}

void Database::ActionEnded()
{
    if (m_failFast) {
        WaitWhenBusy(true);
    }
}

QSqlDatabase Database::Connection() const
{
    return m_connection;
}

bool Database::InTransaction() const
{
    return m_transaction != Transaction::None || (m_sqlite && sqlite3_get_autocommit(m_sqlite) == 0);
}

bool Database::BeginWrite()
{
    if (!m_sqlite) {
        if (m_connection.transaction()) {
            return true;
        }
        LogFailure(u"begin transaction"_s, m_connection.lastError());
        return false;
    }
    if (m_damaged) {
        Report(DatabaseFault::Damaged);
        return false;
    }
    if (!BackUpOnce()) {
        Report(DatabaseFault::Busy);
        return false;
    }
    // IMMEDIATE takes the write lock now rather than at the first change, so a busy database fails here,
    // before anything is written.
    const DatabaseFault fault = RunControl("BEGIN IMMEDIATE");
    if (sqlite3_get_autocommit(m_sqlite) != 0) {
        Report(fault);
        return false;
    }
    return true;
}

bool Database::CommitWrite()
{
    if (!m_sqlite) {
        if (m_connection.commit()) {
            return true;
        }
        LogFailure(u"commit"_s, m_connection.lastError());
        m_connection.rollback();
        return false;
    }
    // A commit that fails (another program still reading, a full disk) leaves the transaction open.
    const DatabaseFault fault = RunControl("COMMIT");
    if (sqlite3_get_autocommit(m_sqlite) == 0) {
        RollbackWrite();
        Report(fault);
        return false;
    }
    if (m_failFast) {
        WaitWhenBusy(true);
    }
    return true;
}

void Database::RollbackWrite()
{
    if (!m_sqlite) {
        m_connection.rollback();
        return;
    }
    // SQLite ends some failed transactions by itself (a full disk, an I/O error); there is nothing left then.
    if (sqlite3_get_autocommit(m_sqlite) == 0) {
        RunControl("ROLLBACK");
    }
}

DatabaseFault Database::RunControl(const char* statement)
{
    const int code = sqlite3_exec(m_sqlite, statement, nullptr, nullptr, nullptr);
    if (code == SQLITE_OK) {
        return DatabaseFault::None;
    }
    const QSqlError error(QString(), QString::fromUtf8(sqlite3_errmsg(m_sqlite)), QSqlError::TransactionError,
                          QString::number(code));
    return NoteFailure(QString::fromLatin1(statement), error);
}

bool Database::BackUpOnce()
{
    if (!m_backupWanted || m_backedUp || m_readOnly) {
        return true;
    }
    const Backup backup = BackUp();
    m_backedUp = backup == Backup::Done;
    if (backup == Backup::Busy) {
        WaitWhenBusy(false);
    }
    return backup != Backup::Busy;
}

Database::Backup Database::BackUp()
{
    const char* file = sqlite3_db_filename(m_sqlite, "main");
    if (!file || !*file) {
        return Backup::Done; // a database in memory has no file to keep
    }
    const QString source = QString::fromUtf8(file);
    const QString target = source + u".bak"_s;
    // The copy is complete and on disk before it takes the backup's name, so a crash or a full disk in between
    // leaves the previous backup as it was.
    QTemporaryFile copyFile(target + u".XXXXXX"_s);
    if (!copyFile.open()) {
        qCWarning(lcBackup).noquote() << "cannot back up" << source << "to" << target << "|" << copyFile.errorString();
        return Backup::Failed;
    }
    copyFile.close();
    sqlite3* copy = nullptr;
    int code = sqlite3_open_v2(copyFile.fileName().toUtf8().constData(), &copy, SQLITE_OPEN_READWRITE, nullptr);
    if (code == SQLITE_OK) {
        // The temporary copy needs no journal of its own: a copy that breaks off is thrown away.
        sqlite3_exec(copy, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", m_sqlite, "main");
        code = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(copy);
        if (backup && sqlite3_backup_finish(backup) != SQLITE_OK && code == SQLITE_DONE) {
            code = sqlite3_errcode(copy);
        }
    }
    QString failure = code == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errstr(code));
    if (sqlite3_close(copy) != SQLITE_OK && failure.isEmpty()) {
        failure = u"cannot close the copy"_s;
    }
    if (failure.isEmpty()) {
        QFile::setPermissions(copyFile.fileName(), QFileInfo(source).permissions());
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(copyFile.fileName().toStdU16String()),
                                std::filesystem::path(target.toStdU16String()), error);
        if (!error) {
            copyFile.setAutoRemove(false);
            return Backup::Done;
        }
        failure = QString::fromStdString(error.message());
    }
    if ((code & 0xff) == SQLITE_BUSY) {
        qCWarning(lcSql).noquote() << "cannot back up" << source << "| the database is busy";
        return Backup::Busy;
    }
    qCWarning(lcBackup).noquote() << "cannot back up" << source << "to" << target << "|" << failure
                                  << "| the change goes ahead; the backup is tried again before the next one";
    return Backup::Failed;
}

DatabaseFault Database::NoteFailure(const QString& statement, const QSqlError& error)
{
    LogFailure(statement, error);
    if (!m_sqlite) {
        return DatabaseFault::None;
    }
    const DatabaseFault fault = ClassifySqliteError(error);
    m_damaged = m_damaged || fault == DatabaseFault::Damaged;
    if (fault == DatabaseFault::Busy) {
        // The lock will hardly be gone in a moment: the rest of this action fails at once instead of waiting again.
        WaitWhenBusy(false);
    }
    return fault;
}

void Database::Report(DatabaseFault fault)
{
    if (fault != DatabaseFault::None && m_reporter) {
        m_reporter(fault);
    }
}

void Database::WaitWhenBusy(bool wait)
{
    if (m_sqlite) {
        m_failFast = !wait;
        sqlite3_busy_timeout(m_sqlite, wait ? kBusyTimeoutMs : 0);
    }
}

ScopedTransaction::ScopedTransaction(Database& database)
    : m_database(database)
{
    if (database.m_transaction != Database::Transaction::None ||
        (database.m_sqlite && sqlite3_get_autocommit(database.m_sqlite) == 0)) {
        return;
    }
    m_outermost = true;
    m_pending = database.BeginWrite();
    database.m_transaction = m_pending ? Database::Transaction::Open : Database::Transaction::Refused;
}

ScopedTransaction::~ScopedTransaction()
{
    if (!m_outermost) {
        return;
    }
    if (m_pending && m_database.m_transaction == Database::Transaction::Open) {
        m_database.RollbackWrite();
    }
    m_database.m_transaction = Database::Transaction::None;
}

bool ScopedTransaction::IsActive() const
{
    if (!m_outermost) {
        return m_database.m_transaction != Database::Transaction::Refused;
    }
    return m_pending && m_database.m_transaction == Database::Transaction::Open;
}

bool ScopedTransaction::Commit()
{
    if (!m_outermost) {
        return IsActive();
    }
    const bool open = IsActive();
    m_pending = false;
    m_database.m_transaction = Database::Transaction::None;
    return open && m_database.CommitWrite();
}

} // namespace pomvale
