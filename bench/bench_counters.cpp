/*
 * Turns elapsed time into per-call figures and ratios, and collects baseline figures under a mutex
 * so that runs on several threads can share them.
 */
#include "bench_counters.h"

#include <algorithm>

namespace vemo_bench {

double NsPerCallSince(SteadyClock::time_point start, uint64_t calls)
{
    const std::chrono::duration<double, std::nano> elapsed = SteadyClock::now() - start;
    return calls == 0 ? 0.0 : elapsed.count() / static_cast<double>(calls);
}

void ReportAgainstBaseline(benchmark::State &state, double nsPerCall, double baselineNs)
{
    state.counters["ns_per_call"] = nsPerCall;
    state.counters["baseline_ns"] = baselineNs;
    state.counters["x_baseline"] = baselineNs > 0 ? nsPerCall / baselineNs : 0.0;
}

void RecordedBaseline::Record(double value, uint64_t iterations)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Trial runs of 1 and 100 iterations are dropped once a run of 1000 arrives; further runs of
    // 1000 add to its figure.
    if (iterations < iterations_) {
        return;
    }
    if (iterations > iterations_) {
        iterations_ = iterations;
        values_.clear();
    }
    values_.push_back(value);
}

bool RecordedBaseline::Median(double &value) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (values_.empty()) {
        return false;
    }
    std::vector<double> sorted = values_;
    std::sort(sorted.begin(), sorted.end());
    // With an even number of values this takes the upper middle one: the third smallest of four.
    value = sorted[sorted.size() / 2];
    return true;
}

} // namespace vemo_bench
