// What the probes' tests share: measurement switched on, the virtual clock
// installed and the library's log captured, and the signals they run.
#ifndef VEMO_TESTS_CHAIN_PLUGINS_PROBE_TEST_H
#define VEMO_TESTS_CHAIN_PLUGINS_PROBE_TEST_H

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "debug_parameter.h"
#include "hosted_probe.h"
#include "log_capture.h"
#include "stream_time.h"
#include "virtual_clock.h"

namespace vemo_test {

class ChainProbeTest : public ::testing::Test {
protected:
    virtual_host::VirtualClock clock_;
    virtual_host::LogCapture log_;
    DebugParameter on_{"1"};
};

// Interleaved silence of `frames` frames with a click of half full scale
// at `clickFrame` in the last channel only, so that a frame taken apart
// wrongly misses it.
std::vector<float> ClickSignal(int channels, size_t frames, size_t clickFrame);

// The probe's messages that contain `part`.
size_t CountContaining(const std::vector<std::string> &messages, const std::string &part);

} // namespace vemo_test

#endif
