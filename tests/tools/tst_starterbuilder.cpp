#include "data/database.h"
#include "starterbuilder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace pomvale;

namespace {

QString Fixture(const QString& relative)
{
    return QString::fromUtf8(POMVALE_TOOLS_FIXTURES) + u'/' + relative;
}

StarterOptions FixtureOptions(const QString& output)
{
    StarterOptions options;
    options.sr24Path = Fixture(u"sr24"_s);
    options.recipesPath = Fixture(u"recipes.json"_s);
    options.dataFolder = Fixture(u"data"_s);
    options.outputPath = output;
    options.sr24Sha256.clear(); // a folder is read unchecked
    options.recipesSha256 = FileSha256(options.recipesPath);
    return options;
}

PlannedIngredient Ingredient(const QString& name, std::optional<double> grams, bool seasoning = false,
                             bool water = false)
{
    PlannedIngredient ingredient;
    ingredient.name = name;
    ingredient.grams = grams;
    ingredient.seasoning = seasoning;
    ingredient.water = water;
    return ingredient;
}

} // namespace

class TestStarterBuilder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void buildsTheHandComputedRecipe();
    void weighsWhatIsEaten_data();
    void weighsWhatIsEaten();
    void leavesOutWhatItCannotWeigh_data();
    void leavesOutWhatItCannotWeigh();
    void storesOneServingWhereTheRecipeSaysForHowMany();
    void roundsTotalsToTheirPrecision_data();
    void roundsTotalsToTheirPrecision();
    void storesLibraryRowsWithTheirSource();
    void refusesABrokenSource_data();
    void refusesABrokenSource();
    void neverOverwritesAnExistingOutput();
    void readsTheFoodsOutOfAJar();
    void splitsIngredientsIntoRoles();
    void recognisesTheDishsNamesake();
    void scoresSpiciness_data();
    void scoresSpiciness();
    void scoresBeautyCare_data();
    void scoresBeautyCare();

private:
    const RecipePlan* Plan(const QString& name) const;

    QTemporaryDir m_dir;
    QString m_output; // the fixture database, built once
    StarterSummary m_summary;
};

void TestStarterBuilder::initTestCase()
{
    m_output = m_dir.filePath(u"starter.db"_s);
    QString error;
    QVERIFY2(BuildStarterDatabase(FixtureOptions(m_output), &m_summary, &error), qPrintable(error));
}

const RecipePlan* TestStarterBuilder::Plan(const QString& name) const
{
    for (const RecipePlan& plan : m_summary.plans) {
        if (plan.name == name) {
            return &plan;
        }
    }
    return nullptr;
}

