#include "database.h"

#include "schema.h"
#include "valueconv.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringDecoder>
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

QSqlError SqliteError(sqlite3* connection, int code)
{
    return QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(connection)), QSqlError::StatementError,
                     QString::number(code));
}

bool IsNull(const QVariant& value)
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

int BindText(sqlite3_stmt* statement, int position, const QString& text)
{
    return sqlite3_bind_text16(statement, position, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
}

// Each value bound as Qt's SQLite driver binds it, so a statement means the same by either road.
int BindSqlite(sqlite3_stmt* statement, int position, const QVariant& value)
{
    if (IsNull(value)) {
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

namespace detail {

// Where a result's rows come from: Qt's query classes, or SQLite itself.
class ResultCursor
{
public:
    virtual ~ResultCursor() = default;
    virtual void MoveFirst() = 0;
    virtual bool IsAfterLast() const = 0;
    virtual int ColumnCount() const = 0;
    // Of the current row; the caller has checked that there is one and that the index is in range.
    virtual QVariant Value(int index) const = 0;
    virtual QString Text(int index) const { return ValueToText(Value(index)); }
    virtual void AppendText(int index, QString& text) const { text += Text(index); }
    virtual int IndexOf(const QString& column) const = 0;
    virtual void MoveNext() = 0;
};

class QtCursor final : public ResultCursor
{
public:
    QtCursor(QSqlQuery&& query, Database& database)
        : m_query(std::move(query))
        , m_database(database)
        // Taken once: asking the query for its record on a row copies every value of the row.
        , m_record(m_query.record())
    {}
    ~QtCursor() override { m_query.finish(); }

    void MoveFirst() override
    {
        if (!m_query.isActive()) {
            return;
        }
        if (m_query.at() == QSql::BeforeFirstRow) {
            Advance();
        } else if (!m_query.isForwardOnly()) {
            m_query.first();
        }
    }
    bool IsAfterLast() const override { return !m_query.isActive() || !m_query.isValid(); }
    int ColumnCount() const override { return int(m_record.count()); }
    QVariant Value(int index) const override { return m_query.value(index); }
    int IndexOf(const QString& column) const override { return int(m_record.indexOf(column)); }
    void MoveNext() override { Advance(); }

private:
    // A row that could not be read ends the walk; the connection hears why.
    void Advance()
    {
        if (m_query.next()) {
            return;
        }
        const QSqlError error = m_query.lastError();
        if (error.isValid()) {
            m_database.Report(m_database.NoteFailure(m_query.lastQuery(), error));
        }
    }

    QSqlQuery m_query;
    Database& m_database;
    QSqlRecord m_record;
};

struct SqliteStatement
{
    explicit SqliteStatement(sqlite3_stmt* statement)
        : handle(statement)
    {}
    ~SqliteStatement() { sqlite3_finalize(handle); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    sqlite3_stmt* handle; // null once the connection has closed
    bool inUse = false;   // a result is walking it
};

class SqliteCursor final : public ResultCursor
{
public:
    // The statement has been stepped once already, as Qt's driver does, so a failure shows before any walk.
    SqliteCursor(std::shared_ptr<SqliteStatement> statement, Database& database, bool firstRow)
        : m_statement(std::move(statement))
        , m_database(database)
        , m_firstRow(firstRow)
        , m_columnCount(sqlite3_column_count(m_statement->handle))
    {
        m_statement->inUse = true;
    }
    ~SqliteCursor() override
    {
        // Reset ends the statement's read, so no lock outlives the result; a kept statement is ready for its next run.
        if (m_statement->handle) {
            sqlite3_reset(m_statement->handle);
            sqlite3_clear_bindings(m_statement->handle);
        }
        m_statement->inUse = false;
    }

    void MoveFirst() override
    {
        if (m_position == Position::BeforeFirst) {
            m_position = m_firstRow ? Position::OnRow : Position::AfterLast;
        }
    }
    bool IsAfterLast() const override { return m_position != Position::OnRow || !m_statement->handle; }
    int ColumnCount() const override { return m_columnCount; }
    // The same values, of the same types, that Qt's SQLite driver gives (texts alike where they are valid UTF-8,
    // as every text the program stores is).
    QVariant Value(int index) const override
    {
        sqlite3_stmt* row = m_statement->handle;
        switch (sqlite3_column_type(row, index)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(row, index)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(row, index));
        case SQLITE_NULL:
            return QVariant(QMetaType::fromType<QString>());
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(row, index)),
                              sqlite3_column_bytes(row, index));
        default:
            // The text as stored (UTF-8), converted by Qt: SQLite's own conversion to UTF-16 costs a copy more.
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, index)),
                                     sqlite3_column_bytes(row, index));
        }
    }
    QString Text(int index) const override
    {
        sqlite3_stmt* row = m_statement->handle;
        if (sqlite3_column_type(row, index) != SQLITE_TEXT) {
            return ValueToText(Value(index));
        }
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, index)),
                                 sqlite3_column_bytes(row, index));
    }
    void AppendText(int index, QString& text) const override
    {
        sqlite3_stmt* row = m_statement->handle;
        if (sqlite3_column_type(row, index) != SQLITE_TEXT) {
            text += ValueToText(Value(index));
            return;
        }
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(row, index));
        const int size = sqlite3_column_bytes(row, index);
        // UTF-8 never takes fewer bytes than UTF-16 takes characters, so the room is enough; the text grows
        // geometrically, as an append would.
        const qsizetype start = text.size();
        text.resize(start + size);
        QChar* end = m_decoder.appendToBuffer(text.data() + start, QByteArrayView(bytes, size));
        text.truncate(end - text.constData());
    }
    // As QSqlRecord::indexOf: case-insensitive, "table.column" when a table is named, the first match.
    int IndexOf(const QString& column) const override
    {
        if (!m_statement->handle) {
            return -1;
        }
        const qsizetype dot = column.indexOf(u'.');
        const QStringView table = dot < 0 ? QStringView() : QStringView(column).first(dot);
        const QStringView field = dot < 0 ? QStringView(column) : QStringView(column).sliced(dot + 1);
        for (int i = 0; i < m_columnCount; ++i) {
            const QString name = Name(sqlite3_column_name16(m_statement->handle, i));
            if (column.compare(name, Qt::CaseInsensitive) == 0 ||
                (dot >= 0 && field.compare(name, Qt::CaseInsensitive) == 0 &&
                 table.compare(Name(sqlite3_column_table_name16(m_statement->handle, i)), Qt::CaseInsensitive) == 0)) {
                return i;
            }
        }
        return -1;
    }
    void MoveNext() override
    {
        const int code = sqlite3_step(m_statement->handle);
        if (code == SQLITE_ROW) {
            return;
        }
        m_position = Position::AfterLast;
        if (code != SQLITE_DONE) {
            m_database.ReportStepFailure(m_statement->handle);
        }
    }

