/*
 * Counts bursts per stream and delays per stage pair, and derives each pair's missing bursts on
 * reading.
 */
#include "analysis/live_metrics.h"

namespace admtool {

void LiveMetrics::Add(const CompletedBurst &completed, const std::vector<LiveDelay> &delays)
{
    // Counted even when the burst has no delays, so that Pairs can tell what is missing: 10 bursts
    // and 7 delays leave 3.
    ++bursts_[completed.stream->handle];
    for (const auto &delay : delays) {
        auto [at, added] = pairs_.try_emplace({delay.from.handle, delay.from.stage, delay.to.stage});
        if (added) {
            at->second.from = delay.from;
            at->second.to = delay.to;
        }
        at->second.delays.Add(delay.delay_ms);
    }
}

std::vector<PairMetrics> LiveMetrics::Pairs() const
{
    std::vector<PairMetrics> out;
    out.reserve(pairs_.size());
    for (const auto &[key, pair] : pairs_) {
        out.push_back(pair);
        out.back().missing = bursts_.at(pair.from.handle) - pair.delays.Count();
    }
    return out;
}

} // namespace admtool
