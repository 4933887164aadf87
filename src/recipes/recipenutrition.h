#pragma once

#include <QObject>

namespace Ui {
class MainWindow;
}

namespace pomvale {

class PlatformServices;
class RecipeDetail;

// Opens 营养详情 for the recipe on show: from the link beside the nutrient panel, or a double-click on the panel.
class RecipeNutrition : public QObject
{
    Q_OBJECT

public:
    RecipeNutrition(Ui::MainWindow& ui, PlatformServices& services, const RecipeDetail& detail,
                    QObject* parent = nullptr);

    // With no recipe on show, says so instead.
    void ShowNutritionDetails();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::MainWindow& m_ui;
    PlatformServices& m_services;
    const RecipeDetail& m_detail;
    // Kept apart from the form: events still arrive while the window takes its units down, after the form is gone.
    const QObject* m_link;
    const QObject* m_panel;
};

} // namespace pomvale
