#include "composerfixture.h"
#include "tablerows.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QThread>

#include <optional>
#include <thread>

using namespace Qt::StringLiterals;
using namespace pomvale;

class TestComposerSave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savesTheCompositionAsShown();
    void recipeNumbers_data();
    void recipeNumbers();
    void savingAgainAsksBeforeOverwriting();
    void failures_data();
    void failures();
    void aLibraryValueThatIsNoNumberCountsNothing();
    void twoDesksSavingOneNameLeaveOneRecipe();
};

namespace {

// A: 13 g protein and 5 µg folate per 100 g, cholesterol not recorded; B: 1 g protein per 100 g, no folate.
const QString kLibrary =
    u"insert into 营养库 (种类, 名称, 重量, 能量, 蛋白质, 叶酸, 胆固醇, 食疗作用) values "
    u"('其他', 'A', 100, 120, 13, 5, NULL, 'A的作用'), ('其他', 'B', 100, 50, 1, NULL, NULL, 'B的作用')"_s;

void Compose(ComposerFixture& composer, const QString& name)
{
    composer.Add(0, ComposerFixture::Main, u"50"_s);
    composer.Add(1, ComposerFixture::Seasoning, u"100"_s);
    // The grams the user typed count, in the text and in every total; an edited energy counts nowhere.
    composer.Grid()->item(1, ComposerGrid::kGramsColumn)->setText(u"200"_s);
    composer.Grid()->item(1, ComposerGrid::kEnergyColumn)->setText(u"9999.00"_s);
    composer.Find<QLineEdit>(u"编辑框1"_s)->setText(name);
    composer.Find<QPlainTextEdit>(u"编辑框5"_s)->setPlainText(u"先炒后煮"_s);
}

void Save(ComposerFixture& composer)
{
    QTest::mouseClick(composer.Find<QPushButton>(u"按钮5"_s), Qt::LeftButton);
}

// The first row of a query, its columns joined by "|", NULL as "NULL".
QString Row(ComposerFixture& composer, const QString& statement)
{
    // A connection of its own, beside the program's, as another reader of the database would have.
    const std::unique_ptr<Database> reader = composer.fixture.Connect();
    if (!reader) {
        return u"cannot open"_s;
    }
    return TableRows(*reader, statement).value(0, u"no row"_s);
}

int Count(ComposerFixture& composer, const QString& table)
{
    return Row(composer, u"select count(*) from "_s + table).toInt();
}

} // namespace

void TestComposerSave::savesTheCompositionAsShown()
{
    ComposerFixture composer;
    QVERIFY(composer.fixture.Execute(kLibrary));
    QVERIFY(composer.StartComposer({u"A"_s, u"B"_s}));
    Compose(composer, u"Mom's 炖菜"_s);
    Save(composer);
    QCOMPARE(composer.services.messages, QStringList{u"添加成功"_s});
    QCOMPARE(Row(composer,
                 u"select 编号, 名称, 主料, 辅料, 调料, 烹饪方法, 健康提示, 能量, 蛋白质, 叶酸, 胆固醇, 生物素 "
                 u"from 菜谱"_s),
             u"1|Mom's 炖菜|A 50克 ||B 200克 |先炒后煮|A的作用|160|8.5|2.5|NULL|NULL"_s);
    QCOMPARE(Row(composer, u"select 编号, 名称, 卡路里, 麻辣, 养颜, 难易 from 排序"_s), u"2|Mom's 炖菜|160|5|5|5"_s);
    QCOMPARE(Row(composer, u"select 名称 from 菜谱收藏"_s), u"Mom's 炖菜"_s);
}

void TestComposerSave::recipeNumbers_data()
{
    QTest::addColumn<Engines>("engines");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("numbers");
    QTest::newRow("after a highest of 120") << Engines::Both << u"(120, '甲'), (7, '乙')"_s << u"121|122"_s;
    // A server's whole-number column holds no fraction.
    QTest::newRow("a fractional highest is cut") << Engines::SqliteOnly << u"(7.9, '甲')"_s << u"8|9"_s;
}

