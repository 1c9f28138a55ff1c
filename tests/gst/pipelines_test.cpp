// Several pipelines of one process measured at once, each on its own
// streaming thread with its own io handle.
#include <gtest/gtest.h>

#include <gst/gst.h>

#include <string>
#include <thread>
#include <vector>

#include "probe_harness.h"

namespace vemo_test {
namespace {

// 140 buffers of 1024 frames at 44.1 kHz: 3.25 s of ticks, one a second.
// The tick at 0 s falls in each probe's first buffer, which only opens its
// detector; the ticks at 1, 2 and 3 s are reported.
constexpr int kBuffers = 140;
constexpr size_t kReportedTicks = 3;

GstElement *TickPipeline(int32_t ioHandle)
{
    const std::string description = "audiotestsrc wave=ticks num-buffers=" + std::to_string(kBuffers) +
                                    " ! admprobe io-handle=" + std::to_string(ioHandle) +
                                    " stage=src ! queue ! admprobe io-handle=" + std::to_string(ioHandle) +
                                    " stage=out ! fakesink sync=false";
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.c_str(), &error);
    EXPECT_NE(pipeline, nullptr) << error->message;
    return pipeline;
}

GstMessageType RunToEnd(GstElement *pipeline)
{
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *message = gst_bus_timed_pop_filtered(
        bus, 60 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
    const GstMessageType type = message != nullptr ? GST_MESSAGE_TYPE(message) : GST_MESSAGE_UNKNOWN;
    if (message != nullptr) {
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    return type;
}

class SeveralPipelines : public ProbeTest {};

TEST_F(SeveralPipelines, MeasureTogetherAndEndTheirHandlesWhenStopped)
{
    SKIP_WITH_GSTREAMER_THREADS();
    GstElement *first = TickPipeline(1);
    GstElement *second = TickPipeline(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(gst_element_set_state(first, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    ASSERT_NE(gst_element_set_state(second, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    EXPECT_EQ(RunToEnd(first), GST_MESSAGE_EOS);
    EXPECT_EQ(RunToEnd(second), GST_MESSAGE_EOS);
    for (const char *tag : {"handle=1:src", "handle=1:out", "handle=2:src", "handle=2:out"}) {
        EXPECT_EQ(DetectionTimesMs(log_.Messages(), tag).size(), kReportedTicks) << tag;
    }

    const size_t before = log_.Messages().size();
    gst_element_set_state(first, GST_STATE_NULL);
    gst_element_set_state(second, GST_STATE_NULL);
    const std::vector<std::string> messages = log_.Messages();
    const std::vector<std::string> stopped(messages.begin() + static_cast<std::ptrdiff_t>(before), messages.end());
    // The first pipeline's last probe ends handle 1 beside handle 2's
    // detectors and switches on again for them; the second empties the pool.
    EXPECT_EQ(stopped, (std::vector<std::string>{"disable AudioDelayMeasurement in io_handle=1;count=2",
                                                 "enable AudioDelayMeasurement", "disable AudioDelayMeasurement"}));
    gst_object_unref(first);
    gst_object_unref(second);
}

class SeveralThreads : public ProbeTest {};

// Streams on threads of their own, two probes each, every probe started on
// the thread that feeds it: what ThreadSanitizer can check of the probes'
// shared registry of handles and of the library's pool.
TEST_F(SeveralThreads, MeasureEveryStreamAtOnce)
{
    constexpr int32_t kStreams = 4;
    constexpr uint32_t kRateHz = 48000;
    constexpr uint32_t kBufferFrames = 480;
    const std::vector<int64_t> peaks = {2400, 2400 + kRateHz, 2400 + 2 * kRateHz};
    const std::string caps = RawCaps(GST_AUDIO_FORMAT_S16LE, kRateHz, 2);
    // GLib initialises some of GStreamer's static locks at first use, with an
    // atomic ThreadSanitizer does not see: first use them on this thread.
    ProbeHarness(0, "warm-up", false).SetCaps(caps);
    std::vector<std::thread> threads;
    for (int32_t handle = 1; handle <= kStreams; ++handle) {
        threads.emplace_back([&, handle] {
            ProbeHarness src(handle, "src");
            ProbeHarness out(handle, "out");
            src.SetCaps(caps);
            out.SetCaps(caps);
            for (int64_t first = 0; first < peaks.back() + kRateHz / 4; first += kBufferFrames) {
                const auto bytes = Encode(GST_AUDIO_FORMAT_S16LE, BurstSignal(first, kBufferFrames, 2, peaks));
                EXPECT_EQ(src.Push(bytes), GST_FLOW_OK);
                EXPECT_EQ(out.Push(bytes), GST_FLOW_OK);
            }
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    const std::vector<std::string> messages = log_.Messages();
    for (int32_t handle = 1; handle <= kStreams; ++handle) {
        for (const char *stage : {":src", ":out"}) {
            const std::string tag = "handle=" + std::to_string(handle) + stage;
            EXPECT_EQ(DetectionTimesMs(messages, tag).size(), peaks.size()) << tag;
        }
    }
    // Whichever stream ended last emptied the pool and switched off.
    EXPECT_EQ(messages.back(), "disable AudioDelayMeasurement");
}

} // namespace
} // namespace vemo_test
