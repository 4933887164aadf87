#include "data/database.h"
#include "starterbuilder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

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
    void buildsTheHandComputedRecipe();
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
    QTemporaryDir m_dir;
};

void TestStarterBuilder::buildsTheHandComputedRecipe()
{
    const QString output = m_dir.filePath(u"recipe.db"_s);
    StarterSummary summary;
    QString error;
    QVERIFY2(BuildStarterDatabase(FixtureOptions(output), &summary, &error), qPrintable(error));
    QCOMPARE(summary.Count(RecipePlan::Verdict::Keep), 1);
    // 花椒鸡蛋: one egg (50 g) against 200 g of Sichuan pepper, which has no data, matches 20% of its weight.
    QCOMPARE(summary.Count(RecipePlan::Verdict::LowShare), 1);

    Database database;
    QVERIFY(database.OpenDatabase(output, {}, {}));
    ResultSet recipe = database.RunQuery(u"select * from 菜谱"_s);
    recipe.MoveFirst();
    // 鸡蛋 2 个 = 100 g (SR24 large egg 50 g), 盐 2 g, 水 100 ml = 100 g, 花椒 10 g without data, 葱 without amount;
    // the pot ("锅 1 个") is ignored. Matched share 202 / 212.
    QCOMPARE(recipe.ReadField(u"编号"_s).toInt(), 1);
    QCOMPARE(recipe.ReadField(u"名称"_s).toString(), u"花椒蒸蛋"_s);
    QCOMPARE(recipe.ReadField(u"主料"_s).toString(), u"鸡蛋 100克 "_s);
    QCOMPARE(recipe.ReadField(u"辅料"_s).toString(), u"水 100克 "_s);
    QCOMPARE(recipe.ReadField(u"调料"_s).toString(), u"盐 2克 花椒 10克 "_s);
    QCOMPARE(recipe.ReadField(u"烹饪方法"_s).toString(), u"1. 鸡蛋加盐和水打散\r\n2. 撒花椒，蒸 10 分钟"_s);
    QCOMPARE(recipe.ReadField(u"健康提示"_s).toString(), u"0"_s);
    QCOMPARE(recipe.ReadField(u"匹配比例"_s).toDouble(), 0.9528);
    // egg 143 kcal/100 g; salt and water none
    QCOMPARE(recipe.ReadField(u"能量"_s).toDouble(), 143.0);
    // sodium: egg 142 + salt 38758 / 100 × 2 + water 4 = 921.16 mg
    QVERIFY(qAbs(recipe.ReadField(u"钠"_s).toDouble() - 921.16) < 1e-9);
    // calcium in g: egg 0.056 + salt 0.024 / 100 × 2 + water 0.003
    QVERIFY(qAbs(recipe.ReadField(u"钙"_s).toDouble() - 0.05948) < 1e-12);
    QVERIFY(recipe.ReadField(u"生物素"_s).isNull());
    QVERIFY(recipe.ReadField(u"碘"_s).isNull());
    recipe.CloseResult();

    ResultSet scores = database.RunQuery(u"select * from 排序"_s);
    scores.MoveFirst();
    QCOMPARE(scores.ReadField(u"名称"_s).toString(), u"花椒蒸蛋"_s);
    QCOMPARE(scores.ReadField(u"卡路里"_s).toDouble(), 143.0);
    QCOMPARE(scores.ReadField(u"麻辣"_s).toInt(), 4); // 10 g of Sichuan pepper
    // (160.375 / 800 + 0 / 100 + 1.05 / 14) × 100 per 143 kcal ÷ 100 = 19.3 per 100 kcal
    QCOMPARE(scores.ReadField(u"养颜"_s).toInt(), 3);
    QCOMPARE(scores.ReadField(u"难易"_s).toInt(), 2);
}

void TestStarterBuilder::storesLibraryRowsWithTheirSource()
{
    const QString output = m_dir.filePath(u"library.db"_s);
    StarterSummary summary;
    QString error;
    QVERIFY2(BuildStarterDatabase(FixtureOptions(output), &summary, &error), qPrintable(error));
    QCOMPARE(summary.dataFoods, 3);
    QCOMPARE(summary.noDataFoods, 1);

    Database database;
    QVERIFY(database.OpenDatabase(output, {}, {}));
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
    for (const QString& uid : {u"01123"_s, u"02047"_s, u"14411"_s}) {
        QVERIFY(QFile::copy(Fixture(u"sr24/usda_sr24/"_s + uid + u".xml"_s), sr24 + u'/' + uid + u".xml"_s));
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
    QCOMPARE(summary.dataFoods, 3);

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
