#include "mainwindowfixture.h"
#include "nutritionwindowview.h"

#include <QGroupBox>

using namespace Qt::StringLiterals;
using namespace pomvale;

class TestRecipeNutrition : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowShowsTheRecipeOnShow_data();
    void windowShowsTheRecipeOnShow();
    void aLongAccountOfMissingDataKeepsToItsRoom();
    void withoutARecipeOnShowItSaysSo();
};

namespace {

// 200 kcal, 12 g protein, 10 g fat, 15 g carbohydrate, 500 mg sodium, 120 µg carotene, and vitamin B12 and calcium
// in the units the panel shows them: 0.0012 mg and 0.4 g.
const QString kRecipe =
    u"insert into 菜谱 (名称, 主料, 辅料, 调料, 烹饪方法, 健康提示, 能量, 蛋白质, 脂肪, 碳水化合物, 钠, "
    u"胡萝卜素, \"维生素B12\", 钙, 份数, 数据缺项) values ('番茄炒蛋', '番茄 200克 ', '0', '0', '炒', '0', "
    u"200, 12, 10, 15, 500, 120, 0.0012, 0.4, ?, ?)"_s;

QStringList TableWithSodium(const QString& sodium)
{
    return {u"能量|837 kJ（200 kcal）|10%"_s,
            u"蛋白质|12 g|20%"_s,
            u"脂肪|10 g|17%"_s,
            u"碳水化合物|15 g|5%"_s,
            sodium,
            u"胡萝卜素|120 μg|"_s,
            u"维生素B12|1.2 μg|50%"_s,
            u"钙|400 mg|50%"_s};
}

} // namespace

void TestRecipeNutrition::windowShowsTheRecipeOnShow_data()
{
    QTest::addColumn<QVariant>("servings");
    QTest::addColumn<QVariant>("gaps");
    QTest::addColumn<bool>("gapsColumn");
    QTest::addColumn<QString>("basis");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("completeness");
    const QVariant none;
    const QStringList complete = TableWithSodium(u"钠|500 mg|25%"_s);
    const QString unknown = u"数据完整性未知：数值可能未计入缺少数据的原料。"_s;
    QTest::newRow("a whole dish with every value")
        << none << QVariant(u"{}"_s) << true << u"整道菜"_s << complete << u"数据完整：各项数值已计入全部原料。"_s;
    QTest::newRow("one of four servings") << QVariant(4) << QVariant(u"{}"_s) << true << u"每份（共 4 份）"_s
                                          << complete << u"数据完整：各项数值已计入全部原料。"_s;
    QTest::newRow("an ingredient without sodium data")
        << none << QVariant(u"{\"钠\":[\"咖喱块\"]}"_s) << true << u"整道菜"_s << TableWithSodium(u"钠|≥500 mg|≥25%"_s)
        << u"≥ 为下限值：未计入缺少数据的原料 咖喱块（钠）。"_s;
    QTest::newRow("no completeness recorded") << none << none << true << u"整道菜"_s << complete << unknown;
    QTest::newRow("a database without the completeness column")
        << none << none << false << u"整道菜"_s << complete << unknown;
}

