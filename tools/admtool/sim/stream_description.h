// What `simulate` runs: io handles, each a chain of named stages with the
// delay, gain, rate, sample format and buffer size the host uses there.
#ifndef ADMTOOL_SIM_STREAM_DESCRIPTION_H
#define ADMTOOL_SIM_STREAM_DESCRIPTION_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "sample_format.h"

namespace admtool {

// A delay counted from the stream's first stage, in ms or in frames at the stage's own rate.
struct StageDelay {
    double value = 0.0;
    bool in_frames = false;
};

// The longest buffer a simulated stage hands over: over 5 s at 48 kHz,
// beyond any host's period, and at most 32 MiB for 32 channels of 32 bits.
constexpr int kMostSimulatedBufferFrames = 1 << 18;

struct StageDescription {
    std::string name;
    StageDelay delay;
    double gain_db = 0.0;              // applied here, on top of the stages before
    std::optional<int> rate_hz;        // a change from the stage before is a resampling step
    const vemo_signal::SampleFormat *format = nullptr;  // nullptr: the default
    std::optional<int> buffer_frames;
};

struct StreamDescription {
    int32_t handle = 0;
    std::optional<int> channels;
    std::vector<StageDescription> stages;
};

// Compact form: HANDLE:STAGE=DELAY[/KEY=VALUE...][,STAGE=DELAY...], DELAY as
// 20ms, 20.5ms or 960f, keys gain (dB), rate (Hz), format, buffer (frames).
// A usage error names the offending part.
Result<StreamDescription> ParseStreamText(std::string_view text);

// A JSON file {"streams": [{"handle": 13, "channels": 2, "stages": [{"name": "render",
// "delay_ms": 0}, {"name": "hal", "delay_frames": 1680, "gain_db": -6, "rate_hz": 44100,
// "format": "s24", "buffer_frames": 441}]}]}.
// A file that cannot be opened is an input error, one that does not parse a usage error.
Result<std::vector<StreamDescription>> ReadStreamFile(const std::string &path);

// Checks a set of streams for what one stage alone cannot show: distinct
// handles, distinct stage names within a stream, a first stage at delay 0.
Status CheckStreams(const std::vector<StreamDescription> &streams);

} // namespace admtool

#endif
