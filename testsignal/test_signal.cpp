#include "test_signal.h"

#include <algorithm>
#include <cmath>

namespace vemo_signal {

TestSignal::TestSignal(const BurstSchedule &schedule, const ShapeOptions &shape, double rate_hz)
    : shape_(shape), rate_hz_(rate_hz)
{
    for (const double onset_ms : schedule.onset_ms) {
        onset_frames_.push_back(std::llround(onset_ms * rate_hz / 1000.0));
    }
    const double length_ms = shape.length_ms > 0.0 ? shape.length_ms : DefaultLengthMs(shape.shape);
    burst_frames_ = static_cast<int64_t>(std::ceil(length_ms * rate_hz / 1000.0));
    length_frames_ = std::llround(schedule.length_ms * rate_hz / 1000.0);
}

void TestSignal::Render(int64_t first_frame, double *out, size_t count) const
{
    std::fill(out, out + count, 0.0);
    const int64_t end_frame = first_frame + static_cast<int64_t>(count);
    // The first burst that can reach into the range.
    auto it = std::lower_bound(onset_frames_.begin(), onset_frames_.end(), first_frame - burst_frames_);
    for (; it != onset_frames_.end() && *it < end_frame; ++it) {
        const int64_t from = std::max(first_frame, *it);
        const int64_t to = std::min(end_frame, *it + burst_frames_);
        for (int64_t n = from; n < to; ++n) {
            out[n - first_frame] = BurstValue(shape_, static_cast<double>(n - *it) / rate_hz_);
        }
    }
}

} // namespace vemo_signal
