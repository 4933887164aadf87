#include "pairs.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <utility>

namespace pomvale::bench {

namespace {

struct Target
{
    std::string what;
    double ratio;
    std::vector<Limit> limits;
};

std::map<std::string, Target>& Targets()
{
    static std::map<std::string, Target> targets;
    return targets;
}

struct Row
{
    std::string name;
    std::map<std::string, double> counters;
};

// The usual console output, keeping every run's counters for the table at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            Row row{run.run_name.function_name, {}};
            for (const auto& [name, counter] : run.counters) {
                row.counters[name] = counter.value;
            }
            m_rows.push_back(row);
        }
    }

    void Finalize() override
    {
        benchmark::ConsoleReporter::Finalize();
        std::printf("\n%-40s %12s %12s %8s %7s  %s\n", "benchmark", "program", "baseline", "ratio", "target", "");
        int missed = 0;
        for (const Row& row : m_rows) {
            const auto ratio = row.counters.find("ratio");
            if (ratio == row.counters.end()) {
                continue;
            }
            std::string unit = "ms";
            double program = 0;
            double baseline = 0;
            for (const auto& [name, value] : row.counters) {
                if (name.rfind("program_", 0) == 0 && name.find("MB") == std::string::npos) {
                    program = value;
                    unit = name.substr(8);
                } else if (name.rfind("baseline_", 0) == 0 && name.find("MB") == std::string::npos) {
                    baseline = value;
                }
            }
            const auto target = Targets().find(row.name);
            const bool judged = target != Targets().end() && target->second.ratio > 0;
            const bool met = !judged || ratio->second <= target->second.ratio;
            missed += met ? 0 : 1;
            char limit[16] = "-";
            if (judged) {
                std::snprintf(limit, sizeof limit, "%.2fx", target->second.ratio);
            }
            std::printf("%-40s %9.3f %-2s %9.3f %-2s %7.2fx %7s  %-6s %s\n", row.name.c_str(), program, unit.c_str(),
                        baseline, unit.c_str(), ratio->second, limit, judged ? (met ? "met" : "MISSED") : "",
                        target != Targets().end() ? target->second.what.c_str() : "");
            if (target == Targets().end()) {
                continue;
            }
            for (const Limit& bound : target->second.limits) {
                const auto value = row.counters.find(bound.counter);
                const bool within = value != row.counters.end() && value->second <= bound.maximum;
                missed += within ? 0 : 1;
                std::printf("%-40s %9.3f %-2s %12s %8s %7.4g  %-6s %s\n", ("  " + bound.counter).c_str(),
                            value != row.counters.end() ? value->second : 0.0, "", "", "", bound.maximum,
                            within ? "met" : "MISSED", "");
            }
        }
        std::printf("%d figure%s over target\n", missed, missed == 1 ? "" : "s");
    }

private:
    std::vector<Row> m_rows;
};

} // namespace

double PairTimer::Seconds() const
{
    timespec now{};
    clock_gettime(m_clock == Clock::Thread ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double PairTimer::Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PairTimer::Report(benchmark::State& state) const
{
    const double scale = (m_unit == "us" ? 1e6 : m_unit == "ms" ? 1e3 : 1) / m_perCall;
    const double program = Median(m_program) * scale;
    const double baseline = Median(m_baseline) * scale;
    state.counters["program_" + m_unit] = program;
    state.counters["baseline_" + m_unit] = baseline;
    state.counters["ratio"] = baseline > 0 ? program / baseline : 0;
}

benchmark::internal::Benchmark* RegisterPair(const std::string& name, const std::string& what, double target,
                                             std::function<void(benchmark::State&)> body, std::vector<Limit> limits)
{
    Targets()[name] = {what, target, std::move(limits)};
    return benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) { body(state); })
        ->Unit(benchmark::kMillisecond);
}

int RunWithRatioTable(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace pomvale::bench