private:
    enum class Position
    {
        BeforeFirst,
        OnRow,
        AfterLast,
    };

    static QString Name(const void* utf16)
    {
        return utf16 ? QString(reinterpret_cast<const QChar*>(utf16)).remove(u'"') : QString();
    }

    std::shared_ptr<SqliteStatement> m_statement;
    Database& m_database;
    bool m_firstRow;
    int m_columnCount;
    Position m_position = Position::BeforeFirst;
    // Decodes as QString::fromUtf8 does: each text on its own, a leading byte order mark dropped, invalid bytes
    // replaced.
    mutable QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

} // namespace detail

ResultSet::ResultSet() = default;
ResultSet::ResultSet(ResultSet&& other) noexcept = default;
ResultSet& ResultSet::operator=(ResultSet&& other) noexcept = default;

ResultSet::~ResultSet()
{
    CloseResult();
}

ResultSet::ResultSet(std::unique_ptr<detail::ResultCursor> cursor)
    : m_cursor(std::move(cursor))
{}

void ResultSet::MoveFirst()
{
    if (m_cursor) {
        m_cursor->MoveFirst();
    }
}

bool ResultSet::IsAfterLast() const
{
    return !m_cursor || m_cursor->IsAfterLast();
}

QVariant ResultSet::ReadField(int position) const
{
    if (position < 1 || IsAfterLast() || position > m_cursor->ColumnCount()) {
        return {};
    }
    return m_cursor->Value(position - 1);
}

QVariant ResultSet::ReadField(const QString& column) const
{
    if (IsAfterLast()) {
        return {};
    }
    auto found = m_columnIndexes.constFind(column);
    if (found == m_columnIndexes.constEnd()) {
        found = m_columnIndexes.insert(column, m_cursor->IndexOf(column));
    }
    return found.value() < 0 ? QVariant() : m_cursor->Value(found.value());
}

QString ResultSet::ReadText(int position) const
{
    if (position < 1 || IsAfterLast() || position > m_cursor->ColumnCount()) {
        return {};
    }
    return m_cursor->Text(position - 1);
}

void ResultSet::AppendText(int position, QString& text) const
{
    if (position >= 1 && !IsAfterLast() && position <= m_cursor->ColumnCount()) {
        m_cursor->AppendText(position - 1, text);
    }
}

void ResultSet::MoveNext()
{
    if (!IsAfterLast()) {
        m_cursor->MoveNext();
    }
}

