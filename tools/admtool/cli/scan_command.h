// `admtool scan`: runs a file through one detector and lists its bursts.
#ifndef ADMTOOL_CLI_SCAN_COMMAND_H
#define ADMTOOL_CLI_SCAN_COMMAND_H

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "audio/sound_file.h"

namespace admtool {

struct ScanOptions {
    std::string path;
    std::optional<Container> container;  // none: from the extension
    const vemo_signal::SampleFormat *format = vemo_signal::FindSampleFormat("s16");  // raw files only
    int rate_hz = 48000;         // raw files only
    int channels = 2;            // raw files only
    int buffer_frames = 480;
    int zero_threshold = 0;  // 0: unset, the library's 1
    bool json = false;
};

CLI::App *AddScanCommand(CLI::App &parent, ScanOptions &options);
// The exit status; throws CommandError.
int RunScan(const ScanOptions &options);

} // namespace admtool

#endif
