// An admprobe under GstHarness, and the signals the tests push through it.
#ifndef VEMO_TESTS_GST_PROBE_HARNESS_H
#define VEMO_TESTS_GST_PROBE_HARNESS_H

#include <gst/audio/audio.h>
#include <gst/check/gstharness.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "debug_parameter.h"
#include "detection_line.h"
#include "log_capture.h"
#include "sanitizer_build.h"
#include "stream_time.h"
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

// Initialises GStreamer once, with a registry of the build's own, and loads
// the plugin from the build tree.
void LoadAdmProbePlugin();

// A test with the plugin loaded, measurement switched on for the probes it
// starts, the virtual clock installed and the log captured.
class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override { LoadAdmProbePlugin(); }

    virtual_host::VirtualClock clock_;
    virtual_host::LogCapture log_;
    DebugParameter on_{"1"};
};

// An element running in a harness: started on construction with its
// properties, stopped on destruction or Stop().
class ProbeHarness {
public:
    ProbeHarness(int32_t ioHandle, const std::string &stage, bool enabled = true);
    ~ProbeHarness();
    ProbeHarness(const ProbeHarness &) = delete;
    ProbeHarness &operator=(const ProbeHarness &) = delete;

    GstElement *Element() const { return harness_->element; }
    GstHarness *Harness() const { return harness_; }
    void SetCaps(const std::string &caps);
    // Pushes the bytes as one buffer; the output buffer is dropped.
    GstFlowReturn Push(const std::vector<uint8_t> &bytes);
    void Stop();

private:
    GstHarness *harness_;
};

// A source signal: silence with a triangle burst (peak 24000) around each
// peak frame, the same in every channel.
std::vector<int16_t> BurstSignal(int64_t firstFrame, uint32_t frames, uint32_t channels,
                                 const std::vector<int64_t> &peakFrames);

// The samples written as GStreamer's own packing of `format` writes them.
std::vector<uint8_t> Encode(GstAudioFormat format, const std::vector<int16_t> &samples);

// "audio/x-raw,format=...,layout=interleaved,rate=...,channels=..."
std::string RawCaps(GstAudioFormat format, uint32_t rateHz, uint32_t channels);

// The detection lines of `tag` among `messages`, and the offset a line's
// time ends with ("+3.33").
std::vector<DetectionLine> LinesOf(const std::vector<std::string> &messages, const std::string &tag);
std::string OffsetOf(const DetectionLine &line);

} // namespace vemo_test

#endif
