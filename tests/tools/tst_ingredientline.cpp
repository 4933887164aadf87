#include "ingredientline.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace pomvale;

class TestIngredientLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsOneIngredient_data();
    void readsOneIngredient();
    void readsNoIngredient_data();
    void readsNoIngredient();
    void findsAnAmountNextToAName_data();
    void findsAnAmountNextToAName();
    void splitsALineOfSeveralIngredients();
    void givesEachFoodTheAmountAfterEach_data();
    void givesEachFoodTheAmountAfterEach();
};

void TestIngredientLine::readsOneIngredient_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("value"); // -1: no amount
    QTest::addColumn<QString>("unit");

    QTest::newRow("grams with the serving multiplier") << u"- 洋葱 200g *份数"_s << u"洋葱"_s << 200.0 << u"g"_s;
    QTest::newRow("a count of a household unit") << u"- 鸡蛋 1 个"_s << u"鸡蛋"_s << 1.0 << u"个"_s;
    QTest::newRow("a range gives its midpoint") << u"- 蒜瓣 3-4 个，拍碎"_s << u"蒜瓣"_s << 3.5 << u"个"_s;
    QTest::newRow("a range with units on both ends") << u"- 白胡椒粉 5g-10g"_s << u"白胡椒粉"_s << 7.5 << u"g"_s;
    QTest::newRow("a weight in parentheses beats the count")
        << u"- 肉蟹 1 只（大约 300g） * 份数"_s << u"肉蟹"_s << 300.0 << u"g"_s;
    QTest::newRow("the first weight wins over a later note")
        << u"- 豆瓣酱 10g，根据个人口味加减 ±5g"_s << u"豆瓣酱"_s << 10.0 << u"g"_s;
    QTest::newRow("jin are 500 grams") << u"- 鲤鱼 （大约 2 斤）"_s << u"鲤鱼"_s << 1000.0 << u"g"_s;
    QTest::newRow("millilitres in Chinese") << u"- 香醋 4 毫升"_s << u"香醋"_s << 4.0 << u"ml"_s;
    QTest::newRow("litres become millilitres") << u"- 饮用水 1 升"_s << u"饮用水"_s << 1000.0 << u"ml"_s;
    QTest::newRow("Chinese numerals after the name") << u"- 鱼头一个"_s << u"鱼头"_s << 1.0 << u"个"_s;
    QTest::newRow("a numeral inside a name is no amount") << u"- 十三香"_s << u"十三香"_s << -1.0 << QString();
    QTest::newRow("half a unit") << u"- 大葱 半根"_s << u"大葱"_s << 0.5 << u"根"_s;
    QTest::newRow("an amount before the name") << u"- 一个鸡蛋"_s << u"鸡蛋"_s << 1.0 << u"个"_s;
    QTest::newRow("a fraction") << u"- 美人椒 1/4 个"_s << u"美人椒"_s << 0.25 << u"个"_s;
    QTest::newRow("a size word stays with its unit") << u"- 姜 一小块"_s << u"姜"_s << 1.0 << u"小块"_s;
    QTest::newRow("a big spoon is a tablespoon") << u"- 生抽 2 大勺"_s << u"生抽"_s << 2.0 << u"汤匙"_s;
    QTest::newRow("a fixed part plus a part per serving")
        << u"- 酱油 5 ml + 2.5 ml * 份数"_s << u"酱油"_s << 7.5 << u"ml"_s;
    QTest::newRow("as needed has no amount") << u"- 盐 适量"_s << u"盐"_s << -1.0 << QString();
    QTest::newRow("parenthesised aliases are cut from the name")
        << u"- 青蟹（别称：肉蟹）"_s << u"青蟹"_s << -1.0 << QString();
    QTest::newRow("a quantity word after the name") << u"- 肉量 = 份数 * 200g。"_s << u"肉"_s << 200.0 << u"g"_s;
    QTest::newRow("an amount scaled by another food is unreadable")
        << u"- 盐量 = 兔肉斤数 * 2 克"_s << u"盐"_s << -1.0 << QString();
    QTest::newRow("decorations are dropped") << u"- 🥛 牛奶 280ml/per"_s << u"牛奶"_s << 280.0 << u"ml"_s;
    QTest::newRow("a Latin unit letter must end its word") << u"- 柠檬 2 large"_s << u"柠檬"_s << -1.0 << QString();
    QTest::newRow("a count without a unit, floor-divided")
        << u"- 鸡蛋 （份数*1.5 // 1 向下取整）"_s << u"鸡蛋"_s << 1.0 << u"个"_s;
    QTest::newRow("a weight in two units written together")
        << u"- 猪肘: 一个（大约二斤五两）"_s << u"猪肘"_s << 1250.0 << u"g"_s;
    QTest::newRow("two neighbouring numerals are a range") << u"- 土豆两三个"_s << u"土豆"_s << 2.5 << u"个"_s;
    QTest::newRow("an amount before the name with 的") << u"- 10g 的干紫菜"_s << u"干紫菜"_s << 10.0 << u"g"_s;
    QTest::newRow("a mixing ratio before the name")
        << u"- 1 : 1 蔗糖糖浆 30~40 克"_s << u"蔗糖糖浆"_s << 35.0 << u"g"_s;
    QTest::newRow("of alternatives the first") << u"- 白糖或红糖 10g"_s << u"白糖"_s << 10.0 << u"g"_s;
    QTest::newRow("the amount of the option chosen")
        << u"- 如果 *面条* 选择了*挂面*：150g"_s << u"挂面"_s << 150.0 << u"g"_s;
    QTest::newRow("a US cup with a fraction character") << u"- 面粉 2½ cup"_s << u"面粉"_s << 2.5 << u"cup"_s;
    QTest::newRow("a fraction character alone") << u"- 黄油或玉米油 ⅛ cup"_s << u"黄油"_s << 0.125 << u"cup"_s;
    QTest::newRow("the weight of one piece counts for every piece")
        << u"- 西红柿 3-4 个（每个约 200g）"_s << u"西红柿"_s << 700.0 << u"g"_s;
    QTest::newRow("a stated total beats the weight of one piece")
        << u"- 土豆 2 个（每个土豆大约重 120g，共约 240g）"_s << u"土豆"_s << 240.0 << u"g"_s;
}

