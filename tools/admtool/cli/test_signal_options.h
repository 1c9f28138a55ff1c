// The options that describe the test signal, shared by `signal` and
// `simulate`, and the sample format option of every subcommand.
#ifndef ADMTOOL_CLI_TEST_SIGNAL_OPTIONS_H
#define ADMTOOL_CLI_TEST_SIGNAL_OPTIONS_H

#include <string>

#include <CLI/CLI.hpp>

#include "burst_schedule.h"
#include "burst_shape.h"
#include "sample_format.h"

namespace admtool {

struct TestSignalOptions {
    vemo_signal::ShapeOptions shape;
    vemo_signal::ScheduleOptions schedule;
};

void AddTestSignalOptions(CLI::App &app, TestSignalOptions &options);

// --format with the eleven codes by name or number; `format` points into SampleFormats().
CLI::Option *AddSampleFormatOption(CLI::App &app, const std::string &name, const vemo_signal::SampleFormat *&format,
                                   const std::string &description);

} // namespace admtool

#endif
