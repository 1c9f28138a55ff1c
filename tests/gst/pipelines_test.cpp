// Several pipelines of one process measured at once, each on its own
// streaming thread with its own io handle.
#include <gtest/gtest.h>

#include <gst/gst.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "probe_test.h"

namespace vemo_test {
namespace {

constexpr uint32_t kRateHz = 48000;
constexpr uint32_t kBufferFrames = 480;
const std::vector<int64_t> kPeaks = {2400, 2400 + kRateHz, 2400 + 2 * kRateHz};

std::string Caps() { return RawCaps(GST_AUDIO_FORMAT_S16LE, kRateHz, 2); }

// An appsrc, whose streaming thread feeds the first probe, and a queue,
// whose thread feeds the second. (audiotestsrc's ticks leave some samples
// of their buffers unwritten, which valgrind would rightly flag.)
GstElement *BurstPipeline(int32_t ioHandle)
{
    const std::string handle = std::to_string(ioHandle);
    const std::string description = "appsrc name=in format=time caps=" + Caps() + " ! admprobe io-handle=" + handle +
                                    " stage=src ! queue ! admprobe io-handle=" + handle +
                                    " stage=out ! fakesink sync=false";
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.c_str(), &error);
    EXPECT_NE(pipeline, nullptr) << error->message;
    return pipeline;
}

// Queues the whole stream and its end in the pipeline's appsrc.
void PushStream(GstElement *pipeline)
{
    GstElement *in = gst_bin_get_by_name(GST_BIN(pipeline), "in");
    GstFlowReturn flow = GST_FLOW_OK;
    for (int64_t first = 0; first < kPeaks.back() + kRateHz / 4; first += kBufferFrames) {
        const auto bytes = Encode(GST_AUDIO_FORMAT_S16LE, BurstSignal(first, kBufferFrames, 2, kPeaks));
        GstBuffer *buffer = gst_buffer_new_memdup(bytes.data(), bytes.size());
        GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(static_cast<guint64>(first), GST_SECOND, kRateHz);
        g_signal_emit_by_name(in, "push-buffer", buffer, &flow);  // takes a reference of its own
        gst_buffer_unref(buffer);
        EXPECT_EQ(flow, GST_FLOW_OK);
    }
    g_signal_emit_by_name(in, "end-of-stream", &flow);
    gst_object_unref(in);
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
    GstElement *first = BurstPipeline(1);
    GstElement *second = BurstPipeline(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(gst_element_set_state(first, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    ASSERT_NE(gst_element_set_state(second, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    PushStream(first);
    PushStream(second);
    EXPECT_EQ(RunToEnd(first), GST_MESSAGE_EOS);
    EXPECT_EQ(RunToEnd(second), GST_MESSAGE_EOS);
    for (const char *tag : {"handle=1:src", "handle=1:out", "handle=2:src", "handle=2:out"}) {
        EXPECT_EQ(DetectionTimesMs(log_.Messages(), tag).size(), kPeaks.size()) << tag;
    }

    const size_t before = log_.Messages().size();
    gst_element_set_state(first, GST_STATE_NULL);
    gst_element_set_state(second, GST_STATE_NULL);
    const std::vector<std::string> messages = log_.Messages();
    const std::vector<std::string> stopped(messages.begin() + static_cast<std::ptrdiff_t>(before), messages.end());
    // The first pipeline's last probe ends handle 1 beside handle 2's
    // detectors, which keep measurement on; the second empties the pool.
    EXPECT_EQ(stopped, (std::vector<std::string>{"disable AudioDelayMeasurement in io_handle=1;count=2",
                                                 "disable AudioDelayMeasurement"}));
    gst_object_unref(first);
    gst_object_unref(second);
}

struct SourceCase {
    const char *name;
    const char *caps;
};

class FromTheTestSource : public ProbeTest, public ::testing::WithParamInterface<SourceCase> {};

// admtestsrc's bursts in each format, through two probes with a queue
// between: every burst at both stages.
TEST_P(FromTheTestSource, EveryBurstIsReportedAtBothStages)
{
    SKIP_WITH_GSTREAMER_THREADS();
    const std::string description = std::string("admtestsrc is-live=false num-bursts=3 period=200 ! ") +
                                    GetParam().caps +
                                    " ! admprobe io-handle=3 stage=src ! queue ! admprobe io-handle=3 stage=out "
                                    "! fakesink sync=false";
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.c_str(), &error);
    ASSERT_NE(pipeline, nullptr) << error->message;
    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    EXPECT_EQ(RunToEnd(pipeline), GST_MESSAGE_EOS);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    for (const char *tag : {"handle=3:src", "handle=3:out"}) {
        EXPECT_EQ(DetectionTimesMs(log_.Messages(), tag).size(), 3u) << tag;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FromTheTestSource,
                         ::testing::Values(SourceCase{"F32LE", "audio/x-raw,format=F32LE,rate=48000,channels=2"},
                                           SourceCase{"S24LE", "audio/x-raw,format=S24LE,rate=96000,channels=2"},
                                           SourceCase{"U8", "audio/x-raw,format=U8,rate=8000,channels=1"},
                                           SourceCase{"S32LE", "audio/x-raw,format=S32LE,rate=44100,channels=6"},
                                           SourceCase{"S16LE", "audio/x-raw,format=S16LE,rate=16000,channels=1"}),
                         [](const auto &row) { return std::string(row.param.name); });

class SeveralThreads : public ProbeTest {};

// Streams on threads of their own, two probes each, every probe started on
// the thread that feeds it: what ThreadSanitizer can check of the probes'
// shared registry of handles and of the library's pool.
TEST_F(SeveralThreads, MeasureEveryStreamAtOnce)
{
    constexpr int32_t kStreams = 4;
    const std::string caps = Caps();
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
            for (int64_t first = 0; first < kPeaks.back() + kRateHz / 4; first += kBufferFrames) {
                const auto bytes = Encode(GST_AUDIO_FORMAT_S16LE, BurstSignal(first, kBufferFrames, 2, kPeaks));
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
            EXPECT_EQ(DetectionTimesMs(messages, tag).size(), kPeaks.size()) << tag;
        }
    }
    // Whichever stream ended last emptied the pool and switched off. Each
    // stream logs its own end after leaving the pool's exclusion, so another
    // stream's line may come after the switch-off, and nothing else may (no
    // burst, no switch-on).
    const std::string off = "disable AudioDelayMeasurement";
    const auto lastOff = std::find(messages.rbegin(), messages.rend(), off);
    ASSERT_NE(lastOff, messages.rend());
    for (auto later = lastOff.base(); later != messages.end(); ++later) {
        EXPECT_EQ(later->rfind(off + " in io_handle=", 0), 0u) << *later;
    }
}

} // namespace
} // namespace vemo_test
