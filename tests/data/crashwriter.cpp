// The writer the crash test kills: crashwriter FILE MODE writes rows of favourites into FILE in one
// ScopedTransaction, printing the count after every thousand rows.
//   endless  never commits: it writes until it is killed
//   commit   writes 20000 rows, commits, prints "committed" and waits to be killed
#include "data/database.h"

#include <QCoreApplication>
#include <QTextStream>

#include <unistd.h>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        return 2;
    }
    const bool commits = arguments.at(2) == u"commit"_s;
    pomvale::Database database;
    if (!database.OpenDatabase(arguments.at(1), u"admin"_s, u"tavrel"_s)) {
        return 1;
    }
    QTextStream out(stdout);
    // Rows of about 1.5 KB: a few thousand outgrow SQLite's page cache, so pages reach the file before the commit
    // and a kill leaves a half-written file that only the journal can mend.
    const QString filler(500, u'菜');
    pomvale::ScopedTransaction transaction(database);
    for (int row = 1; !commits || row <= 20000; ++row) {
        if (!database.ExecuteStatement(u"insert into 菜谱收藏 (名称) values (?)"_s, {filler + QString::number(row)})) {
            return 1;
        }
        if (row % 1000 == 0) {
            out << row << Qt::endl;
        }
        if (row == 2000000) {
            return 3; // never killed: the test has gone wrong
        }
    }
    if (!transaction.Commit()) {
        return 1;
    }
    out << "committed" << Qt::endl;
    for (;;) {
        ::pause();
    }
}
