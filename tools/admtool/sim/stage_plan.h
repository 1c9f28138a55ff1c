// A stage resolved for the run: rates followed along the chain, defaults
// filled in, delay in ms, and the limits the library puts on buffers checked.
#ifndef ADMTOOL_SIM_STAGE_PLAN_H
#define ADMTOOL_SIM_STAGE_PLAN_H

#include <optional>
#include <string>
#include <vector>

#include "sample_format.h"
#include "detector/sample_format.h"
#include "log/report_conventions.h"
#include "sim/stream_description.h"

namespace admtool {

// The library takes buffers of at most this many bytes.
constexpr auto kMaxBufferBytes = static_cast<size_t>(AdmAudioDelayMeasurement::kMaxBufferBytes);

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

    std::string Tag() const { return AdmAudioDelayMeasurement::TagText(handle, name); }
    size_t BufferBytes() const { return static_cast<size_t>(buffer_frames) * channels * format->bytes; }
};

// One vector of stages per stream, in chain order; nullopt and `error`
// naming the stage when a buffer is too large or delays decrease.
std::optional<std::vector<std::vector<StagePlan>>> PlanStages(const std::vector<StreamDescription> &streams,
                                                             const StageDefaults &defaults, std::string &error);

} // namespace admtool

#endif
