#pragma once

#include "app/mainwindow.h"
#include "app/startup.h"
#include "fakeplatformservices.h"
#include "fixturedatabase.h"
#include "resources/namelistview.h"
#include "units.h"

#include <QFile>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace pomvale {

// The nine toolbar buttons, in their order on the toolbar.
enum class ToolbarButton
{
    RecipeView,
    ComposerView,
    IngredientView,
    RecipeFavourites,
    IngredientFavourites,
    Help,
    About,
    PublisherHome,
    PublisherForum,
};

// The whole program on a fixture database, started as main() starts it, with a scripted stand-in for every
// message, question, window, menu, printer and browser. Rows go into the fixture before Start().
struct MainWindowFixture
{
    // Starts the program from the fixture's folder, or from another program folder. False when the program ends at
    // start (the database cannot be opened); window is empty then.
    bool Start(const QString& programDirectory = {})
    {
        fixture.Release();
        window = StartMainWindow(programDirectory.isEmpty() ? fixture.Directory() : programDirectory, services);
        if (!window) {
            return false;
        }
        // Shown as main() shows it, so every unit has its real size and clicks land where a user's would.
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Settings the program reads from mcm.ini beside itself, after those that name the fixture's database on a
    // server; write them before Start().
    bool WriteSettings(const QByteArray& ini) const
    {
        const QByteArray settings = fixture.Settings() + ini;
        QFile file(fixture.Directory() + QStringLiteral("/mcm.ini"));
        return file.open(QIODevice::WriteOnly) && file.write(settings) == settings.size();
    }

    template <typename Unit> Unit* Find(const QString& name) const { return pomvale::Find<Unit>(window.get(), name); }

    void ClickToolbar(ToolbarButton button) const
    {
        QTest::mouseClick(Find<QToolButton>(QStringLiteral("工具按钮%1").arg(int(button))), Qt::LeftButton);
    }

    // A left click on a button, a label or any other unit that answers one.
    void Click(const QString& unit) const { QTest::mouseClick(Find<QWidget>(unit), Qt::LeftButton); }

    void Choose(const QString& list, int row) const { pomvale::Choose(Find<NameListView>(list), row); }
    void RightClick(const QString& list, int row) const { pomvale::RightClick(Find<NameListView>(list), row); }
    QStringList Items(const QString& list) const { return pomvale::Items(Find<NameListView>(list)); }

    FixtureDatabase fixture;
    FakePlatformServices services;
    std::unique_ptr<MainWindow> window;
};

} // namespace pomvale
