// `admtool signal`: options, and writing the test signal file.
#ifndef ADMTOOL_CLI_SIGNAL_COMMAND_H
#define ADMTOOL_CLI_SIGNAL_COMMAND_H

#include <string>

#include <CLI/CLI.hpp>

#include "cli/test_signal_options.h"

namespace admtool {

struct SignalCommandOptions {
    std::string path;
    std::string container;  // empty: from the extension
    std::string format = "s16";
    int rate_hz = 48000;
    int channels = 2;
    bool json = false;
    TestSignalOptions signal;
};

CLI::App *AddSignalCommand(CLI::App &parent, SignalCommandOptions &options);
int RunSignal(SignalCommandOptions &options);

} // namespace admtool

#endif
