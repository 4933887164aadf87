#include "starterbuilder.h"

#include "composer/nutrienttotals.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/valueconv.h"
#include "nutrientconversion.h"
#include "sr24source.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace pomvale {

namespace {

// Library columns after 种类, 名称, 能量, 重量 and the five notes: every other recipe nutrient.
QStringList LibraryNutrientColumns()
{
    QStringList columns = RecipeNutrients();
    columns.removeOne(u"能量"_s);
    return columns;
}

// Recipe totals cover every recipe nutrient SR24 can give; 生物素 and 碘 stay NULL.
QStringList TotalledColumns()
{
    QStringList columns = RecipeNutrients();
    columns.removeOne(u"生物素"_s);
    columns.removeOne(u"碘"_s);
    return columns;
}

QString Placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i) {
        marks << u"?"_s;
    }
    return marks.join(u", "_s);
}

bool CheckSource(const QString& path, const QString& expectedSha256, const QString& what, QString* error)
{
    if (!QFileInfo::exists(path)) {
        *error = path + u": "_s + what + u" not found"_s;
        return false;
    }
    if (expectedSha256.isEmpty()) {
        return true;
    }
    if (QFileInfo(path).isDir()) {
        *error = path + u": a folder cannot be checked against the pinned SHA-256 of the "_s + what;
        return false;
    }
    const QString actual = FileSha256(path);
    if (actual != expectedSha256.toLower()) {
        *error = path + u": SHA-256 "_s + (actual.isEmpty() ? u"unreadable"_s : actual) + u", expected "_s +
                 expectedSha256 + u": the "_s + what + u" is damaged or not the pinned version"_s;
        return false;
    }
    return true;
}

QString QualityWord(const PlannedIngredient& ingredient)
{
    if (!ingredient.target) {
        return u"未匹配"_s;
    }
    switch (ingredient.target->quality) {
    case IngredientTarget::Quality::Good:
        return u"SR24 "_s + ingredient.target->uid;
    case IngredientTarget::Quality::StandIn:
        return u"SR24 "_s + ingredient.target->uid + u" 替代品"_s;
    case IngredientTarget::Quality::Water:
        return u"SR24 "_s + ingredient.target->uid + u" 水"_s;
    case IngredientTarget::Quality::NoData:
        return u"无数据"_s;
    case IngredientTarget::Quality::Ignore:
        break;
    }
    return {};
}

// Where each ingredient's numbers come from, so a reader can redo every total from a library row: the grams
// as the recipe gives them, what of them counts, and the row behind them.
QString IngredientSources(const RecipePlan& plan)
{
    QStringList parts;
    for (const PlannedIngredient& ingredient : plan.ingredients) {
        QString part = ingredient.name + u' ';
        if (!ingredient.grams) {
            part += ingredient.statedAmount ? u"用量无法换算，不计"_s : u"未给用量，不计"_s;
        } else {
            part += NumberToText(*ingredient.grams) + u"克"_s;
            if (!ingredient.amountFrom.isEmpty()) {
                part += u"（用量见"_s + ingredient.amountFrom + u"）"_s;
            }
            if (ingredient.water) {
                part += u"，水不计"_s;
            } else if (ingredient.discardedTo) {
                part += *ingredient.discardedTo > 0.0 ? u"，只计"_s + NumberToText(*ingredient.discardedTo) + u"克"_s
                                                      : u"，不计"_s;
                part += u"（"_s + ingredient.discardReason + u"）"_s;
            } else if (ingredient.edibleShare) {
                part += u" × 可食部 "_s + NumberToText(*ingredient.edibleShare) + u" = "_s +
                        NumberToText(ingredient.CountedGrams()) + u"克（"_s + ingredient.edibleSource + u"）"_s;
            } else if (ingredient.withRefuse) {
                part += u"，带骨或带壳称重，按全重计（"_s + ingredient.edibleSource + u"）"_s;
            }
        }
        part += u"→"_s + (ingredient.libraryName.isEmpty() ? QString() : ingredient.libraryName + u' ') + u"("_s +
                QualityWord(ingredient) + u")"_s;
        parts << part;
    }
    QString text = parts.join(u"；"_s);
    if (plan.servings) {
        text = u"以下为 "_s + NumberToText(*plan.servings) + u" 份的用量（"_s + plan.servingsSource +
               u"），本行营养素为其 1/"_s + NumberToText(*plan.servings) + u"："_s + text;
    }
    return text;
}

class Writer
{
public:
    explicit Writer(Database& database)
        : m_database(database)
    {}

