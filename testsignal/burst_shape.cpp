/*
 * Computes a burst purely from the time since its onset, so blocks rendered separately join
 * without a seam and no state is kept between calls. RenderBurst clips the burst to the block and
 * takes each remaining frame from BurstValue; the value and the frame count share BurstLengthMs,
 * so they agree on where the burst ends.
 */
#include "burst_shape.h"

#include <algorithm>
#include <cmath>

namespace vemo_signal {
namespace {

constexpr double kPi = 3.14159265358979323846;

double Hann(double t_s, double length_s) { return 0.5 - 0.5 * std::cos(2.0 * kPi * t_s / length_s); }

} // namespace

double DefaultLengthMs(Shape shape) { return shape == Shape::kClick ? 2.0 : 50.0; }

double BurstLengthMs(const ShapeOptions &options)
{
    return options.length_ms > 0.0 ? options.length_ms : DefaultLengthMs(options.shape);
}

double BurstValue(const ShapeOptions &options, double t_s)
{
    const double length_s = BurstLengthMs(options) / 1000.0;
    if (t_s < 0.0 || t_s >= length_s) {
        return 0.0;
    }
    const double amplitude = std::pow(10.0, options.level_dbfs / 20.0);
    switch (options.shape) {
    case Shape::kClick:
        return amplitude * std::exp(-t_s / length_s * std::log(1000.0));  // -60 dB at the end
    case Shape::kTone:
        return amplitude * Hann(t_s, length_s) * std::sin(2.0 * kPi * options.tone_hz * t_s);
    case Shape::kChirp:
        break;
    }
    const double sweep_hz_per_s = (options.chirp_end_hz - options.chirp_start_hz) / length_s;
    // The phase is the integral of the rising frequency, hence the factor 0.5; multiplying the
    // current frequency by t_s would sweep twice as far.
    const double phase = 2.0 * kPi * (options.chirp_start_hz * t_s + 0.5 * sweep_hz_per_s * t_s * t_s);
    return amplitude * Hann(t_s, length_s) * std::sin(phase);
}

int64_t BurstFrames(const ShapeOptions &options, double rate_hz)
{
    // Rounded up so the last partial frame counts: 2 ms at 44100 Hz is 88.2, so 89 frames.
    return static_cast<int64_t>(std::ceil(BurstLengthMs(options) * rate_hz / 1000.0));
}

void RenderBurst(const ShapeOptions &options, double rate_hz, int64_t onset_frame, int64_t first_frame, double *out,
                 size_t count)
{
    const int64_t from = std::max(first_frame, onset_frame);
    const int64_t to = std::min(first_frame + static_cast<int64_t>(count), onset_frame + BurstFrames(options, rate_hz));
    // When burst and block do not meet, `to` is not above `from` and nothing is written.
    for (int64_t n = from; n < to; ++n) {
        out[n - first_frame] = BurstValue(options, static_cast<double>(n - onset_frame) / rate_hz);
    }
}

} // namespace vemo_signal
