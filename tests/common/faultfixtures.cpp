#include "faultfixtures.h"

#include "data/schema.h"
#include "data/valueconv.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QThread>

#include <fcntl.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace pomvale {

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

bool CanWrite(const QString& path)
{
    return ::faccessat(AT_FDCWD, Native(path).constData(), W_OK, AT_EACCESS) == 0;
}

} // namespace

WriteProtection::WriteProtection(const QString& file, Target target)
    : m_file(QFileInfo(file).absoluteFilePath())
    , m_folder(QFileInfo(file).absolutePath())
{
    const bool root = ::geteuid() == 0;
    bool ready = !root || (::chown(Native(m_folder).constData(), kNobody, kNoGroup) == 0 &&
                           ::chown(Native(m_file).constData(), kNobody, kNoGroup) == 0);
    ready = ready && ::chmod(Native(m_folder).constData(), target == Target::Folder ? 0555 : 0755) == 0 &&
            ::chmod(Native(m_file).constData(), target == Target::File ? 0444 : 0644) == 0;
    if (ready && root) {
        m_actsAsNobody = ::setegid(kNoGroup) == 0 && ::seteuid(kNobody) == 0;
    }
    m_effective = ready && !CanWrite(target == Target::File ? m_file : m_folder);
}

WriteProtection::~WriteProtection()
{
    bool restored = true;
    if (m_actsAsNobody) {
        restored = ::seteuid(0) == 0 && ::setegid(0) == 0;
        // A change of user makes the process undumpable, which would keep LeakSanitizer from inspecting it.
        ::prctl(PR_SET_DUMPABLE, 1);
    }
    restored =
        restored && ::chmod(Native(m_folder).constData(), 0700) == 0 && ::chmod(Native(m_file).constData(), 0644) == 0;
    if (restored && ::geteuid() == 0) {
        restored = ::chown(Native(m_folder).constData(), 0, 0) == 0 && ::chown(Native(m_file).constData(), 0, 0) == 0;
    }
    if (!restored) {
        qWarning("cannot give write access back to %s", Native(m_folder).constData());
    }
}

namespace {

const QString kProgramTables = u"\"菜谱\", \"排序\", \"营养库\", \"菜谱收藏\", \"原料收藏\""_s;

} // namespace

LockHolder::LockHolder(const FixtureDatabase& fixture, const QString& mode)
    : m_database(fixture.Connect())
{
    if (!m_database) {
        return;
    }
    if (TestEngine() == Engine::Sqlite) {
        m_holding = m_database->ExecuteStatement(u"BEGIN "_s + mode);
        return;
    }
    if (mode == u"IMMEDIATE"_s) {
        m_save.emplace(*m_database);
        m_holding = m_database->ExecuteStatement(u"LOCK TABLE "_s + kProgramTables + u" IN EXCLUSIVE MODE"_s);
        return;
    }
    m_holding = m_database->ExecuteStatement(u"BEGIN"_s) &&
                m_database->ExecuteStatement(u"LOCK TABLE "_s + kProgramTables + u" IN ACCESS EXCLUSIVE MODE"_s);
}

LockHolder::~LockHolder()
{
    Release();
}

void LockHolder::Release()
{
    if (m_save) {
        m_save.reset();
    } else if (m_holding) {
        m_database->ExecuteStatement(u"ROLLBACK"_s);
    }
    m_holding = false;
    if (m_database) {
        m_database->Close();
    }
}

ReadOnlyAccess::ReadOnlyAccess(FixtureDatabase& fixture)
    : m_fixture(fixture)
{
    if (TestEngine() == Engine::Sqlite) {
        m_protection.emplace(fixture.Path(), WriteProtection::Target::File);
        m_effective = m_protection->IsEffective();
        return;
    }
    const std::unique_ptr<Database> owner = fixture.Connect();
    m_role = fixture.Path() + u"_reader"_s;
    m_effective = owner && owner->ExecuteStatement(u"CREATE ROLE %1 LOGIN"_s.arg(QuotedName(m_role))) &&
                  owner->ExecuteStatement(u"GRANT SELECT ON %1 TO %2"_s.arg(kProgramTables, QuotedName(m_role)));
    if (owner) {
        ResultSet role = owner->RunQuery(u"select current_user"_s);
        role.MoveFirst();
        m_ownRole = role.ReadText(1);
    }
    m_effective = m_effective && fixture.SetRole(m_role);
}

ReadOnlyAccess::~ReadOnlyAccess()
{
    if (m_role.isEmpty()) {
        return;
    }
    m_fixture.SetRole(m_ownRole);
    if (const std::unique_ptr<Database> owner = m_fixture.Connect()) {
        owner->ExecuteStatement(u"DROP OWNED BY %1"_s.arg(QuotedName(m_role)));
        owner->ExecuteStatement(u"DROP ROLE %1"_s.arg(QuotedName(m_role)));
    }
}

