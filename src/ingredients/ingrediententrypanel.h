#pragma once

#include <QObject>

namespace Ui {
class MainWindow;
}

namespace pomvale {

class Database;
class PlatformServices;

// The entry panel over the ingredient view: adds an ingredient to the library (and to the ingredient
// favourites), or changes the category, energy, portion and dietary effect of every library row of that name.
class IngredientEntryPanel : public QObject
{
    Q_OBJECT

public:
    IngredientEntryPanel(Ui::MainWindow& ui, Database& database, PlatformServices& services, QObject* parent = nullptr);

    void OnOpenClicked();
    void OnAddClicked();
    void OnCancelClicked();

private:
    enum class Addition
    {
        Added,
        Failed,
        NameTaken, // another program added the name since it was looked up; nothing was written
    };

    // False, or Failed, when the portion or the energy text is not a finite number; nothing is written then.
    bool ChangeIngredient(const QString& name);
    Addition AddIngredient(const QString& name);

    Ui::MainWindow& m_ui;
    Database& m_database;
    PlatformServices& m_services;
};

} // namespace pomvale
