// Timing and the counters every benchmark reports beside Google Benchmark's
// own time: nanoseconds per call and the ratio to a baseline measured in the
// same run of the binary.
#ifndef VEMO_BENCH_COUNTERS_H
#define VEMO_BENCH_COUNTERS_H

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vemo_bench {

using SteadyClock = std::chrono::steady_clock;

double NsPerCallSince(SteadyClock::time_point start, uint64_t calls);

// Nanoseconds per call of `call`, timed over `calls` calls.
template <typename Call>
double NsPerCall(uint64_t calls, Call &&call)
{
    const auto start = SteadyClock::now();
    for (uint64_t i = 0; i < calls; ++i) {
        call();
    }
    return NsPerCallSince(start, calls);
}

// "ns_per_call", "baseline_ns" and "x_baseline" (ns_per_call / baseline_ns).
void ReportAgainstBaseline(benchmark::State &state, double nsPerCall, double baselineNs);

// A baseline that is a benchmark of its own (one detector, one thread): the
// runs that measure it record their figure, the runs compared with it read
// the median of what was recorded so far. Google Benchmark runs a family's
// arguments in order, so the baseline's repetitions come first. It also calls
// the function for trial runs while it settles the iteration count: only the
// runs with the most iterations, the reported ones, count.
class RecordedBaseline {
public:
    void Record(double value, uint64_t iterations);
    // False when no run recorded one (filtered out).
    bool Median(double &value) const;

private:
    mutable std::mutex mutex_;
    uint64_t iterations_ = 0;
    std::vector<double> values_;  // of runs with iterations_ iterations
};

} // namespace vemo_bench

#endif
