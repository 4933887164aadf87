// pomvale-benchmarks: the data layer against raw SQLite and, on a PostgreSQL server of its own, against raw libpq;
// refills of the recipe list against a bare list.
// The first run generates the benchmark databases into the build folder; later runs reuse them.
#include "app/chinesefonts.h"
#include "bench_data.h"
#include "pairs.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The refills paint into memory; no display is needed or used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    // As the program does, so its list draws in the faces it draws in.
    pomvale::InstallChineseFonts();
    pomvale::bench::RegisterDataBenchmarks();
    pomvale::bench::RegisterRefillBenchmarks();
    pomvale::bench::RegisterServerBenchmarks();
    const int result = pomvale::bench::RunWithRatioTable(argc, argv);
    pomvale::bench::CloseDataConnections();
    pomvale::bench::StopBenchmarkServer();
    return result;
}
