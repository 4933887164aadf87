#include "data/database.h"
#include "data/schema.h"
#include "data/valueconv.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace pomvale;

namespace {

void BM_NumberToText(benchmark::State& state)
{
    double value = 0.00017;
    for (auto _ : state) {
        benchmark::DoNotOptimize(NumberToText(value));
        value += 1.37;
    }
}
BENCHMARK(BM_NumberToText);

// The full recipe list: the walk every list fill makes, over a library far larger than the starter one.
void BM_WalkRecipeNames(benchmark::State& state)
{
    QTemporaryDir directory;
    Database database;
    database.CreateDatabase(directory.filePath(u"mcm.key"_s));
    CreateSchema(database);
    {
        ScopedTransaction transaction(database);
        for (int i = 0; i < state.range(0); ++i) {
            database.ExecuteStatement(u"insert into 排序 (名称, 卡路里) values (?, ?)"_s,
                                      {u"菜谱%1"_s.arg(i), double(i % 700)});
        }
        transaction.Commit();
    }
    for (auto _ : state) {
        QStringList names;
        ResultSet result = database.RunQuery(u"select 名称 from 排序 ORDER BY 卡路里 DESC"_s);
        for (result.MoveFirst(); !result.IsAfterLast(); result.MoveNext()) {
            names << ValueToText(result.ReadField(1));
        }
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_WalkRecipeNames)->Arg(1000)->Arg(10000);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
