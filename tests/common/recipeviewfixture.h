#pragma once

#include "data/programstate.h"
#include "fixturedatabase.h"
#include "ui_mainwindow.h"

#include <QMainWindow>
#include <QStringList>

namespace pomvale {

// The real main-window form on a fixture database, without the rest of the program, for the subsystems'
// own tests: rows go into the fixture first, then Open() connects the program's side.
struct RecipeViewFixture
{
    RecipeViewFixture() { ui.setupUi(&window); }

    bool Open()
    {
        fixture.Release();
        return database.OpenDatabase(fixture.Path(), QStringLiteral("admin"), QStringLiteral("tavrel"));
    }

    static QStringList Items(const NameListView* list) { return list->Names(); }

    FixtureDatabase fixture;
    QMainWindow window;
    Ui::MainWindow ui;
    Database database;
    ProgramState state{ListMode::Recipes, {}};
};

} // namespace pomvale
