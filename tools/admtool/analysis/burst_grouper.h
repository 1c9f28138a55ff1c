// Groups detections into bursts: one burst is one pass of a test burst
// through a stream, seen at most once by each of the stream's stages.
//
// Assumes the detections of each stage come in time order (a log read
// front to back) and that a stage's delay behind the stream's first stage
// changes by less than 0.4 burst periods from one burst to the next. With
// a fixed period, stages are taken to be less than half a period apart;
// a signal whose intervals vary (admtool signal --pattern) lifts that limit,
// because only the true lag lines up the intervals of two stages.
#ifndef ADMTOOL_ANALYSIS_BURST_GROUPER_H
#define ADMTOOL_ANALYSIS_BURST_GROUPER_H

#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace admtool {

struct StageInstant {
    uint32_t stage = 0;  // index into StreamBursts::stages
    double instant_ms = 0.0;
};

// A burst holds only the stages that reported it, so memory grows with the
// detections, not with stages x bursts.
struct Burst {
    double anchor_ms = 0.0;             // time at the stream's first-seen stage (estimated when it missed the burst)
    std::vector<StageInstant> members;  // at most one per stage

    const double *InstantOf(uint32_t stage) const
    {
        for (const auto &member : members) {
            if (member.stage == stage) {
                return &member.instant_ms;
            }
        }
        return nullptr;
    }
    double *InstantOf(uint32_t stage) { return const_cast<double *>(static_cast<const Burst *>(this)->InstantOf(stage)); }
};

struct StreamBursts {
    int32_t handle = 0;
    std::vector<std::string> stages;  // in order of first appearance
    std::deque<Burst> bursts;         // in time order
    uint64_t dropped_bursts = 0;      // the earliest ones, no longer kept
    // Between consecutive detections of one stage (a repeated line aside),
    // and those of them shorter than the library's report delay.
    uint64_t intervals = 0;
    uint64_t short_intervals = 0;

    // The 1-based number of bursts[index] within the stream.
    uint64_t Number(size_t index) const { return dropped_bursts + index + 1; }
    // The index of `stage` in stages; nullopt when the stream has no such stage.
    std::optional<uint32_t> FindStage(std::string_view stage) const;
    // Whether the audio went through at the pace it plays: the library
    // reports a burst only after more than its report delay of audio, so at
    // that pace one stage's detections are never closer. A few closer ones
    // are a buffer filled at once; most of them, a sink that takes the
    // audio as fast as it comes, whose times measure no delay.
    bool Paced() const { return short_intervals * 2 <= intervals; }
};

struct GroupingCounts {
    uint64_t duplicates = 0;  // the same detection again (a log collected twice)
    uint64_t extra = 0;       // a second, different detection of one stage within one burst; one is kept
    uint64_t late = 0;        // live: arrived after its burst was handed on; not counted
};

struct GroupingOptions {
    std::optional<double> period_hint_ms;
    // Live: every detection is placed as it comes, and bursts are handed on
    // as they complete (TakeCompleted); read after the fact, detections
    // wait until the period is known and each stage's lag is learnt.
    bool live = false;
    // Per stream; the earliest bursts beyond it are dropped once handed on.
    size_t max_kept_bursts = std::numeric_limits<size_t>::max();
};

// A burst handed on by TakeCompleted, valid until the next call that adds.
struct CompletedBurst {
    const StreamBursts *stream = nullptr;
    const Burst *burst = nullptr;
    uint64_t number = 0;  // 1-based within the stream
};

class StreamGrouper;

class BurstGrouper {
public:
    explicit BurstGrouper(const GroupingOptions &options);
    ~BurstGrouper();
    BurstGrouper(const BurstGrouper &) = delete;
    BurstGrouper &operator=(const BurstGrouper &) = delete;

    // `instant_ms` on the continuous time line (see DayUnwrapper).
    void Add(int32_t handle, std::string_view stage, double instant_ms);
    // Places the detections still held back; call once, after the last Add.
    void Finish();

    // Live: the bursts that became complete, oldest first: each holds every
    // stage seen in the stream's earlier bursts, or a period has passed
    // since its last detection by `now_ms` (log time; none: the latest
    // detection's).
    std::vector<CompletedBurst> TakeCompleted(std::optional<double> now_ms = std::nullopt);

    std::vector<const StreamBursts *> Streams() const;  // by io handle; valid while the grouper lives
    GroupingCounts Counts() const;
    // The period of each stream: the hint, or the median interval between
    // detections of one stage; nullopt when no stage reported two bursts.
    std::optional<double> PeriodMs(int32_t handle) const;
    // The latest detection of any stream, on the continuous time line.
    std::optional<double> LatestMs() const { return latest_ms_; }

private:
    GroupingOptions options_;
    std::map<int32_t, std::unique_ptr<StreamGrouper>> streams_;
    StreamGrouper *last_ = nullptr;  // most lines come from few streams
    std::optional<double> latest_ms_;
};

} // namespace admtool

#endif
