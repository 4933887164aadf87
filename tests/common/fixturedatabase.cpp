#include "fixturedatabase.h"

#include "data/schema.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace pomvale {

FixtureDatabase::FixtureDatabase()
    : m_database(std::make_unique<Database>())
{
    m_valid = m_directory.isValid() && m_database->CreateDatabase(Path()) && CreateSchema(*m_database);
}

QString FixtureDatabase::Path() const
{
    return QDir(m_directory.path()).filePath(u"mcm.key"_s);
}

bool FixtureDatabase::Execute(const QString& statement, const QVariantList& parameters)
{
    return m_database->ExecuteStatement(statement, parameters);
}

bool FixtureDatabase::AddRecipe(const QString& name, double energy, const QString& mainIngredients)
{
    return Execute(
               u"insert into 菜谱 (名称, 主料, 辅料, 调料, 烹饪方法, 健康提示, 能量) values (?, ?, '0', '0', '0', '0', ?)"_s,
               {name, mainIngredients, energy}) &&
           Execute(u"insert into 排序 (名称, 卡路里, 麻辣, 养颜, 难易) values (?, ?, 1, 1, 1)"_s, {name, energy});
}

void FixtureDatabase::Release()
{
    m_database->Close();
}

} // namespace pomvale
