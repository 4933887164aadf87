#pragma once

#include <QDialog>

namespace pomvale {

class NutritionFacts;

// 营养详情: a recipe's nutrients as a nutrition label gives them, with the share of the reference value each
// reaches, where its energy comes from, and how complete the figures are. Modal; made afresh for every showing.
class NutritionWindow : public QDialog
{
    Q_OBJECT

public:
    NutritionWindow(const QString& recipeName, const NutritionFacts& facts, QWidget* parent = nullptr);
};

} // namespace pomvale
