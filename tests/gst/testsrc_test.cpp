// admtestsrc: the project's test signal, in every format the library takes,
// negotiated by caps, timestamped by its sample count.
#include <gtest/gtest.h>

#include <gst/gst.h>

#include <cmath>
#include <string>
#include <vector>

#include "burst_schedule.h"
#include "probe_test.h"

namespace vemo_test {
namespace {

// The source in a harness whose sink takes `caps`, with properties in
// gst-launch syntax ("period=200 num-bursts=2").
class SourceHarness {
public:
    // Splits the properties at single spaces, so a value cannot itself hold a space; an empty
    // string sets nothing. The element is not started here: that is the caller's gst_harness_play.
    SourceHarness(const std::string &properties, const std::string &caps)
    {
        harness_ = gst_harness_new("admtestsrc");
        gchar **pairs = g_strsplit(properties.c_str(), " ", -1);
        for (gchar **pair = pairs; *pair != nullptr; ++pair) {
            // At most two parts, so a value may hold further "=" signs. A doubled space gives an
            // empty entry, whose kv[0] is already the terminating null; it is tested first because
            // kv[1] would then lie past the array.
            gchar **kv = g_strsplit(*pair, "=", 2);
            if (kv[0] != nullptr && kv[1] != nullptr) {
                gst_util_set_object_arg(G_OBJECT(harness_->element), kv[0], kv[1]);
            }
            g_strfreev(kv);
        }
        g_strfreev(pairs);
        // Without caps the harness accepts what the source offers, and the source's own fixation
        // decides the layout.
        if (!caps.empty()) {
            gst_harness_set_sink_caps_str(harness_, caps.c_str());
        }
    }
    ~SourceHarness() { gst_harness_teardown(harness_); }
    SourceHarness(const SourceHarness &) = delete;
    SourceHarness &operator=(const SourceHarness &) = delete;

