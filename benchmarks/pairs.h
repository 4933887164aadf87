#pragma once

#include <benchmark/benchmark.h>
#include <functional>
#include <string>
#include <vector>

namespace pomvale::bench {

// Each iteration of a pair benchmark times the program's way and the baseline's way of doing the same work,
// one right after the other and taking turns at going first, so both meet the same machine state. The medians
// of all iterations become the counters program, baseline (both in `unit`) and ratio.
class PairTimer
{
public:
    enum class Clock
    {
        // The CPU time of this thread, not the wall clock: the machine is shared, and another process's burst
        // must not land on one side of a pair only. Everything timed here runs on this thread.
        Thread,
        // The wall clock, for work done mostly by another process (a database server) on this one's behalf.
        Wall,
    };

    // `unit`: "s", "ms" or "us"; `perCall`: how many operations one timed call does (the counters are per operation).
    explicit PairTimer(const char* unit = "ms", double perCall = 1, Clock clock = Clock::Thread)
        : m_unit(unit)
        , m_perCall(perCall)
        , m_clock(clock)
    {}

    template <typename Program, typename Baseline> void Sample(Program&& program, Baseline&& baseline)
    {
        const bool programFirst = m_program.size() % 2 == 0;
        if (programFirst) {
            m_program.push_back(Time(program));
        }
        m_baseline.push_back(Time(baseline));
        if (!programFirst) {
            m_program.push_back(Time(program));
        }
    }

    // For work timed elsewhere, in seconds per call.
    void Record(double program, double baseline)
    {
        m_program.push_back(program);
        m_baseline.push_back(baseline);
    }

    // Sets the counters; call once, after the benchmark loop.
    void Report(benchmark::State& state) const;

    static double Median(std::vector<double> values);

private:
    double Seconds() const;

    template <typename Work> double Time(Work& work) const
    {
        const double start = Seconds();
        work();
        return Seconds() - start;
    }

    std::string m_unit;
    double m_perCall;
    Clock m_clock;
    std::vector<double> m_program;
    std::vector<double> m_baseline;
};

// An upper bound on one counter, judged in the closing table beside the ratio.
struct Limit
{
    std::string counter;
    double maximum;
};

// Registers a benchmark whose ratio counter is judged against `target` (none when 0) in the closing table;
// `what` says in a few words what is measured; the closing table shows it beside the ratio.
benchmark::internal::Benchmark* RegisterPair(const std::string& name, const std::string& what, double target,
                                             std::function<void(benchmark::State&)> body,
                                             std::vector<Limit> limits = {});

// Runs the registered benchmarks with the usual console output, then prints every ratio against its target.
int RunWithRatioTable(int argc, char** argv);

} // namespace pomvale::bench
