// Fuzz target for the parser of recipe ingredient lines: any text parses without a crash, and every amount it
// finds is a finite number that is not negative, so no recipe total can turn into nonsense.
#include "ingredientline.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const pomvale::IngredientLine& ingredient : pomvale::ParseIngredientLine(line)) {
        if (ingredient.amount && !(std::isfinite(ingredient.amount->value) && ingredient.amount->value >= 0.0)) {
            std::abort();
        }
    }
    return 0;
}
