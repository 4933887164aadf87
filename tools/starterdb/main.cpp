// pomvale-starterdb: builds the starter database from USDA SR24 and the HowToCook recipes.
#include "data/valueconv.h"
#include "starterbuilder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMap>
#include <QTextStream>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace pomvale;

namespace {

QString Percent(double share)
{
    return QString::number(share * 100.0, 'f', 1) + u'%';
}

void PrintSummary(const StarterSummary& summary, QTextStream& out)
{
    out << "library foods: " << summary.dataFoods + summary.noDataFoods << " (" << summary.dataFoods
        << " with SR24 data, " << summary.noDataFoods << " without)\n";
    out << "recipes read: " << summary.plans.size() << ", kept: " << summary.Count(RecipePlan::Verdict::Keep) << "\n";
    out << "recipes left out: under 30 g weighed " << summary.Count(RecipePlan::Verdict::NoAmounts)
        << ", a substantial food without a weight " << summary.Count(RecipePlan::Verdict::UnweighedSubstantial)
        << ", a substantial food without nutrient data " << summary.Count(RecipePlan::Verdict::SubstantialWithoutData)
        << ", matched share below " << Percent(kMinimumMatchedShare) << ' '
        << summary.Count(RecipePlan::Verdict::LowShare) << ", repeated name "
        << summary.Count(RecipePlan::Verdict::Duplicate) << "\n";
    out << "average matched share of kept recipes: " << Percent(summary.AverageKeptShare()) << "\n";
    QMap<int, int> bands;
    for (const RecipePlan& plan : summary.plans) {
        if (plan.verdict == RecipePlan::Verdict::Keep) {
            ++bands[std::min(9, int(plan.Share() * 10.0))];
        }
    }
    out << "kept recipes by matched share:";
    for (auto it = bands.cbegin(); it != bands.cend(); ++it) {
        out << ' ' << it.key() * 10 << '-' << (it.key() == 9 ? 100 : it.key() * 10 + 10) << "%: " << it.value();
    }
    out << "\n";
}

QString VerdictWord(RecipePlan::Verdict verdict)
{
    switch (verdict) {
    case RecipePlan::Verdict::Keep:
        return u"kept"_s;
    case RecipePlan::Verdict::NoAmounts:
        return u"too little weighed"_s;
    case RecipePlan::Verdict::UnweighedSubstantial:
        return u"substantial food without weight"_s;
    case RecipePlan::Verdict::SubstantialWithoutData:
        return u"substantial food without data"_s;
    case RecipePlan::Verdict::LowShare:
        return u"matched share too low"_s;
    case RecipePlan::Verdict::Duplicate:
        return u"repeated name"_s;
    }
    return {};
}

// For whoever extends data/starter: every recipe with its ingredients, the unmapped names by weight, and every
// recipe left out with its reason.
void PrintReport(const StarterSummary& summary, QTextStream& out)
{
    QMap<QString, double> unmappedGrams;
    QMap<QString, int> unmappedCount;
    for (const RecipePlan& plan : summary.plans) {
        out << "recipe\t" << plan.name << '\t' << VerdictWord(plan.verdict) << '\t' << Percent(plan.Share()) << '\t'
            << NumberToText(plan.parsedGrams) << '\t' << (plan.servings ? NumberToText(*plan.servings) : u"-"_s)
            << '\n';
        for (const PlannedIngredient& ingredient : plan.ingredients) {
            QString flags;
            flags += ingredient.substantial ? u'S' : u'-';
            flags += ingredient.optional ? u'O' : u'-';
            flags += ingredient.water ? u'W' : (ingredient.discardedTo ? u'D' : u'-');
            out << "  \t" << flags << '\t' << ingredient.name << '\t'
                << (ingredient.grams ? NumberToText(*ingredient.grams) : u"-"_s) << '\t'
                << NumberToText(ingredient.CountedGrams()) << '\t' << ingredient.libraryName << '\t'
                << (ingredient.target ? ingredient.target->uid : u"?"_s) << '\t' << ingredient.amountFrom << '\n';
            if (!ingredient.target) {
                unmappedGrams[ingredient.name] += ingredient.grams.value_or(0.0);
                ++unmappedCount[ingredient.name];
            }
        }
    }
    QList<QString> names = unmappedGrams.keys();
    std::sort(names.begin(), names.end(),
              [&unmappedGrams](const QString& a, const QString& b) { return unmappedGrams[a] > unmappedGrams[b]; });
    for (const QString& name : names) {
        out << "unmapped\t" << name << '\t' << NumberToText(unmappedGrams[name]) << '\t' << unmappedCount[name] << '\n';
    }
    for (const RecipePlan& plan : summary.plans) {
        if (plan.verdict != RecipePlan::Verdict::Keep) {
            out << "left out\t" << plan.name << '\t' << VerdictWord(plan.verdict) << '\t'
                << (plan.verdict == RecipePlan::Verdict::Duplicate ? u"与已收录的菜谱同名"_s : plan.reason) << '\n';
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"pomvale-starterdb"_s);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Builds the starter database from USDA SR24 and the HowToCook recipes."_s);
    parser.addHelpOption();
    const QCommandLineOption sr24(u"sr24"_s, u"usda_sr24.jar of cronometer, or a folder of its food files."_s,
                                  u"path"_s);
    const QCommandLineOption recipes(u"recipes"_s, u"all_recipes.json of howtocook-mcp."_s, u"path"_s);
    const QCommandLineOption data(u"data"_s, u"The data/starter folder."_s, u"folder"_s);
    const QCommandLineOption output(u"output"_s, u"The database to create; it must not exist."_s, u"file"_s);
    const QCommandLineOption sr24Sha(u"sr24-sha256"_s, u"Expected SHA-256 of the SR24 source; \"none\" skips it."_s,
                                     u"hex"_s, QString::fromLatin1(kSr24JarSha256));
    const QCommandLineOption recipesSha(u"recipes-sha256"_s,
                                        u"Expected SHA-256 of the recipe source; \"none\" skips it."_s, u"hex"_s,
                                        QString::fromLatin1(kRecipesJsonSha256));
    const QCommandLineOption report(u"report"_s, u"Also print every recipe's ingredients and the unmapped names."_s);
    parser.addOptions({sr24, recipes, data, output, sr24Sha, recipesSha, report});
    parser.process(app);

    for (const QCommandLineOption& required : {sr24, recipes, data, output}) {
        if (parser.value(required).isEmpty()) {
            err << "pomvale-starterdb: --" << required.names().first() << " is required (see --help)\n";
            return 2;
        }
    }
    StarterOptions options;
    options.sr24Path = parser.value(sr24);
    options.recipesPath = parser.value(recipes);
    options.dataFolder = parser.value(data);
    options.outputPath = parser.value(output);
    const auto checksum = [&parser](const QCommandLineOption& option) {
        const QString value = parser.value(option);
        return value == u"none"_s ? QString() : value;
    };
    options.sr24Sha256 = checksum(sr24Sha);
    options.recipesSha256 = checksum(recipesSha);

    StarterSummary summary;
    QString error;
    if (!BuildStarterDatabase(options, &summary, &error)) {
        err << "pomvale-starterdb: " << error << "\n";
        return 1;
    }
    if (parser.isSet(report)) {
        PrintReport(summary, out);
    }
    PrintSummary(summary, out);
    out << "written: " << options.outputPath << "\n";
    return 0;
}
