// pomvale-makedb FILE: creates a new, empty database with the program's five tables.
#include "data/database.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2) {
        err << "usage: pomvale-makedb FILE\n";
        return 2;
    }
    const QString path = arguments.at(1);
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
