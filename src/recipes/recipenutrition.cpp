#include "recipenutrition.h"

#include "nutrition/nutritionwindow.h"
#include "recipedetail.h"
#include "resources/platformservices.h"
#include "ui_mainwindow.h"

#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace pomvale {

RecipeNutrition::RecipeNutrition(Ui::MainWindow& ui, PlatformServices& services, const RecipeDetail& detail,
                                 QObject* parent)
    : QObject(parent)
    , m_ui(ui)
    , m_services(services)
    , m_detail(detail)
    , m_link(ui.超级链接框_营养详情)
    , m_panel(ui.分组框4)
{
    // The link acts on a press, as the panel's other links do; the panel answers a double-click anywhere in it,
    // its labels passing theirs on.
    m_ui.超级链接框_营养详情->installEventFilter(this);
    m_ui.分组框4->installEventFilter(this);
}

void RecipeNutrition::ShowNutritionDetails()
{
    const ShownRecipe& shown = m_detail.RecipeOnShow();
    if (!shown.nutrition) {
        m_services.ShowMessage(u"请选择菜谱"_s);
        return;
    }
    NutritionWindow window(shown.name, *shown.nutrition, m_ui.分组框4->window());
    m_services.ShowWindow(window);
}

bool RecipeNutrition::eventFilter(QObject* watched, QEvent* event)
{
    const bool link = watched == m_link && event->type() == QEvent::MouseButtonPress;
    const bool panel = watched == m_panel && event->type() == QEvent::MouseButtonDblClick;
    if ((link || panel) && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ShowNutritionDetails();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pomvale
