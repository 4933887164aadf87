#pragma once

#include "fixturedatabase.h"
#include "resources/listmode.h"
#include "ui_mainwindow.h"
#include "units.h"

#include <QMainWindow>

namespace pomvale {

// The real main-window form on a fixture database, without the rest of the program, for a subsystem's own tests:
// the test builds the one subsystem it tries on this form. Rows go into the fixture first, then Open() connects
// the program's side.
struct FormFixture
{
    FormFixture() { ui.setupUi(&window); }

    bool Open()
    {
        fixture.Release();
        return fixture.Open(database);
    }

    template <typename Unit> Unit* Find(const QString& name) const { return pomvale::Find<Unit>(&window, name); }

    FixtureDatabase fixture;
    QMainWindow window;
    Ui::MainWindow ui;
    Database database{TestDriver()};
    ListMode mode = ListMode::Recipes;
};

} // namespace pomvale
