#include "formfixture.h"
#include "mainwindowfixture.h"
#include "recipes/recipelist.h"

#include <QLabel>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using namespace pomvale;

class TestRecipeList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void energyBands_data();
    void energyBands();
    void keywordSetsFollowTheSearchColumn_data();
    void keywordSetsFollowTheSearchColumn();
    void plainKeywords_data();
    void plainKeywords();
    void sortOrders_data();
    void sortOrders();
    void failingSelectLeavesAnEmptyList();
    void ingredientModesSearchTheLibrary_data();
    void ingredientModesSearchTheLibrary();
    void refillKeepsNoSelection();
    void appendingNothingChangesNothing();
};

namespace {

const QString kQuery = u"查询"_s;

} // namespace

void TestRecipeList::energyBands_data()
{
    QTest::addColumn<QString>("band");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("under 100 takes 99.5 too") << u"100 大卡 以下"_s << QStringList{u"e50"_s, u"e99.5"_s};
    QTest::newRow("100 to 300 starts below 100")
        << u"100 - 300 大卡"_s << QStringList{u"e99.5"_s, u"e100"_s, u"e299.5"_s};
    QTest::newRow("300 to 500") << u"300 - 500 大卡"_s << QStringList{u"e299.5"_s, u"e300"_s, u"e499.5"_s};
    QTest::newRow("500 and over takes 499.5 too")
        << u"500 大卡以上"_s << QStringList{u"e499.5"_s, u"e500"_s, u"e600"_s};
    QTest::newRow("a band text one space short is a keyword") << u"100 大卡以下"_s << QStringList{};
}

void TestRecipeList::energyBands()
{
    QFETCH(QString, band);
    QFETCH(QStringList, expected);
    FormFixture view;
    for (double energy : {50.0, 99.5, 100.0, 299.5, 300.0, 499.5, 500.0, 600.0}) {
        QVERIFY(view.fixture.AddRecipe(u"e%1"_s.arg(energy), energy));
    }
    QVERIFY(view.Open());
    RecipeList list(view.ui, view.database, view.mode);
    view.ui.组合框3->setCurrentIndex(view.ui.组合框3->findText(u"主料"_s)); // bands ignore the search column
    view.ui.组合框1->setEditText(band);
    list.LoadRecipeList(kQuery);
    QCOMPARE(Items(view.ui.列表框1), expected);
}

void TestRecipeList::keywordSetsFollowTheSearchColumn_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("column"); // the search column as the combo offers it
    QTest::addColumn<QStringList>("expected");
    // Names and main ingredients differ on purpose, so the list shows which column was searched.
    QTest::newRow("seafood by name: fish, then shrimp, then crab; a fish-and-shrimp dish twice")
        << u"标签78"_s << u"菜系"_s << QStringList{u"红烧鱼"_s, u"鱼香虾球"_s, u"鱼香虾球"_s, u"清蒸蟹"_s};
    QTest::newRow("seafood by main ingredient")
        << u"标签78"_s << u"主料"_s << QStringList{u"红烧鱼"_s, u"家常豆腐"_s, u"鱼香虾球"_s, u"清蒸蟹"_s};
    QTest::newRow("poultry by name: chicken, duck, pigeon")
        << u"标签76"_s << u"菜系"_s << QStringList{u"宫保鸡丁"_s, u"啤酒鸭"_s, u"烤乳鸽"_s};
    QTest::newRow("rice and noodles by name: rice, noodles, porridge")
        << u"标签81"_s << u"菜系"_s << QStringList{u"米饭"_s, u"炸酱面"_s, u"皮蛋瘦肉粥"_s};
    QTest::newRow("egg is a plain keyword") << u"标签75"_s << u"菜系"_s << QStringList{u"皮蛋瘦肉粥"_s};
}