void TestStarterBuilder::buildsTheHandComputedRecipe()
{
    Database database;
    QVERIFY(database.OpenDatabase(m_output, {}, {}));
    ResultSet recipe = database.RunQuery(u"select * from 菜谱 where 名称=?"_s, {u"花椒蒸蛋"_s});
    recipe.MoveFirst();
    // 鸡蛋 2 个 = 100 g (SR24 large egg 50 g), 盐 2 g, 水 100 ml counting nothing, 花椒 10 g without data, 葱
    // without amount; the pot ("锅 1 个") is ignored. Matched share 102 / 112, water left out of both.
    QCOMPARE(recipe.ReadField(u"编号"_s).toInt(), 1);
    QCOMPARE(recipe.ReadField(u"主料"_s).toString(), u"鸡蛋 100克 "_s);
    QCOMPARE(recipe.ReadField(u"辅料"_s).toString(), u"水 100克 "_s);
    QCOMPARE(recipe.ReadField(u"调料"_s).toString(), u"盐 2克 花椒 10克 "_s);
    QCOMPARE(recipe.ReadField(u"烹饪方法"_s).toString(), u"1. 鸡蛋加盐和水打散\r\n2. 撒花椒，蒸 10 分钟"_s);
    QCOMPARE(recipe.ReadField(u"健康提示"_s).toString(), u"0"_s);
    QCOMPARE(recipe.ReadField(u"匹配比例"_s).toDouble(), 0.9107);
    QCOMPARE(recipe.ReadField(u"份数"_s).toInt(), 1); // "鸡蛋 2 个 *份数": amounts per serving
    QCOMPARE(recipe.ReadField(u"能量"_s).toDouble(), 143.0);
    // sodium: egg 142 + salt 38758 / 100 × 2 = 917.16 mg, kept to 4 significant digits; the water adds nothing
    QCOMPARE(recipe.ReadField(u"钠"_s).toDouble(), 917.2);
    // calcium in g: egg 0.056 + salt 0.024 / 100 × 2
    QCOMPARE(recipe.ReadField(u"钙"_s).toDouble(), 0.05648);
    QVERIFY(recipe.ReadField(u"生物素"_s).isNull());
    QVERIFY(recipe.ReadField(u"碘"_s).isNull());
    recipe.CloseResult();

    ResultSet scores = database.RunQuery(u"select * from 排序 where 名称=?"_s, {u"花椒蒸蛋"_s});
    scores.MoveFirst();
    QCOMPARE(scores.ReadField(u"卡路里"_s).toDouble(), 143.0);
    QCOMPARE(scores.ReadField(u"麻辣"_s).toInt(), 4); // 10 g of Sichuan pepper
    // (160.375 / 800 + 0 / 100 + 1.05 / 14) × 100 per 143 kcal ÷ 100 = 19.3 per 100 kcal
    QCOMPARE(scores.ReadField(u"养颜"_s).toInt(), 3);
    QCOMPARE(scores.ReadField(u"难易"_s).toInt(), 2);
}

void TestStarterBuilder::weighsWhatIsEaten_data()
{
    QTest::addColumn<QString>("recipe");
    QTest::addColumn<QString>("ingredient");
    QTest::addColumn<double>("counted"); // grams that enter the totals
    QTest::addColumn<double>("energy");  // the stored 能量
    QTest::addColumn<QString>("traced"); // what 配料来源 says of the ingredient

    QTest::newRow("a food of the bare list weighed in a line for the option chosen")
        << u"挂面汤"_s << u"挂面"_s << 150.0 << 534.0 << u"挂面 150克→素面(干) (SR24 20116 替代品)"_s;
    QTest::newRow("an amount found only in the steps")
        << u"清炒藕片"_s << u"莲藕"_s << 200.0 << 148.0 << u"莲藕 200克（用量见步骤 1）"_s;
    QTest::newRow("a count through a unit row") << u"藕丁"_s << u"莲藕"_s << 115.0 << 85.1 << u"莲藕 115克→莲藕(生)"_s;
    QTest::newRow("bone-in meat counts its edible share")
        << u"炖鸡腿"_s << u"鸡腿"_s << 365.0 << 781.1
        << u"鸡腿 500克 × 可食部 0.73 = 365克（USDA SR28 FOOD_DES 05075 Refuse 27% (Bone)）"_s;
    QTest::newRow("a whole fish without a cited share counts whole, marked")
        << u"清蒸鲤鱼"_s << u"鲤鱼"_s << 1000.0 << 1270.0 << u"鲤鱼 1000克，带骨或带壳称重，按全重计"_s;
    QTest::newRow("a brine kept for reuse counts nothing")
        << u"卤蛋"_s << u"盐"_s << 0.0 << 143.0 << u"盐 50克，不计（盐水留着下次再用）"_s;
    QTest::newRow("water counts nothing") << u"卤蛋"_s << u"水"_s << 0.0 << 143.0 << u"水 500克，水不计"_s;
    QTest::newRow("of two batch sizes only the first")
        << u"蛋糕"_s << u"鸡蛋"_s << 50.0 << 71.5 << u"鸡蛋 50克→鸡蛋(生)"_s;
}

