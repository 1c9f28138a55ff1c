// Durations of single calls, for the tails of their distribution: a
// percentile over a benchmark run's samples.
#ifndef VEMO_BENCH_LATENCY_SAMPLES_H
#define VEMO_BENCH_LATENCY_SAMPLES_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "bench_counters.h"

namespace vemo_bench {

class LatencySamples {
public:
    // Room for `calls` samples, so that recording allocates nothing.
    explicit LatencySamples(size_t calls) { ns_.reserve(calls); }

    // Times `call` and keeps its duration.
    template <typename Call>
    void Time(Call &&call)
    {
        const auto start = SteadyClock::now();
        call();
        ns_.push_back(std::chrono::duration<double, std::nano>(SteadyClock::now() - start).count());
    }

    // The q-quantile (0.5: median, 0.999: p99.9) in microseconds; sorts the samples.
    double QuantileUs(double q);

    // "<prefix>_p50_us", "<prefix>_p99_us", "<prefix>_p999_us" and "<prefix>_max_us".
    void Report(benchmark::State &state, const std::string &prefix);

private:
    std::vector<double> ns_;
};

} // namespace vemo_bench

#endif
