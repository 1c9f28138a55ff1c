// The options that describe the test signal, shared by `signal` and
// `simulate`.
#ifndef ADMTOOL_CLI_TEST_SIGNAL_OPTIONS_H
#define ADMTOOL_CLI_TEST_SIGNAL_OPTIONS_H

#include <CLI/CLI.hpp>

#include "burst_schedule.h"
#include "burst_shape.h"

namespace admtool {

struct TestSignalOptions {
    vemo_signal::ShapeOptions shape;
    vemo_signal::ScheduleOptions schedule;
};

void AddTestSignalOptions(CLI::App &app, TestSignalOptions &options);

} // namespace admtool

#endif
