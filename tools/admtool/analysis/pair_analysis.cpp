/*
 * Measures how long bursts take from one stage to another. For each stream the detections are
 * regrouped by stage, the stages are sorted by median delay, and each is measured against the
 * stream's reference. Extra pairs not covered by that follow, measured by merging the two stages'
 * lists. Both ways fill parallel vectors of times, burst numbers and delays, and Summarise then
 * works from those.
 */
#include "analysis/pair_analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>

#include "analysis/order_statistics.h"

namespace admtool {
namespace {

struct Detection {
    size_t burst;  // index into the stream's bursts
    double instant_ms;
};

// Each stage's detections in burst order: one pass over the bursts.
std::vector<std::vector<Detection>> DetectionsByStage(const StreamBursts &stream)
{
    // Sized by the stream's stages, so a stage without detections keeps an empty list and the
    // indexes still match.
    std::vector<std::vector<Detection>> by_stage(stream.stages.size());
    for (size_t b = 0; b < stream.bursts.size(); ++b) {
        for (const auto &member : stream.bursts[b].members) {
            // The grouper keeps at most one member per stage in a burst, so burst indexes strictly
            // increase within each list. MeasureMerged depends on that.
            by_stage[member.stage].push_back(Detection{b, member.instant_ms});
        }
    }
    return by_stage;
}

// Delays are taken from each burst's anchor, which makes stages comparable even when they were
// seen in different bursts. A stage that runs ahead of the anchor has a negative median and sorts
// before it. The median keeps one outlier from moving a stage: 10, 12 and 50 ms count as 12.
std::vector<uint32_t> EarliestFirst(const StreamBursts &stream, const std::vector<std::vector<Detection>> &by_stage)
{
    std::vector<double> median_delay_ms(stream.stages.size(), 0.0);
    std::vector<double> delays_ms;
    for (size_t s = 0; s < by_stage.size(); ++s) {
        delays_ms.clear();
        for (const auto &d : by_stage[s]) {
            delays_ms.push_back(d.instant_ms - stream.bursts[d.burst].anchor_ms);
        }
        // Median needs a non-empty sample, hence the separate case.
        median_delay_ms[s] = delays_ms.empty() ? 0.0 : Median(delays_ms);
    }
    std::vector<uint32_t> order(stream.stages.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so stages with equal medians stay in index order and the result is repeatable.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return median_delay_ms[a] < median_delay_ms[b]; });
    return order;
}

PairResult NewPair(const StreamBursts &stream, uint32_t from, uint32_t to)
{
    PairResult pair;
    pair.from = StageTag{stream.handle, stream.stages[from]};
    pair.to = StageTag{stream.handle, stream.stages[to]};
    return pair;
}

// Call it once the vectors are filled. Each burst gives at most one delay, so the subtraction
// cannot wrap: 10 bursts with 7 delays leave 3 missing.
void Summarise(const StreamBursts &stream, PairResult &pair)
{
    pair.missing = stream.bursts.size() - pair.delays_ms.size();
    pair.stats = SummariseDelays(pair.delays_ms);
    pair.trend = FindDelayTrend(pair.times_ms, pair.delays_ms);
}

// `from_at`: the reference's instant per burst, NaN where it is missing.
PairResult MeasureFromReference(const StreamBursts &stream, uint32_t from, uint32_t to,
                                const std::vector<double> &from_at, const std::vector<Detection> &to_detections)
{
    PairResult pair = NewPair(stream, from, to);
    pair.from_reference = true;
    for (const auto &d : to_detections) {
        // A burst without the reference is skipped and ends up in the missing count. With the
        // reference at 1000 ms and the stage at 1012.5 ms the delay is 12.5 ms; a stage ahead of
        // the reference gives a negative one.
        if (!std::isnan(from_at[d.burst])) {
            pair.times_ms.push_back(from_at[d.burst]);
            pair.burst_numbers.push_back(stream.Number(d.burst));
            pair.delays_ms.push_back(d.instant_ms - from_at[d.burst]);
        }
    }
    Summarise(stream, pair);
    return pair;
}

PairResult MeasureMerged(const StreamBursts &stream, uint32_t from, uint32_t to, const std::vector<Detection> &a,
                         const std::vector<Detection> &b)
{
    PairResult pair = NewPair(stream, from, to);
    // Advances whichever list is behind until both stand at the same burst. Bursts 0, 2, 3 against
    // 1, 2, 3 skip 0 and then 1, and yield delays for 2 and 3.
    for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i].burst < b[j].burst) {
            ++i;
        } else if (b[j].burst < a[i].burst) {
            ++j;
        } else {
            pair.times_ms.push_back(a[i].instant_ms);
            pair.burst_numbers.push_back(stream.Number(a[i].burst));
            pair.delays_ms.push_back(b[j].instant_ms - a[i].instant_ms);
            ++i;
            ++j;
        }
    }
    Summarise(stream, pair);
    return pair;
}

} // namespace

