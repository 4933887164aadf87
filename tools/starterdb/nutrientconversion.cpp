#include "nutrientconversion.h"

#include "data/valueconv.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace pomvale {

namespace {

// SR24 (cronometer) nutrient name → column, with the factor that turns cronometer's unit into the panel's.
struct DirectNutrient
{
    const char16_t* column;
    const char16_t* sr24;
    double factor;
};

constexpr DirectNutrient kDirect[] = {
    {u"能量", u"Energy", 1.0},                      // kcal
    {u"蛋白质", u"Protein", 1.0},                   // g
    {u"脂肪", u"Fat", 1.0},                         // g
    {u"碳水化合物", u"Carbs", 1.0},                 // g, by difference (fibre included)
    {u"膳食纤维", u"Fiber", 1.0},                   // g, total dietary fibre
    {u"胡萝卜素", u"Beta-carotene", 1.0},           // µg β-carotene only
    {u"硫胺素", u"B1 (Thiamine)", 1.0},             // mg
    {u"核黄素", u"B2 (Riboflavin)", 1.0},           // mg
    {u"烟酸", u"B3 (Niacin)", 1.0},                 // mg
    {u"维生素C", u"Vitamin C", 1.0},                // mg
    {u"维生素E", u"Vitamin E", 1.0},                // mg α-tocopherol
    {u"钙", u"Calcium", 0.001},                     // mg → g, as the panel shows calcium
    {u"磷", u"Phosphorus", 1.0},                    // mg
    {u"钾", u"Potassium", 1.0},                     // mg
    {u"钠", u"Sodium", 1.0},                        // mg
    {u"镁", u"Magnesium", 1.0},                     // mg
    {u"铁", u"Iron", 1.0},                          // mg
    {u"锌", u"Zinc", 0.001},                        // mg → g, as the panel shows zinc
    {u"硒", u"Selenium", 1.0},                      // µg
    {u"铜", u"Copper", 1.0},                        // mg
    {u"锰", u"Manganese", 1.0},                     // mg
    {u"胆固醇", u"Cholesterol", 1.0},               // mg
    {u"叶酸", u"Folate", 1.0},                      // µg total folate (SR24 "Folate, total", not DFE)
    {u"维生素B6", u"B6 (Pyridoxine)", 1.0},         // mg
    {u"维生素B12", u"B12 (Cyanocobalamin)", 0.001}, // µg → mg
    {u"维生素K", u"Vitamin K", 0.001},              // µg phylloquinone → mg
    {u"维生素D", u"Vitamin D", 0.025 * 0.001},      // IU ÷ 40 = µg, ÷ 1000 = mg
    {u"泛酸", u"B5 (Pantothenic Acid)", 1.0},       // mg
};

// SR24 reports vitamin A as IU = retinol µg × 3.33 + β-carotene µg × 1.67 + other provitamin-A carotenoids µg
// × 0.83. When retinol is listed without the carotenes, the retinol alone is the RAE only if it explains the
// IU; this margin absorbs SR24's rounding of the IU value.
constexpr double kRetinolIuPerUg = 3.33;
constexpr double kIuMargin = 1.05;

std::optional<double> VitaminARae(const QHash<QString, double>& n)
{
    const auto value = [&n](const QString& name) { return n.value(name, 0.0); };
    const bool retinol = n.contains(u"Retinol"_s);
    const bool carotenes = n.contains(u"Beta-carotene"_s);
    if (carotenes) {
        // Retinol activity equivalents (IOM 2001): carotenes count 1/12 (β) and 1/24 (α, β-cryptoxanthin).
        return value(u"Retinol"_s) + value(u"Beta-carotene"_s) / 12.0 +
               (value(u"Alpha-carotene"_s) + value(u"Beta-cryptoxanthin"_s)) / 24.0;
    }
    const bool iu = n.contains(u"Vitamin A"_s);
    if (retinol && (!iu || value(u"Vitamin A"_s) <= value(u"Retinol"_s) * kRetinolIuPerUg * kIuMargin + 0.5)) {
        return value(u"Retinol"_s);
    }
    // An IU value alone cannot be split between retinol and carotenes, whose RAE factors differ sixfold;
    // only a stated zero is certain.
    if (!retinol && iu && value(u"Vitamin A"_s) == 0.0) {
        return 0.0;
    }
    return std::nullopt;
}

// Nutrient reference values (NRV) of GB 28050-2011 附录A, in the unit of the SR24 value they are compared with.
struct Claim
{
    const char16_t* column;
    const char16_t* label; // name in the note
    double toShown;        // column value × toShown = amount in `unit`
    const char16_t* unit;  // unit the note states the amount in
    double nrv;            // in `unit`
    double threshold;      // amount per 100 g for a "富含" claim (GB 28050-2011 附录C), in `unit`
};

// Protein needs 20% NRV and dietary fibre 6 g per 100 g of a solid food; vitamins and minerals 30% NRV.
// Sodium, fat and carbohydrate carry no "rich in" claim. Vitamin A is compared in RAE against the NRV in RE,
// folate as total folate against the NRV in DFE: both understate, so no food earns a claim it lacks.
const Claim kClaims[] = {
    {u"蛋白质", u"蛋白质", 1.0, u"克", 60.0, 12.0},
    {u"膳食纤维", u"膳食纤维", 1.0, u"克", 25.0, 6.0},
    {u"维生素A", u"维生素A", 1.0, u"微克", 800.0, 240.0},
    {u"维生素D", u"维生素D", 1000.0, u"微克", 5.0, 1.5},
    {u"维生素E", u"维生素E", 1.0, u"毫克", 14.0, 4.2},
    {u"维生素K", u"维生素K", 1000.0, u"微克", 80.0, 24.0},
    {u"硫胺素", u"维生素B1", 1.0, u"毫克", 1.4, 0.42},
    {u"核黄素", u"维生素B2", 1.0, u"毫克", 1.4, 0.42},
    {u"维生素B6", u"维生素B6", 1.0, u"毫克", 1.4, 0.42},
    {u"维生素B12", u"维生素B12", 1000.0, u"微克", 2.4, 0.72},
    {u"维生素C", u"维生素C", 1.0, u"毫克", 100.0, 30.0},
    {u"烟酸", u"烟酸", 1.0, u"毫克", 14.0, 4.2},
    {u"叶酸", u"叶酸", 1.0, u"微克", 400.0, 120.0},
    {u"泛酸", u"泛酸", 1.0, u"毫克", 5.0, 1.5},
    {u"钙", u"钙", 1000.0, u"毫克", 800.0, 240.0},
    {u"磷", u"磷", 1.0, u"毫克", 700.0, 210.0},
    {u"钾", u"钾", 1.0, u"毫克", 2000.0, 600.0},
    {u"镁", u"镁", 1.0, u"毫克", 300.0, 90.0},
    {u"铁", u"铁", 1.0, u"毫克", 15.0, 4.5},
    {u"锌", u"锌", 1000.0, u"毫克", 15.0, 4.5},
    {u"硒", u"硒", 1.0, u"微克", 50.0, 15.0},
    {u"铜", u"铜", 1.0, u"毫克", 1.5, 0.45},
    {u"锰", u"锰", 1.0, u"毫克", 3.0, 0.9},
};

// Three significant digits, never more than one decimal above 1: enough for a sentence, honest to the data.
QString ShortAmount(double value)
{
    if (value >= 100.0) {
        return NumberToText(std::round(value));
    }
    if (value >= 1.0) {
        return NumberToText(std::round(value * 10.0) / 10.0);
    }
    const double scale = std::pow(10.0, 2 - std::floor(std::log10(value)));
    return NumberToText(std::round(value * scale) / scale);
}

} // namespace

