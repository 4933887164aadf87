// Runs a fuzz target's entry function once on every file of its seed corpus, so the corpus is an ordinary test in
// any build; libFuzzer is needed only to search for new inputs. Arguments: files or folders of files.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTextStream>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char* argv[])
{
    QTextStream out(stdout);
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QFile::decodeName(argv[i]);
        QStringList files;
        if (QFileInfo(argument).isDir()) {
            QDirIterator entries(argument, QDir::Files);
            while (entries.hasNext()) {
                files << entries.next();
            }
            files.sort();
        } else {
            files << argument;
        }
        for (const QString& name : std::as_const(files)) {
            QFile file(name);
            if (!file.open(QIODevice::ReadOnly)) {
                out << "cannot read " << name << Qt::endl;
                return 1;
            }
            // A fresh copy of exactly the file's bytes, so a read past its end is a read past the allocation.
            const QByteArray content = file.readAll();
            const QByteArray exact(content.constData(), content.size());
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(exact.constData()), size_t(exact.size()));
            ++inputs;
        }
    }
    out << inputs << " inputs ran" << Qt::endl;
    return inputs > 0 ? 0 : 1;
}