void TestRecipeList::keywordSetsFollowTheSearchColumn()
{
    QFETCH(QString, label);
    QFETCH(QString, column);
    QFETCH(QStringList, expected);
    FormFixture view;
    const QList<std::pair<QString, QString>> recipes{
        {u"红烧鱼"_s, u"草鱼 500克 "_s},    {u"鱼香虾球"_s, u"虾仁 200克 "_s},
        {u"清蒸蟹"_s, u"梭子蟹 400克 "_s},  {u"宫保鸡丁"_s, u"鸡胸肉 200克 "_s},
        {u"啤酒鸭"_s, u"鸭腿 500克 "_s},    {u"烤乳鸽"_s, u"乳鸽 300克 "_s},
        {u"米饭"_s, u"大米 100克 "_s},      {u"炸酱面"_s, u"面条 200克 "_s},
        {u"皮蛋瘦肉粥"_s, u"大米 50克 "_s}, {u"家常豆腐"_s, u"豆腐 300克 鲫鱼 0克 "_s},
    };
    for (const auto& [name, main] : recipes) {
        QVERIFY(view.fixture.AddRecipe(name, 100, main));
    }
    QVERIFY(view.Open());
    RecipeList list(view.ui, view.database, view.mode);
    view.ui.组合框3->setCurrentIndex(view.ui.组合框3->findText(column));
    auto* caption = view.Find<QLabel>(label);
    QTest::mouseClick(caption, Qt::LeftButton);
    QCOMPARE(view.ui.组合框1->currentText(), caption->text());
    QCOMPARE(Items(view.ui.列表框1), expected);

    // The query button on the same text gives the same list.
    view.ui.列表框1->Clear();
    QTest::mouseClick(view.ui.按钮1, Qt::LeftButton);
    QCOMPARE(Items(view.ui.列表框1), expected);
}

void TestRecipeList::plainKeywords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a word anywhere in the name") << u"豆腐"_s << QStringList{u"麻婆豆腐"_s, u"豆腐汤"_s};
    QTest::newRow("an apostrophe is just a character") << u"Mom's"_s << QStringList{u"Mom's 红烧肉"_s};
    // As SQLite's LIKE has it, on every engine: ASCII letters match in either case, other letters only as typed.
    QTest::newRow("an ASCII letter in either case") << u"MOM'S"_s << QStringList{u"Mom's 红烧肉"_s};
    QTest::newRow("a letter beyond ASCII as typed") << u"Élan"_s << QStringList{u"Élan 汤"_s};
    QTest::newRow("a letter beyond ASCII in its other case") << u"élan"_s << QStringList{};
    QTest::newRow("the empty text lists every recipe, also one missing from the sort table")
        << QString() << QStringList{u"麻婆豆腐"_s,   u"豆腐汤"_s,    u"Mom's 红烧肉"_s, u"Élan 汤"_s,
                                    u"纯果汁100%"_s, u"鲜奶100克"_s, u"例汤_甲"_s,      u"只在菜谱里"_s};
    QTest::newRow("nothing found") << u"佛跳墙"_s << QStringList{};
    QTest::newRow("a percent sign is a character, not a wildcard") << u"100%"_s << QStringList{u"纯果汁100%"_s};
    QTest::newRow("a percent sign alone finds only names holding one") << u"%"_s << QStringList{u"纯果汁100%"_s};
    QTest::newRow("an underscore is a character, not a wildcard") << u"_"_s << QStringList{u"例汤_甲"_s};
}

void TestRecipeList::plainKeywords()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    FormFixture view;
    for (const QString& name :
         {u"麻婆豆腐"_s, u"豆腐汤"_s, u"Mom's 红烧肉"_s, u"Élan 汤"_s, u"纯果汁100%"_s, u"鲜奶100克"_s, u"例汤_甲"_s}) {
        QVERIFY(view.fixture.AddRecipe(name, 100));
    }
    QVERIFY(view.fixture.Execute(u"insert into 菜谱 (名称) values ('只在菜谱里')"_s));
    QVERIFY(view.Open());
    RecipeList list(view.ui, view.database, view.mode);
    view.ui.组合框3->setCurrentIndex(view.ui.组合框3->findText(u"菜系"_s));
    view.ui.组合框1->setEditText(text);
    list.LoadRecipeList(kQuery);
    // A search requests no order; the database may walk an index instead of the table.
    QStringList found = Items(view.ui.列表框1);
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
    QCOMPARE(view.ui.组合框1->currentText(), text);

    list.LoadRecipeList(u"全部"_s);
    QVERIFY(!Items(view.ui.列表框1).contains(u"只在菜谱里"_s));
}