void TestRecipeNutrition::windowShowsTheRecipeOnShow()
{
    QFETCH(QVariant, servings);
    QFETCH(QVariant, gaps);
    QFETCH(bool, gapsColumn);
    QFETCH(QString, basis);
    QFETCH(QStringList, rows);
    QFETCH(QString, completeness);
    MainWindowFixture program;
    QVERIFY(program.fixture.Execute(u"ALTER TABLE 菜谱 ADD COLUMN 份数 INTEGER"_s));
    QVERIFY(program.fixture.Execute(kRecipe, {servings, gaps}));
    QVERIFY(program.fixture.Execute(u"insert into 排序 (名称, 卡路里) values ('番茄炒蛋', 200)"_s));
    // An older database: the program starts without the column and works on.
    if (!gapsColumn) {
        QVERIFY(program.fixture.Execute(u"ALTER TABLE 菜谱 DROP COLUMN 数据缺项"_s));
    }
    NutritionWindowView shown;
    shown.Watch(program.services);
    QVERIFY(program.Start());
    program.Choose(u"列表框1"_s, 0);
    program.Click(u"超级链接框_营养详情"_s);

    QCOMPARE(program.services.messages, QStringList());
    QCOMPARE(program.services.windows, QStringList{u"营养详情"_s});
    QCOMPARE(shown.name, u"番茄炒蛋"_s);
    QCOMPARE(shown.basis, basis);
    QCOMPARE(shown.header, (QStringList{u"项目"_s, basis, u"NRV%"_s}));
    QCOMPARE(shown.rows, rows);
    QCOMPARE(shown.completeness, completeness);
    // A bar for every nutrient with a reference value, and none for carotene, which has none.
    QStringList bars;
    for (const QString& row : rows) {
        const QStringList cells = row.split(u'|');
        if (!cells.at(2).isEmpty()) {
            bars << cells.at(0) + u' ' + cells.at(2);
        }
    }
    QCOMPARE(shown.nrvBars, bars.join(u"，"_s));
    // 48 kcal from protein, 90 from fat and 60 from carbohydrate: 198 kcal in all.
    QCOMPARE(shown.energySplit, u"蛋白质 24%（建议 10–15%），脂肪 45%（建议 20–30%），碳水化合物 30%（建议 50–65%）"_s);
}

// Thirty ingredients short of sodium and calcium make an account longer than the note has room for: the note then
// names the ingredients alone, and its tooltip gives the whole account.
void TestRecipeNutrition::aLongAccountOfMissingDataKeepsToItsRoom()
{
    QStringList ingredients;
    for (int i = 1; i <= 30; ++i) {
        ingredients << u"料%1"_s.arg(i);
    }
    const QString list = u"[\""_s + ingredients.join(u"\",\""_s) + u"\"]"_s;
    MainWindowFixture program;
    QVERIFY(program.fixture.Execute(u"ALTER TABLE 菜谱 ADD COLUMN 份数 INTEGER"_s));
    QVERIFY(program.fixture.Execute(kRecipe, {QVariant(), u"{\"钠\":%1,\"钙\":%1}"_s.arg(list)}));
    QVERIFY(program.fixture.Execute(u"insert into 排序 (名称, 卡路里) values ('番茄炒蛋', 200)"_s));
    NutritionWindowView shown;
    shown.Watch(program.services);
    QVERIFY(program.Start());
    program.Choose(u"列表框1"_s, 0);
    program.Click(u"超级链接框_营养详情"_s);

    QVERIFY(shown.completenessFits);
    QCOMPARE(shown.completeness,
             u"≥ 为下限值：未计入缺少数据的原料 "_s + ingredients.join(u"、"_s) + u"（各项见表中 ≥ 标记）。"_s);
    QVERIFY(shown.completenessTip.startsWith(u"≥ 为下限值：未计入缺少数据的原料 料1（"_s));
    QVERIFY(shown.completenessTip.contains(u"料30（"_s));
}

void TestRecipeNutrition::withoutARecipeOnShowItSaysSo()
{
    MainWindowFixture program;
    QVERIFY(program.fixture.AddRecipe(u"白粥"_s, 170, u"大米 50克 "_s));
    NutritionWindowView shown;
    shown.Watch(program.services);
    QVERIFY(program.Start());
    program.Click(u"超级链接框_营养详情"_s);
    QTest::mouseDClick(program.Find<QGroupBox>(u"分组框4"_s), Qt::LeftButton);
    QCOMPARE(program.services.messages, (QStringList{u"请选择菜谱"_s, u"请选择菜谱"_s}));
    QVERIFY(program.services.windows.isEmpty());

    // A double-click anywhere on the panel opens it for the recipe chosen.
    program.Choose(u"列表框1"_s, 0);
    QTest::mouseDClick(program.Find<QGroupBox>(u"分组框4"_s), Qt::LeftButton, {}, QPoint(180, 410));
    QCOMPARE(program.services.windows, QStringList{u"营养详情"_s});
    QCOMPARE(shown.rows, QStringList{u"能量|711 kJ（170 kcal）|8%"_s});
}

QTEST_MAIN(TestRecipeNutrition)
#include "tst_recipenutrition.moc"
