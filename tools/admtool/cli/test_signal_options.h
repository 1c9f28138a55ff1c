// The options that describe the test signal, shared by `signal` and
// `simulate`, and the sample format option of every subcommand.
#ifndef ADMTOOL_CLI_TEST_SIGNAL_OPTIONS_H
#define ADMTOOL_CLI_TEST_SIGNAL_OPTIONS_H

#include <string>

#include <CLI/CLI.hpp>

#include "audio/burst_schedule.h"
#include "audio/burst_shape.h"
#include "audio/sample_format.h"

namespace admtool {

struct TestSignalOptions {
    ShapeOptions shape;
    ScheduleOptions schedule;
};

void AddTestSignalOptions(CLI::App &app, TestSignalOptions &options);

// --format with the eleven codes by name or number; `format` points into SampleFormats().
CLI::Option *AddSampleFormatOption(CLI::App &app, const std::string &name, const SampleFormat *&format,
                                   const std::string &description);

} // namespace admtool

#endif