void TestRecipeList::sortOrders_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QStringList>("expected");
    // A recipe without scores comes last, on every engine.
    QTest::newRow("by calories, highest first") << u"单选框1"_s << QStringList{u"丙"_s, u"乙"_s, u"甲"_s, u"丁"_s};
    QTest::newRow("by spiciness") << u"单选框2"_s << QStringList{u"甲"_s, u"丙"_s, u"乙"_s, u"丁"_s};
    QTest::newRow("by beauty care") << u"单选框3"_s << QStringList{u"乙"_s, u"甲"_s, u"丙"_s, u"丁"_s};
    QTest::newRow("by difficulty") << u"单选框4"_s << QStringList{u"丙"_s, u"甲"_s, u"乙"_s, u"丁"_s};
    QTest::newRow("no choice lists nothing") << QString() << QStringList{};
}

void TestRecipeList::sortOrders()
{
    QFETCH(QString, radio);
    QFETCH(QStringList, expected);
    FormFixture view;
    QVERIFY(view.fixture.Execute(u"insert into 排序 (名称, 卡路里, 麻辣, 养颜, 难易) values "
                                 u"('甲', 80, 9, 5, 3), ('乙', 250.5, 1, 8, 2), ('丁', NULL, NULL, NULL, NULL), "
                                 u"('丙', 620, 4, 2, 7)"_s));
    QVERIFY(view.Open());
    RecipeList list(view.ui, view.database, view.mode);
    if (!radio.isEmpty()) {
        view.Find<QRadioButton>(radio)->setChecked(true);
    }
    QTest::mouseClick(view.ui.按钮2, Qt::LeftButton);
    QCOMPARE(Items(view.ui.列表框1), expected);
}

void TestRecipeList::failingSelectLeavesAnEmptyList()
{
    FormFixture view;
    QVERIFY(view.fixture.AddRecipe(u"甲"_s, 80));
    QVERIFY(view.Open());
    RecipeList list(view.ui, view.database, view.mode);
    list.LoadRecipeList(u"全部"_s);
    QCOMPARE(Items(view.ui.列表框1).size(), 1);
    QVERIFY(view.database.ExecuteStatement(u"DROP TABLE 排序"_s));
    list.LoadRecipeList(u"卡路里"_s);
    QCOMPARE(Items(view.ui.列表框1), QStringList());
}

void TestRecipeList::ingredientModesSearchTheLibrary_data()
{
    QTest::addColumn<ToolbarButton>("view");
    QTest::addColumn<ListMode>("mode");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    const QStringList cabbages{u"大白菜"_s, u"白菜"_s};
    QTest::newRow("ingredient view") << ToolbarButton::IngredientView << ListMode::Ingredients << u"列表框5"_s
                                     << u"白菜"_s << cabbages;
    QTest::newRow("ingredient favourites") << ToolbarButton::IngredientFavourites << ListMode::IngredientFavourites
                                           << u"列表框5"_s << u"白菜"_s << cabbages;
    QTest::newRow("composer") << ToolbarButton::ComposerView << ListMode::Composer << u"列表框4"_s << u"白菜"_s
                              << cabbages;
    QTest::newRow("ingredient view, a percent sign is a character, not a wildcard")
        << ToolbarButton::IngredientView << ListMode::Ingredients << u"列表框5"_s << u"100%"_s
        << QStringList{u"果汁100%"_s};
    QTest::newRow("composer, an underscore is a character, not a wildcard")
        << ToolbarButton::ComposerView << ListMode::Composer << u"列表框4"_s << u"_"_s << QStringList{u"鸡_胸"_s};
}

