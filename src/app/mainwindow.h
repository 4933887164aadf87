#pragma once

#include "data/database.h"
#include "data/programstate.h"
#include "settings.h"

#include <QMainWindow>

#include <memory>

namespace Ui {
class MainWindow;
}

namespace pomvale {

class ComposerGrid;
class ComposerSave;
class Favourites;
class IngredientCatalogue;
class IngredientEntry;
class NutrientRanking;
class PlatformServices;
class RecipeDetail;
class RecipeList;
class RecipePrinting;
class Toolbar;

// The one window of the program. It owns the connection, the program-wide state and the subsystems,
// which work on its units directly.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow(const Settings& settings, const QString& programDirectory, PlatformServices& services,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up work once every unit exists: colours, initial selections, the database and the first
    // fills. False when the database cannot be opened; nothing has been filled then.
    bool Initialise();

    const ProgramState& State() const { return m_state; }
    RecipeList& Recipes() { return *m_recipeList; }
    RecipeDetail& Detail() { return *m_recipeDetail; }
    IngredientCatalogue& Catalogue() { return *m_catalogue; }
    ComposerGrid& Composer() { return *m_composerGrid; }
    Toolbar& Tools() { return *m_toolbar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyColours();

    std::unique_ptr<Ui::MainWindow> m_ui;
    Settings m_settings;
    QString m_programDirectory;
    PlatformServices& m_services;
    Database m_database;
    ProgramState m_state;
    // In the order of the NutrientArticlePages setting.
    QList<QObject*> m_nutrientLinks;
    RecipeList* m_recipeList = nullptr;
    RecipeDetail* m_recipeDetail = nullptr;
    IngredientCatalogue* m_catalogue = nullptr;
    ComposerGrid* m_composerGrid = nullptr;
    ComposerSave* m_composerSave = nullptr;
    Toolbar* m_toolbar = nullptr;
    NutrientRanking* m_ranking = nullptr;
    RecipePrinting* m_printing = nullptr;
    Favourites* m_favourites = nullptr;
    IngredientEntry* m_entry = nullptr;
};

} // namespace pomvale
