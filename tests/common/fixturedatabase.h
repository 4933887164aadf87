#pragma once

#include "data/database.h"

#include <QTemporaryDir>

#include <memory>

namespace pomvale {

// A fresh program folder holding a new mcm.key with the five tables and nothing else. Rows go in through
// Execute(); the fixture's own connection is closed by Release() before the program opens the file.
class FixtureDatabase
{
public:
    FixtureDatabase();

    bool IsValid() const { return m_valid; }
    QString Directory() const { return m_directory.path(); }
    QString Path() const;
    Database& Connection() { return *m_database; }

    bool Execute(const QString& statement, const QVariantList& parameters = {});
    // A recipe in both 菜谱 and 排序; the text columns default to "0" (none) and the main ingredients to empty.
    bool AddRecipe(const QString& name, double energy, const QString& mainIngredients = {});
    void Release();

private:
    QTemporaryDir m_directory;
    std::unique_ptr<Database> m_database;
    bool m_valid = false;
};

} // namespace pomvale
