/*
 * Builds, caches and hands out SQLite databases of made-up recipes for the benchmarks.
 * RecipeDatabase names each file after its recipe count, the generator version and a hash of the
 * schema, and reuses a file that already exists. Otherwise it deletes every file with the same
 * stem, creates the schema in a ".partial" file through Database and CreateSchema, fills it with
 * Fill, and renames it into place. Fill draws every row from one seeded Random through MakeRecipe,
 * inside a single transaction, with the indexes dropped while it runs. ProgramFolder hard-links
 * the database as mcm.key into a folder next to the program.
 */
#include "benchdb.h"

#include "data/database.h"
#include "data/schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace pomvale::bench {

namespace {

// splitmix64: small, fast and the same on every machine, so a size always gives the same rows.
class Random
{
public:
    // The whole sequence follows from the seed, so two generators built with the same seed return
    // the same numbers.
    explicit Random(std::uint64_t seed)
        : m_state(seed)
    {}
    // Each call moves the state on by a fixed step and mixes it into a 64-bit result; m_state is
    // the only state.
    std::uint64_t Next()
    {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Takes the result modulo bound, giving 0 to bound-1. The bound must be positive, because a
    // zero bound would divide by zero.
    int Below(int bound) { return int(Next() % std::uint64_t(bound)); }
    // Both ends are included: Between(5, 60) gives one of the 56 values from 5 to 60.
    int Between(int low, int high) { return low + Below(high - low + 1); }
    // Divides the top 53 bits by 2^53 to get a fraction in [0, 1), so the result is never equal to
    // high; Uniform(20, 100) lies in [20, 100).
    double Uniform(double low, double high) { return low + (high - low) * double(Next() >> 11) / double(1ULL << 53); }
    // Chance(0.4) is true for about 40 % of calls.
    bool Chance(double probability) { return Uniform(0, 1) < probability; }
    template <typename T, std::size_t N> const T& Pick(const std::array<T, N>& items)
    {
        // Picks each element with the same chance by index, from 0 to N-1.
        return items[std::size_t(Below(int(N)))];
    }

private:
    std::uint64_t m_state;
};

using Words = std::string_view;

// Pieces of recipe names: [style] method ingredient [dish], 3 to 8 characters in all.
constexpr std::array<Words, 24> kStyles{"",     "",     "",     "",     "",     "",     "",     "",
                                        "川味", "粤式", "湘味", "东北", "农家", "秘制", "家常", "老",
                                        "私房", "江南", "潮汕", "客家", "台式", "鲁味", "特色", "新派"};
constexpr std::array<Words, 32> kMethods{"红烧", "清蒸", "糖醋", "宫保", "鱼香", "麻婆", "回锅", "干煸",
                                         "酸辣", "凉拌", "爆炒", "清炒", "油焖", "香煎", "白灼", "水煮",
                                         "干锅", "葱爆", "椒盐", "蒜蓉", "黄焖", "小炒", "酱爆", "红焖",
                                         "清炖", "砂锅", "铁板", "啤酒", "孜然", "剁椒", "豉汁", "腊味"};
constexpr std::array<Words, 56> kIngredients{
    "鸡丁", "鸡翅", "鸡腿",   "鸡胸肉", "鸭",   "鸭血", "乳鸽", "鱼",   "鱼片", "鲈鱼", "草鱼", "带鱼",
    "鲫鱼", "虾仁", "大虾",   "蟹",     "排骨", "肉丝", "肉片", "牛肉", "牛腩", "羊肉", "猪蹄", "五花肉",
    "里脊", "豆腐", "豆角",   "土豆",   "茄子", "冬瓜", "黄瓜", "南瓜", "丝瓜", "苦瓜", "白菜", "菠菜",
    "芹菜", "油菜", "西兰花", "蘑菇",   "香菇", "木耳", "鸡蛋", "番茄", "青椒", "莲藕", "山药", "胡萝卜",
    "米饭", "面条", "米粉",   "年糕",   "腐竹", "毛豆", "花菜", "藕片"};
// Seven of the twenty entries are empty, so about a third of the names have no last piece; kStyles
// likewise has eight empty entries out of 24.
constexpr std::array<Words, 20> kDishes{"",   "",   "",   "",   "",   "",   "",   "丝", "片", "块",
                                        "汤", "煲", "羹", "粥", "面", "饭", "丁", "卷", "盅", "锅"};

// Each side is written as a name followed directly by one of kSideUnits, with no space, and
// seasonings are built the same way.
constexpr std::array<Words, 16> kSides{"葱",   "姜",   "蒜",   "香菜", "红椒", "洋葱",   "胡萝卜", "青蒜",
                                       "芹菜", "木耳", "笋片", "韭菜", "小葱", "黄豆芽", "蒜苗",   "杭椒"};
constexpr std::array<Words, 6> kSideUnits{"1根", "2片", "3瓣", "少许", "半个", "50克"};
constexpr std::array<Words, 16> kSeasonings{"盐",   "生抽",   "老抽",   "料酒", "白糖", "香醋",   "蚝油", "鸡精",
                                            "花椒", "干辣椒", "豆瓣酱", "淀粉", "香油", "胡椒粉", "冰糖", "八角"};
constexpr std::array<Words, 6> kSeasoningUnits{"3克", "5克", "10毫升", "15毫升", "适量", "少许"};

// MakeRecipe writes each step after its number, such as "2. ", and adds the closing full stop
// itself.
constexpr std::array<Words, 24> kSteps{"洗净，切成均匀的小块，用清水浸泡十分钟后沥干",
                                       "加入料酒和少许盐抓匀，腌制二十分钟去腥",
                                       "锅中烧开水，放入焯水一分钟，捞出过凉水",
                                       "热锅凉油，油温六成热时下葱姜蒜爆香",
                                       "倒入翻炒至变色，沿锅边淋入生抽",
                                       "加入没过食材的清水，大火烧开后转小火炖四十分钟",
                                       "调入盐和白糖，翻炒均匀，大火收汁",
                                       "水淀粉勾薄芡，淋少许香油即可出锅",
                                       "放入蒸锅，水开后蒸十二分钟，关火再焖两分钟",
                                       "蒸好后倒掉盘中汤汁，铺上葱丝，浇一勺热油",
                                       "煎至两面金黄，盛出备用",
                                       "放入干辣椒和花椒，小火炒出香味，注意不要炒糊",
                                       "加入豆瓣酱炒出红油，再放入主料翻炒",
                                       "将调料汁提前调好：生抽、香醋、白糖、淀粉和清水",
                                       "倒入调好的料汁，快速翻炒让每块都裹上酱汁",
                                       "出锅前撒上葱花或香菜点缀",
                                       "凉水下锅，撇去浮沫，加姜片同煮",
                                       "砂锅中放入全部食材，小火慢炖一个半小时",
                                       "用厨房纸吸干表面水分，两面撒上盐和胡椒粉",
                                       "放入冰箱冷藏半小时，口感更加爽脆",
                                       "加入泡发好的配菜，中火再煮五分钟",
                                       "调入适量鸡精，尝味后按口味补盐",
                                       "米和水按一比一点二的比例放入锅中",
                                       "面条煮至八成熟，捞出过冷水，拌少许油防粘"};
constexpr std::array<Words, 12> kTips{"本菜蛋白质丰富而脂肪较低，适合减重期间作为正餐主菜。",
                                      "烹调时少放油盐，可进一步降低热量和钠的摄入。",
                                      "富含膳食纤维，增加饱腹感，有助于控制进食量。",
                                      "油炸和勾芡会增加热量，减重期间建议少吃。",
                                      "搭配粗粮主食，能让血糖上升更平稳。",
                                      "汤中嘌呤含量较高，痛风患者宜少喝汤。",
                                      "辣味较重，胃肠不适者可减少辣椒用量。",
                                      "维生素C不耐高温，蔬菜宜大火快炒，缩短加热时间。",
                                      "含糖较多，糖尿病人应减少用量或以代糖替换。",
                                      "富含钙和优质蛋白，适合青少年和老年人。",
                                      "建议每餐搭配一份绿叶蔬菜，营养更均衡。",
                                      "腌制时间不宜过长，以免摄入过多的钠。"};

constexpr std::array<Words, 12> kCategories{"谷类",   "薯类",   "豆类及制品", "蔬菜类", "菌藻类", "水果类",
                                            "坚果类", "畜肉类", "禽肉类",     "蛋类",   "鱼虾类", "调味品"};
// The first entry is empty, so some 营养库 names are a bare ingredient.
constexpr std::array<Words, 10> kVarieties{"",     "(鲜)",   "(干)",   "(熟)",   "(生)",
                                           "(冻)", "(罐头)", "(去皮)", "(带皮)", "(特级)"};
// Two of the ten entries are "0", the same text MakeRecipe writes for a missing side, seasoning
// list or tip.
constexpr std::array<Words, 10> kNotes{"0",
                                       "0",
                                       "补中益气，健脾养胃，适合体虚乏力者。",
                                       "富含优质蛋白，有助于维持肌肉量。",
                                       "宜大火快炒，减少维生素的损失。",
                                       "不宜与浓茶同食，以免影响铁的吸收。",
                                       "脾胃虚寒者不宜多食。",
                                       "适合减重、高血压及高血脂人群。",
                                       "富含钾，有助于钠的排出。",
                                       "儿童、孕妇及老年人均可食用。"};

// The nutrient columns of 菜谱 after 能量, with the range a recipe's total falls into.
struct Range
{
    double low;
    double high;
};
// Index i of this table fills nutrients[i + 1] of a recipe; index 0 holds the energy, which has
// banded ranges of its own.
constexpr std::array<Range, 30> kNutrientRanges{{
    {2, 60},    // 蛋白质 g
    {1, 50},    // 脂肪 g
    {5, 120},   // 碳水化合物 g
    {0, 15},    // 膳食纤维 g
    {0, 900},   // 维生素A ug
    {0, 3000},  // 胡萝卜素 ug
    {0, 1.2},   // 硫胺素 mg
    {0, 1.5},   // 核黄素 mg
    {0, 20},    // 烟酸 mg
    {0, 120},   // 维生素C mg
    {0, 25},    // 维生素E mg
    {0, 0.6},   // 钙 g
    {20, 600},  // 磷 mg
    {50, 1500}, // 钾 mg
    {50, 2500}, // 钠 mg
    {10, 300},  // 镁 mg
    {0, 10},    // 铁 mg
    {0, 0.012}, // 锌 g
    {0, 60},    // 硒 ug
    {0, 2},     // 铜 mg
    {0, 3},     // 锰 mg
    {0, 400},   // 胆固醇 mg
    {0, 250},   // 叶酸 ug
    {0, 1.5},   // 维生素B6 mg
    {0, 0.006}, // 维生素B12 mg
    {0, 0.3},   // 维生素K mg
    {0, 0.02},  // 维生素D mg
    {0, 0.05},  // 生物素 mg
    {0, 6},     // 泛酸 mg
    {0, 80},    // 碘 ug
}};

void Append(std::string& text, Words piece)
{
    // Copies by length, because a string_view need not end in a NUL.
    text.append(piece.data(), piece.size());
}

// A character of UTF-8 Chinese text takes three bytes; the pieces above are all Chinese.
int Characters(Words piece)
{
    // "红烧" is 6 bytes and counts as 2, and an empty piece counts as 0.
    return int(piece.size() / 3);
}

// One generated row, written to both 菜谱 and 排序. Fill reuses a single instance, and MakeRecipe
// clears every string before refilling it.
struct Recipe
{
    std::string name;
    std::string mainIngredients;
    std::string side;
    std::string seasonings;
    std::string method;
    std::string tip;
    std::array<double, 31> nutrients{};
    int spiciness = 1;
    int beauty = 1;
    int difficulty = 1;
};

// Draws from random in a fixed order, so changing the number or order of draws changes every later
// row and every later database.
void MakeRecipe(Random& random, Recipe& recipe)
{
    const Words method = random.Pick(kMethods);
    const Words ingredient = random.Pick(kIngredients);
    Words style = random.Pick(kStyles);
    Words dish = random.Pick(kDishes);
    // With 2 + 2 + 3 + 1 characters, as in 私房红烧胡萝卜汤, the name keeps its style. Only a sum above 8
    // drops the style, which leaves a name of at most 6 characters.
    if (Characters(style) + Characters(method) + Characters(ingredient) + Characters(dish) > 8) {
        style = {};
    }
    recipe.name.clear();
    Append(recipe.name, style);
    Append(recipe.name, method);
    Append(recipe.name, ingredient);
    Append(recipe.name, dish);

    recipe.mainIngredients.clear();
    Append(recipe.mainIngredients, ingredient);
    // Gives 50 to 600 grams in steps of 10, such as 牛肉300克.
    recipe.mainIngredients += std::to_string(random.Between(5, 60) * 10) + "克";
    // Adds 0 to 2 more ingredients, each after a full-width comma, with 50 to 300 grams each.
    for (int i = random.Below(3); i > 0; --i) {
        recipe.mainIngredients += "，";
        Append(recipe.mainIngredients, random.Pick(kIngredients));
        recipe.mainIngredients += std::to_string(random.Between(5, 30) * 10) + "克";
    }

    recipe.side.clear();
    // About 40 % of recipes get "0" instead of a list of one to three sides.
    if (random.Chance(0.4)) {
        recipe.side = "0";
    } else {
        for (int i = random.Between(1, 3); i > 0; --i) {
            Append(recipe.side, random.Pick(kSides));
            Append(recipe.side, random.Pick(kSideUnits));
            // The count goes down, so only the last item, where i is 1, has no comma after it.
            recipe.side += i > 1 ? "，" : "";
        }
    }

    recipe.seasonings.clear();
    if (random.Chance(0.1)) {
        recipe.seasonings = "0";
    } else {
        for (int i = random.Between(2, 5); i > 0; --i) {
            Append(recipe.seasonings, random.Pick(kSeasonings));
            Append(recipe.seasonings, random.Pick(kSeasoningUnits));
            recipe.seasonings += i > 1 ? "，" : "";
        }
    }

    recipe.method.clear();
    // Writes 3 to 8 numbered steps, with "。" and CRLF between them and a bare "。" after the last.
    const int steps = random.Between(3, 8);
    for (int step = 1; step <= steps; ++step) {
        recipe.method += std::to_string(step) + ". ";
        Append(recipe.method, random.Pick(kSteps));
        recipe.method += step < steps ? "。\r\n" : "。";
    }

    recipe.tip.clear();
    // About 30 % of recipes get "0". The rest get one tip, and 40 % of those get a second tip run
    // straight on.
    if (random.Chance(0.3)) {
        recipe.tip = "0";
    } else {
        Append(recipe.tip, random.Pick(kTips));
        if (random.Chance(0.4)) {
            Append(recipe.tip, random.Pick(kTips));
        }
    }

    // About a tenth of the recipes in each of the lower bands' edges, so the first band holds ~10 %.
    const double band = random.Uniform(0, 1);
    // The bands hold about 10 % of recipes at 20–100, 35 % at 100–300, 35 % at 300–500 and 20 % at
    // 500–1200.
    const double energy = band < 0.1    ? random.Uniform(20, 100)
                          : band < 0.45 ? random.Uniform(100, 300)
                          : band < 0.8  ? random.Uniform(300, 500)
                                        : random.Uniform(500, 1200);
    // Cuts the energy down to one decimal: 123.47 becomes 1234 tenths, which is 123.4.
    recipe.nutrients[0] = double(int(energy * 10)) / 10;
    for (std::size_t i = 0; i < kNutrientRanges.size(); ++i) {
        const double value = random.Uniform(kNutrientRanges[i].low, kNutrientRanges[i].high);
        // Keeps four decimals by truncation: 0.0123456 becomes 0.0123.
        recipe.nutrients[i + 1] = double(std::int64_t(value * 10000)) / 10000;
    }
    // Each score is from 1 to 9 inclusive.
    recipe.spiciness = random.Between(1, 9);
    recipe.beauty = random.Between(1, 9);
    recipe.difficulty = random.Between(1, 9);
}

// Every failure in this class prints the statement and SQLite's message, then ends the process. No
// caller ever sees an error value.
class Sqlite
{
public:
    explicit Sqlite(const QString& path)
    {
        // Opens without SQLITE_OPEN_CREATE, so the file must already exist; RecipeDatabase creates
        // it before calling Fill.
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            Fail("open");
        }
    }
    // The caller must finalize the statements from Prepare before this runs; Fill does so.
    ~Sqlite() { sqlite3_close_v2(m_db); }
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    void Execute(const std::string& statement)
    {
        if (sqlite3_exec(m_db, statement.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            Fail(statement);
        }
    }
    // The returned statement belongs to the caller, who must call sqlite3_finalize on it.
    sqlite3_stmt* Prepare(const std::string& statement)
    {
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(m_db, statement.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
            Fail(statement);
        }
        return prepared;
    }
    // Only for statements that return no rows. The reset lets the statement be bound and run
    // again; bindings stay until they are replaced.
    void Step(sqlite3_stmt* statement)
    {
        if (sqlite3_step(statement) != SQLITE_DONE) {
            Fail(sqlite3_sql(statement));
        }
        sqlite3_reset(statement);
    }
    // Returns the first column of each row as text; both callers filter with "sql is not null".
    std::vector<std::string> Column(const std::string& statement)
    {
        std::vector<std::string> values;
        sqlite3_stmt* prepared = Prepare(statement);
        while (sqlite3_step(prepared) == SQLITE_ROW) {
            values.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(prepared, 0)));
        }
        sqlite3_finalize(prepared);
        return values;
    }

private:
    [[noreturn]] void Fail(const std::string& what)
    {
        std::fprintf(stderr, "benchmark database: %s: %s\n", what.c_str(), sqlite3_errmsg(m_db));
        std::exit(1);
    }

