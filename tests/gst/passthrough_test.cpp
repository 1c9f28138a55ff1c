// What the element does to the stream: nothing, for every format it takes;
// and how it refuses the formats it does not take.
#include <gtest/gtest.h>

#include <gst/gst.h>

#include <cstring>
#include <string>
#include <vector>

#include "gst_debug_capture.h"
#include "probe_test.h"

namespace vemo_test {
namespace {

// One row: frame counts, the peak's place and the expected time are all derived from rateHz, so a
// new row needs no other numbers.
struct FormatCase {
    GstAudioFormat format;
    uint32_t rateHz;
    uint32_t channels;
};

class AcceptedFormat : public ProbeTest, public ::testing::WithParamInterface<FormatCase> {};

// The same buffer comes out, byte for byte, and the library reads the
// samples as GStreamer means them: the burst is found where it is.
TEST_P(AcceptedFormat, PassesTheVeryBufferUnchangedAndIsMeasured)
{
    const FormatCase &c = GetParam();
    ProbeHarness probe(5, "render");
    probe.SetCaps(RawCaps(c.format, c.rateHz, c.channels));

    // A multiple of 100 Hz keeps this exact: 44100 Hz gives 441 frames.
    const uint32_t frames = c.rateHz / 100;  // 10 ms
    // A third into the fourth buffer: at 48000 Hz frame 1440 + 160 = 1600, at 8000 Hz frame 240 +
    // 26 = 266. There the burst, 48 frames to each side, begins at frame 218, in the buffer
    // before.
    const int64_t peakFrame = 3 * frames + frames / 3;
    // 20 buffers are 200 ms. The peak is near 33 ms, so over 160 ms of silence follow the burst,
    // more than the 100 ms after which it is reported.
    for (uint32_t k = 0; k < 20; ++k) {
        // The clock stands at the buffer's first frame before the push, because the time expected
        // below is counted from the start of the fourth buffer.
        SetStreamTime(clock_, int64_t{k} * frames, c.rateHz);
        const auto bytes = Encode(c.format, BurstSignal(int64_t{k} * frames, frames, c.channels, {peakFrame}));
        GstBuffer *in = gst_buffer_new_memdup(bytes.data(), bytes.size());
        GST_BUFFER_PTS(in) = k * 10 * GST_MSECOND;
        GST_BUFFER_DURATION(in) = 10 * GST_MSECOND;
        // The push consumes one reference. The one kept here stops the address from being reused,
        // so comparing pointers means something, and it makes the buffer shared: an element that
        // asked for a writable buffer would get a copy, and out would differ from in.
        ASSERT_EQ(gst_harness_push(probe.Harness(), gst_buffer_ref(in)), GST_FLOW_OK);
        GstBuffer *out = gst_harness_pull(probe.Harness());
        EXPECT_EQ(out, in);
        GstMapInfo map;
        ASSERT_TRUE(gst_buffer_map(out, &map, GST_MAP_READ));
        ASSERT_EQ(map.size, bytes.size());
        EXPECT_EQ(std::memcmp(map.data, bytes.data(), bytes.size()), 0) << "buffer " << k;
        gst_buffer_unmap(out, &map);
        EXPECT_EQ(GST_BUFFER_PTS(out), k * 10 * GST_MSECOND);
        EXPECT_EQ(GST_BUFFER_DURATION(out), 10 * GST_MSECOND);
        gst_buffer_unref(out);
        gst_buffer_unref(in);
    }
    const auto times = DetectionTimesMs(log_.Messages(), "handle=5:render");
    ASSERT_EQ(times.size(), 1u);
    // The start of the fourth buffer plus the offset within it, with the same integer division as
    // peakFrame: 26 frames at 8000 Hz are 3.25 ms. The offset is printed in hundredths of a
    // millisecond, so rounding alone may take 0.005 of the 0.006 allowed.
    EXPECT_NEAR(times[0], PrintedMsOfDay(3 * frames, c.rateHz) + (frames / 3) * 1000.0 / c.rateHz, 0.006);
}

// The format alone names each case, so a format may stand in one row only: a repeated test name is
// an error in GoogleTest.
INSTANTIATE_TEST_SUITE_P(Formats, AcceptedFormat,
                         ::testing::Values(FormatCase{GST_AUDIO_FORMAT_S16LE, 48000, 2},
                                           FormatCase{GST_AUDIO_FORMAT_U8, 8000, 1},
                                           FormatCase{GST_AUDIO_FORMAT_S32LE, 96000, 4},
                                           FormatCase{GST_AUDIO_FORMAT_F32LE, 44100, 2},
                                           FormatCase{GST_AUDIO_FORMAT_S24LE, 48000, 3}),
                         [](const auto &row) { return std::string(gst_audio_format_to_string(row.param.format)); });

// Looked for as a substring of what the element logs, so its wording has to change together with
// the element's message.
const char kNamesTheFormats[] = "admprobe takes interleaved audio/x-raw in S16LE, U8, S32LE, F32LE or S24LE only";

bool AnyHolds(const std::vector<std::string> &messages, const std::string &text)
{
    for (const auto &message : messages) {
        if (message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class RefusedCaps : public ProbeTest, public ::testing::WithParamInterface<const char *> {};

// Refusing is the answer to a query, which posts nothing; the debug
// category says why.
TEST_P(RefusedCaps, FailNegotiationAndSayWhyInTheDebugLog)
{
    // Constructed before the harness and destroyed after it, so it is there for the element's
    // whole life.
    GstDebugCapture debug("admprobe", GST_LEVEL_INFO);
    ProbeHarness probe(1, "render");
    GstBus *bus = gst_bus_new();
    // Attached once the harness has started the element: the state-change messages of starting
    // would otherwise be pending on the bus and fail the check that nothing was posted.
    gst_element_set_bus(probe.Element(), bus);
    probe.SetCaps(GetParam());
    // SetCaps returns nothing, so the refusal shows at the first push. 96 bytes are whole frames
    // in every row, from 48 of stereo S8 to 6 of stereo F64LE.
    EXPECT_EQ(probe.Push(std::vector<uint8_t>(96, 0)), GST_FLOW_NOT_NEGOTIATED);
    EXPECT_EQ(gst_bus_have_pending(bus), FALSE);
    const std::vector<std::string> messages = debug.Messages();
    EXPECT_TRUE(AnyHolds(messages, kNamesTheFormats));
    // Parsed and printed again to get GStreamer's own spelling, which adds types such as
    // format=(string)S8; the parameter's text as written would not be found.
    GstCaps *refused = gst_caps_from_string(GetParam());
    gchar *named = gst_caps_to_string(refused);
    EXPECT_TRUE(AnyHolds(messages, named)) << "the refused caps are named";
    g_free(named);
    gst_caps_unref(refused);
    // The messages of stopping would hold the element that holds the bus.
    gst_element_set_bus(probe.Element(), nullptr);
    probe.Stop();
    gst_object_unref(bus);
}

// The last row has a format the element takes, so only its layout can be the reason for refusing
// it. The rows before it are interleaved and differ from accepted caps in the format alone.
INSTANTIATE_TEST_SUITE_P(Caps, RefusedCaps,
                         ::testing::Values("audio/x-raw,format=S8,layout=interleaved,rate=48000,channels=2",
                                           "audio/x-raw,format=S16BE,layout=interleaved,rate=48000,channels=2",
                                           "audio/x-raw,format=U16LE,layout=interleaved,rate=48000,channels=2",
                                           "audio/x-raw,format=S24_32LE,layout=interleaved,rate=48000,channels=2",
                                           "audio/x-raw,format=S32BE,layout=interleaved,rate=48000,channels=2",
                                           "audio/x-raw,format=F32BE,layout=interleaved,rate=48000,channels=2",
                                           "audio/x-raw,format=F64LE,layout=interleaved,rate=48000,channels=2",
                                           "audio/x-raw,format=S16LE,layout=non-interleaved,rate=48000,channels=2"));

// In a pipeline the source reports the failure, and the element posts
// nothing (measurement on, so that it has nothing to say of that either).
TEST(RefusedCapsInAPipeline, FailNegotiationInTheSource)
{
    SKIP_WITH_GSTREAMER_THREADS();
    // Has to come before the pipeline is parsed: nothing else in this test initialises GStreamer
    // or makes admprobe known to it.
    LoadAdmProbePlugin();
    const DebugParameter on("1");
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(
        "appsrc name=in format=time caps=audio/x-raw,format=S8,layout=interleaved,rate=8000,channels=1 "
        "! admprobe ! fakesink",
        &error);
    ASSERT_NE(pipeline, nullptr) << error->message;
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstElement *in = gst_bin_get_by_name(GST_BIN(pipeline), "in");
    GstFlowReturn pushed = GST_FLOW_OK;
    // 80 bytes are 10 ms of mono S8 at 8000 Hz. They are left unfilled, as only the negotiation
    // they set off matters.
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, 80, nullptr);
    g_signal_emit_by_name(in, "push-buffer", buffer, &pushed);  // takes a reference of its own
    gst_buffer_unref(buffer);
    // Were the caps accepted, this would end the stream, and the loop below would stop at EOS and
    // fail the checks instead of running into its timeout.
    g_signal_emit_by_name(in, "end-of-stream", &pushed);
    std::vector<std::string> posters;
    GstMessageType ended = GST_MESSAGE_UNKNOWN;
    // Warnings are noted and the loop goes on; an error or EOS ends it. Each wait lasts 10 seconds
    // at most, and a null message then fails the test. A warning from the probe would put its name
    // before "in" and break the comparison of posters.
    while (ended == GST_MESSAGE_UNKNOWN) {
        GstMessage *message = gst_bus_timed_pop_filtered(
            bus, 10 * GST_SECOND,
            static_cast<GstMessageType>(GST_MESSAGE_WARNING | GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
        ASSERT_NE(message, nullptr);
        // Copied while the message still holds its source, since the name belongs to that object.
        posters.emplace_back(GST_OBJECT_NAME(GST_MESSAGE_SRC(message)));
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError *failed = nullptr;
            gst_message_parse_error(message, &failed, nullptr);
            // A source whose push comes back as not negotiated posts this general stream error.
            // Parsing hands out a copy, which is freed here.
            EXPECT_TRUE(g_error_matches(failed, GST_STREAM_ERROR, GST_STREAM_ERROR_FAILED)) << failed->message;
            g_error_free(failed);
        }
        if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_WARNING) {
            ended = GST_MESSAGE_TYPE(message);
        }
        gst_message_unref(message);
    }
    EXPECT_EQ(ended, GST_MESSAGE_ERROR);
    EXPECT_EQ(posters, std::vector<std::string>{"in"});
    // An element must be in the NULL state before its last reference goes. The bus and the appsrc
    // were returned with references of their own, which are dropped as well.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(in);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
}

} // namespace
} // namespace vemo_test
