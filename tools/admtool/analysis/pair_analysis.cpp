#include "analysis/pair_analysis.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "analysis/order_statistics.h"

namespace admtool {
namespace {

std::vector<size_t> StagesEarliestFirst(const StreamBursts &stream)
{
    std::vector<double> median_delay_ms(stream.stages.size(), 0.0);
    for (size_t s = 0; s < stream.stages.size(); ++s) {
        std::vector<double> delays_ms;
        for (const auto &burst : stream.bursts) {
            if (!std::isnan(burst.instant_ms[s])) {
                delays_ms.push_back(burst.instant_ms[s] - burst.anchor_ms);
            }
        }
        median_delay_ms[s] = delays_ms.empty() ? 0.0 : Median(std::move(delays_ms));
    }
    std::vector<size_t> order(stream.stages.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return median_delay_ms[a] < median_delay_ms[b]; });
    return order;
}

size_t FindStage(const StreamBursts &stream, const std::string &stage)
{
    const auto it = std::find(stream.stages.begin(), stream.stages.end(), stage);
    return static_cast<size_t>(it - stream.stages.begin());
}

PairResult MeasurePair(const StreamBursts &stream, size_t from, size_t to)
{
    PairResult pair;
    pair.from = StageTag{stream.handle, stream.stages[from]};
    pair.to = StageTag{stream.handle, stream.stages[to]};
    for (size_t b = 0; b < stream.bursts.size(); ++b) {
        const Burst &burst = stream.bursts[b];
        if (std::isnan(burst.instant_ms[from]) || std::isnan(burst.instant_ms[to])) {
            ++pair.missing;
            continue;
        }
        pair.times_ms.push_back(burst.instant_ms[from]);
        pair.burst_numbers.push_back(b + 1);
        pair.delays_ms.push_back(burst.instant_ms[to] - burst.instant_ms[from]);
    }
    pair.stats = SummariseDelays(pair.delays_ms);
    pair.trend = FindDelayTrend(pair.times_ms, pair.delays_ms);
    return pair;
}

const StreamBursts *FindStream(const std::vector<const StreamBursts *> &streams, int32_t handle)
{
    for (const auto *stream : streams) {
        if (stream->handle == handle) {
            return stream;
        }
    }
    return nullptr;
}

} // namespace

PairAnalysis AnalysePairs(const std::vector<const StreamBursts *> &streams, const PairRequest &request)
{
    PairAnalysis analysis;
    for (const auto &reference : request.references) {
        const StreamBursts *stream = FindStream(streams, reference.handle);
        if (stream == nullptr || FindStage(*stream, reference.stage) == stream->stages.size()) {
            analysis.errors.push_back("--ref " + reference.Text() + ": no detection of that stage in the input");
        }
    }
    for (const auto *stream : streams) {
        const std::vector<size_t> order = StagesEarliestFirst(*stream);
        size_t reference = order.front();
        for (const auto &wanted : request.references) {
            if (wanted.handle == stream->handle && FindStage(*stream, wanted.stage) < stream->stages.size()) {
                reference = FindStage(*stream, wanted.stage);
            }
        }
        for (const size_t stage : order) {
            if (stage != reference) {
                analysis.pairs.push_back(MeasurePair(*stream, reference, stage));
            }
        }
    }
    for (const auto &extra : request.extra_pairs) {
        // Named, not a structured binding: lambdas may not capture bindings before C++20.
        const auto &from = extra.first;
        const auto &to = extra.second;
        const bool listed = std::any_of(analysis.pairs.begin(), analysis.pairs.end(),
                                        [&](const PairResult &p) { return p.from == from && p.to == to; });
        if (listed) {
            continue;
        }
        const StreamBursts *stream = from.handle == to.handle ? FindStream(streams, from.handle) : nullptr;
        const size_t from_index = stream ? FindStage(*stream, from.stage) : 0;
        const size_t to_index = stream ? FindStage(*stream, to.stage) : 0;
        if (stream && from_index < stream->stages.size() && to_index < stream->stages.size()) {
            analysis.pairs.push_back(MeasurePair(*stream, from_index, to_index));
        } else {
            PairResult unknown;
            unknown.from = from;
            unknown.to = to;
            analysis.pairs.push_back(std::move(unknown));
        }
    }
    return analysis;
}

} // namespace admtool