void ResultSet::CloseResult()
{
    m_cursor.reset();
    m_columnIndexes.clear();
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
    // Qt's driver cannot close a connection that still has statements of ours, and results may still hold some.
    for (const std::weak_ptr<detail::SqliteStatement>& weak : m_statements) {
        if (const std::shared_ptr<detail::SqliteStatement> statement = weak.lock()) {
            sqlite3_finalize(statement->handle);
            statement->handle = nullptr;
        }
    }
    m_statements.clear();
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
    if (m_sqlite) {
        const std::shared_ptr<detail::SqliteStatement> prepared = Prepare(statement, false);
        return prepared ? Run(prepared, parameters) : ResultSet();
    }
    QSqlQuery query(m_connection);
    query.setForwardOnly(true);
    bool ran = query.prepare(statement);
    if (ran) {
        Bind(query, parameters);
        ran = query.exec();
    }
    if (!ran) {
        Report(NoteFailure(statement, query.lastError()));
        return {};
    }
    return ResultSet(std::make_unique<detail::QtCursor>(std::move(query), *this));
}

ResultSet Database::RunPreparedQuery(const QString& statement, const QVariantList& parameters)
{
    if (!IsOpen() || !m_sqlite) {
        return RunQuery(statement, parameters);
    }
    std::shared_ptr<detail::SqliteStatement> kept = m_prepared.value(statement);
    if (kept && kept->inUse) {
        return RunQuery(statement, parameters);
    }
    if (!kept) {
        kept = Prepare(statement, true);
        if (!kept) {
            return {};
        }
        if (m_prepared.size() >= kMaxPreparedQueries) {
            m_prepared.clear();
        }
        m_prepared.insert(statement, kept);
    }
    ResultSet result = Run(kept, parameters);
    if (!result.m_cursor) {
        m_prepared.remove(statement); // prepared afresh next time, in case the failure stays with the statement
    }
    return result;
}

QString Database::RowLimitClause(int rows) const
{
    return m_driver == u"QSQLITE"_s ? u" LIMIT %1"_s.arg(rows) : QString();
}

std::shared_ptr<detail::SqliteStatement> Database::Prepare(const QString& statement, bool keep)
{
    sqlite3_stmt* handle = nullptr;
    const void* tail = nullptr;
    const int code = sqlite3_prepare16_v3(m_sqlite, statement.utf16(), int(statement.size() * sizeof(QChar)),
                                          keep ? SQLITE_PREPARE_PERSISTENT : 0, &handle, &tail);
    if (code != SQLITE_OK) {
        Report(NoteFailure(statement, SqliteError(m_sqlite, code)));
        return nullptr;
    }
    auto prepared = std::make_shared<detail::SqliteStatement>(handle);
    // As Qt's driver: one statement at a time, and a text without one is no statement.
    const qsizetype used = tail ? (static_cast<const ushort*>(tail) - statement.utf16()) : statement.size();
    if (!handle || !QStringView(statement).sliced(used).trimmed().isEmpty()) {
        LogFailure(statement, QSqlError(QString(), u"not exactly one statement"_s, QSqlError::StatementError));
        return nullptr;
    }
    if (m_statements.size() >= 64) {
        std::erase_if(m_statements, [](const auto& weak) { return weak.expired(); });
    }
    m_statements.push_back(prepared);
    return prepared;
}

ResultSet Database::Run(const std::shared_ptr<detail::SqliteStatement>& statement, const QVariantList& parameters)
{
    sqlite3_stmt* handle = statement->handle;
    const auto text = [handle] { return QString::fromUtf8(sqlite3_sql(handle)); };
    if (sqlite3_bind_parameter_count(handle) != parameters.size()) {
        LogFailure(text(), QSqlError(QString(), u"parameter count mismatch"_s, QSqlError::StatementError));
        return {};
    }
    for (int i = 0; i < int(parameters.size()); ++i) {
        const int code = BindSqlite(handle, i + 1, parameters.at(i));
        if (code != SQLITE_OK) {
            sqlite3_clear_bindings(handle);
            Report(NoteFailure(text(), SqliteError(m_sqlite, code)));
            return {};
        }
    }
    const int code = sqlite3_step(handle);
    if (code != SQLITE_ROW && code != SQLITE_DONE) {
        ReportStepFailure(handle);
        sqlite3_clear_bindings(handle);
        return {};
    }
    if (m_failFast) {
        WaitWhenBusy(true);
    }
    return ResultSet(std::make_unique<detail::SqliteCursor>(statement, *this, code == SQLITE_ROW));
}

void Database::ReportStepFailure(sqlite3_stmt* statement)
{
    // Resetting gives the specific code of a failed step.
    const int code = sqlite3_reset(statement);
    Report(NoteFailure(QString::fromUtf8(sqlite3_sql(statement)), SqliteError(m_sqlite, code)));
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
