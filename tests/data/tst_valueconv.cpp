#include "data/valueconv.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;
using namespace pomvale;

class TestValueConv : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numberToText_data();
    void numberToText();
    void textToNumber_data();
    void textToNumber();
    void valueToText_data();
    void valueToText();
    void valueToAmount_data();
    void valueToAmount();
};

void TestValueConv::numberToText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("a whole number has no decimal point") << 100.0 << u"100"_s;
    QTest::newRow("a fraction keeps its digits and no trailing zeros") << 12.5 << u"12.5"_s;
    QTest::newRow("a trace amount is not written with an exponent") << 0.00017 << u"0.00017"_s;
    QTest::newRow("a tiny amount keeps its significant digits") << 1.5e-9 << u"0.0000000015"_s;
    QTest::newRow("a large number is not written with an exponent") << 123456789012.0 << u"123456789012"_s;
    QTest::newRow("floating-point noise is dropped") << 0.1 + 0.2 << u"0.3"_s;
    QTest::newRow("a composer share of a third") << 120.0 / 100.0 * (100.0 / 3.0) << u"40"_s;
    QTest::newRow("negative numbers keep their sign") << -2.25 << u"-2.25"_s;
    QTest::newRow("zero") << 0.0 << u"0"_s;
    QTest::newRow("negative zero shows as zero") << -0.0 << u"0"_s;
    QTest::newRow("not a number gives the empty text") << std::numeric_limits<double>::quiet_NaN() << QString();
}

void TestValueConv::numberToText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(NumberToText(value), text);
}

void TestValueConv::textToNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::newRow("the empty text is 0") << QString() << 0.0;
    QTest::newRow("a decimal number") << u"12.5"_s << 12.5;
    QTest::newRow("spaces around a number are allowed") << u" 50 "_s << 50.0;
    QTest::newRow("a decimal comma is not a decimal point") << u"1,5"_s << 0.0;
    QTest::newRow("a word is 0") << u"适量"_s << 0.0;
    QTest::newRow("a number with a unit is 0") << u"100克"_s << 0.0;
}

void TestValueConv::textToNumber()
{
    QFETCH(QString, text);
    QFETCH(double, number);
    QCOMPARE(TextToNumber(text), number);
}

void TestValueConv::valueToText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("an empty value") << QVariant() << QString();
    QTest::newRow("a NULL number") << QVariant(QMetaType(QMetaType::Double)) << QString();
    QTest::newRow("a text is kept as it is, 0 included") << QVariant(u"0"_s) << u"0"_s;
    QTest::newRow("a text that looks like a number is not reformatted") << QVariant(u"0.0"_s) << u"0.0"_s;
    QTest::newRow("an integer") << QVariant(qlonglong(143)) << u"143"_s;
    QTest::newRow("a whole double") << QVariant(143.0) << u"143"_s;
    QTest::newRow("a stored zero counts as the text 0") << QVariant(0.0) << u"0"_s;
}

void TestValueConv::valueToText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(ValueToText(value), text);
}

void TestValueConv::valueToAmount_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<std::optional<double>>("amount");
    QTest::newRow("NULL is no amount, not 0") << QVariant(QMetaType(QMetaType::Double)) << std::optional<double>();
    QTest::newRow("a stored zero is an amount") << QVariant(0.0) << std::optional<double>(0.0);
    QTest::newRow("an integer") << QVariant(qlonglong(3)) << std::optional<double>(3.0);
    QTest::newRow("a text that reads as a number") << QVariant(u" 12.5 "_s) << std::optional<double>(12.5);
    QTest::newRow("a text that is no number") << QVariant(u"适量"_s) << std::optional<double>();
    QTest::newRow("an infinity") << QVariant(std::numeric_limits<double>::infinity()) << std::optional<double>();
}

void TestValueConv::valueToAmount()
{
    QFETCH(QVariant, value);
    QFETCH(std::optional<double>, amount);
    QCOMPARE(ValueToAmount(value), amount);
}

QTEST_GUILESS_MAIN(TestValueConv)
#include "tst_valueconv.moc"
