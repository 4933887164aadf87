#pragma once

#include "data/platformservices.h"

#include <QList>
#include <QQueue>
#include <QStringList>
#include <QUrl>

namespace pomvale {

// Records everything the program would show a person and answers questions and menus from queues.
// An unanswered question is answered No and an unanswered menu is dismissed, so a test never hangs.
class FakePlatformServices : public PlatformServices
{
public:
    void ShowMessage(const QString& text) override { messages << text; }
    bool AskYesNo(const QString& text) override;
    void PrintText(const QString& text) override { printed << text; }
    void OpenUrl(const QUrl& address) override { opened << address; }
    int ChooseFromMenu(const QStringList& items, const QPoint& globalPosition) override;

    QStringList messages;
    QStringList questions;
    QQueue<bool> answers;
    QStringList printed;
    QList<QUrl> opened;
    QList<QStringList> menus;
    QQueue<int> menuChoices;
};

} // namespace pomvale
