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
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace admtool {

struct Burst {
    double anchor_ms = 0.0;          // time at the stream's first-seen stage (estimated when it missed the burst)
    std::vector<double> instant_ms;  // per stage index; NaN: that stage did not report this burst
};

struct StreamBursts {
    int32_t handle = 0;
    std::vector<std::string> stages;  // in order of first appearance
    std::vector<Burst> bursts;        // in time order
};

struct GroupingCounts {
    uint64_t duplicates = 0;  // the same detection again (a log collected twice)
    uint64_t extra = 0;       // a second, different detection of one stage within one burst; the first is kept
};

class StreamGrouper;

class BurstGrouper {
public:
    explicit BurstGrouper(std::optional<double> period_hint_ms);
    ~BurstGrouper();
    BurstGrouper(const BurstGrouper &) = delete;
    BurstGrouper &operator=(const BurstGrouper &) = delete;

    // `instant_ms` on the continuous time line (see DayUnwrapper).
    void Add(int32_t handle, std::string_view stage, double instant_ms);
    // Places the detections still held back; call once, after the last Add.
    void Finish();

    std::vector<const StreamBursts *> Streams() const;  // by io handle; valid while the grouper lives
    GroupingCounts Counts() const;
    // The period of each stream: the hint, or the median interval between
    // detections of one stage; nullopt when no stage reported two bursts.
    std::optional<double> PeriodMs(int32_t handle) const;

private:
    std::optional<double> period_hint_ms_;
    std::map<int32_t, std::unique_ptr<StreamGrouper>> streams_;
    StreamGrouper *last_ = nullptr;  // most lines come from few streams
};

} // namespace admtool

#endif
