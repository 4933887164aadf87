#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace pomvale {

// One household measure of an SR24 food: `amount` of the named measure weighs `grams`.
struct Sr24Measure
{
    double amount = 0.0;
    QString name;
    double grams = 0.0;
};

// One food of USDA SR24 as cronometer ships it: values per 100 g edible portion, in cronometer's units.
// A nutrient SR24 does not report for the food is absent from `nutrients`, which is not the same as 0.
struct Sr24Food
{
    QString uid;
    QString name;
    QHash<QString, double> nutrients;
    QList<Sr24Measure> measures;
};

// Reads chosen foods out of cronometer's usda_sr24.jar (a zip of one XML file per food) or out of a folder
// holding those XML files. The jar is opened with the unzip command, so nothing but data leaves the package.
class Sr24Source
{
public:
    // Reads every uid asked for; false with a message naming the source and the food at the first problem.
    bool Read(const QString& path, const QStringList& uids, QString* error);
    const QHash<QString, Sr24Food>& Foods() const { return m_foods; }

private:
    bool ReadFolder(const QString& folder, const QStringList& uids, const QString& shownSource, QString* error);

    QHash<QString, Sr24Food> m_foods;
};

// Parses one food's XML; false with a message when it is not a well-formed SR24 food.
bool ParseSr24Food(const QByteArray& xml, Sr24Food* food, QString* error);

} // namespace pomvale
