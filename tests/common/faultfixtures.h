#pragma once

#include "data/database.h"
#include "fixturedatabase.h"

#include <QString>

#include <memory>
#include <optional>

namespace pomvale {

// Takes write access away for real, as a user's system would. The file or the folder loses its write permission;
// when the tests run as root, whom permissions do not stop, the process also acts as the unprivileged user
// "nobody" until the guard ends (the folder and the file are handed to that user first, so only the permission
// bits decide). The kernel then refuses the writes, exactly as it would for a user.
class WriteProtection
{
public:
    enum class Target
    {
        File,
        Folder
    };

    WriteProtection(const QString& file, Target target);
    ~WriteProtection();
    WriteProtection(const WriteProtection&) = delete;
    WriteProtection& operator=(const WriteProtection&) = delete;

    // False when the process may still write there (root that could not act as another user).
    bool IsEffective() const { return m_effective; }

private:
    QString m_file;
    QString m_folder;
    bool m_actsAsNobody = false;
    bool m_effective = false;
};

// Another program's connection holding the database locked: "EXCLUSIVE" keeps every other connection out,
// "IMMEDIATE" only other writers. On a server, the first is a client holding every table of the program locked
// against all others, the second another desk in the middle of a save: it holds the program's write lock and
// keeps every writer out of the tables, while readers go on.
class LockHolder
{
public:
    explicit LockHolder(const FixtureDatabase& fixture, const QString& mode = QStringLiteral("EXCLUSIVE"));
    ~LockHolder();
    bool IsHolding() const { return m_holding; }
    void Release();

private:
    std::unique_ptr<Database> m_database;
    std::optional<ScopedTransaction> m_save;
    bool m_holding = false;
};

// Takes the right to change the database away for real: the file becomes read-only (WriteProtection), or on a
// server the program logs in as a role of its own that may only read the program's tables. The folder's mcm.ini,
// Open() and Connect() follow the fixture's role; the guard gives the fixture its own role back when it ends.
class ReadOnlyAccess
{
public:
    explicit ReadOnlyAccess(FixtureDatabase& fixture);
    ~ReadOnlyAccess();
    ReadOnlyAccess(const ReadOnlyAccess&) = delete;
    ReadOnlyAccess& operator=(const ReadOnlyAccess&) = delete;

    bool IsEffective() const { return m_effective; }

private:
    FixtureDatabase& m_fixture;
    std::optional<WriteProtection> m_protection;
    QString m_role;
    QString m_ownRole;
    bool m_effective = false;
};

// The server gone, as the program meets it when the server restarts or the network is cut: every connection to
// the fixture's database ends at once, and none is let in again until the outage ends.
class ServerOutage
{
public:
    explicit ServerOutage(const FixtureDatabase& fixture);
    ~ServerOutage();
    ServerOutage(const ServerOutage&) = delete;
    ServerOutage& operator=(const ServerOutage&) = delete;

    // False when a connection could not be ended.
    bool IsEffective() const { return m_effective; }
    // The server is back: connections are let in again.
    void End();

private:
    const FixtureDatabase& m_fixture;
    bool m_active = false;
    bool m_effective = false;
};

// A disk with no room left, for the files SQLite opens while it lasts: every write to them fails as on a full disk
// (SQLITE_FULL), while connections opened before it keep writing. Only one may exist at a time.
class FullDisk
{
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool IsEffective() const { return m_effective; }

private:
    bool m_effective = false;
};

// Overwrites the first bytes of the pages a table's rows and its indexes start from, so reading the table finds
// a damaged page while the schema, and every other table, stay sound.
bool DamageTable(const QString& path, const QString& table);

} // namespace pomvale
