// The test signal as a function of the frame index: silence with bursts at
// the scheduled onsets. Nothing is held in memory but the schedule, so a
// simulation of thousands of bursts costs no more than one of five.
#ifndef VEMO_SIGNAL_TEST_SIGNAL_H
#define VEMO_SIGNAL_TEST_SIGNAL_H

#include <cstdint>
#include <vector>

#include "burst_schedule.h"
#include "burst_shape.h"

namespace vemo_signal {

class TestSignal {
public:
    TestSignal(const BurstSchedule &schedule, const ShapeOptions &shape, double rate_hz);

    // Mono samples of frames [first_frame, first_frame + count), full scale 1.
    void Render(int64_t first_frame, double *out, size_t count) const;

    double RateHz() const { return rate_hz_; }
    int64_t LengthFrames() const { return length_frames_; }
    // Each burst's first frame; for a click also its peak.
    const std::vector<int64_t> &OnsetFrames() const { return onset_frames_; }
    int64_t BurstFrames() const { return burst_frames_; }

private:
    ShapeOptions shape_;
    double rate_hz_;
    std::vector<int64_t> onset_frames_;
    int64_t burst_frames_;
    int64_t length_frames_;
};

} // namespace vemo_signal

#endif