void TestStarterBuilder::weighsWhatIsEaten()
{
    QFETCH(QString, recipe);
    QFETCH(QString, ingredient);
    QFETCH(double, counted);
    QFETCH(double, energy);
    QFETCH(QString, traced);

    const RecipePlan* plan = Plan(recipe);
    QVERIFY(plan);
    QCOMPARE(int(plan->verdict), int(RecipePlan::Verdict::Keep));
    const auto it = std::find_if(plan->ingredients.cbegin(), plan->ingredients.cend(),
                                 [&ingredient](const PlannedIngredient& i) { return i.name == ingredient; });
    QVERIFY(it != plan->ingredients.cend());
    QCOMPARE(it->CountedGrams(), counted);

    Database database;
    QVERIFY(database.OpenDatabase(m_output, {}, {}));
    ResultSet row = database.RunQuery(u"select 能量, 配料来源 from 菜谱 where 名称=?"_s, {recipe});
    row.MoveFirst();
    QCOMPARE(row.ReadField(u"能量"_s).toDouble(), energy);
    const QString sources = row.ReadField(u"配料来源"_s).toString();
    QVERIFY2(sources.contains(traced), qPrintable(sources));
}

void TestStarterBuilder::leavesOutWhatItCannotWeigh_data()
{
    QTest::addColumn<QString>("recipe");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a substantial food named only in the bare list")
        << u"回锅肉"_s << int(RecipePlan::Verdict::UnweighedSubstantial) << u"五花肉 没有用量"_s;
    QTest::newRow("a substantial food without nutrient data")
        << u"腐竹炒蛋"_s << int(RecipePlan::Verdict::SubstantialWithoutData) << u"腐竹 在营养库中没有数据"_s;
    // 花椒 is an aromatic: no weight is owed for it, but 200 g of it without data leaves 50 of 250 g matched.
    QTest::newRow("under 75 % of the weight with data")
        << u"花椒鸡蛋"_s << int(RecipePlan::Verdict::LowShare) << u"有数据的重量只占 20.0%"_s;
}

void TestStarterBuilder::leavesOutWhatItCannotWeigh()
{
    QFETCH(QString, recipe);
    QFETCH(int, verdict);
    QFETCH(QString, reason);
    const RecipePlan* plan = Plan(recipe);
    QVERIFY(plan);
    QCOMPARE(int(plan->verdict), verdict);
    QCOMPARE(plan->reason, reason);

    Database database;
    QVERIFY(database.OpenDatabase(m_output, {}, {}));
    ResultSet row = database.RunQuery(u"select count(*) from 菜谱 where 名称=?"_s, {recipe});
    row.MoveFirst();
    QCOMPARE(row.ReadField(u"count(*)"_s).toInt(), 0);
}

void TestStarterBuilder::storesOneServingWhereTheRecipeSaysForHowMany()
{
    Database database;
    QVERIFY(database.OpenDatabase(m_output, {}, {}));
    // 鸡蛋 4 个 = 200 g and 盐 6 g "适合 2 人享用": one serving holds half.
    ResultSet row = database.RunQuery(u"select 能量, 钠, 份数, 主料, 健康提示, 配料来源 from 菜谱 where 名称=?"_s,
                                      {u"两人份炒蛋"_s});
    row.MoveFirst();
    QCOMPARE(row.ReadField(u"能量"_s).toDouble(), 143.0);
    QCOMPARE(row.ReadField(u"钠"_s).toDouble(), 1305.0); // (284 + 2325.48) / 2 = 1304.74
    QCOMPARE(row.ReadField(u"份数"_s).toInt(), 2);
    QCOMPARE(row.ReadField(u"主料"_s).toString(), u"鸡蛋 100克 "_s);
    QCOMPARE(row.ReadField(u"健康提示"_s).toString(),
             u"每份约含钠1305毫克，达营养素参考值的65%，当天其他饮食宜清淡少盐。"_s);
    QVERIFY(row.ReadField(u"配料来源"_s)
                .toString()
                .startsWith(u"以下为 2 份的用量（适合 2 人享用），本行营养素为其 1/2："_s));
    row.CloseResult();

    // Without a stated number of persons the row is the whole dish: 115 g lotus root (46 mg) and 3 g salt.
    ResultSet dish = database.RunQuery(u"select 份数, 健康提示 from 菜谱 where 名称=?"_s, {u"藕丁"_s});
    dish.MoveFirst();
    QVERIFY(dish.ReadField(u"份数"_s).isNull());
    QCOMPARE(dish.ReadField(u"健康提示"_s).toString(),
             u"整道菜约含钠1209毫克，达营养素参考值的60%，当天其他饮食宜清淡少盐。"_s);
}

