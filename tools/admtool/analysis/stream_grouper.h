// Burst grouping for one io handle; BurstGrouper holds one per stream.
#ifndef ADMTOOL_ANALYSIS_STREAM_GROUPER_H
#define ADMTOOL_ANALYSIS_STREAM_GROUPER_H

#include <array>
#include <limits>
#include <functional>
#include <map>
#include <queue>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/burst_grouper.h"

namespace admtool {

// Bursts are keyed by their time at the anchor, the first stage seen. Every
// other stage is placed by its delay behind the anchor, which it learns
// ("locks") from its first detections: of all lags that put its first
// detection on a known burst, the one that puts most of the others on known
// bursts too wins; on a tie (a fixed period) the smallest lag. After that
// the delay is the median of the last kTrackedDelays matched ones, so slow
// drift and steps are followed while a single stray detection is not. When
// two detections of one stage fall on one burst, the one nearer the tracked
// delay stays.
//
// Read after the fact, a stage locks on kLockDetections detections; live,
// on those of one period, so that its bursts are handed on within about a
// period of their last detection.
//
// Live, beyond max_kept_stages the stage heard from least recently but the
// anchor makes way for a new one: it is no longer tracked at once, and its
// detections leave the kept bursts when as many have gone (or at Finish),
// in one pass that numbers the stages afresh.
class StreamGrouper {
public:
    static constexpr size_t kLockDetections = 8;
    // Detections held back to infer the period when no hint was given.
    static constexpr size_t kPeriodIntervals = 8;
    static constexpr size_t kMaxHeldBack = 4096;

    StreamGrouper(int32_t handle, const GroupingOptions &options);

    uint32_t StageIndex(std::string_view stage);
    void Add(uint32_t stage, double instant_ms);
    void Finish();
    void TakeCompleted(std::optional<double> now_ms, std::vector<CompletedBurst> &out);

    const StreamBursts &Bursts() const { return result_; }
    const GroupingCounts &Counts() const { return counts_; }
    std::optional<double> PeriodMs() const { return period_ms_; }

private:
    static constexpr size_t kTrackedDelays = 5;

    struct StageTrack {
        bool locked = false;
        double delay_ms = 0.0;  // behind the anchor
        std::array<double, kTrackedDelays> recent_delays_ms{};  // the last matched ones, a ring
        size_t recent_count = 0;
        std::vector<double> pending;  // detections waiting for the lock
        std::optional<double> last_ms;  // the latest detection, for the period's intervals
        size_t detections = 0;
        bool in_handed_on = false;  // live: reported one of the bursts handed on
        bool dropped = false;       // made way for a newer stage; its slot goes at the next compaction

        void Follow(double matched_delay_ms);
    };

    // When a stage may lock; checked again then, as more detections may have come.
    struct LockCheck {
        double ready_at_ms;
        uint32_t stage;
        bool operator>(const LockCheck &other) const { return ready_at_ms > other.ready_at_ms; }
    };

    bool PeriodKnown() const { return period_ms_.has_value() || period_assumed_; }
    void NoteInterval(uint32_t stage, double instant_ms);
    void InferPeriod();
    void PlaceHeldBack();
    void Place(uint32_t stage, double instant_ms);
    double ReadyAtMs(const StageTrack &track) const;
    void LockReadyStages(double now_ms);
    void Lock(uint32_t stage);
    double LockDelayMs(const std::vector<double> &pending) const;
    void Join(uint32_t stage, double anchor_estimate_ms, double instant_ms);
    // Index of the burst nearest `anchor_ms` within `window_ms`, or size().
    size_t Nearest(double anchor_ms, double window_ms) const;
    bool Complete(const Burst &burst, double now_ms) const;
    double Period() const;
    void DropLeastRecentStage();
    // Removes the dropped stages' slots and detections, numbering the others afresh.
    void Compact();

    bool live_;
    size_t max_kept_bursts_;
    size_t max_kept_stages_;
    size_t dropped_slots_ = 0;  // stages dropped since the last compaction
    StreamBursts result_;
    GroupingCounts counts_;
    std::optional<double> period_ms_;
    bool period_assumed_ = false;  // no interval seen: a default period stands in
    bool period_refined_;          // no more intervals are needed
    std::vector<double> intervals_ms_;
    std::map<std::string, uint32_t, std::less<>> stage_index_;
    std::vector<StageTrack> tracks_;
    std::priority_queue<LockCheck, std::vector<LockCheck>, std::greater<LockCheck>> lock_queue_;
    size_t unlocked_detections_ = 0;
    std::vector<std::pair<uint32_t, double>> held_back_;  // until the period is known
    size_t handed_on_ = 0;         // live: bursts before this index are handed on
    size_t stages_handed_on_ = 0;  // live: stages with in_handed_on
    double latest_ms_ = -std::numeric_limits<double>::infinity();
};

} // namespace admtool

#endif
