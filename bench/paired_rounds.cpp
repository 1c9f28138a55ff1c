/*
 * Reserves room in five series up front and reports the median of each as a benchmark counter.
 */
#include "paired_rounds.h"

#include <algorithm>

namespace vemo_bench {
namespace {

// Works on a copy, so nth_element leaves the caller's order alone. Even counts give the upper
// middle: {1, 2, 3, 4} yields index 2, the 3.
double Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace

PairedRounds::PairedRounds(size_t mostRounds)
{
    for (std::vector<double> *series : {&callNs_, &flatNs_, &frameNs_, &xFlat_, &xFrame_}) {
        series->reserve(mostRounds);
    }
}

void PairedRounds::Report(benchmark::State &state)
{
    state.counters["ns_per_call"] = Median(callNs_);
    state.counters["flat_floor_ns"] = Median(flatNs_);
    // Taken from its own series, so it need not equal ns_per_call divided by flat_floor_ns.
    state.counters["x_flat_floor"] = Median(xFlat_);
    state.counters["baseline_ns"] = Median(frameNs_);
    state.counters["x_baseline"] = Median(xFrame_);
}

} // namespace vemo_bench
