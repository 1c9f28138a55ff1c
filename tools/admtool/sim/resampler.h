// Streaming sample-rate conversion with libsamplerate's sinc converter.
// Its output is time-aligned with the input (output frame m is input time
// m / ratio); the filter's length shows as output that lags the input it
// was fed, never as a shift of the signal.
#ifndef ADMTOOL_SIM_RESAMPLER_H
#define ADMTOOL_SIM_RESAMPLER_H

#include <functional>
#include <memory>
#include <vector>

struct SRC_STATE_tag;

namespace admtool {

class Resampler {
public:
    // `pull` fills its buffer with the next input frames (mono).
    Resampler(int from_hz, int to_hz, std::function<void(float *, size_t)> pull);
    ~Resampler();
    Resampler(const Resampler &) = delete;
    Resampler &operator=(const Resampler &) = delete;

    // The next `frames` output frames.
    void Pull(float *out, size_t frames);

private:
    std::function<void(float *, size_t)> pull_;
    double ratio_;
    SRC_STATE_tag *state_ = nullptr;
    std::vector<float> input_;
    size_t input_used_ = 0;
};

} // namespace admtool

#endif
