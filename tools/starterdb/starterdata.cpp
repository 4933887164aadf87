#include "starterdata.h"

#include "data/valueconv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pomvale {

namespace {

const QStringList kCategories = {u"谷类"_s,     u"薯类淀粉"_s, u"豆类及制品"_s, u"蔬菜"_s,     u"菌藻"_s, u"水果"_s,
                                 u"坚果种子"_s, u"畜肉"_s,     u"禽肉"_s,       u"蛋类"_s,     u"奶类"_s, u"水产"_s,
                                 u"油脂"_s,     u"调味品"_s,   u"糖及甜味"_s,   u"饮料酒类"_s, u"其他"_s};

} // namespace

bool ReadTable(const QString& path, const QStringList& requiredColumns, QList<QHash<QString, QString>>* rows,
               QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = path + u": cannot read"_s;
        return false;
    }
    QStringList header;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        QString line = QString::fromUtf8(file.readLine());
        if (line.endsWith(u'\n')) {
            line.chop(1);
        }
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        if (line.trimmed().isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        const QStringList fields = line.split(u'\t');
        if (header.isEmpty()) {
            header = fields;
            for (const QString& column : requiredColumns) {
                if (!header.contains(column)) {
                    *error = path + u": the header lacks the column "_s + column;
                    return false;
                }
            }
            continue;
        }
        if (fields.size() > header.size()) {
            *error = path + u":%1: more fields than the header has"_s.arg(lineNumber);
            return false;
        }
        QHash<QString, QString> row;
        for (qsizetype i = 0; i < header.size(); ++i) {
            row.insert(header.at(i), i < fields.size() ? fields.at(i).trimmed() : QString());
        }
        row.insert(u"#line"_s, QString::number(lineNumber));
        rows->append(row);
    }
    if (header.isEmpty()) {
        *error = path + u": empty table"_s;
        return false;
    }
    return true;
}

