#include "app/mainwindow.h"
#include "app/startup.h"
#include "fakeplatformservices.h"
#include "favourites/favourites.h"
#include "ingredients/ingredientlists.h"
#include "recipeviewfixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;
using namespace pomvale;

namespace {

// What the platform does on a right-click: the button goes down, then the list asks for its menu.
void RightClick(NameListView* list, int row)
{
    const QPoint where = row >= 0 ? list->RowRect(row).center() : QPoint(5, list->viewport()->height() - 5);
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, where);
    QContextMenuEvent event(QContextMenuEvent::Mouse, where, list->viewport()->mapToGlobal(where));
    QApplication::sendEvent(list->viewport(), &event);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, where);
}

void Select(NameListView* list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->RowRect(row).center());
}

QStringList Kept(Database& database, const QString& table)
{
    QStringList names;
    QSqlQuery query(database.Connection());
    if (query.exec(u"select 名称 from "_s + table + u" order by rowid"_s)) {
        while (query.next()) {
            names << query.value(0).toString();
        }
    }
    return names;
}

// The recipe view with a recipe chosen in the recipe list and an ingredient chosen in the ingredient list, and
// one favourite of each kind already kept.
struct FavouritesView
{
    FavouritesView()
    {
        view.fixture.Execute(u"insert into 菜谱收藏 (名称) values ('红烧肉')"_s);
        view.fixture.Execute(u"insert into 原料收藏 (名称) values ('猪肉')"_s);
    }

    bool Open()
    {
        if (!view.Open()) {
            return false;
        }
        favourites = std::make_unique<Favourites>(view.ui, view.database, view.state, services);
        view.window.show();
        if (!QTest::qWaitForWindowExposed(&view.window)) {
            return false;
        }
        view.ui.分组框6->show();
        view.ui.列表框1->SetNames({u"清蒸鱼"_s, u"红烧肉"_s});
        view.ui.列表框5->SetNames({u"牛肉"_s, u"猪肉"_s});
        Select(view.ui.列表框1, 1);
        Select(view.ui.列表框5, 1);
        return true;
    }

    RecipeViewFixture view;
    FakePlatformServices services;
    std::unique_ptr<Favourites> favourites;
};

} // namespace

class TestFavourites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theModeChoosesMenuAndTable_data();
    void theModeChoosesMenuAndTable();
    void addingTwiceThenDeletingRemovesBoth_data();
    void addingTwiceThenDeletingRemovesBoth();
    void addingTellsHowItWent_data();
    void addingTellsHowItWent();
    void deletingReloadsTheFavourites_data();
    void deletingReloadsTheFavourites();
    void theToolbarsModesReachTheMenus();
};

void TestFavourites::theModeChoosesMenuAndTable_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("recipes");
    QTest::addColumn<QStringList>("ingredients");
    QTest::addColumn<QStringList>("messages");
    const QString add = u"添加到收藏"_s;
    const QString remove = u"删除"_s;
    const QStringList oneRecipe{u"红烧肉"_s};
    const QStringList twoRecipes{u"红烧肉"_s, u"红烧肉"_s};
    const QStringList oneIngredient{u"猪肉"_s};
    const QStringList twoIngredients{u"猪肉"_s, u"猪肉"_s};
    const QStringList added{u"添加成功"_s};
    const QStringList none;
    // Whichever list is clicked, the mode decides both the menu and what its item does.
    QTest::newRow("recipes, recipe list")
        << u"瘦身食谱"_s << u"列表框1"_s << add << twoRecipes << oneIngredient << added;
    QTest::newRow("recipes, ingredient list adds the recipe")
        << u"瘦身食谱"_s << u"列表框5"_s << add << twoRecipes << oneIngredient << added;
    QTest::newRow("ingredients, recipe list adds the ingredient")
        << u"原料"_s << u"列表框1"_s << add << oneRecipe << twoIngredients << added;
    QTest::newRow("ingredients, ingredient list")
        << u"原料"_s << u"列表框5"_s << add << oneRecipe << twoIngredients << added;
    QTest::newRow("composer, recipe list adds nothing")
        << u"添加食谱"_s << u"列表框1"_s << add << oneRecipe << oneIngredient << none;
    QTest::newRow("composer, ingredient list adds nothing")
        << u"添加食谱"_s << u"列表框5"_s << add << oneRecipe << oneIngredient << none;
    QTest::newRow("recipe favourites, recipe list deletes")
        << u"菜谱收藏"_s << u"列表框1"_s << remove << QStringList() << oneIngredient << none;
    QTest::newRow("recipe favourites, ingredient list adds nothing")
        << u"菜谱收藏"_s << u"列表框5"_s << add << oneRecipe << oneIngredient << none;
    QTest::newRow("ingredient favourites, recipe list adds nothing")
        << u"原料收藏"_s << u"列表框1"_s << add << oneRecipe << oneIngredient << none;
    QTest::newRow("ingredient favourites, ingredient list deletes")
        << u"原料收藏"_s << u"列表框5"_s << remove << oneRecipe << QStringList() << none;
}

