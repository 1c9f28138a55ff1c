// `admtool scan`: options, and the offline detection of a file.
#ifndef ADMTOOL_CLI_SCAN_COMMAND_H
#define ADMTOOL_CLI_SCAN_COMMAND_H

#include <string>

#include <CLI/CLI.hpp>

namespace admtool {

struct ScanOptions {
    std::string path;
    std::string container;  // empty: from the extension
    std::string format = "s16";  // raw files only
    int rate_hz = 48000;         // raw files only
    int channels = 2;            // raw files only
    int buffer_frames = 480;
    int zero_threshold = 0;  // 0: unset, the library's 1
    bool json = false;
};

CLI::App *AddScanCommand(CLI::App &parent, ScanOptions &options);
int RunScan(const ScanOptions &options);

} // namespace admtool

#endif
