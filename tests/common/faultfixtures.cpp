#include "faultfixtures.h"

#include "data/valueconv.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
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

LockHolder::LockHolder(const QString& path, const QString& mode)
{
    m_holding =
        m_database.OpenDatabase(path, u"admin"_s, u"tavrel"_s) && m_database.ExecuteStatement(u"BEGIN "_s + mode);
}

void LockHolder::Release()
{
    if (m_holding) {
        m_database.ExecuteStatement(u"ROLLBACK"_s);
        m_holding = false;
    }
    m_database.Close();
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