void TestComposerSave::recipeNumbers()
{
    QFETCH(Engines, engines);
    POMVALE_ONLY_ON(engines, "a fraction in a whole-number column");
    QFETCH(QString, existing);
    QFETCH(QString, numbers);
    ComposerFixture composer;
    QVERIFY(composer.fixture.Execute(kLibrary));
    QVERIFY(composer.fixture.Execute(u"insert into 菜谱 (编号, 名称) values "_s + existing));
    QVERIFY(composer.StartComposer({u"A"_s, u"B"_s}));
    Compose(composer, u"新菜"_s);
    Save(composer);
    QCOMPARE(Row(composer, u"select r.编号, s.编号 from 菜谱 r, 排序 s where r.名称 = '新菜' and s.名称 = '新菜'"_s),
             numbers);
}

void TestComposerSave::savingAgainAsksBeforeOverwriting()
{
    ComposerFixture composer;
    QVERIFY(composer.fixture.Execute(kLibrary));
    QVERIFY(composer.StartComposer({u"A"_s, u"B"_s}));
    Compose(composer, u"新菜"_s);
    Save(composer);

    composer.Add(0, ComposerFixture::Main, u"50"_s);
    composer.Find<QComboBox>(u"组合框4"_s)->setEditText(u"9"_s);
    composer.services.answers.enqueue(false);
    Save(composer);
    QCOMPARE(composer.services.questions, QStringList{u"菜谱已经存在，确认添加？"_s});
    QCOMPARE(Row(composer, u"select 主料, 蛋白质 from 菜谱"_s), u"A 50克 |8.5"_s);

    composer.services.answers.enqueue(true);
    Save(composer);
    QCOMPARE(composer.services.messages, QStringList({u"添加成功"_s, u"修改成功"_s}));
    QCOMPARE(Count(composer, u"菜谱"_s), 1);
    QCOMPARE(Row(composer, u"select 编号, 主料, 调料, 能量, 蛋白质 from 菜谱"_s), u"1|A 100克 |B 200克 |220|15"_s);
    QCOMPARE(Count(composer, u"排序"_s), 1);
    QCOMPARE(Row(composer, u"select 编号, 卡路里, 麻辣 from 排序"_s), u"2|220|9"_s);
    QCOMPARE(Count(composer, u"菜谱收藏"_s), 1);
}

void TestComposerSave::failures_data()
{
    QTest::addColumn<QString>("setup"); // statements, one per line; "refuse CHANGE table": the table refuses it
    QTest::addColumn<bool>("compose");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("beauty");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("stored"); // rows of 菜谱, 排序 and 菜谱收藏, and the stored main text
    const QString failSort = u"refuse INSERT 排序"_s;
    const QString failSortChange = u"refuse UPDATE 排序"_s;
    const QString failFavourite = u"refuse INSERT 菜谱收藏"_s;
    const QString existing = u"insert into 菜谱 (名称, 主料) values ('新菜', '旧的')\n"
                             u"insert into 排序 (名称, 卡路里) values ('新菜', 1)"_s;
    const QStringList incomplete{u"信息未填写完整"_s};

    QTest::newRow("no name") << QString() << true << QString() << u"5"_s << incomplete << u"0 0 0"_s;
    QTest::newRow("a name of spaces is a name, an empty score is not")
        << QString() << true << u"  "_s << QString() << incomplete << u"0 0 0"_s;
    QTest::newRow("no ingredient, new recipe")
        << QString() << false << u"新菜"_s << u"5"_s << QStringList{u"添加失败"_s} << u"0 0 0"_s;
    QTest::newRow("no ingredient, existing recipe")
        << existing << false << u"新菜"_s << u"5"_s << QStringList{u"修改错误"_s} << u"1 1 0 旧的"_s;
    QTest::newRow("the sort row is refused: no recipe row is left behind")
        << failSort << true << u"新菜"_s << u"5"_s << QStringList{u"添加失败a"_s} << u"0 0 0"_s;
    QTest::newRow("the favourite is refused: the recipe stays")
        << failFavourite << true << u"新菜"_s << u"5"_s << QStringList{u"添加菜谱收藏失败"_s} << u"1 1 0 A 50克 "_s;
    QTest::newRow("the sort row refuses the change: the recipe keeps its old texts")
        << existing + u'\n' + failSortChange << true << u"新菜"_s << u"5"_s << QStringList{u"修改错误"_s}
        << u"1 1 0 旧的"_s;
}

