#include "data/datagaps.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace pomvale;

class TestDataGaps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheStoredNote_data();
    void readsTheStoredNote();
    void writesColumnsInOrderAndLeavesCompleteOnesOut();
};

void TestDataGaps::readsTheStoredNote_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QStringList>("withoutSodium");
    QTest::newRow("every total complete") << QVariant(u"{}"_s) << true << QStringList();
    QTest::newRow("two foods lack sodium") << QVariant(u"{\"钙\":[\"花椒\"],\"钠\":[\"咖喱块\",\"花椒\"]}"_s) << true
                                           << QStringList{u"咖喱块"_s, u"花椒"_s};
    QTest::newRow("NULL: nobody recorded it") << QVariant() << false << QStringList();
    QTest::newRow("an empty text") << QVariant(u""_s) << false << QStringList();
    QTest::newRow("not JSON") << QVariant(u"钠:咖喱块"_s) << false << QStringList();
    QTest::newRow("a name where a list belongs") << QVariant(u"{\"钠\":\"咖喱块\"}"_s) << false << QStringList();
    QTest::newRow("a list where an object belongs") << QVariant(u"[\"咖喱块\"]"_s) << false << QStringList();
}

void TestDataGaps::readsTheStoredNote()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, known);
    QFETCH(QStringList, withoutSodium);
    const DataGaps gaps = ReadDataGaps(stored);
    QCOMPARE(gaps.IsKnown(), known);
    QCOMPARE(gaps.MissingFrom(u"钠"_s), withoutSodium);
}

void TestDataGaps::writesColumnsInOrderAndLeavesCompleteOnesOut()
{
    const QString text =
        DataGapsText({{u"能量"_s, {}}, {u"钠"_s, {u"咖喱块"_s, u"O\"Brien 的\\酱"_s}}, {u"钙"_s, {u"花椒"_s}}});
    QCOMPARE(text, u"{\"钠\":[\"咖喱块\",\"O\\\"Brien 的\\\\酱\"],\"钙\":[\"花椒\"]}"_s);
    QCOMPARE(ReadDataGaps(text).MissingFrom(u"钠"_s), (QStringList{u"咖喱块"_s, u"O\"Brien 的\\酱"_s}));
    QCOMPARE(DataGapsText({}), u"{}"_s);
}

QTEST_GUILESS_MAIN(TestDataGaps)
#include "tst_datagaps.moc"
