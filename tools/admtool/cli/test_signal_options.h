// The options that describe the test signal, shared by `signal` and `simulate`.
#ifndef ADMTOOL_CLI_TEST_SIGNAL_OPTIONS_H
#define ADMTOOL_CLI_TEST_SIGNAL_OPTIONS_H

#include <string>

#include <CLI/CLI.hpp>

#include "audio/burst_schedule.h"
#include "audio/burst_shape.h"

namespace admtool {

struct TestSignalOptions {
    std::string shape_name = "click";
    ShapeOptions shape;
    ScheduleOptions schedule;
    int64_t pattern_seed = -1;  // -1: fixed period

    // Resolves the names and the seed into `shape` and `schedule`.
    void Finish();
};

void AddTestSignalOptions(CLI::App &app, TestSignalOptions &options);

// --format with the eleven codes; the validator names the accepted values.
CLI::Option *AddSampleFormatOption(CLI::App &app, const std::string &name, std::string &value,
                                   const std::string &description);

} // namespace admtool

#endif
