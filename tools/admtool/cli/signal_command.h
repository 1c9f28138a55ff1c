// `admtool signal`: writes the test signal file.
#ifndef ADMTOOL_CLI_SIGNAL_COMMAND_H
#define ADMTOOL_CLI_SIGNAL_COMMAND_H

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "audio/sound_file.h"
#include "cli/exit_status.h"
#include "cli/test_signal_options.h"
#include "result.h"

namespace admtool {

// Larger files are refused unless --force is given: a slip of --bursts or
// --rate should not fill a disk.
constexpr uint64_t kLargestUnforcedFileBytes = uint64_t{2} << 30;

struct SignalCommandOptions {
    std::string path;
    std::optional<Container> container;  // none: from the extension
    const vemo_signal::SampleFormat *format = vemo_signal::FindSampleFormat("s16");
    int rate_hz = 48000;
    int channels = 2;
    bool json = false;
    bool force = false;
    bool no_progress = false;
    TestSignalOptions signal;
};

CLI::App *AddSignalCommand(CLI::App &parent, SignalCommandOptions &options);
Result<Outcome> RunSignal(const SignalCommandOptions &options);

} // namespace admtool

#endif