void TestFavourites::theModeChoosesMenuAndTable()
{
    QFETCH(QString, mode);
    QFETCH(QString, list);
    QFETCH(QString, item);
    QFETCH(QStringList, recipes);
    QFETCH(QStringList, ingredients);
    QFETCH(QStringList, messages);
    FavouritesView favourites;
    QVERIFY(favourites.Open());
    RecipeViewFixture& view = favourites.view;
    view.state.CurrentListMode = mode;
    auto* clicked = view.window.findChild<NameListView*>(list);
    QVERIFY(clicked);

    const QPoint mouse = clicked->viewport()->mapToGlobal(clicked->RowRect(0).center());
    favourites.services.menuChoices << 0;
    RightClick(clicked, 0);
    QCOMPARE(favourites.services.menus, QList<QStringList>{{item}});
    // At the mouse; the right-click on row 0 left row 1 chosen, which is what the tables show.
    QCOMPARE(favourites.services.menuPositions, QList<QPoint>{mouse});
    QCOMPARE(Kept(view.database, u"菜谱收藏"_s), recipes);
    QCOMPARE(Kept(view.database, u"原料收藏"_s), ingredients);
    QCOMPARE(favourites.services.messages, messages);
}

void TestFavourites::addingTwiceThenDeletingRemovesBoth_data()
{
    QTest::addColumn<QString>("addMode");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("table");
    QTest::newRow("recipes") << u"瘦身食谱"_s << u"列表框1"_s << u"菜谱收藏"_s;
    QTest::newRow("ingredients") << u"原料"_s << u"列表框5"_s << u"原料收藏"_s;
}

void TestFavourites::addingTwiceThenDeletingRemovesBoth()
{
    QFETCH(QString, addMode);
    QFETCH(QString, list);
    QFETCH(QString, table);
    FavouritesView favourites;
    QVERIFY(favourites.Open());
    RecipeViewFixture& view = favourites.view;
    auto* names = view.window.findChild<NameListView*>(list);
    QVERIFY(names);
    const QString chosen = names->SelectedName();
    const QStringList before = Kept(view.database, table);

    view.state.CurrentListMode = addMode;
    favourites.services.menuChoices << 0 << 0;
    RightClick(names, 0);
    RightClick(names, 0);
    QCOMPARE(favourites.services.messages, QStringList({u"添加成功"_s, u"添加成功"_s}));
    QCOMPARE(Kept(view.database, table), before + QStringList({chosen, chosen}));

    // As the toolbar shows the favourites: the name is listed once per row.
    view.state.CurrentListMode = table;
    LoadNameList(view.database, table, names);
    QCOMPARE(names->Names().count(chosen), before.count(chosen) + 2);
    Select(names, int(names->Names().indexOf(chosen)));
    favourites.services.menuChoices << 0;
    RightClick(names, 0);
    QCOMPARE(favourites.services.menus.last(), QStringList{u"删除"_s});
    QVERIFY(!Kept(view.database, table).contains(chosen));
    QVERIFY(!names->Names().contains(chosen));
    QCOMPARE(names->Names(), Kept(view.database, table));
    QCOMPARE(favourites.services.messages.size(), 2); // no word after a deletion
}

void TestFavourites::addingTellsHowItWent_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("a name with an apostrophe")
        << u"Joe's 汤"_s << false << u"添加成功"_s << QStringList{u"红烧肉"_s, u"Joe's 汤"_s};
    QTest::newRow("nothing chosen") << QString() << false << u"未选择要添加的菜谱"_s << QStringList{u"红烧肉"_s};
    QTest::newRow("the database refuses the row") << u"清蒸鱼"_s << true << u"添加失败"_s << QStringList{u"红烧肉"_s};
}

