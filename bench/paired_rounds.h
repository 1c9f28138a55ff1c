// A call timed against its two floors in rounds, one right after the other,
// so that a spell of load on the machine falls on all three alike: the
// ratios are taken round by round and their medians reported.
#ifndef VEMO_BENCH_PAIRED_ROUNDS_H
#define VEMO_BENCH_PAIRED_ROUNDS_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "bench_counters.h"

namespace vemo_bench {

class PairedRounds {
public:
    static constexpr int kCallsPerRound = 32;

    // Room for `mostRounds` rounds, so that recording allocates nothing;
    // rounds beyond are run but not recorded.
    explicit PairedRounds(size_t mostRounds);

    // Times kCallsPerRound calls of each, in this order.
    template <typename Call, typename FlatFloor, typename FrameFloor>
    void Round(Call &&call, FlatFloor &&flatFloor, FrameFloor &&frameFloor)
    {
        const double callNs = NsPerCall(kCallsPerRound, call);
        const double flatNs = NsPerCall(kCallsPerRound, flatFloor);
        const double frameNs = NsPerCall(kCallsPerRound, frameFloor);
        if (callNs_.size() < callNs_.capacity()) {
            callNs_.push_back(callNs);
            xFlat_.push_back(callNs / flatNs);
            xFrame_.push_back(callNs / frameNs);
            flatNs_.push_back(flatNs);
            frameNs_.push_back(frameNs);
        }
    }

    // The medians over the rounds: "ns_per_call", "flat_floor_ns" and
    // "x_flat_floor", "baseline_ns" and "x_baseline" (the per-frame floor).
    void Report(benchmark::State &state);

private:
    std::vector<double> callNs_;
    std::vector<double> flatNs_;
    std::vector<double> frameNs_;
    std::vector<double> xFlat_;
    std::vector<double> xFrame_;
};

} // namespace vemo_bench

#endif
