#include "backup.h"

#include "database.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <filesystem>
#include <sqlite3.h>
#include <system_error>

using namespace Qt::StringLiterals;

namespace pomvale {

namespace {

enum class Check
{
    Sound,
    Damaged,
    Failed,
};

bool Rename(const QString& from, const QString& to, QString& failure)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            error);
    if (error) {
        failure = QString::fromStdString(error.message());
    }
    return !error;
}

// The temporary copy's name: the backup's, ".copying-" and six letters or digits. A user keeps copies of their own
// beside the database under names of their choosing ("mcm.key.bak.friday"), so the marker keeps ours apart.
QString CopyTemplate(const QString& database)
{
    return BackupPath(database, 0) + u".copying-XXXXXX"_s;
}

// A backup killed half-way leaves its temporary copy, as large as the database, and nothing else would ever
// remove it. Only files named as this code names its copies are touched.
void RemoveLeftCopies(const QString& database)
{
    const QFileInfo file(database);
    const QString name = QFileInfo(CopyTemplate(database)).fileName();
    const QRegularExpression ours(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(name.chopped(6)) + u"[A-Za-z0-9]{6}"_s));
    QDirIterator entries(file.absolutePath(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (ours.match(entries.fileName()).hasMatch() && !QFile::remove(path)) {
            qCWarning(lcBackup).noquote() << "cannot remove the copy an interrupted backup left:" << path;
        }
    }
}

// SQLite's quick check reads every page of the copy, so damage the program has not read yet is found before the
// copy can replace a sound backup.
Check CheckCopy(sqlite3* copy, QString& problem)
{
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(copy, "PRAGMA quick_check(1)", -1, &statement, nullptr);
    if (code == SQLITE_OK) {
        code = sqlite3_step(statement);
    }
    Check check = Check::Failed;
    if (code == SQLITE_ROW) {
        problem = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        check = problem == u"ok"_s ? Check::Sound : Check::Damaged;
    } else {
        problem = QString::fromUtf8(sqlite3_errmsg(copy));
        check = (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB ? Check::Damaged : Check::Failed;
    }
    sqlite3_finalize(statement);
    return check;
}

// The day's first backup moves the older generations down one; any later backup of the day replaces the newest.
bool MakeRoom(const QString& database, QString& failure)
{
    const QFileInfo newest(BackupPath(database, 0));
    if (!newest.isFile() || newest.lastModified().date() >= QDate::currentDate()) {
        return true;
    }
    for (int generation = kBackupGenerations - 1; generation > 0; --generation) {
        const QString older = BackupPath(database, generation - 1);
        if (QFileInfo(older).isFile() && !Rename(older, BackupPath(database, generation), failure)) {
            return false;
        }
    }
    return true;
}

} // namespace

QString BackupPath(const QString& database, int generation)
{
    return generation == 0 ? database + u".bak"_s : database + u".bak."_s + QString::number(generation);
}

BackupOutcome BackUpDatabase(sqlite3* source)
{
    const char* file = sqlite3_db_filename(source, "main");
    if (!file || !*file) {
        return BackupOutcome::Done;
    }
    const QString database = QString::fromUtf8(file);
    const QString target = BackupPath(database, 0);
    RemoveLeftCopies(database);
    QTemporaryFile copyFile(CopyTemplate(database));
    if (!copyFile.open()) {
        qCWarning(lcBackup).noquote() << "cannot back up" << database << "to" << target << "|"
                                      << copyFile.errorString();
        return BackupOutcome::Failed;
    }
    copyFile.close();
    sqlite3* copy = nullptr;
    int code = sqlite3_open_v2(copyFile.fileName().toUtf8().constData(), &copy, SQLITE_OPEN_READWRITE, nullptr);
    if (code == SQLITE_OK) {
        // The temporary copy needs no journal of its own: a copy that breaks off is thrown away.
        sqlite3_exec(copy, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
        code = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(copy);
        if (backup && sqlite3_backup_finish(backup) != SQLITE_OK && code == SQLITE_DONE) {
            code = sqlite3_errcode(copy);
        }
    }
    Check check = Check::Failed;
    QString failure;
    if (code == SQLITE_DONE) {
        check = CheckCopy(copy, failure);
    } else {
        failure = QString::fromUtf8(sqlite3_errstr(code));
        if ((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB) {
            check = Check::Damaged;
        }
    }
    if (sqlite3_close(copy) != SQLITE_OK && check == Check::Sound) {
        check = Check::Failed;
        failure = u"cannot close the copy"_s;
    }
    if (check == Check::Sound) {
        QFile::setPermissions(copyFile.fileName(), QFileInfo(database).permissions());
        if (MakeRoom(database, failure) && Rename(copyFile.fileName(), target, failure)) {
            copyFile.setAutoRemove(false);
            return BackupOutcome::Done;
        }
    }
    if (check == Check::Damaged) {
        qCWarning(lcBackup).noquote() << "not backing up" << database << "| the copy is damaged:" << failure
                                      << "| every backup is kept";
        return BackupOutcome::Damaged;
    }
    if ((code & 0xff) == SQLITE_BUSY) {
        qCWarning(lcSql).noquote() << "cannot back up" << database << "| the database is busy";
        return BackupOutcome::Busy;
    }
    if ((code & 0xff) == SQLITE_FULL) {
        qCWarning(lcBackup).noquote() << "cannot back up" << database << "to" << target << "| the disk is full"
                                      << "| the change is refused until there is room";
        return BackupOutcome::Full;
    }
    qCWarning(lcBackup).noquote() << "cannot back up" << database << "to" << target << "|" << failure
                                  << "| the change goes ahead; the backup is tried again before the next one";
    return BackupOutcome::Failed;
}

} // namespace pomvale