    sqlite3* m_db = nullptr;
};

// SQLite copies the text: a caller may pass one that ends with its statement, as the library's category does.
void BindText(sqlite3_stmt* statement, int position, const std::string& text)
{
    sqlite3_bind_text(statement, position, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

void Fill(const QString& path, int recipes)
{
    Sqlite db(path);
    // Turns off the journal and syncing for the bulk load. A negative cache_size is in KiB, so
    // -262144 gives a page cache of 256 MiB.
    db.Execute("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-262144");
    // The program's own indexes, kept aside while the rows go in and made again afterwards, which is
    // several times faster than keeping them up to date row by row.
    const std::vector<std::string> indexes =
        db.Column("select sql from sqlite_master where type='index' and sql is not null");
    // The same filter as the query above, so every dropped index has its create statement kept in
    // indexes.
    for (const std::string& name : db.Column("select name from sqlite_master where type='index' and sql is not null")) {
        db.Execute("DROP INDEX \"" + name + "\"");
    }
    // Puts every insert below in one transaction, which ends at the COMMIT after the 营养库 rows.
    db.Execute("BEGIN");

    std::string recipeInsert = "insert into 菜谱 (编号, 名称, 主料, 辅料, 调料, 烹饪方法, 健康提示";
    std::string placeholders = "?, ?, ?, ?, ?, ?, ?";
    // Adds one column and one placeholder for each RecipeNutrients entry, after the seven text
    // fields. The nutrient binds below start at position 8.
    for (const QString& column : RecipeNutrients()) {
        recipeInsert += ", " + column.toStdString();
        placeholders += ", ?";
    }
    recipeInsert += ") values (" + placeholders + ")";
    sqlite3_stmt* recipe = db.Prepare(recipeInsert);
    sqlite3_stmt* score =
        db.Prepare("insert into 排序 (编号, 名称, 卡路里, 麻辣, 养颜, 难易) values (?, ?, ?, ?, ?, ?)");
    sqlite3_stmt* favourite = db.Prepare("insert into 菜谱收藏 (名称) values (?)");

    // With a fixed seed, a given count always gives the same rows. The 营养库 rows are drawn after
    // the recipes from the same stream, so they also depend on the count.
    Random random(20090301);
    Recipe row;
    for (int i = 0; i < recipes; ++i) {
        MakeRecipe(random, row);
        sqlite3_bind_int(recipe, 1, i + 1);
        BindText(recipe, 2, row.name);
        BindText(recipe, 3, row.mainIngredients);
        BindText(recipe, 4, row.side);
        BindText(recipe, 5, row.seasonings);
        BindText(recipe, 6, row.method);
        BindText(recipe, 7, row.tip);
        // Binds all 31 values of nutrients at positions 8 and up. There must be one placeholder
        // for each of them, added per RecipeNutrients column above.
        for (std::size_t n = 0; n < row.nutrients.size(); ++n) {
            sqlite3_bind_double(recipe, int(8 + n), row.nutrients[n]);
        }
        db.Step(recipe);
        sqlite3_bind_int(score, 1, i + 1);
        BindText(score, 2, row.name);
        // 卡路里 takes the recipe's energy, nutrients[0].
        sqlite3_bind_double(score, 3, row.nutrients[0]);
        sqlite3_bind_int(score, 4, row.spiciness);
        sqlite3_bind_int(score, 5, row.beauty);
        sqlite3_bind_int(score, 6, row.difficulty);
        db.Step(score);
        // Marks recipes 0, 997, 1994 and so on as favourites, up to 100 of them. With 1,000
        // recipes only rows 0 and 997 qualify.
        if (i % 997 == 0 && i / 997 < 100) {
            BindText(favourite, 1, row.name);
            db.Step(favourite);
        }
    }

    // The library's columns in table order: 种类, 名称, 能量, 重量, five notes, then the other nutrients.
    std::string foodInsert = "insert into 营养库 values (?, ?, ?, ?, ?, ?, ?, ?, ?";
    // Nine placeholders for 种类 through the five notes, then one for each nutrient after 能量.
    for (qsizetype i = 1; i < RecipeNutrients().size(); ++i) {
        foodInsert += ", ?";
    }
    foodInsert += ")";
    sqlite3_stmt* food = db.Prepare(foodInsert);
    sqlite3_stmt* foodFavourite = db.Prepare("insert into 原料收藏 (名称) values (?)");
    // The nutrient library always has 1,500 rows, whatever the recipe count.
    for (int i = 0; i < 1500; ++i) {
        std::string name;
        Append(name, random.Pick(kIngredients));
        Append(name, random.Pick(kVarieties));
        BindText(food, 1, std::string(random.Pick(kCategories)));
        BindText(food, 2, name);
        sqlite3_bind_double(food, 3, double(random.Between(10, 900)));
        sqlite3_bind_double(food, 4, 100);
        const std::array<std::string, 5> notes{std::string(random.Pick(kNotes)), std::string(random.Pick(kNotes)),
                                               std::string(random.Pick(kNotes)), std::string(random.Pick(kNotes)),
                                               std::string(random.Pick(kNotes))};
        for (int n = 0; n < 5; ++n) {
            BindText(food, 5 + n, notes[std::size_t(n)]);
        }
        for (std::size_t n = 0; n < kNutrientRanges.size(); ++n) {
            // Uses a quarter of each recipe range, and binds from position 10, after the nine
            // leading fields.
            const double value = random.Uniform(kNutrientRanges[n].low, kNutrientRanges[n].high) / 4;
            sqlite3_bind_double(food, int(10 + n), double(std::int64_t(value * 10000)) / 10000);
        }
        db.Step(food);
        // Marks every thirtieth food as a favourite, 50 in all (0 to 1470).
        if (i % 30 == 0) {
            BindText(foodFavourite, 1, name);
            db.Step(foodFavourite);
        }
    }
    // Finalizes all five statements before COMMIT, and before the destructor closes the
    // connection.
    for (sqlite3_stmt* statement : {recipe, score, favourite, food, foodFavourite}) {
        sqlite3_finalize(statement);
    }
    db.Execute("COMMIT");
    // Builds the indexes again from their saved statements, over the committed rows.
    for (const std::string& index : indexes) {
        db.Execute(index);
    }
}

QString SchemaFingerprint()
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(SchemaStatements().join(u'\n').toUtf8());
    // Keeps the first 8 hex characters of a SHA-256 over the schema statements joined by newlines.
    // Any change to that text gives a new file name.
    return QString::fromLatin1(hash.result().toHex().left(8));
}

} // namespace

