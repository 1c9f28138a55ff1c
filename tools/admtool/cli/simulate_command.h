// `admtool simulate`: runs streams of stages through the library and
// checks the delays it measures against the configured ones.
#ifndef ADMTOOL_CLI_SIMULATE_COMMAND_H
#define ADMTOOL_CLI_SIMULATE_COMMAND_H

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/exit_status.h"
#include "cli/test_signal_options.h"
#include "sim/pipeline_runner.h"
#include "sim/stream_description.h"

namespace admtool {

struct SimulateOptions {
    std::vector<StreamDescription> streams;  // from --stream, in order
    std::optional<std::string> chain_path;
    int rate_hz = 48000;
    int channels = 2;
    const vemo_signal::SampleFormat *format = vemo_signal::FindSampleFormat("s16");
    int buffer_frames = 480;
    Pacing clock = Pacing::kRealTime;
    int32_t start_ms = 10 * 3'600'000;  // time of day of the virtual clock's start
    std::optional<int> zero_threshold;  // none: the parameter stays unset (the library then uses 1)
    std::optional<double> tolerance_ms;  // none: the clock's default
    bool json = false;
    std::optional<std::string> log_path;
    bool no_progress = false;
    TestSignalOptions signal;
};

// The streams when neither --stream nor --chain is given.
constexpr const char *kDefaultStreams[] = {
    "13:render=0ms,effect=5ms,mixer=20ms,hal=35ms",
    "21:render=0ms/rate=44100,resample=10ms/rate=48000,mixer=12ms/format=f32,hal=30ms/format=s24/buffer=240",
};

CLI::App *AddSimulateCommand(CLI::App &parent, SimulateOptions &options);
Result<Outcome> RunSimulate(const SimulateOptions &options);

} // namespace admtool

#endif