void TestRecipeList::ingredientModesSearchTheLibrary()
{
    QFETCH(ToolbarButton, view);
    QFETCH(ListMode, mode);
    QFETCH(QString, target);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    MainWindowFixture program;
    QVERIFY(program.fixture.AddRecipe(u"白菜豆腐"_s, 80));
    QVERIFY(program.fixture.Execute(u"insert into 营养库 (名称) values ('白菜'), ('大白菜'), ('豆腐'), ('果汁100%'), "
                                    u"('牛奶100克'), ('鸡_胸')"_s));
    QVERIFY(program.Start());
    program.ClickToolbar(view);
    QCOMPARE(program.window->CurrentListMode(), mode);
    // A name no recipe search would give, so a search that reached the recipe list shows.
    program.Find<NameListView>(u"列表框1"_s)->AppendNames({u"原样"_s});
    const QStringList recipes = program.Items(u"列表框1"_s);
    program.Find<NameListView>(target)->AppendNames({u"旧的"_s});
    auto* columns = program.Find<QComboBox>(u"组合框3"_s);
    columns->setCurrentIndex(columns->findText(u"主料"_s)); // the column plays no part here
    program.Find<QComboBox>(u"组合框1"_s)->setEditText(text);
    program.Click(u"按钮1"_s);
    QStringList shown = program.Items(target);
    shown.sort();
    QCOMPARE(shown, found);
    QCOMPARE(program.Items(u"列表框1"_s), recipes);
}

void TestRecipeList::refillKeepsNoSelection()
{
    FormFixture view;
    QVERIFY(view.fixture.AddRecipe(u"甲"_s, 80));
    QVERIFY(view.Open());
    RecipeList list(view.ui, view.database, view.mode);
    list.LoadRecipeList(u"全部"_s);
    view.ui.列表框1->setCurrentIndex(view.ui.列表框1->model()->index(0, 0));
    QCOMPARE(view.ui.列表框1->SelectedName(), u"甲"_s);
    list.LoadRecipeList(u"全部"_s);
    QCOMPARE(view.ui.列表框1->SelectedRow(), -1);
    list.LoadRecipeList(u"没有这个选择"_s);
    QCOMPARE(Items(view.ui.列表框1), QStringList());
}

// Names are appended straight from the walk into the list; a walk that finds none leaves the list and its
// selection alone, one that finds some starts the list afresh after the names it had, with nothing selected.
void TestRecipeList::appendingNothingChangesNothing()
{
    FormFixture view;
    QVERIFY(view.fixture.AddRecipe(u"甲"_s, 80));
    QVERIFY(view.fixture.AddRecipe(u"乙"_s, 120));
    QVERIFY(view.Open());
    RecipeList list(view.ui, view.database, view.mode);
    list.LoadRecipeList(u"全部"_s);
    const QStringList all = Items(view.ui.列表框1);
    QCOMPARE(all.size(), 2);
    view.ui.列表框1->setCurrentIndex(view.ui.列表框1->model()->index(int(all.indexOf(u"乙"_s)), 0));
    list.AppendRecipeNames(u"select 名称 from 菜谱 where 能量>1000"_s);
    QCOMPARE(view.ui.列表框1->SelectedName(), u"乙"_s);
    QCOMPARE(Items(view.ui.列表框1), all);
    list.AppendRecipeNames(u"select 名称 from 菜谱 where 名称=?"_s, {u"甲"_s});
    QCOMPARE(view.ui.列表框1->SelectedRow(), -1);
    QCOMPARE(Items(view.ui.列表框1), all + QStringList{u"甲"_s});
}

QTEST_MAIN(TestRecipeList)
#include "tst_recipelist.moc"
