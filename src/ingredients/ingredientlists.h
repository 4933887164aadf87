#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pomvale {

class Database;
class NameListView;
enum class ListMode;

// The two favourites tables. They are the only tables whose names are joined into a statement, and a name joined
// in is only ever one of this pair.
inline const QString kRecipeFavouritesTable = QStringLiteral("菜谱收藏");
inline const QString kIngredientFavouritesTable = QStringLiteral("原料收藏");

// True for "菜谱收藏" and "原料收藏", the only table names a favourites statement may carry.
bool IsFavouritesTable(const QString& table);
// The favourites table a favourites mode lists; nothing for the other modes.
std::optional<QString> FavouritesTable(ListMode mode);

// The list fills the ingredient view, the composer, the recipe list and the favourites share. Each clears its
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
// The names of the library that hold the text anywhere, as typed: "%" and "_" are characters, not wildcards.
void SearchIngredientNames(Database& database, const QString& text, NameListView* target);

} // namespace pomvale