void TestStarterBuilder::roundsTotalsToTheirPrecision_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("stored");
    QTest::newRow("a third") << 406.8333333333 << 406.8;
    QTest::newRow("a large total") << 12345.6 << 12350.0;
    QTest::newRow("a trace is never 0") << 0.0000123456 << 0.00001235;
    QTest::newRow("0 stays 0") << 0.0 << 0.0;
    QTest::newRow("half rounds away from 0") << 1.00005 << 1.0;
}

void TestStarterBuilder::roundsTotalsToTheirPrecision()
{
    QFETCH(double, value);
    QFETCH(double, stored);
    QCOMPARE(RoundSignificant(value), stored);
}

void TestStarterBuilder::storesLibraryRowsWithTheirSource()
{
    QCOMPARE(m_summary.dataFoods, 7);
    QCOMPARE(m_summary.noDataFoods, 2);

    Database database;
    QVERIFY(database.OpenDatabase(m_output, {}, {}));
    ResultSet egg = database.RunQuery(u"select * from 营养库 where 名称=?"_s, {u"鸡蛋(生)"_s});
    egg.MoveFirst();
    QCOMPARE(egg.ReadField(u"种类"_s).toString(), u"蛋类"_s);
    QCOMPARE(egg.ReadField(u"能量"_s).toDouble(), 143.0);
    QCOMPARE(egg.ReadField(u"重量"_s).toDouble(), 100.0);
    QCOMPARE(egg.ReadField(u"来源"_s).toString(), u"USDA SR24 01123 Egg, whole, raw, fresh"_s);
    QCOMPARE(egg.ReadField(u"食疗作用"_s).toString(), u"0"_s);
    QVERIFY(egg.ReadField(u"营养分析"_s).toString().contains(u"富含蛋白质"_s));
    egg.CloseResult();

    ResultSet pepper = database.RunQuery(u"select * from 营养库 where 名称=?"_s, {u"花椒"_s});
    pepper.MoveFirst();
    QCOMPARE(pepper.ReadField(u"重量"_s).toDouble(), 100.0);
    QCOMPARE(pepper.ReadField(u"来源"_s).toString(), u"无数据来源"_s);
    QVERIFY(pepper.ReadField(u"能量"_s).isNull());
    QVERIFY(pepper.ReadField(u"钠"_s).isNull());
}

void TestStarterBuilder::refusesABrokenSource_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("the recipe file is missing") << u"missing recipes"_s;
    QTest::newRow("the recipe file differs from the pinned one") << u"altered recipes"_s;
    QTest::newRow("an SR24 food file is cut short") << u"truncated food"_s;
    QTest::newRow("an SR24 food file is missing") << u"missing food"_s;
    QTest::newRow("the mapping names a uid the library lacks") << u"unknown uid"_s;
}

