#include "qtplatformservices.h"

#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace pomvale {

void QtPlatformServices::ShowMessage(const QString& text)
{
    // The empty title keeps the message box from carrying a caption of its own.
    QMessageBox::information(m_parent, QString(), text, QMessageBox::Ok);
}

bool QtPlatformServices::AskYesNo(const QString& text)
{
    return QMessageBox::question(m_parent, QString(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtPlatformServices::PrintText(const QString& text)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, m_parent);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    QTextDocument document;
    document.setDefaultFont(QFont(u"宋体"_s, 12));
    document.setPlainText(QString(text).replace(u"\r\n"_s, u"\n"_s));
    document.print(&printer);
}

void QtPlatformServices::OpenUrl(const QUrl& address)
{
    if (address.isValid() && !address.isEmpty()) {
        QDesktopServices::openUrl(address);
    }
}

int QtPlatformServices::ChooseFromMenu(const QStringList& items, const QPoint& globalPosition)
{
    QMenu menu(m_parent);
    for (const QString& item : items) {
        menu.addAction(item);
    }
    QAction* chosen = menu.exec(globalPosition);
    return chosen ? int(menu.actions().indexOf(chosen)) : -1;
}

} // namespace pomvale
