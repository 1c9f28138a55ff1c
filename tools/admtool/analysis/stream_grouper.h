// Burst grouping for one io handle; BurstGrouper holds one per stream.
#ifndef ADMTOOL_ANALYSIS_STREAM_GROUPER_H
#define ADMTOOL_ANALYSIS_STREAM_GROUPER_H

#include <deque>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/burst_grouper.h"

namespace admtool {

// Bursts are keyed by their time at the anchor, the first stage seen. Every
// other stage is placed by its delay behind the anchor, which it learns
// ("locks") from its first kLockDetections: of all lags that put its first
// detection on a known burst, the one that puts most of the others on known
// bursts too wins; on a tie (a fixed period) the smallest lag. After that
// the delay is the median of the last kTrackedDelays matched ones, so slow
// drift and steps are followed while a single stray detection is not. When
// two detections of one stage fall on one burst, the one nearer the tracked
// delay stays.
class StreamGrouper {
public:
    static constexpr size_t kLockDetections = 8;
    // Detections held back to infer the period when no hint was given.
    static constexpr size_t kPeriodIntervals = 8;
    static constexpr size_t kMaxHeldBack = 4096;

    StreamGrouper(int32_t handle, std::optional<double> period_hint_ms);

    size_t StageIndex(std::string_view stage);
    void Add(size_t stage, double instant_ms);
    void Finish();

    const StreamBursts &Bursts() const { return result_; }
    const GroupingCounts &Counts() const { return counts_; }
    std::optional<double> PeriodMs() const { return period_ms_; }

private:
    static constexpr size_t kTrackedDelays = 5;

    struct StageTrack {
        bool locked = false;
        double delay_ms = 0.0;              // behind the anchor
        std::deque<double> recent_delays_ms;  // the last matched ones
        std::vector<double> pending;        // detections waiting for the lock

        void Follow(double matched_delay_ms);
    };

    bool PeriodKnown() const { return period_ms_.has_value() || period_assumed_; }
    void InferPeriodFromHeldBack(bool final);
    void Place(size_t stage, double instant_ms);
    void Join(size_t stage, double anchor_estimate_ms, double instant_ms);
    void TryLock(size_t stage, bool final);
    double LockDelayMs(const std::vector<double> &pending) const;
    // Index of the burst nearest `anchor_ms` within `window_ms`, or size().
    size_t Nearest(double anchor_ms, double window_ms) const;
    double Period() const;

    StreamBursts result_;
    GroupingCounts counts_;
    std::optional<double> period_ms_;
    bool period_assumed_ = false;  // no interval seen: a default period stands in
    std::vector<StageTrack> tracks_;
    std::vector<std::pair<size_t, double>> held_back_;  // until the period is known
    double latest_ms_ = -std::numeric_limits<double>::infinity();
};

} // namespace admtool

#endif
