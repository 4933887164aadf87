#include "favourites.h"

#include "data/database.h"
#include "data/platformservices.h"
#include "data/programstate.h"
#include "ingredients/ingredientlists.h"
#include "ui_mainwindow.h"

using namespace Qt::StringLiterals;

namespace pomvale {

Favourites::Favourites(Ui::MainWindow& ui, Database& database, const ProgramState& state, PlatformServices& services,
                       QObject* parent)
    : QObject(parent)
    , m_ui(ui)
    , m_database(database)
    , m_state(state)
    , m_services(services)
{
    connect(m_ui.列表框1, &NameListView::customContextMenuRequested, this, &Favourites::OnRecipeListRightClicked);
    connect(m_ui.列表框5, &NameListView::customContextMenuRequested, this, &Favourites::OnIngredientListRightClicked);
}

void Favourites::OnRecipeListRightClicked(const QPoint& position)
{
    PopUpMenu(m_state.CurrentListMode == ListMode::RecipeFavourites, m_ui.列表框1->viewport()->mapToGlobal(position));
}

void Favourites::OnIngredientListRightClicked(const QPoint& position)
{
    PopUpMenu(m_state.CurrentListMode == ListMode::IngredientFavourites,
              m_ui.列表框5->viewport()->mapToGlobal(position));
}

void Favourites::PopUpMenu(bool favouritesOnShow, const QPoint& globalPosition)
{
    // The item acts on the list's selection at the moment it is chosen; the right-click selects nothing.
    if (favouritesOnShow) {
        if (m_services.ChooseFromMenu({u"删除"_s}, globalPosition) == 0) {
            OnDeleteChosen();
        }
    } else if (m_services.ChooseFromMenu({u"添加到收藏"_s}, globalPosition) == 0) {
        OnAddChosen();
    }
}

void Favourites::OnAddChosen()
{
    if (m_state.CurrentListMode == ListMode::Recipes) {
        AddToFavourites(ListMode::RecipeFavourites, m_ui.列表框1);
    } else if (m_state.CurrentListMode == ListMode::Ingredients) {
        AddToFavourites(ListMode::IngredientFavourites, m_ui.列表框5);
    }
}

void Favourites::OnDeleteChosen()
{
    if (m_state.CurrentListMode == ListMode::IngredientFavourites) {
        DeleteFavourite(ListMode::IngredientFavourites, m_ui.列表框5);
    } else if (m_state.CurrentListMode == ListMode::RecipeFavourites) {
        DeleteFavourite(ListMode::RecipeFavourites, m_ui.列表框1);
    }
}

void Favourites::AddToFavourites(const QString& table, NameListView* list)
{
    if (!IsFavouritesTable(table)) {
        return;
    }
    const QString name = list->SelectedName();
    if (name.isEmpty()) {
        // The same words serve when an ingredient was meant.
        m_services.ShowMessage(u"未选择要添加的菜谱"_s);
        return;
    }
    // Nothing checks for a name already kept: adding it again keeps it twice, unless the database refuses.
    const bool added = m_database.ExecuteStatement(u"insert into "_s + table + u" (名称) values (?)"_s, {name});
    m_services.ShowMessage(added ? u"添加成功"_s : u"添加失败"_s);
}

void Favourites::DeleteFavourite(const QString& table, NameListView* list)
{
    // With nothing chosen the empty name is deleted, which removes nothing but an empty favourite.
    if (!m_database.ExecuteStatement(u"delete from "_s + table + u" where 名称=?"_s, {list->SelectedName()})) {
        m_services.ShowMessage(u"删除失败"_s);
    }
    // Reloaded whatever happened, so the list shows what the table now holds.
    LoadNameList(m_database, table, list);
}

} // namespace pomvale
