#include "nutrientconversion.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace pomvale;

namespace {

Sr24Food FixtureFood(const QString& uid)
{
    QFile file(QString::fromUtf8(POMVALE_TOOLS_FIXTURES) + u"/sr24/usda_sr24/"_s + uid + u".xml"_s);
    Sr24Food food;
    QString error;
    if (!file.open(QIODevice::ReadOnly) || !ParseSr24Food(file.readAll(), &food, &error)) {
        qFatal("fixture food %s unreadable", qPrintable(uid));
    }
    return food;
}

} // namespace

class TestNutrientConversion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void convertsUnitsToThePanelsUnits_data();
    void convertsUnitsToThePanelsUnits();
    void aNutrientSr24DoesNotListStaysEmpty();
    void vitaminAFollowsTheSr24Components_data();
    void vitaminAFollowsTheSr24Components();
    void theAnalysisNoteClaimsOnlyWhatTheStandardAllows();
    void rejectsAFileThatIsNoSr24Food();
};

void TestNutrientConversion::convertsUnitsToThePanelsUnits_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<double>("expected");

    // Raw whole egg, SR24 01123, per 100 g.
    QTest::newRow("energy in kcal") << u"能量"_s << 143.0;
    QTest::newRow("calcium 56 mg shown in g") << u"钙"_s << 0.056;
    QTest::newRow("zinc 1.29 mg shown in g") << u"锌"_s << 0.00129;
    QTest::newRow("vitamin B12 0.89 µg shown in mg") << u"维生素B12"_s << 0.00089;
    QTest::newRow("vitamin K 0.3 µg shown in mg") << u"维生素K"_s << 0.0003;
    QTest::newRow("vitamin D 82 IU is 2.05 µg, shown in mg") << u"维生素D"_s << 0.00205;
    QTest::newRow("folate stays in µg") << u"叶酸"_s << 47.0;
    QTest::newRow("selenium stays in µg") << u"硒"_s << 30.7;
    QTest::newRow("cholesterol in mg") << u"胆固醇"_s << 372.0;
    QTest::newRow("carotene is the beta-carotene") << u"胡萝卜素"_s << 0.0;
}

void TestNutrientConversion::convertsUnitsToThePanelsUnits()
{
    QFETCH(QString, column);
    QFETCH(double, expected);
    const LibraryValues values = ConvertSr24Food(FixtureFood(u"01123"_s));
    QVERIFY(values.contains(column));
    QVERIFY2(qAbs(values.value(column) - expected) < 1e-9, qPrintable(QString::number(values.value(column))));
}

void TestNutrientConversion::aNutrientSr24DoesNotListStaysEmpty()
{
    // A food that lists only energy and sodium: every other column stays empty, not 0.
    Sr24Food sparse;
    sparse.nutrients = {{u"Energy"_s, 20.0}, {u"Sodium"_s, 5.0}};
    const LibraryValues values = ConvertSr24Food(sparse);
    QCOMPARE(values.keys().size(), 2);
    QCOMPARE(values.value(u"钠"_s), 5.0);
    // Biotin and iodine have no source at all, even for a fully analysed food.
    const LibraryValues egg = ConvertSr24Food(FixtureFood(u"01123"_s));
    QVERIFY(!egg.contains(u"生物素"_s));
    QVERIFY(!egg.contains(u"碘"_s));
}

void TestNutrientConversion::vitaminAFollowsTheSr24Components_data()
{
    QTest::addColumn<QVariantMap>("nutrients");
    QTest::addColumn<double>("expected"); // -1: no value

    QTest::newRow("carrot: carotenes count 1/12 and 1/24") << QVariantMap{{u"Retinol"_s, 0.0},
                                                                          {u"Beta-carotene"_s, 8285.0},
                                                                          {u"Alpha-carotene"_s, 3477.0},
                                                                          {u"Beta-cryptoxanthin"_s, 0.0},
                                                                          {u"Vitamin A"_s, 16706.0}}
                                                           << 8285.0 / 12 + 3477.0 / 24;
    QTest::newRow("retinol alone when it explains the IU")
        << QVariantMap{{u"Retinol"_s, 2.0}, {u"Vitamin A"_s, 7.0}} << 2.0;
    QTest::newRow("retinol alone cannot stand for a larger IU value")
        << QVariantMap{{u"Retinol"_s, 2.0}, {u"Vitamin A"_s, 500.0}} << -1.0;
    QTest::newRow("an IU value alone cannot be split") << QVariantMap{{u"Vitamin A"_s, 300.0}} << -1.0;
    QTest::newRow("a stated zero IU is zero") << QVariantMap{{u"Vitamin A"_s, 0.0}} << 0.0;
}

void TestNutrientConversion::vitaminAFollowsTheSr24Components()
{
    QFETCH(QVariantMap, nutrients);
    QFETCH(double, expected);
    Sr24Food food;
    for (auto it = nutrients.cbegin(); it != nutrients.cend(); ++it) {
        food.nutrients.insert(it.key(), it.value().toDouble());
    }
    const LibraryValues values = ConvertSr24Food(food);
    if (expected < 0) {
        QVERIFY(!values.contains(u"维生素A"_s));
    } else {
        QCOMPARE(values.value(u"维生素A"_s, -2.0), expected);
    }
}

void TestNutrientConversion::theAnalysisNoteClaimsOnlyWhatTheStandardAllows()
{
    const QString egg = NutritionAnalysisNote(ConvertSr24Food(FixtureFood(u"01123"_s)), u"蛋类"_s);
    // Protein 12.56 g is 21% of 60 g (20% needed); selenium 30.7 µg is 61% of 50 µg.
    QVERIFY(egg.contains(u"每100克含蛋白质 12.6克，达营养素参考值的21%，富含蛋白质。"_s));
    QVERIFY(egg.contains(u"每100克含硒 30.7微克，达营养素参考值的61%，富含硒。"_s));
    // Iron 1.75 mg is 12% of 15 mg: below 30%, no claim.
    QVERIFY(!egg.contains(u"铁"_s));
    // Sodium is never "rich": salt earns no note at all, and drinks are not judged per 100 g.
    QCOMPARE(NutritionAnalysisNote(ConvertSr24Food(FixtureFood(u"02047"_s)), u"调味品"_s), u"0"_s);
    LibraryValues juice{{u"维生素C"_s, 50.0}};
    QCOMPARE(NutritionAnalysisNote(juice, u"饮料酒类"_s), u"0"_s);
    QCOMPARE(NutritionAnalysisNote(juice, u"水果"_s), u"每100克含维生素C 50毫克，达营养素参考值的50%，富含维生素C。"_s);
}

void TestNutrientConversion::rejectsAFileThatIsNoSr24Food()
{
    Sr24Food food;
    QString error;
    QVERIFY(!ParseSr24Food("<food uid=\"01123\" name=\"Egg\"><nutrient amount=\"143", &food, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!ParseSr24Food("<recipe/>", &food, &error));
}

QTEST_GUILESS_MAIN(TestNutrientConversion)
#include "tst_nutrientconversion.moc"
