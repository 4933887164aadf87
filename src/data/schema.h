#pragma once

#include <QString>
#include <QStringList>

namespace pomvale {

class Database;

// The nutrient columns of a recipe, in the order the recipe table holds them.
QStringList RecipeNutrients();
// The 24 nutrients a user can rank recipes by, in the order they are offered.
QStringList RankingNutrients();
// The 22 nutrients the composer totals from the ingredient library when it saves a recipe.
QStringList ComposerNutrients();

bool IsRecipeNutrient(const QString& column);

// The five tables' creation statements, indexes included, in the order they run.
QStringList SchemaStatements();
// The indexes alone, each created only when missing, so they also bring an older database up to date.
QStringList IndexStatements();
// One cheap query that fails unless every table and column the program reads is there.
QString SchemaProbeStatement();

// Creates the five tables in an open, empty database. False when any statement fails.
bool CreateSchema(Database& database);
// Adds the indexes an open program database lacks, all or none. False when any statement fails.
bool AddIndexes(Database& database);

} // namespace pomvale
