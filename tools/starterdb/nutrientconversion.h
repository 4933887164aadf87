#pragma once

#include "sr24source.h"

#include <QHash>
#include <QString>

#include <optional>

namespace pomvale {

// Nutrient values of one library row, keyed by recipe nutrient column, per 100 g and in the units the
// program's nutrient panel shows. A column without a value (SR24 does not report it, or it cannot be derived)
// is absent and is stored as NULL.
using LibraryValues = QHash<QString, double>;

// Converts one SR24 food. 生物素 and 碘 never get a value: SR24 has neither.
LibraryValues ConvertSr24Food(const Sr24Food& food);

// The 营养分析 note of a food computed from its own values, or "0" when it earns no claim.
// `category` is the library category; drinks get no claim (see the .cpp).
QString NutritionAnalysisNote(const LibraryValues& values, const QString& category);

} // namespace pomvale