ServerOutage::ServerOutage(const FixtureDatabase& fixture)
    : m_fixture(fixture)
{
    if (!fixture.Server()) {
        return;
    }
    test::SqlConnection administrator(*fixture.Server(), u"postgres"_s);
    QSqlQuery query(administrator.Sql());
    m_active = query.exec(u"ALTER DATABASE %1 ALLOW_CONNECTIONS false"_s.arg(QuotedName(fixture.Path())));
    query.prepare(u"select count(pg_terminate_backend(pid)) from pg_stat_activity where datname = ?"_s);
    query.addBindValue(fixture.Path());
    m_effective = m_active && query.exec();
    // A backend ends a moment after it is told to; the outage begins once none is left.
    QSqlQuery left(administrator.Sql());
    left.prepare(u"select count(*) from pg_stat_activity where datname = ?"_s);
    for (int attempt = 0; m_effective && attempt < 500; ++attempt) {
        left.addBindValue(fixture.Path());
        if (left.exec() && left.next() && left.value(0).toInt() == 0) {
            return;
        }
        QThread::msleep(10);
    }
    m_effective = false;
}

ServerOutage::~ServerOutage()
{
    End();
}

void ServerOutage::End()
{
    if (!m_active) {
        return;
    }
    test::SqlConnection administrator(*m_fixture.Server(), u"postgres"_s);
    QSqlQuery(administrator.Sql())
        .exec(u"ALTER DATABASE %1 ALLOW_CONNECTIONS true"_s.arg(QuotedName(m_fixture.Path())));
    m_active = false;
}

namespace {

// SQLite's own files with their writes refused. Each opened file keeps the methods of the file system it was
// opened by, save for the write, so reading, locking and closing work as ever.
sqlite3_vfs* g_baseFileSystem = nullptr;
sqlite3_vfs g_fullFileSystem{};
std::map<const sqlite3_io_methods*, std::unique_ptr<sqlite3_io_methods>> g_fullMethods;

int WriteOnFullDisk(sqlite3_file*, const void*, int, sqlite3_int64)
{
    return SQLITE_FULL;
}

int OpenOnFullDisk(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    const int code = g_baseFileSystem->xOpen(g_baseFileSystem, name, file, flags, outFlags);
    if (code == SQLITE_OK && file->pMethods) {
        std::unique_ptr<sqlite3_io_methods>& methods = g_fullMethods[file->pMethods];
        if (!methods) {
            methods = std::make_unique<sqlite3_io_methods>(*file->pMethods);
            methods->xWrite = &WriteOnFullDisk;
        }
        file->pMethods = methods.get();
    }
    return code;
}

} // namespace

FullDisk::FullDisk()
{
    g_baseFileSystem = sqlite3_vfs_find(nullptr);
    if (!g_baseFileSystem || g_baseFileSystem == &g_fullFileSystem) {
        return;
    }
    g_fullFileSystem = *g_baseFileSystem;
    g_fullFileSystem.zName = "pomvale-full-disk";
    g_fullFileSystem.pNext = nullptr;
    g_fullFileSystem.xOpen = &OpenOnFullDisk;
    m_effective = sqlite3_vfs_register(&g_fullFileSystem, 1) == SQLITE_OK;
}

FullDisk::~FullDisk()
{
    if (m_effective) {
        sqlite3_vfs_unregister(&g_fullFileSystem);
        sqlite3_vfs_register(g_baseFileSystem, 1);
    }
}

bool DamageTable(const QString& path, const QString& table)
{
    QList<qint64> pages;
    qint64 pageSize = 0;
    {
        Database database;
        if (!database.OpenDatabase(path, u"admin"_s, u"tavrel"_s)) {
            return false;
        }
        // The table's own rows and every index on it, so no query can read around the damage.
        ResultSet roots = database.RunQuery(u"select rootpage from sqlite_master where tbl_name=?"_s, {table});
        for (roots.MoveFirst(); !roots.IsAfterLast(); roots.MoveNext()) {
            pages << qint64(ValueToNumber(roots.ReadField(1)));
        }
        roots.CloseResult();
        ResultSet size = database.RunQuery(u"PRAGMA page_size"_s);
        size.MoveFirst();
        pageSize = qint64(ValueToNumber(size.ReadField(1)));
    }
    QFile file(path);
    if (pages.isEmpty() || pageSize <= 0 || !file.open(QIODevice::ReadWrite)) {
        return false;
    }
    for (const qint64 page : std::as_const(pages)) {
        if (page < 2 || !file.seek((page - 1) * pageSize) || file.write(QByteArray(16, '\xff')) != 16) {
            return false;
        }
    }
    return true;
}

} // namespace pomvale
