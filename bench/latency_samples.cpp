/*
 * Sorts recorded nanosecond durations and reports chosen quantiles in microseconds as benchmark
 * counters.
 */
#include "latency_samples.h"

#include <algorithm>
#include <cmath>

namespace vemo_bench {

double LatencySamples::QuantileUs(double q)
{
    if (ns_.empty()) {
        return 0;
    }
    std::sort(ns_.begin(), ns_.end());
    // Nearest rank: five samples at q = 0.5 give ceil(2.5) = 3, so index 2. Raising rank 0 to 1
    // keeps the index from wrapping below zero.
    const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(ns_.size())));
    return ns_[std::min(ns_.size(), std::max<size_t>(rank, 1)) - 1] / 1000.0;
}

void LatencySamples::Report(benchmark::State &state, const std::string &prefix)
{
    state.counters[prefix + "_p50_us"] = QuantileUs(0.5);
    state.counters[prefix + "_p99_us"] = QuantileUs(0.99);
    state.counters[prefix + "_p999_us"] = QuantileUs(0.999);
    state.counters[prefix + "_max_us"] = QuantileUs(1.0);
}

} // namespace vemo_bench
