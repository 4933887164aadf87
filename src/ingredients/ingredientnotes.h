#pragma once

#include <QString>

namespace pomvale {

class Database;

// The five dietary notes of a library ingredient, each turned into text as stored ("0" means none).
struct IngredientNotes
{
    QString analysis; // 营养分析
    QString effect;   // 食疗作用
    QString cooking;  // 烹饪指导
    QString suitable; // 适合人群
    QString clashes;  // 食物相克
};

// The notes of the first library row with that name; every note is empty when there is none.
IngredientNotes ReadIngredientNotes(Database& database, const QString& name);

} // namespace pomvale
