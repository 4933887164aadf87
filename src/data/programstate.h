#pragma once

#include <QString>

namespace pomvale {

// What the shared lists and pop-up menus work on. The two favourites values double as their tables' names.
namespace ListMode {
inline const QString Recipes = QStringLiteral("瘦身食谱");
inline const QString Composer = QStringLiteral("添加食谱");
inline const QString Ingredients = QStringLiteral("原料");
inline const QString RecipeFavourites = QStringLiteral("菜谱收藏");
inline const QString IngredientFavourites = QStringLiteral("原料收藏");
} // namespace ListMode

// The program-wide texts every handler may read; owned by the main window for the life of the process.
struct ProgramState
{
    QString CurrentListMode;
    QString ComposerLeadIngredient;
};

} // namespace pomvale
