#pragma once

#include <QString>
#include <QStringList>

namespace pomvale {

class Database;
class NameListView;

// The list fills the ingredient view, the composer, the toolbar and the favourites share. Each clears its
// target and fills it in the order the database returns the rows.

// The distinct categories of the library, in the order the database returns them; an empty or NULL category is
// left out.
QStringList ReadIngredientCategories(Database& database);
// The distinct categories of the library; an empty or NULL category gives no item.
void LoadIngredientCategories(Database& database, NameListView* target);
// The names of one category's ingredients, empty names included.
void LoadIngredientNames(Database& database, const QString& category, NameListView* target);
// The names of one favourites table, one item per row. Only the two favourites tables are ever read: any other
// table name leaves the target empty, since the name is joined into the statement.
void LoadNameList(Database& database, const QString& table, NameListView* target);

// True for "菜谱收藏" and "原料收藏", the only table names a favourites statement may carry.
bool IsFavouritesTable(const QString& table);

} // namespace pomvale
