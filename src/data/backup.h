#pragma once

#include <QString>

struct sqlite3;

namespace pomvale {

// How many backups are kept beside the database. Generation 0, "<file>.bak", is the newest; generation n is
// "<file>.bak.<n>". The newest backup made on an earlier day than today moves down one generation when the day's
// first backup is made, and a later backup of the same day replaces that day's one: so the generations hold
// different days, and one bad day can replace no backup but its own.
constexpr int kBackupGenerations = 3;

// The file that holds one generation of the backups of `database`.
QString BackupPath(const QString& database, int generation);

enum class BackupOutcome
{
    Done,
    Busy,    // another program holds the database locked; nothing was copied
    Damaged, // the copy failed its check: the database itself is damaged, and every backup was kept
    Full,    // the disk had no room for the copy; no backup was lost
    Failed,  // logged (pomvale.backup); no backup was lost
};

// Copies the database open on `source` to the newest generation of its backups with SQLite's online backup.
// The copy is written under a temporary name beside the database ("<file>.bak.copying-" and six letters or digits),
// checked with SQLite's quick_check, and only when it is complete, on disk and sound does it take its place, so a
// crash, a full disk or a damaged database leaves the backups as they were. Temporary copies that an interrupted
// backup left behind are removed first. The copy is read outside any transaction: SQLite cannot copy a database
// its own connection is writing. A database in memory has no file to keep and counts as done.
BackupOutcome BackUpDatabase(sqlite3* source);

} // namespace pomvale
