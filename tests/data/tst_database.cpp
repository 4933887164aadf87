#include "data/database.h"
#include "data/schema.h"
#include "data/valueconv.h"
#include "fixturedatabase.h"
#include "foldersnapshot.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace pomvale;

class TestDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openRefusesWhatIsNotOurDatabase_data();
    void openRefusesWhatIsNotOurDatabase();
    void openAcceptsTheProgramsDatabase();
    void boundNamesSurviveApostrophes();
    void resultWalksRowsAndReadsByPositionOrName();
    void emptyValuesInsteadOfErrors();
    void failingStatementsReportWithoutEffect();
    void transactionRollsBackUnlessCommitted();
};

void TestDatabase::openRefusesWhatIsNotOurDatabase_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("createFile");
    QTest::addColumn<QString>("dropTable");
    QTest::newRow("missing file") << QByteArray() << false << QString();
    QTest::newRow("garbage bytes") << QByteArray("this is not a database at all, just text\n").repeated(200) << true
                                   << QString();
    QTest::newRow("zero-byte file") << QByteArray() << true << QString();
    QTest::newRow("database without the ingredient favourites") << QByteArray() << false << u"原料收藏"_s;
    QTest::newRow("database without the recipes") << QByteArray() << false << u"菜谱"_s;
}

void TestDatabase::openRefusesWhatIsNotOurDatabase()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, createFile);
    QFETCH(QString, dropTable);

    QTemporaryDir directory;
    const QString path = directory.filePath(u"mcm.key"_s);
    if (createFile) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    if (!dropTable.isEmpty()) {
        Database builder;
        QVERIFY(builder.CreateDatabase(path));
        QVERIFY(CreateSchema(builder));
        QVERIFY(builder.ExecuteStatement(u"DROP TABLE "_s + dropTable));
    }
    const auto before = FolderSnapshot(directory.path());

    Database database;
    QVERIFY(!database.OpenDatabase(path, u"admin"_s, u"tavrel"_s));
    QVERIFY(!database.IsOpen());
    QCOMPARE(FolderSnapshot(directory.path()), before);
}

void TestDatabase::openAcceptsTheProgramsDatabase()
{
    FixtureDatabase fixture;
    QVERIFY(fixture.IsValid());
    fixture.Release();
    Database database;
    QVERIFY(database.OpenDatabase(fixture.Path(), u"admin"_s, u"tavrel"_s));
    QVERIFY(database.ExecuteStatement(u"insert into 菜谱收藏 (名称) values (?)"_s, {u"番茄炒蛋"_s}));
}

void TestDatabase::boundNamesSurviveApostrophes()
{
    FixtureDatabase fixture;
    Database& db = fixture.Connection();
    const QString name = u"Mom's 红烧肉'; drop table 菜谱; --"_s;
    QVERIFY(db.ExecuteStatement(u"insert into 菜谱收藏 (名称) values (?)"_s, {name}));
    ResultSet found = db.RunQuery(u"select 名称 from 菜谱收藏 where 名称=?"_s, {name});
    found.MoveFirst();
    QCOMPARE(ValueToText(found.ReadField(1)), name);
    found.CloseResult();
    QVERIFY(db.ExecuteStatement(u"delete from 菜谱收藏 where 名称=?"_s, {name}));
    ResultSet left = db.RunQuery(u"select count(*) from 菜谱收藏"_s);
    left.MoveFirst();
    QCOMPARE(ValueToNumber(left.ReadField(1)), 0.0);
    QVERIFY(db.RunQuery(u"select 1 from 菜谱 where 1=0"_s).IsAfterLast()); // the table is still there
}

void TestDatabase::resultWalksRowsAndReadsByPositionOrName()
{
    FixtureDatabase fixture;
    QVERIFY(fixture.AddRecipe(u"甲"_s, 10));
    QVERIFY(fixture.AddRecipe(u"乙"_s, 20.5));
    ResultSet result = fixture.Connection().RunQuery(u"select 名称, 能量 from 菜谱 order by 能量"_s);
    QStringList rows;
    for (result.MoveFirst(); !result.IsAfterLast(); result.MoveNext()) {
        QCOMPARE(result.ReadField(1), result.ReadField(u"名称"_s));
        rows << ValueToText(result.ReadField(1)) + u'=' + ValueToText(result.ReadField(2));
    }
    QCOMPARE(rows, QStringList({u"甲=10"_s, u"乙=20.5"_s}));
    QVERIFY(!result.ReadField(1).isValid()); // past the last row
    result.CloseResult();
    result.CloseResult(); // closing twice does nothing
}

void TestDatabase::emptyValuesInsteadOfErrors()
{
    FixtureDatabase fixture;
    QVERIFY(fixture.Execute(u"insert into 菜谱 (名称) values ('空')"_s));
    Database& db = fixture.Connection();

    ResultSet nothing = db.RunQuery(u"select 主料, 能量 from 菜谱 where 名称=?"_s, {u"没有这道菜"_s});
    nothing.MoveFirst();
    QVERIFY(nothing.IsAfterLast());
    QCOMPARE(ValueToText(nothing.ReadField(1)), QString());

    ResultSet nulls = db.RunQuery(u"select 主料, 能量 from 菜谱 where 名称=?"_s, {u"空"_s});
    nulls.MoveFirst();
    QCOMPARE(ValueToText(nulls.ReadField(1)), QString());
    QCOMPARE(ValueToText(nulls.ReadField(2)), QString());
    QCOMPARE(ValueToNumber(nulls.ReadField(2)), 0.0);
    QVERIFY(!nulls.ReadField(3).isValid());
    QVERIFY(!nulls.ReadField(u"没有的列"_s).isValid());
}

void TestDatabase::failingStatementsReportWithoutEffect()
{
    FixtureDatabase fixture;
    Database& db = fixture.Connection();
    ResultSet failed = db.RunQuery(u"select 名称 from 没有的表"_s);
    failed.MoveFirst();
    QVERIFY(failed.IsAfterLast());
    QVERIFY(!db.ExecuteStatement(u"insert into 没有的表 values (1)"_s));
    QVERIFY(!db.ExecuteStatement(u"insert into 菜谱收藏 (没有的列) values (?)"_s, {1}));
    ResultSet count = db.RunQuery(u"select count(*) from 菜谱收藏"_s);
    count.MoveFirst();
    QCOMPARE(ValueToNumber(count.ReadField(1)), 0.0);
}

void TestDatabase::transactionRollsBackUnlessCommitted()
{
    FixtureDatabase fixture;
    Database& db = fixture.Connection();
    {
        ScopedTransaction abandoned(db);
        QVERIFY(db.ExecuteStatement(u"insert into 原料收藏 (名称) values ('甲')"_s));
    }
    {
        ScopedTransaction kept(db);
        QVERIFY(db.ExecuteStatement(u"insert into 原料收藏 (名称) values ('乙')"_s));
        QVERIFY(kept.Commit());
    }
    ResultSet names = db.RunQuery(u"select 名称 from 原料收藏"_s);
    names.MoveFirst();
    QCOMPARE(ValueToText(names.ReadField(1)), u"乙"_s);
    names.MoveNext();
    QVERIFY(names.IsAfterLast());
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