QString CacheDirectory()
{
    // The location is fixed when the program is built, by the POMVALE_BENCHMARK_CACHE macro.
    return QStringLiteral(POMVALE_BENCHMARK_CACHE);
}

QString RecipeDatabase(int recipes)
{
    QDir cache(CacheDirectory());
    cache.mkpath(u"."_s);
    const QString stem = u"recipes-%1-"_s.arg(recipes);
    // For example, recipes-1000-g<version>-<8 hex>.key.
    const QString name = stem + u"g%1-%2.key"_s.arg(kGeneratorVersion).arg(SchemaFingerprint());
    const QString path = cache.filePath(name);
    if (QFileInfo::exists(path)) {
        return path;
    }
    // Databases of an older generator or schema take a gigabyte each at the largest size; they go.
    for (const QString& stale : cache.entryList({stem + u"*"_s}, QDir::Files)) {
        cache.remove(stale);
    }
    QTextStream(stderr) << "Generating " << recipes << " recipes into " << path << " ...\n";
    QElapsedTimer timer;
    timer.start();
    // The database is built under another name and renamed only when complete, so a run cut short
    // never leaves a file at path that a later run would reuse.
    const QString partial = path + u".partial"_s;
    QFile::remove(partial);
    {
        // Scoped so that this connection closes before Fill opens the file on its own connection.
        Database database;
        if (!database.CreateDatabase(partial) || !CreateSchema(database)) {
            QTextStream(stderr) << "cannot create " << partial << "\n";
            std::exit(1);
        }
    }
    Fill(partial, recipes);
    if (!QFile::rename(partial, path)) {
        QTextStream(stderr) << "cannot rename " << partial << "\n";
        std::exit(1);
    }
    QTextStream(stderr) << "  done in " << timer.elapsed() / 1000.0 << " s\n";
    return path;
}

// Gives each recipe count its own folder under the cache, holding the database as mcm.key and,
// when program is given, the program under its own file name.
QString ProgramFolder(int recipes, const QString& program)
{
    const QString database = RecipeDatabase(recipes);
    QDir folder(QDir(CacheDirectory()).filePath(u"program-%1"_s.arg(recipes)));
    folder.mkpath(u"."_s);
    // Linked anew every time, so a rebuilt program or a regenerated database is always the one used.
    auto place = [&folder](const QString& source, const QString& name) {
        const QString target = folder.filePath(name);
        QFile::remove(target);
        // Tries a hard link first and falls back to a copy when linking fails, for example when
        // the two paths are on different file systems.
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
            QFile::copy(source, target);
        }
    };
    place(database, u"mcm.key"_s);
    // An empty program places only the database.
    if (!program.isEmpty()) {
        place(program, QFileInfo(program).fileName());
    }
    return folder.path();
}

} // namespace pomvale::bench