void TestStarterBuilder::refusesABrokenSource()
{
    QFETCH(QString, fault);
    QTemporaryDir work;
    // A private copy of every fixture, so each fault is made on its own files.
    const QString sr24 = work.filePath(u"sr24/usda_sr24"_s);
    const QString data = work.filePath(u"data"_s);
    QVERIFY(QDir().mkpath(sr24) && QDir().mkpath(data));
    for (const QString& uid : QDir(Fixture(u"sr24/usda_sr24"_s)).entryList(QDir::Files)) {
        QVERIFY(QFile::copy(Fixture(u"sr24/usda_sr24/"_s + uid), sr24 + u'/' + uid));
    }
    for (const QString& table : QDir(Fixture(u"data"_s)).entryList(QDir::Files)) {
        QVERIFY(QFile::copy(Fixture(u"data/"_s + table), data + u'/' + table));
    }
    const QString recipes = work.filePath(u"recipes.json"_s);
    QVERIFY(QFile::copy(Fixture(u"recipes.json"_s), recipes));

    StarterOptions options = FixtureOptions(work.filePath(u"out/starter.db"_s));
    QVERIFY(QDir().mkpath(work.filePath(u"out"_s)));
    options.sr24Path = work.filePath(u"sr24"_s);
    options.recipesPath = recipes;
    options.dataFolder = data;

    const auto setWritable = [](const QString& path) {
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    };
    if (fault == u"missing recipes"_s) {
        QVERIFY(QFile::remove(recipes));
    } else if (fault == u"altered recipes"_s) {
        setWritable(recipes);
        QFile file(recipes);
        QVERIFY(file.open(QIODevice::Append));
        file.write(" ");
    } else if (fault == u"truncated food"_s) {
        setWritable(sr24 + u"/02047.xml"_s);
        QFile file(sr24 + u"/02047.xml"_s);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(200));
    } else if (fault == u"missing food"_s) {
        QVERIFY(QFile::remove(sr24 + u"/14411.xml"_s));
    } else if (fault == u"unknown uid"_s) {
        setWritable(data + u"/ingredient_map.tsv"_s);
        QFile file(data + u"/ingredient_map.tsv"_s);
        QVERIFY(file.open(QIODevice::Append));
        file.write("\xe9\xb8\xad\xe8\x9b\x8b\t01138\t\tgood\t\n"); // 鸭蛋 → a uid not in library.tsv
    }

    StarterSummary summary;
    QString error;
    QVERIFY(!BuildStarterDatabase(options, &summary, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY2(QDir(work.filePath(u"out"_s)).entryList(QDir::Files | QDir::Hidden).isEmpty(),
             "a failed build leaves no file behind");
}

void TestStarterBuilder::neverOverwritesAnExistingOutput()
{
    const QString output = m_dir.filePath(u"existing.db"_s);
    {
        QFile file(output);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    StarterSummary summary;
    QString error;
    QVERIFY(!BuildStarterDatabase(FixtureOptions(output), &summary, &error));
    QVERIFY(error.contains(u"already exists"_s));
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
}

void TestStarterBuilder::readsTheFoodsOutOfAJar()
{
    const QString zip = QStandardPaths::findExecutable(u"zip"_s);
    if (zip.isEmpty() || QStandardPaths::findExecutable(u"unzip"_s).isEmpty()) {
        QSKIP("zip and unzip are needed to make and read a jar");
    }
    QTemporaryDir work;
    const QString jar = work.filePath(u"usda_sr24.jar"_s);
    QProcess process;
    process.setWorkingDirectory(Fixture(u"sr24"_s));
    process.start(zip, {u"-q"_s, u"-r"_s, jar, u"usda_sr24"_s});
    QVERIFY(process.waitForFinished() && process.exitCode() == 0);

    StarterOptions options = FixtureOptions(work.filePath(u"jar.db"_s));
    options.sr24Path = jar;
    options.sr24Sha256 = FileSha256(jar);
    StarterSummary summary;
    QString error;
    QVERIFY2(BuildStarterDatabase(options, &summary, &error), qPrintable(error));
    QCOMPARE(summary.dataFoods, 7);

    // The same jar checked against another SHA-256 is refused before it is read.
    options.outputPath = work.filePath(u"jar2.db"_s);
    options.sr24Sha256 = QString(64, u'0');
    QVERIFY(!BuildStarterDatabase(options, &summary, &error));
    QVERIFY(error.contains(u"SHA-256"_s));
    QVERIFY(!QFile::exists(options.outputPath));
}

void TestStarterBuilder::splitsIngredientsIntoRoles()
{
    // Main: the heaviest food and any within half its weight; water never leads; unweighed ones are left out.
    const QList<PlannedIngredient> stew = {
        Ingredient(u"牛肉"_s, 300.0),   Ingredient(u"土豆"_s, 150.0),
        Ingredient(u"洋葱"_s, 100.0),   Ingredient(u"水"_s, 1000.0, false, true),
        Ingredient(u"盐"_s, 3.0, true), Ingredient(u"香菜"_s, std::nullopt),
    };
    const RoleTexts roles = SplitRoles(stew);
    QCOMPARE(roles.main, u"牛肉 300克 土豆 150克 "_s);
    QCOMPARE(roles.side, u"洋葱 100克 水 1000克 "_s);
    QCOMPARE(roles.seasoning, u"盐 3克 "_s);

    // A syrup has only seasonings: the heaviest leads, and an empty role is stored as "0".
    const RoleTexts syrup = SplitRoles({Ingredient(u"白砂糖"_s, 100.0, true), Ingredient(u"水"_s, 50.0, false, true)});
    QCOMPARE(syrup.main, u"白砂糖 100克 "_s);
    QCOMPARE(syrup.side, u"水 50克 "_s);
    QCOMPARE(syrup.seasoning, u"0"_s);
}

void TestStarterBuilder::recognisesTheDishsNamesake()
{
    QVERIFY(SharesNamesake(u"红烧鱼"_s, u"鱼"_s));
    QVERIFY(SharesNamesake(u"麻婆豆腐"_s, u"内脂豆腐"_s));
    QVERIFY(!SharesNamesake(u"麻婆豆腐"_s, u"香葱"_s));
}

void TestStarterBuilder::scoresSpiciness_data()
{
    QTest::addColumn<QList<PlannedIngredient>>("ingredients");
    QTest::addColumn<int>("score");
    QTest::newRow("nothing hot scores 1") << QList<PlannedIngredient>{Ingredient(u"番茄"_s, 200.0)} << 1;
    QTest::newRow("a hot ingredient without amount scores 2")
        << QList<PlannedIngredient>{Ingredient(u"干辣椒"_s, std::nullopt)} << 2;
    QTest::newRow("5 g of Sichuan pepper scores 3") << QList<PlannedIngredient>{Ingredient(u"花椒"_s, 5.0)} << 3;
    QTest::newRow("hot ingredients add up: 12 g scores 5")
        << QList<PlannedIngredient>{Ingredient(u"小米辣"_s, 7.0), Ingredient(u"郫县豆瓣"_s, 5.0)} << 5;
    QTest::newRow("over 50 g scores 9") << QList<PlannedIngredient>{Ingredient(u"辣椒"_s, 80.0)} << 9;
    QTest::newRow("sweet peppers are not hot") << QList<PlannedIngredient>{Ingredient(u"青椒"_s, 100.0)} << 1;
}

void TestStarterBuilder::scoresSpiciness()
{
    QFETCH(QList<PlannedIngredient>, ingredients);
    QFETCH(int, score);
    QCOMPARE(SpicinessScore(ingredients), score);
}

void TestStarterBuilder::scoresBeautyCare_data()
{
    QTest::addColumn<double>("vitaminA");
    QTest::addColumn<double>("vitaminC");
    QTest::addColumn<double>("vitaminE");
    QTest::addColumn<double>("energy");
    QTest::addColumn<int>("score");
    QTest::newRow("no energy scores 1") << 0.0 << 50.0 << 0.0 << 0.0 << 1;
    QTest::newRow("4% of the NRV per 100 kcal scores 1") << 0.0 << 4.0 << 0.0 << 100.0 << 1;
    QTest::newRow("exactly 30% per 100 kcal scores 5") << 0.0 << 60.0 << 0.0 << 200.0 << 5;
    QTest::newRow("A, C and E add up to 110% per 100 kcal: 9") << 400.0 << 50.0 << 1.4 << 100.0 << 9;
}

void TestStarterBuilder::scoresBeautyCare()
{
    QFETCH(double, vitaminA);
    QFETCH(double, vitaminC);
    QFETCH(double, vitaminE);
    QFETCH(double, energy);
    QFETCH(int, score);
    QCOMPARE(BeautyScore(vitaminA, vitaminC, vitaminE, energy), score);
}

QTEST_GUILESS_MAIN(TestStarterBuilder)
#include "tst_starterbuilder.moc"
