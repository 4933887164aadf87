#include "fakeplatformservices.h"

namespace pomvale {

bool FakePlatformServices::AskYesNo(const QString& text)
{
    questions << text;
    return answers.isEmpty() ? false : answers.dequeue();
}

int FakePlatformServices::ChooseFromMenu(const QStringList& items, const QPoint& globalPosition)
{
    Q_UNUSED(globalPosition);
    menus << items;
    return menuChoices.isEmpty() ? -1 : menuChoices.dequeue();
}

} // namespace pomvale
