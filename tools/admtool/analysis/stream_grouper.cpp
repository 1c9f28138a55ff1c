#include "analysis/stream_grouper.h"

#include <algorithm>
#include <cmath>

#include "analysis/order_statistics.h"
#include "vemoadm/vemo_adm.h"

namespace admtool {
namespace {

constexpr double kAssumedPeriodMs = 1000.0;
// Intervals shorter than this are not burst periods: the library needs more
// than its report delay of quiet to end a burst, so closer detections are
// duplicates.
constexpr double kShortestPeriodMs = ADM_REPORT_DELAY_MS;
// A burst belongs to a stage's detection when their anchor times are this
// close: bursts are at least about a period apart, steps and drift are smaller.
constexpr double kJoinWindowPeriods = 0.4;
// The lag search tries bursts this many periods either side of the first detection.
constexpr double kLagSearchPeriods = 16.0;
// Two detections are the same one repeated when they are this close.
constexpr double kSameDetectionMs = 0.0005;
// A burst's members are reserved for up to this many stages at once.
constexpr size_t kReservedMembers = 16;

double LatestOf(const Burst &burst)
{
    double latest = burst.anchor_ms;
    for (const auto &member : burst.members) {
        latest = std::max(latest, member.instant_ms);
    }
    return latest;
}

} // namespace

StreamGrouper::StreamGrouper(int32_t handle, const GroupingOptions &options)
    : live_(options.live), max_kept_bursts_(options.max_kept_bursts), period_ms_(options.period_hint_ms),
      period_refined_(options.period_hint_ms.has_value())
{
    result_.handle = handle;
}

uint32_t StreamGrouper::StageIndex(std::string_view stage)
{
    const auto it = stage_index_.find(stage);
    if (it != stage_index_.end()) {
        return it->second;
    }
    const auto index = static_cast<uint32_t>(result_.stages.size());
    result_.stages.emplace_back(stage);
    stage_index_.emplace(result_.stages.back(), index);
    tracks_.emplace_back();
    tracks_.front().locked = true;  // the anchor is its own reference
    return index;
}

double StreamGrouper::Period() const { return period_ms_.value_or(kAssumedPeriodMs); }

void StreamGrouper::Add(uint32_t stage, double instant_ms)
{
    NoteInterval(stage, instant_ms);
    if (PeriodKnown()) {
        Place(stage, instant_ms);
        return;
    }
    held_back_.emplace_back(stage, instant_ms);
    const bool enough = live_ ? !intervals_ms_.empty()
                              : tracks_[stage].detections > kPeriodIntervals || held_back_.size() >= kMaxHeldBack;
    if (enough) {
        InferPeriod();
        PlaceHeldBack();
    }
}

// Intervals between a stage's detections, for the period: read after the
// fact, those of the detections held back; live, also the first ones after,
// so that the period settles on more than one interval.
void StreamGrouper::NoteInterval(uint32_t stage, double instant_ms)
{
    StageTrack &track = tracks_[stage];
    if (track.last_ms && instant_ms - *track.last_ms > kSameDetectionMs) {
        ++result_.intervals;
        result_.short_intervals += instant_ms - *track.last_ms < kShortestPeriodMs ? 1 : 0;
    }
    if (track.last_ms && instant_ms - *track.last_ms >= kShortestPeriodMs && !period_refined_) {
        intervals_ms_.push_back(instant_ms - *track.last_ms);
        if (PeriodKnown()) {
            InferPeriod();
        }
    }
    track.last_ms = instant_ms;
    ++track.detections;
}

void StreamGrouper::InferPeriod()
{
    if (intervals_ms_.empty()) {
        period_assumed_ = true;
        return;
    }
    period_ms_ = Median(intervals_ms_);
    period_assumed_ = false;
    // Read after the fact the first estimate stands; live, it is refined
    // until it rests on as many intervals.
    period_refined_ = !live_ || intervals_ms_.size() >= kPeriodIntervals;
}

void StreamGrouper::PlaceHeldBack()
{
    const auto held = std::move(held_back_);
    held_back_.clear();
    for (const auto &[stage, instant_ms] : held) {
        Place(stage, instant_ms);
    }
}

void StreamGrouper::Place(uint32_t stage, double instant_ms)
{
    latest_ms_ = std::max(latest_ms_, instant_ms);
    StageTrack &track = tracks_[stage];
    if (track.locked) {
        Join(stage, instant_ms - track.delay_ms, instant_ms);
    } else {
        track.pending.push_back(instant_ms);
        // Read after the fact a stage locks on kLockDetections detections,
        // live on its first period's.
        if (live_ ? track.pending.size() == 1 : track.pending.size() == kLockDetections) {
            lock_queue_.push(LockCheck{ReadyAtMs(track), stage});
        }
        ++unlocked_detections_;
    }
    LockReadyStages(latest_ms_);
}

// A period after the detections it locks on, so that the bursts of stages
// that run ahead of the anchor, which arrive up to a period later, are known.
double StreamGrouper::ReadyAtMs(const StageTrack &track) const
{
    return (live_ ? track.pending.front() : track.pending[kLockDetections - 1]) + Period();
}

void StreamGrouper::LockReadyStages(double now_ms)
{
    while (!lock_queue_.empty() && lock_queue_.top().ready_at_ms <= now_ms) {
        const uint32_t stage = lock_queue_.top().stage;
        lock_queue_.pop();
        const StageTrack &track = tracks_[stage];
        if (track.locked) {
            continue;
        }
        if (ReadyAtMs(track) <= now_ms) {
            Lock(stage);
        } else {
            lock_queue_.push(LockCheck{ReadyAtMs(track), stage});  // more detections came since
        }
    }
}

size_t StreamGrouper::Nearest(double anchor_ms, double window_ms) const
{
    const auto &bursts = result_.bursts;
    // Most detections belong to one of the latest bursts.
    auto after = bursts.end();
    if (!bursts.empty() && bursts.back().anchor_ms >= anchor_ms) {
        after = bursts.size() >= 2 && bursts[bursts.size() - 2].anchor_ms < anchor_ms
                    ? bursts.end() - 1
                    : std::lower_bound(bursts.begin(), bursts.end(), anchor_ms,
                                       [](const Burst &b, double t) { return b.anchor_ms < t; });
    }
    size_t best = bursts.size();
    double best_distance = window_ms;
    const auto consider = [&](const std::deque<Burst>::const_iterator &it) {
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

void StreamGrouper::Join(uint32_t stage, double anchor_estimate_ms, double instant_ms)
{
    auto &bursts = result_.bursts;
    const size_t found = Nearest(anchor_estimate_ms, kJoinWindowPeriods * Period());
    if (found == bursts.size()) {
        const auto at = bursts.empty() || anchor_estimate_ms >= bursts.back().anchor_ms
                            ? bursts.end()
                            : std::upper_bound(bursts.begin(), bursts.end(), anchor_estimate_ms,
                                               [](double t, const Burst &b) { return t < b.anchor_ms; });
        if (static_cast<size_t>(at - bursts.begin()) < handed_on_) {
            ++counts_.late;
            return;
        }
        Burst burst;
        burst.anchor_ms = anchor_estimate_ms;
        burst.members.reserve(std::min(result_.stages.size(), kReservedMembers));
        burst.members.push_back(StageInstant{stage, instant_ms});
        bursts.insert(at, std::move(burst));
        return;
    }
    if (found < handed_on_) {
        ++counts_.late;
        return;
    }
    Burst &burst = bursts[found];
    double *slot = burst.InstantOf(stage);
    if (slot == nullptr) {
        burst.members.push_back(StageInstant{stage, instant_ms});
        if (stage == 0) {
            burst.anchor_ms = instant_ms;  // was estimated from a stage that reported first
        } else {
            tracks_[stage].Follow(instant_ms - burst.anchor_ms);
        }
    } else if (std::fabs(*slot - instant_ms) <= kSameDetectionMs) {
        ++counts_.duplicates;
    } else {
        ++counts_.extra;
        const double expected_ms = burst.anchor_ms + tracks_[stage].delay_ms;
        if (stage != 0 && std::fabs(instant_ms - expected_ms) < std::fabs(*slot - expected_ms)) {
            *slot = instant_ms;
        }
    }
}

void StreamGrouper::StageTrack::Follow(double matched_delay_ms)
{
    recent_delays_ms[recent_count % kTrackedDelays] = matched_delay_ms;
    ++recent_count;
    delay_ms = SmallMedian(recent_delays_ms, std::min(recent_count, kTrackedDelays));
}

double StreamGrouper::LockDelayMs(const std::vector<double> &pending) const
{
    const double period_ms = Period();
    const double match_ms = std::min(20.0, 0.05 * period_ms);
    const auto &bursts = result_.bursts;
    const double first_ms = pending.front();
    size_t best_matched = 0;
    std::optional<double> best_delay_ms;
    auto candidate = std::lower_bound(bursts.begin(), bursts.end(), first_ms - kLagSearchPeriods * period_ms,
                                      [](const Burst &b, double t) { return b.anchor_ms < t; });
    for (; candidate != bursts.end() && candidate->anchor_ms <= first_ms + kLagSearchPeriods * period_ms; ++candidate) {
        const double delay_ms = first_ms - candidate->anchor_ms;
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

void StreamGrouper::Lock(uint32_t stage)
{
    StageTrack &track = tracks_[stage];
    track.delay_ms = LockDelayMs(track.pending);
    track.locked = true;
    const auto pending = std::move(track.pending);
    track.pending.clear();
    unlocked_detections_ -= pending.size();
    for (const double instant_ms : pending) {
        Join(stage, instant_ms - tracks_[stage].delay_ms, instant_ms);
    }
}

void StreamGrouper::Finish()
{
    if (!PeriodKnown()) {
        InferPeriod();
        PlaceHeldBack();
    }
    for (uint32_t s = 1; s < tracks_.size(); ++s) {
        if (!tracks_[s].locked && !tracks_[s].pending.empty()) {
            Lock(s);
        }
    }
}

bool StreamGrouper::Complete(const Burst &burst, double now_ms) const
{
    if (stages_handed_on_ > 0) {
        size_t seen = 0;
        for (const auto &member : burst.members) {
            seen += tracks_[member.stage].in_handed_on ? 1 : 0;
        }
        if (seen == stages_handed_on_) {
            return true;
        }
    }
    return now_ms >= LatestOf(burst) + Period();
}

void StreamGrouper::TakeCompleted(std::optional<double> now_ms, std::vector<CompletedBurst> &out)
{
    const double now = std::max(now_ms.value_or(latest_ms_), latest_ms_);
    // A stream that never gave an interval: its only bursts wait no longer than a period.
    if (!PeriodKnown() && !held_back_.empty() && now >= held_back_.front().second + kAssumedPeriodMs) {
        InferPeriod();
        PlaceHeldBack();
    }
    LockReadyStages(now);
    // An unlocked stage's detections may still belong to any burst not yet handed on.
    if (!PeriodKnown() || unlocked_detections_ > 0) {
        return;
    }
    auto &bursts = result_.bursts;
    while (bursts.size() > max_kept_bursts_ && handed_on_ > 0) {
        bursts.pop_front();
        ++result_.dropped_bursts;
        --handed_on_;
    }
    for (; handed_on_ < bursts.size() && Complete(bursts[handed_on_], now); ++handed_on_) {
        const Burst &burst = bursts[handed_on_];
        for (const auto &member : burst.members) {
            StageTrack &track = tracks_[member.stage];
            stages_handed_on_ += track.in_handed_on ? 0 : 1;
            track.in_handed_on = true;
        }
        out.push_back(CompletedBurst{&result_, &burst, result_.Number(handed_on_)});
    }
}

} // namespace admtool
