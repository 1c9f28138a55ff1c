// The fixture of the plugin's own tests: the plugin loaded, measurement
// switched on, the virtual clock installed and the log captured.
#ifndef VEMO_TESTS_GST_PROBE_TEST_H
#define VEMO_TESTS_GST_PROBE_TEST_H

#include <gtest/gtest.h>

#include "debug_parameter.h"
#include "log_capture.h"
#include "probe_harness.h"
#include "sanitizer_build.h"
#include "virtual_clock.h"

// GStreamer's streaming threads take their work over through GLib's own
// futex-based locks, which ThreadSanitizer cannot see in Debian's
// uninstrumented GLib: every hand-over (the element started on one thread,
// its buffers on another) reads as a race. Tests that run pipelines on those
// threads skip under it; GstHarness pushes on the caller's thread.
#ifdef VEMO_TEST_THREAD_SANITIZER
#define SKIP_WITH_GSTREAMER_THREADS() GTEST_SKIP() << "GStreamer's streaming threads under ThreadSanitizer"
#else
#define SKIP_WITH_GSTREAMER_THREADS() static_cast<void>(0)
#endif

namespace vemo_test {

// A test with the plugin loaded, measurement switched on for the probes it
// starts, the virtual clock installed and the log captured.
class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override { LoadAdmProbePlugin(); }

    virtual_host::VirtualClock clock_;
    virtual_host::LogCapture log_;
    DebugParameter on_{"1"};
};

} // namespace vemo_test

#endif