bool StarterData::Load(const QString& folder, QString* error)
{
    const QDir dir(folder);
    const auto where = [](const QString& path, const QHash<QString, QString>& row) {
        return path + u':' + row.value(u"#line"_s) + u": "_s;
    };
    static const QRegularExpression uidPattern(u"^\\d{5}$"_s);
    QSet<QString> names;
    // Names are unique across both library tables: the program finds a food by its name alone.
    const auto acceptName = [&](const QString& path, const QHash<QString, QString>& row, const QString& name,
                                const QString& category) {
        if (name.isEmpty() || names.contains(name) || !kCategories.contains(category)) {
            *error = where(path, row) +
                     u"name must be unique among all library foods and category one of the list: "_s + name + u" / "_s +
                     category;
            return false;
        }
        names.insert(name);
        return true;
    };

    const QString libraryPath = dir.filePath(u"library.tsv"_s);
    QList<QHash<QString, QString>> rows;
    if (!ReadTable(libraryPath, {u"uid"_s, u"名称"_s, u"种类"_s, u"说明"_s}, &rows, error)) {
        return false;
    }
    for (const auto& row : rows) {
        const LibraryFood food{row.value(u"uid"_s), row.value(u"名称"_s), row.value(u"种类"_s), row.value(u"说明"_s)};
        if (!uidPattern.match(food.uid).hasMatch() || m_uidIndex.contains(food.uid)) {
            *error = where(libraryPath, row) + u"uid must be five digits and unique: "_s + food.uid;
            return false;
        }
        if (!acceptName(libraryPath, row, food.name, food.category)) {
            return false;
        }
        m_uidIndex.insert(food.uid, m_library.size());
        m_library << food;
    }

    const QString noDataPath = dir.filePath(u"library_nodata.tsv"_s);
    rows.clear();
    if (!ReadTable(noDataPath, {u"名称"_s, u"种类"_s, u"说明"_s}, &rows, error)) {
        return false;
    }
    for (const auto& row : rows) {
        const NoDataFood food{row.value(u"名称"_s), row.value(u"种类"_s), row.value(u"说明"_s)};
        if (!acceptName(noDataPath, row, food.name, food.category)) {
            return false;
        }
        m_noDataIndex.insert(food.name, m_noData.size());
        m_noData << food;
    }

    const QString mapPath = dir.filePath(u"ingredient_map.tsv"_s);
    rows.clear();
    if (!ReadTable(mapPath, {u"配料名"_s, u"uid"_s, u"无数据食物"_s, u"质量"_s, u"说明"_s}, &rows, error)) {
        return false;
    }
    const QHash<QString, IngredientTarget::Quality> qualities = {
        {u"good"_s, IngredientTarget::Quality::Good},     {u"stand-in"_s, IngredientTarget::Quality::StandIn},
        {u"water"_s, IngredientTarget::Quality::Water},   {u"nodata"_s, IngredientTarget::Quality::NoData},
        {u"ignore"_s, IngredientTarget::Quality::Ignore},
    };
    for (const auto& row : rows) {
        IngredientTarget target;
        target.recipeName = row.value(u"配料名"_s);
        target.uid = row.value(u"uid"_s);
        target.noDataName = row.value(u"无数据食物"_s);
        target.note = row.value(u"说明"_s);
        if (!qualities.contains(row.value(u"质量"_s)) || target.recipeName.isEmpty() ||
            m_targetIndex.contains(target.recipeName)) {
            *error = where(mapPath, row) + u"needs a unique 配料名 and 质量 good, stand-in, water, nodata or ignore"_s;
            return false;
        }
        target.quality = qualities.value(row.value(u"质量"_s));
        const bool needsUid = target.HasData();
        if (needsUid != !target.uid.isEmpty() || (needsUid && !m_uidIndex.contains(target.uid))) {
            *error = where(mapPath, row) + u"uid "_s + target.uid + u" of "_s + target.recipeName +
                     u" must be a row of library.tsv (and empty for nodata and ignore)"_s;
            return false;
        }
        const bool needsNoData = target.quality == IngredientTarget::Quality::NoData;
        if (needsNoData != !target.noDataName.isEmpty() ||
            (needsNoData && !m_noDataIndex.contains(target.noDataName))) {
            *error = where(mapPath, row) + u"无数据食物 "_s + target.noDataName + u" of "_s + target.recipeName +
                     u" must be a row of library_nodata.tsv (and empty unless 质量 is nodata)"_s;
            return false;
        }
        if (target.quality == IngredientTarget::Quality::StandIn && target.note.isEmpty()) {
            *error = where(mapPath, row) + u"a stand-in must say in 说明 what it stands for"_s;
            return false;
        }
        m_targetIndex.insert(target.recipeName, m_targets.size());
        m_targets << target;
    }

    const QString unitsPath = dir.filePath(u"units.tsv"_s);
    rows.clear();
    if (!ReadTable(unitsPath, {u"配料"_s, u"单位"_s, u"数量"_s, u"克"_s, u"来源"_s}, &rows, error)) {
        return false;
    }
    for (const auto& row : rows) {
        UnitWeight unit;
        unit.key = row.value(u"配料"_s);
        unit.unit = row.value(u"单位"_s);
        const std::optional<double> amount = ParseNumber(row.value(u"数量"_s));
        const std::optional<double> grams = ParseNumber(row.value(u"克"_s));
        unit.source = row.value(u"来源"_s);
        if (unit.key.isEmpty() || unit.unit.isEmpty() || !amount || !grams || *amount <= 0 || *grams <= 0 ||
            unit.source.isEmpty() || FindUnit(unit.key, unit.unit)) {
            *error = where(unitsPath, row) + u"needs 配料, 单位, positive 数量 and 克, a 来源, and no repeat"_s;
            return false;
        }
        unit.amount = *amount;
        unit.grams = *grams;
        m_units << unit;
    }

    const QString ediblePath = dir.filePath(u"edible.tsv"_s);
    rows.clear();
    if (!ReadTable(ediblePath, {u"配料"_s, u"可食部"_s, u"来源"_s, u"说明"_s}, &rows, error)) {
        return false;
    }
    for (const auto& row : rows) {
        EdibleShare edible{row.value(u"配料"_s), std::nullopt, row.value(u"来源"_s), row.value(u"说明"_s)};
        const QString shareText = row.value(u"可食部"_s);
        if (!shareText.isEmpty()) {
            edible.share = ParseNumber(shareText);
        }
        const bool shareOk = shareText.isEmpty() ? !edible.note.isEmpty()
                                                 : edible.share && *edible.share > 0.0 && *edible.share <= 1.0 &&
                                                       !edible.source.isEmpty();
        if (edible.key.isEmpty() || !shareOk || Edible(edible.key)) {
            *error =
                where(ediblePath, row) +
                u"needs a unique 配料 and either a 可食部 in (0, 1] with its 来源, or an empty 可食部 with a 说明"_s;
            return false;
        }
        m_edible << edible;
    }

    // Both tables of per-recipe judgements: each row quotes the recipe's own words.
    const auto readNotes = [&](const QString& file, const QString& valueColumn, bool needsIngredient,
                               QList<RecipeNote>* notes) {
        const QString path = dir.filePath(file);
        rows.clear();
        QStringList columns{u"菜谱"_s, valueColumn, u"依据"_s};
        if (needsIngredient) {
            columns << u"配料"_s;
        }
        if (!ReadTable(path, columns, &rows, error)) {
            return false;
        }
        for (const auto& row : rows) {
            RecipeNote note;
            note.recipe = row.value(u"菜谱"_s);
            note.ingredient = row.value(u"配料"_s);
            const std::optional<double> value = ParseNumber(row.value(valueColumn));
            note.quote = row.value(u"依据"_s);
            note.line = row.value(u"#line"_s).toInt();
            note.table = file;
            const bool duplicate = std::any_of(notes->cbegin(), notes->cend(), [&note](const RecipeNote& other) {
                return other.recipe == note.recipe && other.ingredient == note.ingredient;
            });
            if (note.recipe.isEmpty() || (needsIngredient && note.ingredient.isEmpty()) || !value || *value < 0.0 ||
                (!needsIngredient && *value < 1.0) || note.quote.isEmpty() || duplicate) {
                *error = where(path, row) + u"needs 菜谱"_s + (needsIngredient ? u", 配料"_s : QString()) +
                         u", a number "_s + valueColumn + u" and the recipe's words in 依据, once per recipe"_s +
                         (needsIngredient ? u" and ingredient"_s : QString());
                return false;
            }
            note.value = *value;
            notes->append(note);
        }
        return true;
    };
    return readNotes(u"discards.tsv"_s, u"计入克数"_s, true, &m_discards) &&
           readNotes(u"servings.tsv"_s, u"份数"_s, false, &m_servings);
}