LibraryValues ConvertSr24Food(const Sr24Food& food)
{
    LibraryValues values;
    for (const DirectNutrient& nutrient : kDirect) {
        const QString sr24 = QString::fromUtf16(nutrient.sr24);
        if (food.nutrients.contains(sr24)) {
            values.insert(QString::fromUtf16(nutrient.column), food.nutrients.value(sr24) * nutrient.factor);
        }
    }
    if (const std::optional<double> rae = VitaminARae(food.nutrients)) {
        values.insert(u"维生素A"_s, *rae);
    }
    return values;
}

QString NutritionAnalysisNote(const LibraryValues& values, const QString& category)
{
    // GB 28050-2011 sets other thresholds for liquids (per 100 mL); the library holds values per 100 g only.
    if (category == u"饮料酒类"_s) {
        return u"0"_s;
    }
    QString note;
    for (const Claim& claim : kClaims) {
        const QString column = QString::fromUtf16(claim.column);
        if (!values.contains(column)) {
            continue;
        }
        const double amount = values.value(column) * claim.toShown;
        if (amount < claim.threshold) {
            continue;
        }
        const QString label = QString::fromUtf16(claim.label);
        note += u"每100克含"_s + label + u' ' + ShortAmount(amount) + QString::fromUtf16(claim.unit) +
                u"，达营养素参考值的"_s + QString::number(qRound(amount / claim.nrv * 100.0)) + u"%，富含"_s + label +
                u"。"_s;
    }
    return note.isEmpty() ? u"0"_s : note;
}

} // namespace pomvale
