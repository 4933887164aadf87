#pragma once

#include <QObject>
#include <QString>

#include <vector>

class QLabel;

namespace Ui {
class MainWindow;
}

namespace pomvale {

class Database;

// The panels right of the recipe list: ingredients, cooking method, health tip and the nutrient values.
class RecipeDetail : public QObject
{
    Q_OBJECT

public:
    RecipeDetail(Ui::MainWindow& ui, Database& database, QObject* parent = nullptr);

    // Shows the first recipe of that name; an unknown name leaves every panel empty but the three captions.
    void ShowRecipeDetail(const QString& name);

    void OnRecipeSelectionChanged();

private:
    struct NutrientCell
    {
        QLabel* label;
        int position; // of the label's column in m_lookup, counted from 1
    };

    Ui::MainWindow& m_ui;
    Database& m_database;
    std::vector<NutrientCell> m_cells;
    QString m_lookup;
};

} // namespace pomvale
