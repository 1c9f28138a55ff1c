#include "analysis/stream_grouper.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/order_statistics.h"
#include "analysis/period_inference.h"

namespace admtool {
namespace {

constexpr double kAssumedPeriodMs = 1000.0;
// A burst belongs to a stage's detection when their anchor times are this
// close: bursts are at least about a period apart, steps and drift are smaller.
constexpr double kJoinWindowPeriods = 0.4;
// The lag search tries bursts this many periods either side of the first detection.
constexpr double kLagSearchPeriods = 16.0;
// Two detections are the same one repeated when they are this close.
constexpr double kSameDetectionMs = 0.0005;

const double kMissing = std::numeric_limits<double>::quiet_NaN();

} // namespace

StreamGrouper::StreamGrouper(int32_t handle, std::optional<double> period_hint_ms) : period_ms_(period_hint_ms)
{
    result_.handle = handle;
}

size_t StreamGrouper::StageIndex(std::string_view stage)
{
    for (size_t i = 0; i < result_.stages.size(); ++i) {
        if (result_.stages[i] == stage) {
            return i;
        }
    }
    result_.stages.emplace_back(stage);
    tracks_.emplace_back();
    tracks_.front().locked = true;  // the anchor is its own reference
    for (auto &burst : result_.bursts) {
        burst.instant_ms.push_back(kMissing);
    }
    return result_.stages.size() - 1;
}

double StreamGrouper::Period() const { return period_ms_.value_or(kAssumedPeriodMs); }

void StreamGrouper::Add(size_t stage, double instant_ms)
{
    if (PeriodKnown()) {
        Place(stage, instant_ms);
        return;
    }
    held_back_.emplace_back(stage, instant_ms);
    InferPeriodFromHeldBack(false);
}

void StreamGrouper::InferPeriodFromHeldBack(bool final)
{
    std::vector<std::vector<double>> times_ms(result_.stages.size());
    for (const auto &[stage, instant_ms] : held_back_) {
        times_ms[stage].push_back(instant_ms);
    }
    const bool enough = std::any_of(times_ms.begin(), times_ms.end(),
                                    [](const auto &times) { return times.size() > kPeriodIntervals; });
    if (!final && !enough && held_back_.size() < kMaxHeldBack) {
        return;
    }
    period_ms_ = InferPeriodMs(times_ms);
    period_assumed_ = !period_ms_.has_value();
    const auto held = std::move(held_back_);
    held_back_.clear();
    for (const auto &[stage, instant_ms] : held) {
        Place(stage, instant_ms);
    }
}

void StreamGrouper::Place(size_t stage, double instant_ms)
{
    latest_ms_ = std::max(latest_ms_, instant_ms);
    StageTrack &track = tracks_[stage];
    if (track.locked) {
        Join(stage, instant_ms - track.delay_ms, instant_ms);
    } else {
        track.pending.push_back(instant_ms);
    }
    // A held-back stage may now have seen enough bursts go by to lock.
    for (size_t s = 1; s < tracks_.size(); ++s) {
        if (!tracks_[s].locked && tracks_[s].pending.size() >= kLockDetections) {
            TryLock(s, false);
        }
    }
}

size_t StreamGrouper::Nearest(double anchor_ms, double window_ms) const
{
    const auto &bursts = result_.bursts;
    const auto after = std::lower_bound(bursts.begin(), bursts.end(), anchor_ms,
                                        [](const Burst &b, double t) { return b.anchor_ms < t; });
    size_t best = bursts.size();
    double best_distance = window_ms;
    const auto consider = [&](std::vector<Burst>::const_iterator it) {
        const double distance = std::fabs(it->anchor_ms - anchor_ms);
        if (distance <= best_distance) {
            best_distance = distance;
            best = static_cast<size_t>(it - bursts.begin());
        }
    };
    if (after != bursts.begin()) {
        consider(after - 1);
    }
    if (after != bursts.end()) {
        consider(after);
    }
    return best;
}

void StreamGrouper::Join(size_t stage, double anchor_estimate_ms, double instant_ms)
{
    const size_t found = Nearest(anchor_estimate_ms, kJoinWindowPeriods * Period());
    if (found == result_.bursts.size()) {
        Burst burst;
        burst.anchor_ms = anchor_estimate_ms;
        burst.instant_ms.assign(result_.stages.size(), kMissing);
        burst.instant_ms[stage] = instant_ms;
        const auto at = std::upper_bound(result_.bursts.begin(), result_.bursts.end(), anchor_estimate_ms,
                                         [](double t, const Burst &b) { return t < b.anchor_ms; });
        result_.bursts.insert(at, std::move(burst));
        return;
    }
    Burst &burst = result_.bursts[found];
    double &slot = burst.instant_ms[stage];
    if (std::isnan(slot)) {
        slot = instant_ms;
        if (stage == 0) {
            burst.anchor_ms = instant_ms;  // was estimated from a stage that reported first
        } else {
            tracks_[stage].Follow(instant_ms - burst.anchor_ms);
        }
    } else if (std::fabs(slot - instant_ms) <= kSameDetectionMs) {
        ++counts_.duplicates;
    } else {
        ++counts_.extra;
        const double expected_ms = burst.anchor_ms + tracks_[stage].delay_ms;
        if (stage != 0 && std::fabs(instant_ms - expected_ms) < std::fabs(slot - expected_ms)) {
            slot = instant_ms;
        }
    }
}

void StreamGrouper::StageTrack::Follow(double matched_delay_ms)
{
    recent_delays_ms.push_back(matched_delay_ms);
    if (recent_delays_ms.size() > kTrackedDelays) {
        recent_delays_ms.pop_front();
    }
    delay_ms = Median(std::vector<double>(recent_delays_ms.begin(), recent_delays_ms.end()));
}

double StreamGrouper::LockDelayMs(const std::vector<double> &pending) const
{
    const double period_ms = Period();
    const double match_ms = std::min(20.0, 0.05 * period_ms);
    const auto &bursts = result_.bursts;
    size_t best_matched = 0;
    std::optional<double> best_delay_ms;
    for (const auto &candidate : bursts) {
        const double delay_ms = pending.front() - candidate.anchor_ms;
        if (std::fabs(delay_ms) > kLagSearchPeriods * period_ms) {
            continue;
        }
        size_t matched = 0;
        for (const double t : pending) {
            matched += Nearest(t - delay_ms, match_ms) != bursts.size() ? 1 : 0;
        }
        const bool better = matched > best_matched ||
                            (matched == best_matched && best_delay_ms && std::fabs(delay_ms) < std::fabs(*best_delay_ms));
        if (!best_delay_ms || better) {
            best_matched = matched;
            best_delay_ms = delay_ms;
        }
    }
    // No burst known near this stage's detections: they start their own.
    return best_delay_ms.value_or(0.0);
}

void StreamGrouper::TryLock(size_t stage, bool final)
{
    StageTrack &track = tracks_[stage];
    // Bursts of stages that run ahead of the anchor arrive up to a period later.
    if (!final && (track.pending.size() < kLockDetections || latest_ms_ < track.pending.back() + Period())) {
        return;
    }
    track.delay_ms = LockDelayMs(track.pending);
    track.locked = true;
    const auto pending = std::move(track.pending);
    track.pending.clear();
    for (const double instant_ms : pending) {
        Join(stage, instant_ms - tracks_[stage].delay_ms, instant_ms);
    }
}

void StreamGrouper::Finish()
{
    if (!PeriodKnown()) {
        InferPeriodFromHeldBack(true);
    }
    for (size_t s = 1; s < tracks_.size(); ++s) {
        if (!tracks_[s].locked) {
            TryLock(s, true);
        }
    }
}

} // namespace admtool