void TestIngredientLine::readsOneIngredient()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(double, value);
    QFETCH(QString, unit);

    const QList<IngredientLine> lines = ParseIngredientLine(text);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().name, name);
    if (value < 0) {
        QVERIFY(!lines.first().amount.has_value());
        return;
    }
    QVERIFY(lines.first().amount.has_value());
    QCOMPARE(lines.first().amount->value, value);
    QCOMPARE(lines.first().amount->unit, unit);
}

void TestIngredientLine::readsNoIngredient_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a heading") << u"- 草莓糖浆:"_s;
    QTest::newRow("a cook's remark beginning with a condition") << u"- 如果觉得酱料较为清淡，可以加入 2 至 5 克盐"_s;
}

void TestIngredientLine::readsNoIngredient()
{
    QFETCH(QString, text);
    QVERIFY(ParseIngredientLine(text).isEmpty());
}

void TestIngredientLine::findsAnAmountNextToAName_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("value"); // -1: none
    QTest::addColumn<QString>("unit");
    QTest::newRow("the amount before the name") << u"加入 30g 豆瓣酱，炒出红油"_s << u"豆瓣酱"_s << 30.0 << u"g"_s;
    QTest::newRow("the amount after the name") << u"倒入开水 300ml，焖煮"_s << u"开水"_s << 300.0 << u"ml"_s;
    QTest::newRow("through 的") << u"放入 500 克的排骨"_s << u"排骨"_s << 500.0 << u"g"_s;
    QTest::newRow("another food's amount is not this one's")
        << u"加入 20g 盐，25g 料酒，然后给鲤鱼搓个澡"_s << u"鲤鱼"_s << -1.0 << QString();
}

void TestIngredientLine::findsAnAmountNextToAName()
{
    QFETCH(QString, step);
    QFETCH(QString, name);
    QFETCH(double, value);
    QFETCH(QString, unit);
    const QList<StatedAmount> amounts = AmountsNextTo(step, name);
    if (value < 0) {
        QVERIFY(amounts.isEmpty());
        return;
    }
    QVERIFY(!amounts.isEmpty());
    QCOMPARE(amounts.first().value, value);
    QCOMPARE(amounts.first().unit, unit);
}

void TestIngredientLine::splitsALineOfSeveralIngredients()
{
    const QList<IngredientLine> lines = ParseIngredientLine(u"- 盐 2 g、生抽 15 ml、老抽 10 ml"_s);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(1).name, u"生抽"_s);
    QCOMPARE(lines.at(1).amount->value, 15.0);
    QCOMPARE(lines.at(2).amount->unit, u"ml"_s);

    // One ingredient described in several parts stays one: only one part starts with a name and an amount.
    const QList<IngredientLine> single = ParseIngredientLine(u"- 黑鳕鱼，带皮，2 片，450g（本菜谱主角）"_s);
    QCOMPARE(single.size(), 1);
    QCOMPARE(single.first().name, u"黑鳕鱼"_s);
    QCOMPARE(single.first().amount->value, 450.0);
}

void TestIngredientLine::givesEachFoodTheAmountAfterEach_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QStringList>("units");
    QTest::newRow("two foods, one count") << u"- 青椒，甜椒 各 2 个"_s << QStringList{u"青椒"_s, u"甜椒"_s}
                                          << QList<double>{2.0, 2.0} << QStringList{u"个"_s, u"个"_s};
    QTest::newRow("a food with its own amount keeps it")
        << u"- 两片姜片，葱花、姜各 10g"_s << QStringList{u"姜片"_s, u"葱花"_s, u"姜"_s}
        << QList<double>{2.0, 10.0, 10.0} << QStringList{u"片"_s, u"g"_s, u"g"_s};
    QTest::newRow("names written together, the weight of a later 各")
        << u"- 菜椒甜椒各一个，各 50g"_s << QStringList{u"菜椒"_s, u"甜椒"_s} << QList<double>{50.0, 50.0}
        << QStringList{u"g"_s, u"g"_s};
}

void TestIngredientLine::givesEachFoodTheAmountAfterEach()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QFETCH(QList<double>, values);
    QFETCH(QStringList, units);
    const QStringList known{u"菜椒"_s, u"甜椒"_s};
    const QList<IngredientLine> lines =
        ParseIngredientLine(text, [&known](const QString& name) { return known.contains(name); });
    QCOMPARE(lines.size(), names.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QCOMPARE(lines.at(i).name, names.at(i));
        QVERIFY(lines.at(i).amount.has_value());
        QCOMPARE(lines.at(i).amount->value, values.at(i));
        QCOMPARE(lines.at(i).amount->unit, units.at(i));
    }
}

QTEST_GUILESS_MAIN(TestIngredientLine)
#include "tst_ingredientline.moc"
