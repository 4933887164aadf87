#pragma once

#include "fakeplatformservices.h"
#include "resources/nutritioncharts.h"
#include "units.h"

#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

namespace pomvale {

// What the last 营养详情 window showed, read from its units as a person reads them: the table's rows as their
// cells joined by "|", and the two charts by their descriptions.
struct NutritionWindowView
{
    void Watch(FakePlatformServices& services)
    {
        services.onWindow = [this](QDialog& window) { Read(window); };
    }

    void Read(const QDialog& window)
    {
        name = Find<QLabel>(&window, QStringLiteral("标签_菜谱名称"))->text();
        basis = Find<QLabel>(&window, QStringLiteral("标签_份量"))->text();
        const auto* note = Find<QLabel>(&window, QStringLiteral("标签_完整性"));
        completeness = note->text();
        completenessTip = note->toolTip();
        completenessFits = note->heightForWidth(note->width()) <= note->height();
        const auto* table = Find<QTableWidget>(&window, QStringLiteral("表格_营养成分"));
        header.clear();
        for (int column = 0; column < table->columnCount(); ++column) {
            header << table->horizontalHeaderItem(column)->text();
        }
        rows.clear();
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columnCount(); ++column) {
                const QTableWidgetItem* item = table->item(row, column);
                cells << (item ? item->text() : QString());
            }
            rows << cells.join(u'|');
        }
        energySplit = Find<EnergySplitChart>(&window, QStringLiteral("图表_能量来源"))->accessibleDescription();
        nrvBars = Find<NrvChart>(&window, QStringLiteral("图表_NRV"))->accessibleDescription();
    }

    QString name;
    QString basis;
    QStringList header;
    QStringList rows;
    QString completeness;
    QString completenessTip;
    bool completenessFits = false; // the note's text within the note's room
    QString energySplit;
    QString nrvBars;
};

} // namespace pomvale
