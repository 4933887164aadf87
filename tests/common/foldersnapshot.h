#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace pomvale {

// Every entry of a folder with a hash of its content: equal snapshots prove that nothing was created,
// removed or changed in between.
QMap<QString, QByteArray> FolderSnapshot(const QString& directory);

} // namespace pomvale
