#pragma once

#include <QObject>

namespace Ui {
class MainWindow;
}

namespace pomvale {

class ComposerGrid;
class Database;
class PlatformServices;

// Turns the composer's contents into a stored recipe, or overwrites the recipe of that name after asking.
class ComposerSave : public QObject
{
    Q_OBJECT

public:
    ComposerSave(Ui::MainWindow& ui, Database& database, PlatformServices& services, const ComposerGrid& grid,
                 QObject* parent = nullptr);

    void SaveComposedRecipe();
    void OnCancelClicked();

private:
    Ui::MainWindow& m_ui;
    Database& m_database;
    PlatformServices& m_services;
    const ComposerGrid& m_grid;
};

} // namespace pomvale
