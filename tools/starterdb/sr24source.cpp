#include "sr24source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace pomvale {

namespace {

constexpr auto kJarFolder = "usda_sr24"; // the folder inside the jar that holds the food files

bool ReadNumber(const QXmlStreamAttributes& attributes, const QString& name, double* value)
{
    bool ok = false;
    *value = attributes.value(name).toDouble(&ok);
    return ok;
}

} // namespace

bool ParseSr24Food(const QByteArray& xml, Sr24Food* food, QString* error)
{
    QXmlStreamReader reader(xml);
    bool inFood = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement()) {
            continue;
        }
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name() == u"food"_s) {
            food->uid = attributes.value(u"uid"_s).toString();
            food->name = attributes.value(u"name"_s).toString();
            inFood = true;
        } else if (!inFood) {
            break;
        } else if (reader.name() == u"nutrient"_s) {
            double amount = 0.0;
            if (!ReadNumber(attributes, u"amount"_s, &amount)) {
                *error = u"a nutrient without a numeric amount"_s;
                return false;
            }
            food->nutrients.insert(attributes.value(u"name"_s).toString(), amount);
        } else if (reader.name() == u"measure"_s) {
            Sr24Measure measure;
            measure.name = attributes.value(u"name"_s).toString();
            if (!ReadNumber(attributes, u"amount"_s, &measure.amount) ||
                !ReadNumber(attributes, u"grams"_s, &measure.grams)) {
                *error = u"a measure without numeric amount and grams"_s;
                return false;
            }
            food->measures << measure;
        }
    }
    if (reader.hasError()) {
        *error = u"malformed XML: "_s + reader.errorString();
        return false;
    }
    if (!inFood || food->uid.isEmpty() || !food->nutrients.contains(u"Energy"_s)) {
        *error = u"not an SR24 food (no <food uid> with an Energy value)"_s;
        return false;
    }
    return true;
}

bool Sr24Source::Read(const QString& path, const QStringList& uids, QString* error)
{
    m_foods.clear();
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = path + u": SR24 source not found"_s;
        return false;
    }
    if (info.isDir()) {
        const QString nested = QDir(path).filePath(QLatin1StringView(kJarFolder));
        return ReadFolder(QFileInfo(nested).isDir() ? nested : path, uids, path, error);
    }
    // Only the foods needed are unpacked, into a folder that disappears with this call.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        *error = u"cannot create a temporary folder to unpack "_s + path;
        return false;
    }
    QStringList arguments{u"-qq"_s, u"-o"_s, path};
    for (const QString& uid : uids) {
        arguments << QLatin1StringView(kJarFolder) + u'/' + uid + u".xml"_s;
    }
    arguments << u"-d"_s << scratch.path();
    QProcess unzip;
    unzip.start(u"unzip"_s, arguments);
    if (!unzip.waitForStarted()) {
        *error = u"cannot run unzip to read "_s + path + u" (is the unzip package installed?)"_s;
        return false;
    }
    unzip.waitForFinished(-1);
    if (unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() != 0) {
        const QString message = QString::fromLocal8Bit(unzip.readAllStandardError()).trimmed();
        *error = path + u": unzip failed (exit code %1)"_s.arg(unzip.exitCode()) +
                 (message.isEmpty() ? QString() : u": "_s + message.left(400));
        return false;
    }
    return ReadFolder(QDir(scratch.path()).filePath(QLatin1StringView(kJarFolder)), uids, path, error);
}

bool Sr24Source::ReadFolder(const QString& folder, const QStringList& uids, const QString& shownSource, QString* error)
{
    for (const QString& uid : uids) {
        QFile file(QDir(folder).filePath(uid + u".xml"_s));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = shownSource + u": no food "_s + uid + u" in the SR24 source"_s;
            return false;
        }
        Sr24Food food;
        QString problem;
        if (!ParseSr24Food(file.readAll(), &food, &problem)) {
            *error = shownSource + u": food "_s + uid + u": "_s + problem;
            return false;
        }
        if (food.uid != uid) {
            *error = shownSource + u": the file of food "_s + uid + u" holds food "_s + food.uid;
            return false;
        }
        m_foods.insert(uid, food);
    }
    return true;
}

} // namespace pomvale