void TestComposerSave::failures()
{
    QFETCH(QString, setup);
    QFETCH(bool, compose);
    QFETCH(QString, name);
    QFETCH(QString, beauty);
    QFETCH(QStringList, messages);
    QFETCH(QString, stored);
    ComposerFixture composer;
    QVERIFY(composer.fixture.Execute(kLibrary));
    for (const QString& statement : setup.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList refusal = statement.split(u' ');
        QVERIFY(refusal.first() == u"refuse"_s ? composer.fixture.RefuseChanges(refusal.at(2), refusal.at(1))
                                               : composer.fixture.Execute(statement));
    }
    QVERIFY(composer.StartComposer({u"A"_s, u"B"_s}));
    if (compose) {
        Compose(composer, name);
    } else {
        composer.Find<QLineEdit>(u"编辑框1"_s)->setText(name);
    }
    composer.Find<QComboBox>(u"组合框5"_s)->setEditText(beauty);
    composer.services.answers.enqueue(true);
    Save(composer);
    QCOMPARE(composer.services.messages, messages);
    QString rows = u"%1 %2 %3"_s.arg(Count(composer, u"菜谱"_s))
                       .arg(Count(composer, u"排序"_s))
                       .arg(Count(composer, u"菜谱收藏"_s));
    if (Count(composer, u"菜谱"_s) > 0) {
        rows += u' ' + Row(composer, u"select 主料 from 菜谱"_s);
    }
    QCOMPARE(rows, stored);
}

void TestComposerSave::aLibraryValueThatIsNoNumberCountsNothing()
{
    ComposerFixture composer;
    QVERIFY(composer.fixture.Execute(u"insert into 营养库 (名称, 重量, 能量, 蛋白质, 钠) values ('A', 100, ?, 2, ?)"_s,
                                     {qInf(), -qInf()}));
    QVERIFY(composer.StartComposer({u"A"_s}));
    composer.Add(0, ComposerFixture::Main, u"50"_s);
    QCOMPARE(composer.Rows(), QStringList{u"主料 A 50 0.00"_s});
    composer.Find<QLineEdit>(u"编辑框1"_s)->setText(u"无穷"_s);
    Save(composer);
    QCOMPARE(composer.services.messages, QStringList{u"添加成功"_s});
    QCOMPARE(Row(composer, u"select 能量, 蛋白质, 钠 from 菜谱"_s), u"0|1|0"_s);
    QCOMPARE(Row(composer, u"select 卡路里 from 排序"_s), u"0"_s);
}

// Two desks save a recipe of the same new name at the same moment. The one that comes second waits for the
// other's save to end, finds the name taken and asks before overwriting: never two recipes of one name.
void TestComposerSave::twoDesksSavingOneNameLeaveOneRecipe()
{
    ComposerFixture composer;
    QVERIFY(composer.fixture.Execute(kLibrary));
    QVERIFY(composer.StartComposer({u"A"_s, u"B"_s}));
    Compose(composer, u"新菜"_s);

    // The other desk is half-way through its save: it holds the write lock and has written its rows.
    const std::unique_ptr<Database> otherDesk = composer.fixture.Connect();
    QVERIFY(otherDesk);
    std::optional<ScopedTransaction> otherSave(std::in_place, *otherDesk);
    QVERIFY(otherDesk->ExecuteStatement(u"insert into 菜谱 (编号, 名称, 主料) values (1, '新菜', '另一张桌子的')"_s));
    QVERIFY(otherDesk->ExecuteStatement(u"insert into 排序 (编号, 名称) values (2, '新菜')"_s));
    // It ends its save while this desk's save waits for the lock, well within the wait it is allowed.
    bool committed = false;
    std::thread finishing([&otherSave, &committed] {
        QThread::msleep(250);
        committed = otherSave->Commit();
    });
    composer.services.answers.enqueue(false);
    Save(composer);
    finishing.join();
    otherSave.reset();
    QVERIFY(committed);
    QCOMPARE(composer.services.questions, QStringList{u"菜谱已经存在，确认添加？"_s});
    QCOMPARE(composer.services.messages, QStringList());
    QCOMPARE(Count(composer, u"菜谱"_s), 1);
    QCOMPARE(Count(composer, u"排序"_s), 1);
    QCOMPARE(Row(composer, u"select 主料 from 菜谱"_s), u"另一张桌子的"_s);
}

QTEST_MAIN(TestComposerSave)
#include "tst_composersave.moc"
