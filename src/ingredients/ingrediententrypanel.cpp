#include "ingrediententrypanel.h"

#include "data/database.h"
#include "data/valueconv.h"
#include "ingredientlists.h"
#include "resources/messages.h"
#include "resources/platformservices.h"
#include "ui_mainwindow.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace pomvale {

namespace {

// The portion and energy as typed, each read as a finite number; nothing when either is not one.
struct Amounts
{
    double energy;
    double portion;
};

std::optional<Amounts> ReadAmounts(const Ui::MainWindow& ui)
{
    const std::optional<double> portion = ParseNumber(ui.编辑框8->text());
    const std::optional<double> energy = ParseNumber(ui.编辑框9->text());
    if (!portion || !energy) {
        return std::nullopt;
    }
    return Amounts{*energy, *portion};
}

// Nothing when the lookup failed: whether the name is stored is then unknown, and nothing is written.
std::optional<bool> IngredientExists(Database& database, const QString& name)
{
    ResultSet existing = database.RunQuery(u"select 名称 from 营养库 where 名称=?"_s, {name});
    existing.MoveFirst();
    const bool exists = !existing.IsAfterLast();
    existing.CloseResult();
    return existing.Failed() ? std::nullopt : std::optional<bool>(exists);
}

} // namespace

IngredientEntryPanel::IngredientEntryPanel(Ui::MainWindow& ui, Database& database, PlatformServices& services,
                                           QObject* parent)
    : QObject(parent)
    , m_ui(ui)
    , m_database(database)
    , m_services(services)
{
    connect(m_ui.按钮9, &QPushButton::clicked, this, &IngredientEntryPanel::OnOpenClicked);
    connect(m_ui.按钮7, &QPushButton::clicked, this, &IngredientEntryPanel::OnAddClicked);
    connect(m_ui.按钮8, &QPushButton::clicked, this, &IngredientEntryPanel::OnCancelClicked);
}

void IngredientEntryPanel::OnOpenClicked()
{
    // Only the category box starts afresh; the other boxes keep what was typed the last time.
    m_ui.组合框8->clear();
    m_ui.组合框8->addItems(ReadIngredientCategories(m_database));
    m_ui.组合框8->setEditText(u"其他"_s);
    m_ui.分组框5->show();
    m_ui.分组框5->raise();
}

void IngredientEntryPanel::OnCancelClicked()
{
    m_ui.分组框5->hide();
}

void IngredientEntryPanel::OnAddClicked()
{
    const QString name = m_ui.编辑框7->text();
    // Nothing is trimmed: blanks fill a box here, and then fail to read as a number below.
    if (name.isEmpty() || m_ui.编辑框8->text().isEmpty() || m_ui.编辑框9->text().isEmpty()) {
        m_services.ShowMessage(UserMessage::Incomplete);
        return;
    }
    const std::optional<bool> exists = IngredientExists(m_database, name);
    const Addition addition = exists == false ? AddIngredient(name) : Addition::Failed;
    if (exists == true || addition == Addition::NameTaken) {
        if (m_services.AskYesNo(u"原料已经存在，确认添加？"_s) && !ChangeIngredient(name)) {
            m_services.ShowMessage(UserMessage::ChangeFailed);
        }
    } else {
        m_services.ShowMessage(addition == Addition::Added ? UserMessage::Added : UserMessage::AddFailed);
    }
    m_ui.分组框5->hide();
}

bool IngredientEntryPanel::ChangeIngredient(const QString& name)
{
    const std::optional<Amounts> amounts = ReadAmounts(m_ui);
    if (!amounts) {
        return false;
    }
    // Every row of the name changes, and only these four columns; its favourites stay as they are.
    return m_database.ExecuteStatement(
        u"update 营养库 set 种类=?, 能量=?, 重量=?, 食疗作用=? where 名称=?"_s,
        {m_ui.组合框8->currentText(), amounts->energy, amounts->portion, m_ui.编辑框12->toPlainText(), name});
}

IngredientEntryPanel::Addition IngredientEntryPanel::AddIngredient(const QString& name)
{
    const std::optional<Amounts> amounts = ReadAmounts(m_ui);
    if (!amounts) {
        return Addition::Failed;
    }
    // The library row and its favourite are written together or not at all: an ingredient is never left in the
    // library without the favourite that tells the user it was added.
    ScopedTransaction transaction(m_database);
    // Looked up again under the write lock: another program may have added the name since the first look, and a
    // second row of one name would show twice in every list.
    const std::optional<bool> taken = IngredientExists(m_database, name);
    if (!taken) {
        return Addition::Failed;
    }
    if (*taken) {
        return Addition::NameTaken;
    }
    const bool added =
        m_database.ExecuteStatement(
            u"insert into 营养库 (种类, 名称, 能量, 重量, 食疗作用) values (?, ?, ?, ?, ?)"_s,
            {m_ui.组合框8->currentText(), name, amounts->energy, amounts->portion, m_ui.编辑框12->toPlainText()}) &&
        m_database.ExecuteStatement(u"insert into 原料收藏 (名称) values (?)"_s, {name}) && transaction.Commit();
    return added ? Addition::Added : Addition::Failed;
}

} // namespace pomvale