std::vector<PairResult> AnalysePairs(const std::vector<const StreamBursts *> &streams, const PairRequest &request)
{
    std::map<int32_t, const std::string *> wanted;  // a live run gives one per stream
    for (const auto &reference : request.references) {
        // Points into the request, which outlives the map. If a handle is named twice, the last
        // reference wins.
        wanted[reference.handle] = &reference.stage;
    }
    std::vector<PairResult> pairs;
    for (const auto *stream : streams) {
        const auto by_stage = DetectionsByStage(*stream);
        const std::vector<uint32_t> order = EarliestFirst(*stream, by_stage);
        // Needs a stream with at least one stage. This earliest stage also remains the reference
        // when the one asked for is not in the stream.
        uint32_t reference = order.front();
        if (const auto asked = wanted.find(stream->handle); asked != wanted.end()) {
            reference = stream->FindStage(*asked->second).value_or(reference);
        }
        // Indexed by burst, so each stage finds the reference's instant directly instead of
        // searching for it.
        std::vector<double> reference_at(stream->bursts.size(), std::numeric_limits<double>::quiet_NaN());
        for (const auto &d : by_stage[reference]) {
            reference_at[d.burst] = d.instant_ms;
        }
        for (const uint32_t stage : order) {
            if (stage != reference) {
                pairs.push_back(MeasureFromReference(*stream, reference, stage, reference_at, by_stage[stage]));
            }
        }
    }
    for (const auto &[from, to] : request.extra_pairs) {
        // Results already appended by this loop are searched too, so an extra pair asked for twice
        // is reported once. The captures are initialised by name because C++17 lambdas cannot
        // capture structured bindings directly.
        const bool listed = std::any_of(pairs.begin(), pairs.end(), [&from = from, &to = to](const PairResult &p) {
            return p.from == from && p.to == to;
        });
        if (listed) {
            continue;
        }
        // Stages of different handles share no bursts, so such a pair has no stream and takes the
        // branch without delays.
        const StreamBursts *stream = from.handle == to.handle ? FindStream(streams, from.handle) : nullptr;
        const auto from_index = stream ? stream->FindStage(from.stage) : std::nullopt;
        const auto to_index = stream ? stream->FindStage(to.stage) : std::nullopt;
        if (from_index && to_index) {
            // A pair no stream lists is rare: its stream is walked again rather than every stream's lists kept.
            const auto by_stage = DetectionsByStage(*stream);
            pairs.push_back(MeasureMerged(*stream, *from_index, *to_index, by_stage[*from_index], by_stage[*to_index]));
        } else {
            // Keeps the tags so that the caller still finds the pair; its delays stay empty and
            // its missing count 0.
            PairResult unknown;
            unknown.from = from;
            unknown.to = to;
            pairs.push_back(std::move(unknown));
        }
    }
    return pairs;
}

} // namespace admtool
