#include "nutrientreference.h"

using namespace Qt::StringLiterals;

namespace pomvale {

namespace {

const QString kGram = u"g"_s;
const QString kMilligram = u"mg"_s;
// The Greek mu, as the standard prints it; the micro sign is missing from many Chinese fonts.
const QString kMicrogram = u"μg"_s;

std::vector<NutrientReference> MakeReferences()
{
    const auto entry = [](const QString& column, const QString& name, const QString& unit, double perStoredUnit,
                          std::optional<double> nrv, const QString& basis = {}) {
        QString nrvBasis = basis;
        if (nrv && nrvBasis.isEmpty()) {
            nrvBasis = QString::number(*nrv) + u' ' + unit;
        }
        return NutrientReference{column, name, unit, perStoredUnit, nrv, nrvBasis};
    };
    return {
        entry(u"能量"_s, u"能量"_s, u"kJ"_s, kKilojoulesPerKilocalorie, 8400),
        entry(u"蛋白质"_s, u"蛋白质"_s, kGram, 1, 60),
        entry(u"脂肪"_s, u"脂肪"_s, kGram, 1, 60, u"≤60 g"_s),
        entry(u"碳水化合物"_s, u"碳水化合物"_s, kGram, 1, 300),
        entry(u"钠"_s, u"钠"_s, kMilligram, 1, 2000),
        entry(u"胆固醇"_s, u"胆固醇"_s, kMilligram, 1, 300, u"≤300 mg"_s),
        entry(u"膳食纤维"_s, u"膳食纤维"_s, kGram, 1, 25),
        entry(u"维生素A"_s, u"维生素A"_s, kMicrogram, 1, 800, u"800 μg RE"_s),
        entry(u"胡萝卜素"_s, u"胡萝卜素"_s, kMicrogram, 1, std::nullopt),
        entry(u"维生素D"_s, u"维生素D"_s, kMicrogram, 1000, 5),
        entry(u"维生素E"_s, u"维生素E"_s, kMilligram, 1, 14, u"14 mg α-TE"_s),
        entry(u"维生素K"_s, u"维生素K"_s, kMicrogram, 1000, 80),
        entry(u"硫胺素"_s, u"维生素B1（硫胺素）"_s, kMilligram, 1, 1.4),
        entry(u"核黄素"_s, u"维生素B2（核黄素）"_s, kMilligram, 1, 1.4),
        entry(u"维生素B6"_s, u"维生素B6"_s, kMilligram, 1, 1.4),
        entry(u"维生素B12"_s, u"维生素B12"_s, kMicrogram, 1000, 2.4),
        entry(u"维生素C"_s, u"维生素C"_s, kMilligram, 1, 100),
        entry(u"烟酸"_s, u"烟酸"_s, kMilligram, 1, 14),
        entry(u"叶酸"_s, u"叶酸"_s, kMicrogram, 1, 400, u"400 μg DFE"_s),
        entry(u"泛酸"_s, u"泛酸"_s, kMilligram, 1, 5),
        entry(u"生物素"_s, u"生物素"_s, kMicrogram, 1000, 30),
        entry(u"钙"_s, u"钙"_s, kMilligram, 1000, 800),
        entry(u"磷"_s, u"磷"_s, kMilligram, 1, 700),
        entry(u"钾"_s, u"钾"_s, kMilligram, 1, 2000),
        entry(u"镁"_s, u"镁"_s, kMilligram, 1, 300),
        entry(u"铁"_s, u"铁"_s, kMilligram, 1, 15),
        entry(u"锌"_s, u"锌"_s, kMilligram, 1000, 15),
        entry(u"碘"_s, u"碘"_s, kMicrogram, 1, 150),
        entry(u"硒"_s, u"硒"_s, kMicrogram, 1, 50),
        entry(u"铜"_s, u"铜"_s, kMilligram, 1, 1.5),
        entry(u"锰"_s, u"锰"_s, kMilligram, 1, 3),
    };
}

} // namespace

const std::vector<NutrientReference>& NutrientReferences()
{
    static const std::vector<NutrientReference> references = MakeReferences();
    return references;
}

const NutrientReference* FindNutrientReference(const QString& column)
{
    for (const NutrientReference& reference : NutrientReferences()) {
        if (reference.column == column) {
            return &reference;
        }
    }
    return nullptr;
}

} // namespace pomvale
