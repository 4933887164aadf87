#include "composer/nutrienttotals.h"
#include "data/schema.h"
#include "fixturedatabase.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace pomvale;

class TestNutrientTotals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sharesAddUpPerGram();
    void unusableIngredientsAddNothing_data();
    void unusableIngredientsAddNothing();
    void onlyNutrientColumnsReachTheStatement();
    void entryFormat();
};

void TestNutrientTotals::sharesAddUpPerGram()
{
    FixtureDatabase fixture;
    QVERIFY(fixture.Execute(
        u"insert into 营养库 (名称, 重量, 能量, 蛋白质) values ('A', 100, 120, 13), ('B', 100, 50, 1)"_s));
    NutrientTotals totals(ComposerNutrients());
    QVERIFY(totals.AddIngredient(fixture.Connection(), u"A"_s, 50));
    QVERIFY(totals.AddIngredient(fixture.Connection(), u"B"_s, 200));
    QCOMPARE(totals.Value(u"蛋白质"_s), 8.5);
    QCOMPARE(totals.Value(u"能量"_s), 160.0);
    QCOMPARE(totals.Value(u"钙"_s), 0.0); // an empty library value counts as 0
    QCOMPARE(totals.Values().size(), size_t(22));
    // ... and the total says which ingredients it leaves out.
    QCOMPARE(totals.MissingFrom(u"钙"_s), (QStringList{u"A"_s, u"B"_s}));
    QCOMPARE(totals.MissingFrom(u"蛋白质"_s), QStringList());
}

void TestNutrientTotals::unusableIngredientsAddNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("not in the library") << u"不存在"_s;
    QTest::newRow("reference weight 0") << u"零重"_s;
    QTest::newRow("reference weight empty") << u"无重"_s;
}

void TestNutrientTotals::unusableIngredientsAddNothing()
{
    QFETCH(QString, name);
    FixtureDatabase fixture;
    QVERIFY(fixture.Execute(u"insert into 营养库 (名称, 重量, 能量) values ('零重', 0, 100), ('无重', NULL, 100)"_s));
    NutrientTotals totals({u"能量"_s});
    QVERIFY(!totals.AddIngredient(fixture.Connection(), name, 100));
    QCOMPARE(totals.Value(u"能量"_s), 0.0);
    QCOMPARE(totals.MissingFrom(u"能量"_s), QStringList{name});
}

void TestNutrientTotals::onlyNutrientColumnsReachTheStatement()
{
    NutrientTotals totals({u"能量"_s, u"名称 from 营养库; drop table 菜谱; --"_s, u"能量"_s, u"钙"_s});
    QCOMPARE(totals.Columns(), QStringList({u"能量"_s, u"钙"_s}));
}

void TestNutrientTotals::entryFormat()
{
    QCOMPARE(IngredientEntry(u"鸡蛋"_s, u"50"_s) + IngredientEntry(u"番茄"_s, u"100"_s), u"鸡蛋 50克 番茄 100克 "_s);
}

QTEST_GUILESS_MAIN(TestNutrientTotals)
#include "tst_nutrienttotals.moc"