    bool AddColumns(QString* error)
    {
        // Extra columns the program ignores; they keep each row traceable to its source.
        for (const QString& statement :
             {u"ALTER TABLE 营养库 ADD COLUMN 来源 TEXT"_s, u"ALTER TABLE 菜谱 ADD COLUMN 匹配比例 REAL"_s,
              u"ALTER TABLE 菜谱 ADD COLUMN 来源 TEXT"_s, u"ALTER TABLE 菜谱 ADD COLUMN 配料来源 TEXT"_s,
              u"ALTER TABLE 菜谱 ADD COLUMN 份数 INTEGER"_s}) {
            if (!m_database.ExecuteStatement(statement)) {
                *error = u"cannot run: "_s + statement;
                return false;
            }
        }
        return true;
    }

    bool AddFood(const QString& category, const QString& name, const LibraryValues& values, const QString& analysis,
                 const QString& source, QString* error)
    {
        const QStringList nutrients = LibraryNutrientColumns();
        static const QString statement = u"insert into 营养库 (种类, 名称, 能量, 重量, 食疗作用, 烹饪指导, 营养分析, "
                                         u"适合人群, 食物相克, 来源, "_s +
                                         nutrients.join(u", "_s) + u") values ("_s +
                                         Placeholders(10 + nutrients.size()) + u")"_s;
        const auto value = [&values](const QString& column) {
            return values.contains(column) ? QVariant(values.value(column)) : QVariant();
        };
        QVariantList bound{category, name, value(u"能量"_s), 100.0, u"0"_s, u"0"_s, analysis, u"0"_s, u"0"_s, source};
        for (const QString& column : nutrients) {
            bound << value(column);
        }
        if (!m_database.ExecuteStatement(statement, bound)) {
            *error = u"cannot store the library food "_s + name;
            return false;
        }
        return true;
    }

    bool AddRecipe(int number, const RecipePlan& plan, QString* error)
    {
        const QStringList columns = TotalledColumns();
        NutrientTotals totals(columns);
        for (const PlannedIngredient& ingredient : plan.ingredients) {
            const double grams = ingredient.CountedGrams();
            if (grams > 0.0 && ingredient.Matched() &&
                !totals.AddIngredient(m_database, ingredient.libraryName, grams)) {
                *error = u"recipe "_s + plan.name + u": library food "_s + ingredient.libraryName + u" not found"_s;
                return false;
            }
        }
        // One serving when the recipe says for how many; stored to the precision the data carries.
        const double servings = plan.servings.value_or(1.0);
        QVariantList values;
        QHash<QString, double> stored;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const double value = RoundSignificant(totals.Values().at(i) / servings);
            stored.insert(columns.at(i), value);
            values << value;
        }
        const RoleTexts roles = SplitRoles(plan.ingredients, servings);
        static const QString recipeStatement =
            u"insert into 菜谱 (编号, 名称, 主料, 辅料, 调料, 烹饪方法, 健康提示, 匹配比例, 来源, 配料来源, 份数, "_s +
            columns.join(u", "_s) + u") values ("_s + Placeholders(11 + columns.size()) + u")"_s;
        QVariantList bound{number,
                           plan.name,
                           roles.main,
                           roles.side,
                           roles.seasoning,
                           plan.method,
                           HealthTip(stored.value(u"钠"_s), plan.servings.has_value()),
                           std::round(plan.Share() * 10000.0) / 10000.0,
                           u"HowToCook "_s + plan.source,
                           IngredientSources(plan),
                           plan.servings ? QVariant(qRound(*plan.servings)) : QVariant()};
        bound << values;
        if (!m_database.ExecuteStatement(recipeStatement, bound)) {
            *error = u"cannot store the recipe "_s + plan.name;
            return false;
        }
        const double energy = stored.value(u"能量"_s);
        const int beauty =
            BeautyScore(stored.value(u"维生素A"_s), stored.value(u"维生素C"_s), stored.value(u"维生素E"_s), energy);
        if (!m_database.ExecuteStatement(
                u"insert into 排序 (编号, 名称, 卡路里, 麻辣, 养颜, 难易) values (?, ?, ?, ?, ?, ?)"_s,
                {number, plan.name, energy, SpicinessScore(plan.ingredients, servings), beauty,
                 DifficultyScore(plan.difficulty)})) {
            *error = u"cannot store the scores of "_s + plan.name;
            return false;
        }
        return true;
    }

private:
    Database& m_database;
};

