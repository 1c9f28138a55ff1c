// `admtool scan`: runs a file through one detector and lists its bursts.
#ifndef ADMTOOL_CLI_SCAN_COMMAND_H
#define ADMTOOL_CLI_SCAN_COMMAND_H

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "audio/sound_file.h"
#include "cli/exit_status.h"
#include "result.h"

namespace admtool {

struct ScanOptions {
    std::string path;
    std::optional<Container> container;  // none: from the extension
    const vemo_signal::SampleFormat *format = vemo_signal::FindSampleFormat("s16");  // raw files only
    int rate_hz = 48000;         // raw files only
    int channels = 2;            // raw files only
    std::optional<int> buffer_frames;  // none: 480, or fewer where the library takes no more
    std::optional<int> zero_threshold;  // none: unset, the library's 1
    bool json = false;
};

CLI::App *AddScanCommand(CLI::App &parent, ScanOptions &options);
Result<Outcome> RunScan(const ScanOptions &options);

} // namespace admtool

#endif