const EdibleShare* StarterData::Edible(const QString& recipeName) const
{
    for (const EdibleShare& edible : m_edible) {
        if (edible.key == recipeName) {
            return &edible;
        }
    }
    return nullptr;
}

const IngredientTarget* StarterData::Target(const QString& recipeName) const
{
    const auto it = m_targetIndex.constFind(recipeName);
    return it == m_targetIndex.cend() ? nullptr : &m_targets.at(*it);
}

const LibraryFood* StarterData::FoodByUid(const QString& uid) const
{
    const auto it = m_uidIndex.constFind(uid);
    return it == m_uidIndex.cend() ? nullptr : &m_library.at(*it);
}

const NoDataFood* StarterData::NoDataByName(const QString& name) const
{
    const auto it = m_noDataIndex.constFind(name);
    return it == m_noDataIndex.cend() ? nullptr : &m_noData.at(*it);
}

QStringList StarterData::Uids() const
{
    QStringList uids;
    for (const LibraryFood& food : m_library) {
        uids << food.uid;
    }
    return uids;
}

const UnitWeight* StarterData::FindUnit(const QString& key, const QString& unit) const
{
    for (const UnitWeight& row : m_units) {
        if (row.key == key && row.unit == unit) {
            return &row;
        }
    }
    return nullptr;
}

std::optional<double> StarterData::Grams(const StatedAmount& amount, const QString& recipeName,
                                         const QString& uid) const
{
    if (amount.IsWeight()) {
        return amount.value;
    }
    // "一小块" falls back to the plain unit when no row knows the small one.
    QStringList units{amount.unit};
    if (amount.unit.size() > 1 && QStringView(u"小大中").contains(amount.unit.at(0))) {
        units << amount.unit.mid(1);
    }
    for (const QString& unit : units) {
        for (const QString& key : {recipeName, uid, u"*"_s}) {
            if (key.isEmpty()) {
                continue;
            }
            if (const UnitWeight* row = FindUnit(key, unit)) {
                return amount.value * row->grams / row->amount;
            }
        }
    }
    return std::nullopt;
}

} // namespace pomvale
