#pragma once

#include "app/mainwindow.h"
#include "app/startup.h"
#include "fakeplatformservices.h"
#include "findunit.h"
#include "fixturedatabase.h"
#include "resources/namelistview.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace pomvale {

// The whole program on a fixture database, started as main() starts it, with a scripted stand-in for every
// message, question, menu, printer and browser. Rows go into the fixture before Start().
struct MainWindowFixture
{
    bool Start()
    {
        fixture.Release();
        window = StartMainWindow(fixture.Directory(), services);
        if (!window) {
            return false;
        }
        // Shown as main() shows it, so every unit has its real size and clicks land where a user's would.
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Settings the program reads from mcm.ini beside itself; write them before Start().
    bool WriteSettings(const QByteArray& ini) const
    {
        QFile file(fixture.Directory() + QStringLiteral("/mcm.ini"));
        return file.open(QIODevice::WriteOnly) && file.write(ini) == ini.size();
    }

    template <typename Unit> Unit* Find(const QString& name) const { return pomvale::Find<Unit>(window.get(), name); }

    void ClickToolbar(int index) const
    {
        QTest::mouseClick(Find<QToolButton>(QStringLiteral("工具按钮%1").arg(index)), Qt::LeftButton);
    }

    // A left click on a list row, as a user chooses a name.
    void Choose(const QString& list, int row) const
    {
        auto* view = Find<NameListView>(list);
        view->scrollTo(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->RowRect(row).center());
    }

    // A right click on a list row: the press, then the context-menu request the platform sends after it.
    void RightClick(const QString& list, int row) const
    {
        auto* view = Find<NameListView>(list);
        const QPoint position = row < 0 ? QPoint(5, view->viewport()->height() - 5) : view->RowRect(row).center();
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, position);
        QContextMenuEvent event(QContextMenuEvent::Mouse, position, view->viewport()->mapToGlobal(position));
        QApplication::sendEvent(view->viewport(), &event);
        QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, position);
    }

    FixtureDatabase fixture;
    FakePlatformServices services;
    std::unique_ptr<MainWindow> window;
};

} // namespace pomvale
