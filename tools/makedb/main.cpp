// pomvale-makedb FILE: creates a new, empty database with the program's five tables and their indexes.
// pomvale-makedb --upgrade FILE: adds the indexes an existing program database lacks; rows stay as they are.
#include "data/database.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

int Create(const QString& path, QTextStream& err)
{
    if (QFile::exists(path)) {
        err << "pomvale-makedb: " << path << " already exists; it is left as it is\n";
        return 1;
    }
    bool created = false;
    {
        pomvale::Database database;
        created = database.CreateDatabase(path) && pomvale::CreateSchema(database);
    }
    if (!created) {
        QFile::remove(path);
        err << "pomvale-makedb: cannot create " << path << "\n";
        return 1;
    }
    return 0;
}

int Upgrade(const QString& path, QTextStream& err)
{
    pomvale::Database database;
    // Opening proves the file holds the program's tables; anything else is refused untouched.
    if (!database.OpenDatabase(path, {}, {})) {
        err << "pomvale-makedb: " << path << " is not a program database; it is left as it is\n";
        return 1;
    }
    if (!pomvale::AddIndexes(database)) {
        err << "pomvale-makedb: cannot add the indexes to " << path << "; it is left as it was\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = app.arguments();
    const bool upgrade = arguments.size() == 3 && arguments.at(1) == u"--upgrade"_s;
    if (arguments.size() != 2 && !upgrade) {
        err << "usage: pomvale-makedb FILE\n"
               "       pomvale-makedb --upgrade FILE\n";
        return 2;
    }
    const QString path = arguments.last();
    // A link could point the new or changed file anywhere, even where it does not exist yet.
    if (QFileInfo(path).isSymLink()) {
        err << "pomvale-makedb: " << path << " is a symbolic link; give the file itself\n";
        return 1;
    }
    return upgrade ? Upgrade(path, err) : Create(path, err);
}