bool WriteDatabase(const QString& path, const StarterData& data, const Sr24Source& sr24, StarterSummary* summary,
                   QString* error)
{
    Database database;
    if (!database.CreateDatabase(path) || !CreateSchema(database)) {
        *error = path + u": cannot create the database"_s;
        return false;
    }
    Writer writer(database);
    if (!writer.AddColumns(error)) {
        return false;
    }
    ScopedTransaction transaction(database);
    for (const LibraryFood& food : data.Library()) {
        const Sr24Food& source = sr24.Foods().value(food.uid);
        const LibraryValues values = ConvertSr24Food(source);
        if (!writer.AddFood(food.category, food.name, values, NutritionAnalysisNote(values, food.category),
                            u"USDA SR24 "_s + food.uid + u' ' + source.name, error)) {
            return false;
        }
        ++summary->dataFoods;
    }
    for (const NoDataFood& food : data.NoData()) {
        if (!writer.AddFood(food.category, food.name, {}, u"0"_s, u"无数据来源"_s, error)) {
            return false;
        }
        ++summary->noDataFoods;
    }
    int number = 0;
    for (const RecipePlan& plan : summary->plans) {
        if (plan.verdict == RecipePlan::Verdict::Keep && !writer.AddRecipe(++number, plan, error)) {
            return false;
        }
    }
    if (!transaction.Commit()) {
        *error = path + u": cannot commit the database"_s;
        return false;
    }
    return true;
}

} // namespace

int StarterSummary::Count(RecipePlan::Verdict verdict) const
{
    return int(
        std::count_if(plans.cbegin(), plans.cend(), [verdict](const RecipePlan& p) { return p.verdict == verdict; }));
}

double StarterSummary::AverageKeptShare() const
{
    double sum = 0.0;
    int kept = 0;
    for (const RecipePlan& plan : plans) {
        if (plan.verdict == RecipePlan::Verdict::Keep) {
            sum += plan.Share();
            ++kept;
        }
    }
    return kept > 0 ? sum / kept : 0.0;
}

QString FileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        return {};
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool BuildStarterDatabase(const StarterOptions& options, StarterSummary* summary, QString* error)
{
    *summary = {};
    const QFileInfo output(options.outputPath);
    if (output.exists()) {
        *error = options.outputPath + u": already exists; it is left as it is"_s;
        return false;
    }
    if (!output.absoluteDir().exists()) {
        *error = output.absolutePath() + u": no such folder for the output"_s;
        return false;
    }
    if (!CheckSource(options.sr24Path, options.sr24Sha256, u"SR24 source"_s, error) ||
        !CheckSource(options.recipesPath, options.recipesSha256, u"recipe source"_s, error)) {
        return false;
    }
    StarterData data;
    if (!data.Load(options.dataFolder, error)) {
        return false;
    }
    Sr24Source sr24;
    if (!sr24.Read(options.sr24Path, data.Uids(), error)) {
        return false;
    }
    QFile recipesFile(options.recipesPath);
    if (!recipesFile.open(QIODevice::ReadOnly)) {
        *error = options.recipesPath + u": cannot read the recipe source"_s;
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(recipesFile.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        *error = options.recipesPath + u": not a JSON array of recipes ("_s + parseError.errorString() + u")"_s;
        return false;
    }
    QSet<QString> names;
    for (const QJsonValue& value : document.array()) {
        RecipePlan plan = PlanRecipe(value.toObject(), data);
        // The program knows a recipe by its name alone; a second recipe of the same name would be unreachable.
        if (plan.verdict == RecipePlan::Verdict::Keep) {
            if (names.contains(plan.name)) {
                plan.verdict = RecipePlan::Verdict::Duplicate;
            }
            names.insert(plan.name);
        }
        summary->plans << plan;
    }

    // Every per-recipe judgement must still stand on the recipe's own words.
    for (const QList<RecipeNote>* notes : {&data.Discards(), &data.Servings()}) {
        for (const RecipeNote& note : *notes) {
            const auto plan = std::find_if(summary->plans.cbegin(), summary->plans.cend(),
                                           [&note](const RecipePlan& p) { return p.name == note.recipe; });
            const bool found =
                plan != summary->plans.cend() && plan->text.contains(note.quote) &&
                (note.ingredient.isEmpty() ||
                 std::any_of(plan->ingredients.cbegin(), plan->ingredients.cend(),
                             [&note](const PlannedIngredient& i) { return i.name == note.ingredient && i.grams; }));
            if (!found) {
                *error = options.dataFolder + u'/' + note.table + u':' + QString::number(note.line) + u": "_s +
                         u"the recipe "_s + note.recipe + u" has no weighed ingredient "_s + note.ingredient +
                         u" or does not say: "_s + note.quote;
                return false;
            }
        }
    }

    const QString partial = output.absoluteDir().filePath(u"."_s + output.fileName() + u".partial"_s);
    QFile::remove(partial); // only ever left by a run that was killed
    const bool written = WriteDatabase(partial, data, sr24, summary, error);
    if (!written || !QFile::rename(partial, output.absoluteFilePath())) {
        QFile::remove(partial);
        if (written) {
            *error = options.outputPath + u": cannot move the finished database into place"_s;
        }
        return false;
    }
    return true;
}

} // namespace pomvale
