#include "app/chinesefonts.h"
#include "data/schema.h"
#include "mainwindowfixture.h"
#include "resources/shortenedtext.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace pomvale;

namespace {

// The text of a PDF as poppler reads it back, one entry per printed line, laid out as printed so that a table's
// row stays on one line; pages end with a form feed.
QString PdfText(const QString& path)
{
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (pdftotext.isEmpty()) {
        qWarning("pdftotext is missing; make test installs poppler-utils");
        return {};
    }
    QProcess process;
    process.start(pdftotext, {u"-layout"_s, u"-enc"_s, u"UTF-8"_s, path, u"-"_s});
    if (!process.waitForFinished() || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Each page's printed lines, runs of spaces made one and empty lines left out.
QList<QStringList> PdfPages(const QString& path)
{
    QList<QStringList> pages;
    for (const QString& page : PdfText(path).split(u'\f', Qt::SkipEmptyParts)) {
        QStringList lines;
        for (const QString& line : page.split(u'\n')) {
            if (!line.trimmed().isEmpty()) {
                lines << line.simplified();
            }
        }
        if (!lines.isEmpty()) {
            pages << lines;
        }
    }
    return pages;
}

// The printed lines of every page in turn, each with its runs of spaces (a table's columns) made one space; the
// empty lines poppler puts between blocks and at each page's end are left out.
QStringList PdfLines(const QString& path)
{
    QStringList lines;
    for (const QStringList& page : PdfPages(path)) {
        lines << page;
    }
    return lines;
}

} // namespace

class TestRecipePrinting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void nothingChosenPrintsNothing();
    void printedLines_data();
    void printedLines();
    void aLongMethodPrintsWhole();
    void longTextRunsOntoFurtherPages();
    void nutritionTableFollowsTheTexts();
    void aLongTableRepeatsItsHeaderOnTheNextPage();
};

void TestRecipePrinting::initTestCase()
{
    // As the program does at start, so 宋体 prints in an installed Chinese face.
    InstallChineseFonts();
}

void TestRecipePrinting::nothingChosenPrintsNothing()
{
    MainWindowFixture program;
    QVERIFY(program.fixture.AddRecipe(u"番茄汤"_s, 90, u"番茄"_s));
    QTemporaryDir output;
    program.services.printFile = output.filePath(u"recipe.pdf"_s);
    QVERIFY(program.Start());

    program.Click(u"按钮4"_s);
    QCOMPARE(program.services.messages, QStringList{u"请选择要打印的菜谱"_s});
    QVERIFY(program.services.printed.isEmpty());
    QVERIFY(!QFile::exists(program.services.printFile));
}

void TestRecipePrinting::printedLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("recipeRow");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("table"); // the nutrition table that follows the text, as printed
    QTest::newRow("every part, a method of two lines")
        << u"番茄炒蛋"_s
        << u"insert into 菜谱 (名称, 主料, 辅料, 调料, 烹饪方法, 健康提示, 能量) values "
           u"('番茄炒蛋', '番茄 200克', '葱 5克', '盐 2克', '1. 切块\r\n2. 炒熟', '酸甜开胃', 180)"_s
        << QStringList{u"番茄炒蛋"_s,         u"主料:番茄 200克"_s, u"辅料:葱 5克"_s,      u"调料:盐 2克"_s,
                       u"烹饪方法:1. 切块"_s, u"2. 炒熟"_s,         u"健康提示:酸甜开胃"_s}
        << QStringList{u"营养成分表"_s, u"项目 整道菜 NRV%"_s, u"能量 753 kJ 9%"_s,
                       u"数据完整性未知：数值可能未计入缺少数据的原料。"_s};
    QTest::newRow("a health tip of 0 prints its caption alone")
        << u"白粥"_s
        << u"insert into 菜谱 (名称, 主料, 辅料, 调料, 烹饪方法, 健康提示, 能量) values "
           u"('白粥', '大米 50克', '0', '0', '煮', '0', 170)"_s
        << QStringList{u"白粥"_s, u"主料:大米 50克"_s, u"烹饪方法:煮"_s, u"健康提示:"_s}
        << QStringList{u"营养成分表"_s, u"项目 整道菜 NRV%"_s, u"能量 711 kJ 8%"_s,
                       u"数据完整性未知：数值可能未计入缺少数据的原料。"_s};
    QTest::newRow("a name the recipe table lacks prints the captions alone")
        << u"失踪的菜"_s << QString()
        << QStringList{u"失踪的菜"_s, u"主料:"_s, u"辅料:"_s, u"调料:"_s, u"烹饪方法:"_s, u"健康提示:"_s}
        << QStringList();
}

