// The waveform of one test burst.
#ifndef VEMO_SIGNAL_BURST_SHAPE_H
#define VEMO_SIGNAL_BURST_SHAPE_H

#include <cstddef>
#include <cstdint>

namespace vemo_signal {

enum class Shape {
    // One full-level sample followed by a fast exponential decay (-60 dB at
    // the burst's end): every other sample is clearly lower than the peak,
    // so gain keeps the peak where it is and resampling moves it by at most
    // one frame. The default.
    kClick,
    // A Hann-windowed sine: its cycles near the window's centre are almost
    // equally high, so gain rounding or resampling can move the detected
    // peak by a whole cycle.
    kTone,
    // A Hann-windowed linear sweep; like the tone, neighbouring cycles compete.
    kChirp,
};

struct ShapeOptions {
    Shape shape = Shape::kClick;
    double length_ms = 0.0;  // 0: the shape's default
    double level_dbfs = -3.0;
    double tone_hz = 1000.0;
    double chirp_start_hz = 300.0;
    double chirp_end_hz = 3000.0;  // below half the lowest common rate, 8 kHz
};

double DefaultLengthMs(Shape shape);
// The burst's length: the one asked for, or the shape's default.
double BurstLengthMs(const ShapeOptions &options);

// The burst's value `t_s` seconds after its onset, full scale 1; 0 outside the burst.
double BurstValue(const ShapeOptions &options, double t_s);

// How many frames one burst spans at `rate_hz`.
int64_t BurstFrames(const ShapeOptions &options, double rate_hz);

// Writes the burst whose first frame is `onset_frame` over the frames of
// [first_frame, first_frame + count) it reaches, in `out`; the others stay
// as they are.
void RenderBurst(const ShapeOptions &options, double rate_hz, int64_t onset_frame, int64_t first_frame, double *out,
                 size_t count);

} // namespace vemo_signal

#endif
