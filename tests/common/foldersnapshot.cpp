#include "foldersnapshot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace pomvale {

QMap<QString, QByteArray> FolderSnapshot(const QString& directory)
{
    QMap<QString, QByteArray> entries;
    for (const QFileInfo& info :
         QDir(directory).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile file(info.filePath());
        const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<not a file>");
        entries.insert(info.fileName(), QCryptographicHash::hash(content, QCryptographicHash::Sha256));
    }
    return entries;
}

} // namespace pomvale
