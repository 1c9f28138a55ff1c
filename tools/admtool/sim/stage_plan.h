// A stage resolved for the run: rates followed along the chain, defaults
// filled in, delay in ms.
#ifndef ADMTOOL_SIM_STAGE_PLAN_H
#define ADMTOOL_SIM_STAGE_PLAN_H

#include <optional>
#include <string>
#include <vector>

#include "log/stage_tag.h"
#include "result.h"
#include "sample_format.h"
#include "sim/stream_description.h"
#include "vemoadm/vemo_adm.h"

namespace admtool {

// ADMDetect takes buffers of at most this many bytes; a simulated stage's
// longer buffers go to ADMDetectAnyLength, as a host's long periods would.
constexpr size_t kMaxBufferBytes = ADM_MAX_BUFFER_BYTES;
// The most frames such a buffer holds: one byte of one channel each.
constexpr int kMaxBufferFrames = static_cast<int>(kMaxBufferBytes);

// The most frames of `channels` samples of `sample_bytes` bytes a buffer of ADMDetect's holds.
constexpr int MaxBufferFrames(int channels, uint32_t sample_bytes)
{
    return static_cast<int>(kMaxBufferBytes / (static_cast<size_t>(channels) * sample_bytes));
}

struct StageDefaults {
    int rate_hz = 48000;
    int channels = 2;
    const vemo_signal::SampleFormat *format = nullptr;
    int buffer_frames = 480;
};

struct StagePlan {
    int32_t handle = 0;
    std::string name;
    int rate_hz = 0;
    int channels = 0;
    const vemo_signal::SampleFormat *format = nullptr;
    int buffer_frames = 0;
    double delay_ms = 0.0;       // configured, from the stream's first stage
    double gain_db = 0.0;        // all gains up to and including this stage
    std::vector<int> rates_hz;   // the source rate, then each rate the chain resamples to up to here

    std::string Tag() const { return StageTag{handle, name}.Text(); }
    size_t BufferBytes() const { return static_cast<size_t>(buffer_frames) * channels * format->bytes; }
};

// One vector of stages per stream, in chain order; a usage error naming
// the stage when a buffer is too large, a rate cannot be converted to the
// next or delays decrease.
Result<std::vector<std::vector<StagePlan>>> PlanStages(const std::vector<StreamDescription> &streams,
                                                      const StageDefaults &defaults);

} // namespace admtool

#endif
