#include "nutrientranking.h"

#include "data/database.h"
#include "data/schema.h"
#include "recipedetail.h"
#include "resources/fittednumber.h"
#include "resources/shortenedtext.h"
#include "ui_mainwindow.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace pomvale {

namespace {

// The most rows a ranking shows; only that many are ever read, however many recipes there are.
constexpr int kRowLimit = 50;

} // namespace

QList<QStringList> ReadNutrientRanking(Database& database, const QString& nutrient)
{
    QList<QStringList> rows;
    if (!RankingNutrients().contains(nutrient)) {
        return rows;
    }
    // The walk stops after the rows shown, and where the engine knows LIMIT the database stops there too, instead
    // of ordering the whole table before the first row. Not every engine the program can open understands it.
    const QString column = QuotedName(nutrient);
    ResultSet result = database.RunQuery(u"select 名称, "_s + column + u" from 菜谱 ORDER BY "_s + column +
                                         database.DescendingOrder() + database.RowLimitClause(kRowLimit));
    result.MoveFirst();
    for (int position = 0; position < kRowLimit && !result.IsAfterLast(); ++position) {
        rows << QStringList{result.ReadText(1), result.ReadText(2)};
        result.MoveNext();
    }
    result.CloseResult();
    return rows;
}

NutrientRanking::NutrientRanking(Ui::MainWindow& ui, Database& database, RecipeDetail& detail, QObject* parent)
    : QObject(parent)
    , m_ui(ui)
    , m_database(database)
    , m_detail(detail)
{
    // activated fires only when the user picks an item (or enters one item's exact name); the index, never the
    // typed text, names the column.
    connect(m_ui.组合框2, &QComboBox::activated, this, &NutrientRanking::OnNutrientChosen);
    // A report list view answers a double-click anywhere in it, on a row or not.
    m_ui.超级列表框1->viewport()->installEventFilter(this);
    // Both columns keep the width they are given, as a report list view's do.
    m_ui.超级列表框1->header()->setStretchLastSection(false);
    // The ranking lies over the panels while it is shown; choosing a recipe in the list always uncovers them.
    connect(&m_detail, &RecipeDetail::RecipeChosen, this, &NutrientRanking::HideRanking);
}

void NutrientRanking::FillRankingChoices()
{
    m_ui.组合框2->addItems(RankingNutrients());
    // No nutrient counts as chosen until the user picks one.
    m_ui.组合框2->setCurrentIndex(-1);
}

void NutrientRanking::OnNutrientChosen(int index)
{
    const QStringList nutrients = RankingNutrients();
    if (index < 0 || index >= nutrients.size()) {
        return;
    }
    const QString& nutrient = nutrients[index];
    QTreeWidget* ranking = m_ui.超级列表框1;
    ranking->clear();
    ranking->setColumnCount(0);
    ranking->setHeaderLabels({u"名称"_s, nutrient});
    ranking->setColumnWidth(0, 200);
    ranking->setColumnWidth(1, 200);
    // Over the recipe panels and the food-group words beside its header, as a list shown on top of them is.
    ranking->show();
    ranking->raise();
    LoadNutrientRanking(nutrient);
}

void NutrientRanking::LoadNutrientRanking(const QString& nutrient)
{
    QTreeWidget* ranking = m_ui.超级列表框1;
    ranking->clear();
    // The room a cell leaves its text: the column less the margin the style keeps on either side.
    const int margin = 2 * (ranking->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ranking) + 1);
    const QFontMetrics metrics(ranking->font());
    QList<QTreeWidgetItem*> items;
    for (const QStringList& row : ReadNutrientRanking(m_database, nutrient)) {
        // Shown as every list shows a stored text; the whole name is kept for opening the recipe. A value too
        // long for its column is written so that it fits, never cut.
        const QString value = FitNumberText(row.at(1), metrics, ranking->columnWidth(1) - margin);
        auto* item = new QTreeWidgetItem(
            QStringList{ShortenedText(row.at(0), kShownNameLength), ShortenedText(value, kShownNameLength)});
        item->setData(0, Qt::UserRole, row.at(0));
        items << item;
    }
    ranking->addTopLevelItems(items);
}

void NutrientRanking::HideRanking()
{
    m_ui.超级列表框1->hide();
}

void NutrientRanking::OnRankingDoubleClicked()
{
    HideRanking();
    const QList<QTreeWidgetItem*> selected = m_ui.超级列表框1->selectedItems();
    m_detail.ShowRecipeDetail(selected.isEmpty() ? u""_s : selected.first()->data(0, Qt::UserRole).toString());
}

bool NutrientRanking::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        OnRankingDoubleClicked();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pomvale
