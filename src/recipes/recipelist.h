#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

class QLabel;

namespace Ui {
class MainWindow;
}

namespace pomvale {

class Database;
class NameListView;
struct ProgramState;

// Fills the recipe list (or, in the ingredient views, their ingredient lists) from the search row,
// the seven food-group words and the sort buttons.
class RecipeList : public QObject
{
    Q_OBJECT

public:
    RecipeList(Ui::MainWindow& ui, Database& database, const ProgramState& state, QObject* parent = nullptr);

    // Selectors: "全部", the four sort keys "卡路里", "麻辣", "养颜", "难易", and "查询" for the search row.
    void LoadRecipeList(const QString& selector);
    // Adds the 名称 of every row of a fixed statement to the end of the recipe list, without clearing it.
    void AppendRecipeNames(const QString& statement, const QVariantList& parameters = {});

    void OnFoodGroupPressed(QLabel* label);
    void OnQueryClicked();
    void OnSortClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RunSearch();
    QString SearchColumn() const;
    void SearchIngredients(NameListView* target);

    Ui::MainWindow& m_ui;
    Database& m_database;
    const ProgramState& m_state;
};

} // namespace pomvale
