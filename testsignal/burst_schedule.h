// When the bursts of a test signal start: at a fixed period, or at
// intervals drawn from a seeded sequence so that bursts can be told apart
// by their spacing.
#ifndef VEMO_SIGNAL_BURST_SCHEDULE_H
#define VEMO_SIGNAL_BURST_SCHEDULE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace vemo_signal {

struct ScheduleOptions {
    size_t bursts = 10;
    double period_ms = 1000.0;
    // With a seed, each interval is period_ms - spread_ms + (draw mod (2 spread_ms + 1)) whole ms,
    // `draw` being the next output of std::mt19937 seeded with it: a sequence every
    // standard library produces alike.
    std::optional<uint32_t> pattern_seed;
    double spread_ms = 100.0;
};

// Bursts closer than this run into each other's report window.
constexpr double kShortestIntervalMs = 150.0;

// The shortest interval between onsets the options give: the period, or
// with a pattern the low end of its intervals.
double ShortestIntervalMs(const ScheduleOptions &options);

// The intervals between onsets, one after the other, without end: what an
// endless source draws from, and what a finite schedule is made of.
class BurstIntervals {
public:
    explicit BurstIntervals(const ScheduleOptions &options);
    double NextMs();

private:
    double period_ms_;
    bool patterned_;
    uint32_t spread_ms_;
    std::mt19937 draws_;
};

struct BurstSchedule {
    std::vector<double> onset_ms;  // from the start of the signal
    double length_ms = 0.0;        // of the whole signal, silence before and after included
};

// Silence of half a period, at least 250 ms, before the first burst and after the last onset.
BurstSchedule MakeBurstSchedule(const ScheduleOptions &options);

// The frame at `ms` into a signal at `rate_hz`, to the nearest frame.
int64_t MsToFrame(double ms, double rate_hz);

} // namespace vemo_signal

#endif
