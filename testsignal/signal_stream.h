// The test signal without end, rendered frame after frame as a live source
// makes it. The first burst comes one period after the start, so that a
// probe's first buffer (which only opens its detector) holds none; with a
// burst count the stream ends one period after the last onset, so that
// every burst is reported downstream. Bursts and intervals are those of a
// TestSignal of the same options, only placed from another start.
#ifndef VEMO_SIGNAL_SIGNAL_STREAM_H
#define VEMO_SIGNAL_SIGNAL_STREAM_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "burst_schedule.h"
#include "burst_shape.h"

namespace vemo_signal {

class SignalStream {
public:
    // schedule.bursts 0: without end. Every interval (period_ms, or
    // period_ms - spread_ms with a pattern) must be longer than a frame.
    SignalStream(const ScheduleOptions &schedule, const ShapeOptions &shape, double rate_hz);

    // Mono samples of the next frames, full scale 1: `count` of them, fewer
    // at the end of the stream, none once it has ended. Allocates nothing
    // while bursts do not overlap.
    size_t Render(double *out, size_t count);

    // Goes on at another rate from the same point in time.
    void SetRate(double rate_hz);

    double RateHz() const { return rate_hz_; }
    int64_t PositionFrames() const { return position_frames_; }

private:
    bool AllDrawn() const { return bursts_ != 0 && drawn_ == bursts_; }

    ShapeOptions shape_;
    double rate_hz_;
    double period_ms_;
    size_t bursts_;
    BurstIntervals intervals_;
    size_t drawn_ = 0;
    double next_onset_ms_;
    double last_onset_ms_ = 0.0;
    std::vector<double> sounding_onsets_ms_;  // bursts that may reach past the frames rendered so far
    int64_t position_frames_ = 0;
};

} // namespace vemo_signal

#endif
