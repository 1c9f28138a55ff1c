// `admtool simulate`: options, and the run from chains to verdict.
#ifndef ADMTOOL_CLI_SIMULATE_COMMAND_H
#define ADMTOOL_CLI_SIMULATE_COMMAND_H

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/test_signal_options.h"

namespace admtool {

struct SimulateOptions {
    std::vector<std::string> streams;
    std::string chain_path;
    int rate_hz = 48000;
    int channels = 2;
    std::string format = "s16";
    int buffer_frames = 480;
    std::string clock = "real";
    std::string start = "10:00:00.000";
    int zero_threshold = 0;  // 0: leave the parameter unset (the library then uses 1)
    double tolerance_ms = 0.0;  // 0: the clock's default
    bool json = false;
    std::string log_path;
    bool no_progress = false;
    TestSignalOptions signal;
};

// The streams when neither --stream nor --chain is given.
extern const std::vector<std::string> kDefaultStreams;

CLI::App *AddSimulateCommand(CLI::App &parent, SimulateOptions &options);
int RunSimulate(SimulateOptions &options);

} // namespace admtool

#endif