void TestFavourites::addingTellsHowItWent()
{
    QFETCH(QString, chosen);
    QFETCH(bool, refused);
    QFETCH(QString, message);
    QFETCH(QStringList, kept);
    FavouritesView favourites;
    RecipeViewFixture& view = favourites.view;
    if (refused) {
        QVERIFY(view.fixture.Execute(
            u"create trigger refuse before insert on 菜谱收藏 begin select raise(abort, 'refused'); end"_s));
    }
    QVERIFY(favourites.Open());
    view.ui.列表框1->SetNames(chosen.isEmpty() ? QStringList{u"清蒸鱼"_s} : QStringList{chosen});
    if (!chosen.isEmpty()) {
        Select(view.ui.列表框1, 0);
    }
    favourites.services.menuChoices << 0;
    RightClick(view.ui.列表框1, 0);
    QCOMPARE(favourites.services.messages, QStringList{message});
    QCOMPARE(Kept(view.database, u"菜谱收藏"_s), kept);
}

void TestFavourites::deletingReloadsTheFavourites_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("messages");
    // The list may hold search results while the favourites mode stays; the delete then acts on the table.
    QTest::newRow("nothing chosen deletes the empty name only")
        << QStringList{u"红烧肉"_s, u"清蒸鱼"_s} << -1 << false << QStringList{u"红烧肉"_s, u"清蒸鱼"_s}
        << QStringList{};
    QTest::newRow("a name that is no favourite removes nothing")
        << QStringList{u"白粥"_s} << 0 << false << QStringList{u"红烧肉"_s, QString(), u"清蒸鱼"_s} << QStringList{};
    QTest::newRow("a refused delete still reloads")
        << QStringList{u"红烧肉"_s} << 0 << true << QStringList{u"红烧肉"_s, QString(), u"清蒸鱼"_s}
        << QStringList{u"删除失败"_s};
}

void TestFavourites::deletingReloadsTheFavourites()
{
    QFETCH(QStringList, listed);
    QFETCH(int, selected);
    QFETCH(bool, refused);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, messages);
    FavouritesView favourites;
    RecipeViewFixture& view = favourites.view;
    QVERIFY(view.fixture.Execute(u"insert into 菜谱收藏 (名称) values (''), ('清蒸鱼')"_s));
    if (refused) {
        QVERIFY(view.fixture.Execute(
            u"create trigger refuse before delete on 菜谱收藏 begin select raise(abort, 'refused'); end"_s));
    }
    QVERIFY(favourites.Open());
    view.state.CurrentListMode = u"菜谱收藏"_s;
    view.ui.列表框1->SetNames(listed);
    if (selected >= 0) {
        Select(view.ui.列表框1, selected);
    }
    favourites.services.menuChoices << 0;
    RightClick(view.ui.列表框1, -1); // an empty part of the list opens the menu too
    QCOMPARE(favourites.services.menus, QList<QStringList>{{u"删除"_s}});
    QCOMPARE(Kept(view.database, u"菜谱收藏"_s), kept);
    QCOMPARE(view.ui.列表框1->Names(), kept);
    QCOMPARE(favourites.services.messages, messages);
}

void TestFavourites::theToolbarsModesReachTheMenus()
{
    FixtureDatabase fixture;
    QVERIFY(fixture.AddRecipe(u"红烧肉"_s, 500));
    QVERIFY(fixture.Execute(u"insert into 菜谱收藏 (名称) values ('清蒸鱼'), ('清蒸鱼')"_s));
    fixture.Release();
    FakePlatformServices services;
    const auto window = StartMainWindow(fixture.Directory(), services);
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto* recipes = window->findChild<NameListView*>(u"列表框1"_s);
    const auto toolbarButton = [&](int index) {
        QTest::mouseClick(window->findChild<QToolButton*>(u"工具按钮%1"_s.arg(index)), Qt::LeftButton);
    };

    toolbarButton(3); // the favourite recipes
    Select(recipes, 0);
    services.menuChoices << 0;
    RightClick(recipes, 0);
    QCOMPARE(services.menus, QList<QStringList>{{u"删除"_s}});
    QCOMPARE(recipes->Names(), QStringList());

    toolbarButton(0); // all recipes again
    Select(recipes, 0);
    services.menuChoices << 0;
    RightClick(recipes, 0);
    QCOMPARE(services.menus.last(), QStringList{u"添加到收藏"_s});
    QCOMPARE(services.messages, QStringList{u"添加成功"_s});
    toolbarButton(3);
    QCOMPARE(recipes->Names(), QStringList{u"红烧肉"_s});
}

QTEST_MAIN(TestFavourites)
#include "tst_favourites.moc"
