#include "nutritionwindow.h"

#include "nutritionfacts.h"
#include "resources/shortenedtext.h"
#include "ui_nutritionwindow.h"

#include <QStyle>

using namespace Qt::StringLiterals;

namespace pomvale {

NutritionWindow::NutritionWindow(const QString& recipeName, const NutritionFacts& facts, QWidget* parent)
    : QDialog(parent)
{
    Ui::NutritionWindow ui;
    ui.setupUi(this);
    setFixedSize(size());
    ui.标签_菜谱名称->setText(ShortenedText(recipeName, kShownNameLength));
    ui.标签_份量->setText(facts.Basis());
    // A recipe with many ingredients short of data would run past the label: it then names only the ingredients,
    // and the whole account is its tooltip.
    const QString completeness = CompletenessText(facts);
    ui.标签_完整性->setText(completeness);
    ui.标签_完整性->ensurePolished();
    if (ui.标签_完整性->heightForWidth(ui.标签_完整性->width()) > ui.标签_完整性->height()) {
        ui.标签_完整性->setText(BriefCompletenessText(facts));
        ui.标签_完整性->setToolTip(completeness);
    }

    // The printed table's header, and its rows with energy in kcal beside kJ.
    QTableWidget* grid = ui.表格_营养成分;
    grid->setHorizontalHeaderLabels(NutritionTable(facts).header);
    grid->setRowCount(int(facts.Facts().size()));
    for (int row = 0; row < grid->rowCount(); ++row) {
        const NutrientFact& fact = facts.Facts().at(row);
        const QStringList cells{fact.reference->name, AmountText(fact, true), NrvPercentText(fact)};
        for (int column = 0; column < int(cells.size()); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            item->setToolTip(LowerBoundText(fact));
            item->setTextAlignment(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
            grid->setItem(row, column, item);
        }
    }
    // The item and the amount keep their room; NRV% takes what is left beside the scroll bar, which is always there
    // so that the columns never move.
    const int itemWidth = 140;
    const int amountWidth = 150;
    grid->setColumnWidth(0, itemWidth);
    grid->setColumnWidth(1, amountWidth);
    grid->setColumnWidth(2, grid->width() - 2 * grid->frameWidth() -
                                grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid) - itemWidth -
                                amountWidth);

    if (const std::optional<EnergySplit> split = SplitEnergy(facts)) {
        std::vector<RangeShare> shares;
        for (const EnergyShare& share : split->shares) {
            shares.push_back({share.name, share.percent, share.recommendedLow, share.recommendedHigh});
        }
        ui.图表_能量来源->SetShares(shares, split->approximate);
    }
    std::vector<PercentBar> bars;
    for (const NutrientFact& fact : facts.Facts()) {
        if (fact.nrvPercent) {
            // The bars keep the short name, "维生素B1" for "维生素B1（硫胺素）", so they keep their room.
            bars.push_back({fact.reference->name.section(u'（', 0, 0), *fact.nrvPercent, fact.IsLowerBound()});
        }
    }
    ui.图表_NRV->SetBars(bars);
}

} // namespace pomvale