void TestRecipePrinting::printedLines()
{
    QFETCH(QString, name);
    QFETCH(QString, recipeRow);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, table);
    MainWindowFixture program;
    // The full list comes from 排序, so a name can be listed there while 菜谱 has no row for it.
    QVERIFY(program.fixture.Execute(u"insert into 排序 (名称, 卡路里) values (?, 1)"_s, {name}));
    if (!recipeRow.isEmpty()) {
        QVERIFY(program.fixture.Execute(recipeRow));
    }
    QTemporaryDir output;
    program.services.printFile = output.filePath(u"recipe.pdf"_s);
    QVERIFY(program.Start());
    QCOMPARE(program.Items(u"列表框1"_s), QStringList{name});

    program.Choose(u"列表框1"_s, 0);
    program.Click(u"按钮4"_s);
    QVERIFY(program.services.messages.isEmpty());
    QCOMPARE(program.services.printed, QStringList{lines.join(u"\r\n"_s)});
    QCOMPARE(PdfLines(program.services.printFile), lines + table);
}

// The panel shows a method past any real length shortened; the print carries it whole.
void TestRecipePrinting::aLongMethodPrintsWhole()
{
    const QString method = u"炖"_s.repeated(25'000);
    MainWindowFixture program;
    QVERIFY(program.fixture.AddRecipe(u"慢炖汤"_s, 90, u"牛肉 500克 "_s));
    QVERIFY(program.fixture.Execute(u"update 菜谱 set 烹饪方法=?"_s, {method}));
    QVERIFY(program.Start());
    program.Choose(u"列表框1"_s, 0);
    QCOMPARE(program.Find<QLabel>(u"标签3"_s)->text(), ShortenedText(method));
    program.Click(u"按钮4"_s);
    QCOMPARE(program.services.printed,
             QStringList{u"慢炖汤\r\n主料:牛肉 500克 \r\n烹饪方法:"_s + method + u"\r\n健康提示:"_s});
}

void TestRecipePrinting::longTextRunsOntoFurtherPages()
{
    QStringList lines;
    for (int i = 1; i <= 150; ++i) {
        lines << u"第%1步：切块，下锅"_s.arg(i);
    }
    QTemporaryDir output;
    FakePlatformServices services;
    services.printFile = output.filePath(u"long.pdf"_s);
    services.PrintDocument({lines.join(u"\r\n"_s), {}});
    QVERIFY(PdfText(services.printFile).count(u'\f') >= 2);
    QCOMPARE(PdfLines(services.printFile), lines); // none lost or repeated at a page break
}

void TestRecipePrinting::nutritionTableFollowsTheTexts()
{
    MainWindowFixture program;
    QVERIFY(program.fixture.Execute(u"ALTER TABLE 菜谱 ADD COLUMN 份数 INTEGER"_s));
    QVERIFY(program.fixture.Execute(
        u"insert into 菜谱 (名称, 主料, 辅料, 调料, 烹饪方法, 健康提示, 份数, 能量, 蛋白质, 脂肪, 碳水化合物, 钠, 钙, "
        u"\"维生素C\", 数据缺项) values ('咖喱鸡', '鸡肉 150克 ', '0', '咖喱块 20克 ', '炖', '0', 2, 300, 20, 10, 30, "
        u"800, 0.12, 12, '{\"钠\":[\"咖喱块\"]}')"_s));
    QVERIFY(program.fixture.Execute(u"insert into 排序 (名称, 卡路里) values ('咖喱鸡', 300)"_s));
    QTemporaryDir output;
    program.services.printFile = output.filePath(u"recipe.pdf"_s);
    QVERIFY(program.Start());
    program.Choose(u"列表框1"_s, 0);
    program.Click(u"按钮4"_s);

    // Energy in kJ, then protein, fat, carbohydrate and sodium, then the others; calcium, stored in g, in mg.
    const PrintedTable table{u"营养成分表"_s,
                             {u"项目"_s, u"每份（共 2 份）"_s, u"NRV%"_s},
                             {{u"能量"_s, u"1255 kJ"_s, u"15%"_s},
                              {u"蛋白质"_s, u"20 g"_s, u"33%"_s},
                              {u"脂肪"_s, u"10 g"_s, u"17%"_s},
                              {u"碳水化合物"_s, u"30 g"_s, u"10%"_s},
                              {u"钠"_s, u"≥800 mg"_s, u"≥40%"_s},
                              {u"维生素C"_s, u"12 mg"_s, u"12%"_s},
                              {u"钙"_s, u"120 mg"_s, u"15%"_s}},
                             u"≥ 为下限值：未计入缺少数据的原料 咖喱块（钠）。"_s};
    QCOMPARE(program.services.printedTables, QList<QList<PrintedTable>>{{table}});
    const QStringList text{u"咖喱鸡"_s, u"主料:鸡肉 150克"_s, u"调料:咖喱块 20克"_s, u"烹饪方法:炖"_s, u"健康提示:"_s};
    QStringList printed{table.caption, table.header.join(u' ')};
    for (const QStringList& row : table.rows) {
        printed << row.join(u' ');
    }
    QCOMPARE(PdfLines(program.services.printFile), text + printed + QStringList{table.note});
}

void TestRecipePrinting::aLongTableRepeatsItsHeaderOnTheNextPage()
{
    // Every nutrient has a value, so the table has a row for each; a method of forty lines leaves room for only a
    // few of them on the first page.
    QStringList columns = RecipeNutrients();
    QVariantList values{u"全营养汤"_s, QStringList(40, u"慢炖"_s).join(u"\r\n"_s)};
    for (qsizetype i = 0; i < columns.size(); ++i) {
        values << double(i + 1);
    }
    MainWindowFixture program;
    QVERIFY(program.fixture.Execute(u"insert into 菜谱 (名称, 主料, 辅料, 调料, 健康提示, 烹饪方法, "_s +
                                        QuotedNames(columns) + u") values (?, '汤料', '0', '0', '0', ?"_s +
                                        QString(u", ?"_s).repeated(columns.size()) + u")"_s,
                                    values));
    QVERIFY(program.fixture.Execute(u"insert into 排序 (名称, 卡路里) values ('全营养汤', 1)"_s));
    QTemporaryDir output;
    program.services.printFile = output.filePath(u"recipe.pdf"_s);
    QVERIFY(program.Start());
    program.Choose(u"列表框1"_s, 0);
    program.Click(u"按钮4"_s);
    QCOMPARE(program.services.printedTables.size(), 1);
    const PrintedTable& table = program.services.printedTables.first().first();
    QCOMPARE(table.rows.size(), columns.size());

    const QString header = table.header.join(u' ');
    QStringList rows;
    int pagesWithRows = 0;
    for (const QStringList& page : PdfPages(program.services.printFile)) {
        const qsizetype first = page.indexOf(header);
        if (first < 0) {
            continue;
        }
        ++pagesWithRows;
        for (const QString& line : page.mid(first + 1)) {
            if (line == table.note) {
                break;
            }
            rows << line;
        }
    }
    QVERIFY2(pagesWithRows >= 2, "the table should run on to another page");
    QStringList expected;
    for (const QStringList& row : table.rows) {
        expected << row.join(u' ').simplified();
    }
    QCOMPARE(rows, expected); // every row once, in order, under a header on each page
}

QTEST_MAIN(TestRecipePrinting)
#include "tst_recipeprinting.moc"
