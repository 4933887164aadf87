#pragma once

#include <QString>
#include <QWidget>

namespace pomvale {

// A unit of a window by its object name, as the forms name it; a test that asks for a unit the window lacks
// stops at once rather than failing later on a null pointer.
template <typename Unit> Unit* Find(const QWidget* window, const QString& name)
{
    auto* unit = window->findChild<Unit*>(name);
    if (!unit) {
        qFatal("no unit named %s", qPrintable(name));
    }
    return unit;
}

} // namespace pomvale
