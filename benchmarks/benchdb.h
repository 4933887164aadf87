#pragma once

#include <QString>

namespace pomvale::bench {

// The sizes every benchmark is measured at.
inline constexpr int kSizes[] = {1'000, 100'000, 1'000'000};

// Raised whenever the generator would write different rows; a cached database of another version is made anew.
inline constexpr int kGeneratorVersion = 2;

// Where the generated databases are kept between runs (the build folder's benchdb/).
QString CacheDirectory();

// A database of `recipes` made-up recipes with the program's own schema and indexes: every column of 菜谱
// filled, one 排序 row per recipe, a library of 1,500 foods and a few favourites. The same size always gives
// the same rows. Made on first use (a million recipes take about a minute) and then read from the cache;
// a new generator version or a change of the program's schema makes it again.
QString RecipeDatabase(int recipes);

// A folder laid out as the program expects its own: mcm.key (the database of that size) and, when a program
// is given, a copy of it beside the database, so that it opens that database as its own.
QString ProgramFolder(int recipes, const QString& program = {});

} // namespace pomvale::bench
