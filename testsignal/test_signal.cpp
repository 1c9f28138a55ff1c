/*
 * Converts a schedule from milliseconds to onset frames in the constructor, then renders whatever
 * frame range is asked for from those onsets alone, so calls may come in any order. The binary
 * search in Render needs the onsets in ascending order.
 */
#include "test_signal.h"

#include <algorithm>

namespace vemo_signal {

TestSignal::TestSignal(const BurstSchedule &schedule, const ShapeOptions &shape, double rate_hz)
    : shape_(shape), rate_hz_(rate_hz)
{
    for (const double onset_ms : schedule.onset_ms) {
        onset_frames_.push_back(MsToFrame(onset_ms, rate_hz));
    }
    burst_frames_ = vemo_signal::BurstFrames(shape, rate_hz);
    length_frames_ = MsToFrame(schedule.length_ms, rate_hz);
}

void TestSignal::Render(int64_t first_frame, double *out, size_t count) const
{
    std::fill(out, out + count, 0.0);
    const int64_t end_frame = first_frame + static_cast<int64_t>(count);
    // The first burst that can reach into the range.
    auto it = std::lower_bound(onset_frames_.begin(), onset_frames_.end(), first_frame - burst_frames_);
    // The range is half open: with first_frame 100 and count 50, an onset at 150 ends the loop.
    for (; it != onset_frames_.end() && *it < end_frame; ++it) {
        RenderBurst(shape_, rate_hz_, *it, first_frame, out, count);
    }
}

} // namespace vemo_signal