    GstHarness *Harness() const { return harness_; }

private:
    GstHarness *harness_;
};

// Owns one reference to each buffer in it and drops them on destruction, also when an ASSERT
// leaves the test early. It is passed by reference, as a copy would drop the same references
// again.
struct Received {
    std::vector<GstBuffer *> buffers;
    bool ended = false;
    ~Received()
    {
        for (GstBuffer *b : buffers) {
            gst_buffer_unref(b);
        }
    }
};

// Every buffer until the end of the stream.
void PullToEnd(GstHarness *h, Received &out)
{
    GstBuffer *buffer = nullptr;
    // The call returns true with a null buffer at the end of the stream and false when it times
    // out, so a stalled source leaves `ended` false.
    while (gst_harness_pull_until_eos(h, &buffer)) {
        if (buffer == nullptr) {
            out.ended = true;
            return;
        }
        out.buffers.push_back(buffer);
    }
}

struct Layout {
    GstAudioFormat format = GST_AUDIO_FORMAT_UNKNOWN;
    int rateHz = 0;
    int channels = 0;
};

// The sink pad has caps only once the source has negotiated, so this is asked after buffers were
// pulled; before that the layout keeps its defaults, unknown format and zeros.
Layout NegotiatedLayout(GstHarness *h)
{
    GstCaps *caps = gst_pad_get_current_caps(h->sinkpad);
    Layout layout;
    if (caps != nullptr) {
        // The structure and its strings belong to the caps, so they are read before the unref.
        const GstStructure *s = gst_caps_get_structure(caps, 0);
        layout.format = gst_audio_format_from_string(gst_structure_get_string(s, "format"));
        gst_structure_get_int(s, "rate", &layout.rateHz);
        gst_structure_get_int(s, "channels", &layout.channels);
        gst_caps_unref(caps);
    }
    return layout;
}

// The samples of the buffers as GStreamer's own unpacking reads them, full
// scale 1. Unpacking to 32 bits fills the bits below the format's depth,
// which are shifted out again.
std::vector<double> Samples(const std::vector<GstBuffer *> &buffers, GstAudioFormat format)
{
    const GstAudioFormatInfo *info = gst_audio_format_get_info(format);
    const size_t width = GST_AUDIO_FORMAT_INFO_WIDTH(info) / 8;
    const int depth = GST_AUDIO_FORMAT_INFO_DEPTH(info);
    std::vector<double> out;
    for (GstBuffer *buffer : buffers) {
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            ADD_FAILURE() << "cannot map a buffer";
            continue;
        }
        const auto count = static_cast<gint>(map.size / width);
        // GStreamer unpacks float formats to 64-bit floats and integer formats to signed 32-bit,
        // so each branch needs a vector of its own type.
        if (GST_AUDIO_FORMAT_INFO_IS_FLOAT(info)) {
            std::vector<double> unpacked(static_cast<size_t>(count));
            info->unpack_func(info, GST_AUDIO_PACK_FLAG_NONE, unpacked.data(), map.data, count);
            out.insert(out.end(), unpacked.begin(), unpacked.end());
        } else {
            std::vector<int32_t> unpacked(static_cast<size_t>(count));
            info->unpack_func(info, GST_AUDIO_PACK_FLAG_NONE, unpacked.data(), map.data, count);
            for (const int32_t v : unpacked) {
                // A 16-bit 0x4000 is 16384 again after the shift by 16, and 16384 times 2^-15 is
                // 0.5. For 8 bits the shift is 24 and the factor 2^-7.
                out.push_back(std::ldexp(static_cast<double>(v >> (32 - depth)), 1 - depth));
            }
        }
        gst_buffer_unmap(buffer, &map);
    }
    return out;
}

// First frames of the bursts: the first of each run of frames that are not silent.
std::vector<int64_t> Onsets(const std::vector<double> &samples, int channels)
{
    // Only the first channel is looked at. Mono samples 0, 0, 5, 5, 0, 7 give onsets 2 and 5: a
    // single exact zero ends a run. Sound in frame 0 counts as an onset.
    std::vector<int64_t> onsets;
    bool sounding = false;
    for (size_t frame = 0; frame < samples.size() / channels; ++frame) {
        const bool silent = samples[frame * channels] == 0.0;
        if (!silent && !sounding) {
            onsets.push_back(static_cast<int64_t>(frame));
        }
        sounding = !silent;
    }
    return onsets;
}

class TestSource : public ProbeTest {};

// Caps fixated to S16LE, 48 kHz, stereo; 1024 frames a buffer; timestamps
// from the frame count; the first burst a period in, the end a period after
// the last.
TEST_F(TestSource, DefaultsToAStereoStreamTimestampedByItsFrames)
{
    SKIP_WITH_GSTREAMER_THREADS();
    // Not live, so buffers come without cranking the harness's test clock, and a fixed number of
    // bursts lets PullToEnd reach an end.
    SourceHarness source("is-live=false num-bursts=2 period=500", "");
    gst_harness_play(source.Harness());
    Received received;
    PullToEnd(source.Harness(), received);
    ASSERT_TRUE(received.ended);
    const Layout layout = NegotiatedLayout(source.Harness());
    EXPECT_EQ(layout.format, GST_AUDIO_FORMAT_S16LE);
    EXPECT_EQ(layout.rateHz, 48000);
    EXPECT_EQ(layout.channels, 2);

    uint64_t frames = 0;
    for (size_t k = 0; k < received.buffers.size(); ++k) {
        GstBuffer *b = received.buffers[k];
        const uint64_t n = gst_buffer_get_size(b) / 4;
        // 72000 frames are 70 buffers of 1024 and a last one of 320.
        EXPECT_TRUE(n == 1024 || k + 1 == received.buffers.size()) << "buffer " << k << ": " << n << " frames";
        // Taken from the running frame total, not from added durations, so rounding does not pile
        // up: buffer 1 starts at 21333333 ns, buffer 2 at 42666667 ns, and buffer 1 therefore
        // lasts 21333334 ns.
        EXPECT_EQ(GST_BUFFER_PTS(b), gst_util_uint64_scale_round(frames, GST_SECOND, 48000)) << "buffer " << k;
        EXPECT_EQ(GST_BUFFER_PTS(b) + GST_BUFFER_DURATION(b), gst_util_uint64_scale_round(frames + n, GST_SECOND, 48000))
            << "buffer " << k;
        EXPECT_EQ(GST_BUFFER_OFFSET(b), frames);
        EXPECT_EQ(GST_BUFFER_FLAG_IS_SET(b, GST_BUFFER_FLAG_DISCONT), k == 0) << "buffer " << k;
        frames += n;
    }
    EXPECT_EQ(frames, 72000u);  // 500 + 500 + 500 ms
    const std::vector<double> samples = Samples(received.buffers, layout.format);
    // 500 ms at 48 kHz is frame 24000, 1000 ms is frame 48000.
    EXPECT_EQ(Onsets(samples, 2), (std::vector<int64_t>{24000, 48000}));
    // A click's first sample is its peak, at -3 dBFS.
    EXPECT_EQ(samples[24000 * 2], std::nearbyint(std::pow(10.0, -3.0 / 20) * 32768) / 32768);
    EXPECT_EQ(samples[24000 * 2 + 1], samples[24000 * 2]);
}

struct FormatCase {
    GstAudioFormat format;
    int rateHz;
    int channels;
};

// ProbeTest already is a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second testing::Test base.
class TestSourceFormat : public ProbeTest, public ::testing::WithParamInterface<FormatCase> {};

// Every channel carries the burst at the level, silence is exactly silence,
// read back by GStreamer's unpacking of the format.
TEST_P(TestSourceFormat, MakesTheBurstAtItsLevelInEveryChannel)
{
    SKIP_WITH_GSTREAMER_THREADS();
    const FormatCase &c = GetParam();
    SourceHarness source("is-live=false num-bursts=1 period=200 level=-6", RawCaps(c.format, static_cast<uint32_t>(c.rateHz), static_cast<uint32_t>(c.channels)));
    gst_harness_play(source.Harness());
    Received received;
    PullToEnd(source.Harness(), received);
    ASSERT_TRUE(received.ended);
    const Layout layout = NegotiatedLayout(source.Harness());
    ASSERT_EQ(layout.format, c.format);
    ASSERT_EQ(layout.rateHz, c.rateHz);
    ASSERT_EQ(layout.channels, c.channels);

    const std::vector<double> samples = Samples(received.buffers, c.format);
    // 200 ms is a fifth of a second; the rates in the table all divide by 5, 22050 giving 4410.
    const auto onset = static_cast<size_t>(c.rateHz / 5);
    // Fatal, because the indexing below relies on this size.
    ASSERT_EQ(samples.size(), 2 * onset * c.channels);  // a period before the burst, one after
    const GstAudioFormatInfo *info = gst_audio_format_get_info(c.format);
    // One step of the format is allowed: 2^-7 for U8, where -6 dB is 0.5012 and the nearest step
    // is 64/128 = 0.5. The float tolerance covers rounding to 32 bits.
    const double lsb = GST_AUDIO_FORMAT_INFO_IS_FLOAT(info) ? 1e-7 : std::ldexp(1.0, 1 - GST_AUDIO_FORMAT_INFO_DEPTH(info));
    for (int ch = 0; ch < c.channels; ++ch) {
        EXPECT_NEAR(samples[onset * c.channels + ch], std::pow(10.0, -6.0 / 20), lsb) << "channel " << ch;
    }
    EXPECT_EQ(Onsets(samples, c.channels), std::vector<int64_t>{static_cast<int64_t>(onset)});
    // Onsets looks at the first channel alone; this loop holds every channel to exact zero before
    // the burst, and stops at the first miss.
    for (size_t i = 0; i < onset * c.channels; ++i) {
        ASSERT_EQ(samples[i], 0.0) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, TestSourceFormat,
                         ::testing::Values(FormatCase{GST_AUDIO_FORMAT_S16LE, 44100, 1},
                                           FormatCase{GST_AUDIO_FORMAT_U8, 8000, 2},
                                           FormatCase{GST_AUDIO_FORMAT_S32LE, 96000, 4},
                                           FormatCase{GST_AUDIO_FORMAT_F32LE, 48000, 2},
                                           FormatCase{GST_AUDIO_FORMAT_S24LE, 22050, 6}),
                         [](const auto &row) {
                             // gtest wants unique names of letters, digits and underscores. This
                             // gives S16LE_1ch, so two rows that differ only in rate would clash.
                             return std::string(gst_audio_format_to_string(row.param.format)) + "_" +
                                    std::to_string(row.param.channels) + "ch";
                         });

// Seeded intervals are those of admtool signal's file of the same seed.
TEST_F(TestSource, PatternIntervalsAreTheFilesIntervals)
{
    SKIP_WITH_GSTREAMER_THREADS();
    SourceHarness source("is-live=false num-bursts=6 period=400 pattern=5 spread=100",
                         "audio/x-raw,format=S16LE,rate=8000,channels=1");
    gst_harness_play(source.Harness());
    Received received;
    PullToEnd(source.Harness(), received);
    const std::vector<int64_t> onsets = Onsets(Samples(received.buffers, GST_AUDIO_FORMAT_S16LE), 1);

    const vemo_signal::BurstSchedule file = vemo_signal::MakeBurstSchedule({6, 400.0, 5u, 100.0});
    std::vector<int64_t> expected;
    for (const double onset_ms : file.onset_ms) {
        // Only the intervals are compared: the file's onsets are shifted so that the first falls
        // at 400 ms, a period in, which is frame 3200 at 8 kHz.
        expected.push_back(vemo_signal::MsToFrame(onset_ms - file.onset_ms.front() + 400.0, 8000));
    }
    EXPECT_EQ(onsets, expected);
}

// A live source waits for the clock before each buffer and says it holds
// one buffer of latency.
TEST_F(TestSource, LiveReportsOneBufferOfLatency)
{
    SKIP_WITH_GSTREAMER_THREADS();
    SourceHarness source("samplesperbuffer=480", "audio/x-raw,format=S16LE,rate=48000,channels=1");
    gst_harness_play(source.Harness());
    // The live source blocks on the harness's test clock; this moves the clock to that wait and
    // releases it. Without it no buffer would arrive to be pulled.
    ASSERT_TRUE(gst_harness_crank_single_clock_wait(source.Harness()));
    GstBuffer *first = gst_harness_pull(source.Harness());
    ASSERT_NE(first, nullptr);
    gst_buffer_unref(first);
    GstQuery *query = gst_query_new_latency();
    ASSERT_TRUE(gst_pad_peer_query(source.Harness()->sinkpad, query));
    gboolean live = FALSE;
    GstClockTime min = 0;
    GstClockTime max = 0;
    gst_query_parse_latency(query, &live, &min, &max);
    gst_query_unref(query);
    EXPECT_TRUE(live);
    EXPECT_EQ(min, 10 * GST_MSECOND);
    EXPECT_EQ(max, GST_CLOCK_TIME_NONE);
}

// Downstream asks for another rate mid-stream: the timestamps and the
// bursts go on in time where they were.
TEST_F(TestSource, RenegotiatedRateGoesOnInTime)
{
    SKIP_WITH_GSTREAMER_THREADS();
    // 4800 frames are 100 ms at 48 kHz and about 108.8 ms at 44.1 kHz, which is how the buffers of
    // the two rates are told apart below.
    SourceHarness source("period=400 samplesperbuffer=4800", "audio/x-raw,format=S16LE,rate=48000,channels=1");
    GstHarness *h = source.Harness();
    GstBus *bus = gst_bus_new();
    // A harness runs the element without a pipeline, so the latency message is caught only by a
    // bus set here, before the start.
    gst_element_set_bus(h->element, bus);
    gst_harness_play(h);
    Received before;
    for (int k = 0; k < 6; ++k) {  // 600 ms: the burst at 400 ms
        ASSERT_TRUE(gst_harness_crank_single_clock_wait(h));
        before.buffers.push_back(gst_harness_pull(h));
    }
    gst_harness_set_sink_caps_str(h, "audio/x-raw,format=S16LE,rate=44100,channels=1");
    Received after;
    GstClockTime end = 0;
    while (end < 1000 * GST_MSECOND) {
        ASSERT_TRUE(gst_harness_crank_single_clock_wait(h));
        GstBuffer *b = gst_harness_pull(h);
        end = GST_BUFFER_PTS(b) + GST_BUFFER_DURATION(b);
        after.buffers.push_back(b);
    }
    EXPECT_EQ(Onsets(Samples(before.buffers, GST_AUDIO_FORMAT_S16LE), 1), std::vector<int64_t>{19200});
    // Its buffers are longer now, and so is its latency.
    GstMessage *latency = gst_bus_pop_filtered(bus, GST_MESSAGE_LATENCY);
    // Not fatal, so that the bus is still detached and released below.
    EXPECT_NE(latency, nullptr);
    if (latency != nullptr) {
        gst_message_unref(latency);
    }
    // The messages of stopping would hold the element that holds the bus.
    gst_element_set_bus(h->element, nullptr);
    gst_object_unref(bus);
    EXPECT_EQ(gst_harness_query_latency(h), gst_util_uint64_scale_int_round(4800, GST_SECOND, 44100));
    // Buffers made before the new caps took effect were still at 48 kHz.
    size_t first44 = 0;
    while (first44 < after.buffers.size() && GST_BUFFER_DURATION(after.buffers[first44]) == 100 * GST_MSECOND) {
        ++first44;
    }
    ASSERT_LT(first44, after.buffers.size());
    GstBuffer *renegotiated = after.buffers[first44];
    EXPECT_TRUE(GST_BUFFER_FLAG_IS_SET(renegotiated, GST_BUFFER_FLAG_DISCONT));
    const GstClockTime at = GST_BUFFER_PTS(renegotiated);
    // No gap and no overlap: six buffers pulled before and first44 after, each of 100 ms. With
    // first44 = 1 the new rate starts at 700 ms.
    EXPECT_EQ(at, (6 + first44) * 100 * GST_MSECOND);
    const std::vector<GstBuffer *> at44(after.buffers.begin() + static_cast<std::ptrdiff_t>(first44),
                                        after.buffers.end());
    // Counted from the first 44.1 kHz buffer, so `at` is added below. Were that buffer at 600 ms,
    // the burst at 800 ms would be frame 8820 here and 35280 from the stream's start.
    const std::vector<int64_t> onsets = Onsets(Samples(at44, GST_AUDIO_FORMAT_S16LE), 1);
    ASSERT_FALSE(onsets.empty());
    // The burst at 800 ms, to the frame at 44.1 kHz.
    EXPECT_EQ(at + gst_util_uint64_scale_round(static_cast<guint64>(onsets.front()), GST_SECOND, 44100),
              gst_util_uint64_scale_round(35280, GST_SECOND, 44100));
}

// Needs no harness: the state change itself must fail, before any buffer. A period of 200 ms with
// a spread of 100 ms can shrink an interval to 100 ms, below the 150 ms required.
TEST_F(TestSource, RefusesIntervalsInsideTheReportWindow)
{
    GstElement *source = gst_element_factory_make("admtestsrc", nullptr);
    gst_util_set_object_arg(G_OBJECT(source), "period", "200");
    gst_util_set_object_arg(G_OBJECT(source), "pattern", "3");
    gst_util_set_object_arg(G_OBJECT(source), "spread", "100");
    GstBus *bus = gst_bus_new();
    // Set before the state change, or the error message would be lost.
    gst_element_set_bus(source, bus);
    EXPECT_EQ(gst_element_set_state(source, GST_STATE_PAUSED), GST_STATE_CHANGE_FAILURE);
    GstMessage *message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    ASSERT_NE(message, nullptr);
    GError *error = nullptr;
    gchar *details = nullptr;
    gst_message_parse_error(message, &error, &details);
    EXPECT_STREQ(error->message, "bursts too close together");
    EXPECT_NE(std::string(details).find("the shortest interval is 100 ms; it must be at least 150 ms"),
              std::string::npos)
        << details;
    g_error_free(error);
    g_free(details);
    gst_message_unref(message);
    gst_element_set_bus(source, nullptr);
    // GStreamer wants an element in the NULL state before its last reference goes.
    gst_element_set_state(source, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(source);
}

struct QuietCase {
    const char *name;
    GstAudioFormat format;
    const char *level;  // dBFS
    bool warned;
};

class QuietBursts : public ProbeTest, public ::testing::WithParamInterface<QuietCase> {};

// A burst whose highest sample the library's 16-bit form holds as 1 or 0
// is silence to the detector at its default zero threshold: the source
// warns, naming the level and the quietest that would be found, and plays
// on (a zero threshold of 0 would find it).
TEST_P(QuietBursts, AreWarnedOfWhereTheDetectorWouldMissThem)
{
    SKIP_WITH_GSTREAMER_THREADS();
    const QuietCase &c = GetParam();
    SourceHarness source(std::string("is-live=false num-bursts=1 period=200 level=") + c.level,
                         RawCaps(c.format, 48000, 2));
    GstBus *bus = gst_bus_new();
    gst_element_set_bus(source.Harness()->element, bus);
    gst_harness_play(source.Harness());
    Received received;
    PullToEnd(source.Harness(), received);
    EXPECT_TRUE(received.ended);
    std::vector<std::string> warnings;
    while (GstMessage *message = gst_bus_pop_filtered(bus, GST_MESSAGE_WARNING)) {
        GError *error = nullptr;
        gchar *details = nullptr;
        gst_message_parse_warning(message, &error, &details);
        warnings.push_back(std::string(error->message) + "\n" + details);
        g_error_free(error);
        g_free(details);
        gst_message_unref(message);
    }
    gst_element_set_bus(source.Harness()->element, nullptr);
    gst_object_unref(bus);
    if (!c.warned) {
        EXPECT_EQ(warnings, std::vector<std::string>{});
        return;
    }
    ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
    EXPECT_NE(warnings[0].find("bursts too quiet to detect"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(std::string("at ") + c.level + " dBFS"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("audio.latencymeas.zerothreshold"), std::string::npos) << warnings[0];
}

// The library takes 32-bit samples to 16 bits by dropping the low bits, and
// 8-bit ones have 256 16-bit steps each: the quietest level found differs.
INSTANTIATE_TEST_SUITE_P(
    Levels, QuietBursts,
    ::testing::Values(QuietCase{"s16_below", GST_AUDIO_FORMAT_S16LE, "-88", true},
                      QuietCase{"s16_above", GST_AUDIO_FORMAT_S16LE, "-85.5", false},
                      QuietCase{"s32_at_the_same_level", GST_AUDIO_FORMAT_S32LE, "-85.5", true},
                      QuietCase{"f32_below", GST_AUDIO_FORMAT_F32LE, "-88", true},
                      QuietCase{"u8_below", GST_AUDIO_FORMAT_U8, "-50", true},
                      QuietCase{"u8_above", GST_AUDIO_FORMAT_U8, "-45", false}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace vemo_test
