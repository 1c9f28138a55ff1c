// Where a buffer's memory blocks begin must not change what is measured: the
// buffer is handed over whole. A GAP buffer is silence of its duration,
// whether or not it carries memory, up to a bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe_test.h"

namespace vemo_test {
namespace {

constexpr uint32_t kRateHz = 48000;
constexpr uint32_t kBufferFrames = 4800;  // 100 ms; 19200 bytes of 16-bit stereo, over the library's limit
constexpr int64_t kPeakBuffer = 2;
constexpr int64_t kPeakFrame = kPeakBuffer * kBufferFrames + 4000;

// A read-only block of its own holding a copy of the bytes, freed with it.
void AppendReadOnlyBlock(GstBuffer *buffer, const uint8_t *bytes, size_t size)
{
    gpointer copy = g_memdup2(bytes, size);
    gst_buffer_append_memory(buffer, gst_memory_new_wrapped(GST_MEMORY_FLAG_READONLY, copy, size, 0, size, copy, g_free));
}

// The bytes in blocks that begin at each of `splits` (ascending; repeats give empty blocks).
GstBuffer *BlocksOf(const std::vector<uint8_t> &bytes, const std::vector<size_t> &splits)
{
    GstBuffer *buffer = gst_buffer_new();
    size_t from = 0;
    for (const size_t split : splits) {
        AppendReadOnlyBlock(buffer, bytes.data() + from, split - from);
        from = split;
    }
    AppendReadOnlyBlock(buffer, bytes.data() + from, bytes.size() - from);
    return buffer;
}

struct LayoutCase {
    const char *name;
    std::vector<size_t> splits;
};

class MemoryLayout : public ProbeTest, public ::testing::WithParamInterface<LayoutCase> {};

// The peak at frame 4000 of its buffer: +83.33 ms, wherever the blocks begin.
TEST_P(MemoryLayout, GivesTheOffsetOfOneContiguousBuffer)
{
    ProbeHarness probe(4, "hal");
    probe.SetCaps(RawCaps(GST_AUDIO_FORMAT_S16LE, kRateHz, 2));
    for (int64_t k = 0; k < 6; ++k) {
        const int64_t first = k * kBufferFrames;
        SetStreamTime(clock_, first, kRateHz);
        const auto bytes = Encode(GST_AUDIO_FORMAT_S16LE, BurstSignal(first, kBufferFrames, 2, {kPeakFrame}));
        GstBuffer *buffer = BlocksOf(bytes, GetParam().splits);
        const guint blocks = gst_buffer_n_memory(buffer);
        ASSERT_EQ(gst_harness_push(probe.Harness(), buffer), GST_FLOW_OK);
        // Blocks are copied, not merged: mapping a buffer of several blocks
        // as one would replace them with new memory.
        GstBuffer *out = gst_harness_pull(probe.Harness());
        EXPECT_EQ(gst_buffer_n_memory(out), blocks) << "buffer " << k;
        EXPECT_EQ(gst_buffer_memcmp(out, 0, bytes.data(), bytes.size()), 0) << "buffer " << k;
        gst_buffer_unref(out);
    }
    const auto lines = LinesOf(log_.Messages(), "handle=4:hal");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(OffsetOf(lines[0]), "+83.33");
    EXPECT_NEAR(DetectionTimeMs(lines[0].time).value_or(0),
                PrintedMsOfDay(kPeakBuffer * kBufferFrames, kRateHz) + 4000 * 1000.0 / kRateHz, 0.006);
}

INSTANTIATE_TEST_SUITE_P(Blocks, MemoryLayout,
                         ::testing::Values(LayoutCase{"one_block", {}}, LayoutCase{"split_at_a_frame", {6000}},
                                           LayoutCase{"split_inside_a_frame", {6001}},
                                           LayoutCase{"split_past_the_first_step", {16000}},
                                           LayoutCase{"many_blocks_one_empty", {1, 5000, 5000, 15359, 15362}}),
                         [](const auto &row) { return std::string(row.param.name); });

struct GapCase {
    const char *name;
    GstAudioFormat format;
    bool memory;        // the GAP buffers carry 10 ms of memory (filled with non-silence)
    bool timestamps;    // ... and a PTS
    bool duration;      // ... and a duration
    const char *offset;  // of the one detection line; nullptr: none
};

class GapBuffers : public ProbeTest, public ::testing::WithParamInterface<GapCase> {};

// A burst followed only by GAP buffers is reported after 100 ms of them, at
// the offset it has when followed by silence.
TEST_P(GapBuffers, AreSilenceOfTheirDuration)
{
    const GapCase &c = GetParam();
    ProbeHarness probe(6, "gap");
    probe.SetCaps(RawCaps(c.format, kRateHz, 2));
    for (int64_t k = 0; k <= kPeakBuffer; ++k) {
        const int64_t first = k * kBufferFrames;
        SetStreamTime(clock_, first, kRateHz);
        ASSERT_EQ(probe.Push(Encode(c.format, BurstSignal(first, kBufferFrames, 2, {kPeakFrame}))), GST_FLOW_OK);
    }
    constexpr uint32_t kGapFrames = 480;
    const size_t frameBytes = 2 * GST_AUDIO_FORMAT_INFO_WIDTH(gst_audio_format_get_info(c.format)) / 8;
    for (int64_t k = 0; k < 25; ++k) {
        const int64_t first = (kPeakBuffer + 1) * kBufferFrames + k * kGapFrames;
        SetStreamTime(clock_, first, kRateHz);
        GstBuffer *gap = c.memory ? gst_buffer_new_allocate(nullptr, kGapFrames * frameBytes, nullptr) : gst_buffer_new();
        if (c.memory) {
            gst_buffer_memset(gap, 0, 0x55, kGapFrames * frameBytes);
        }
        GST_BUFFER_FLAG_SET(gap, GST_BUFFER_FLAG_GAP);
        if (c.timestamps) {
            GST_BUFFER_PTS(gap) = gst_util_uint64_scale_int(static_cast<guint64>(first), GST_SECOND, kRateHz);
        }
        if (c.duration) {
            GST_BUFFER_DURATION(gap) = gst_util_uint64_scale_int(kGapFrames, GST_SECOND, kRateHz);
        }
        ASSERT_EQ(gst_harness_push(probe.Harness(), gap), GST_FLOW_OK);
        gst_buffer_unref(gst_harness_pull(probe.Harness()));
    }
    const auto lines = LinesOf(log_.Messages(), "handle=6:gap");
    if (c.offset == nullptr) {
        EXPECT_TRUE(lines.empty()) << lines.front().time;
        return;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(OffsetOf(lines[0]), c.offset);
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, GapBuffers,
    ::testing::Values(GapCase{"without_memory", GST_AUDIO_FORMAT_S16LE, false, true, true, "+83.33"},
                      GapCase{"without_memory_or_timestamps", GST_AUDIO_FORMAT_S16LE, false, false, true, "+83.33"},
                      // Its memory is not read: a GAP buffer's content is neutral by definition.
                      GapCase{"with_memory", GST_AUDIO_FORMAT_S16LE, true, true, true, "+83.33"},
                      // Silence is 128 in U8; zero bytes would read as full-scale signal.
                      GapCase{"u8_without_memory", GST_AUDIO_FORMAT_U8, false, true, true, "+83.33"},
                      // No memory and no duration: no length to hand over.
                      GapCase{"without_memory_or_duration", GST_AUDIO_FORMAT_S16LE, false, true, false, nullptr}),
    [](const auto &row) { return std::string(row.param.name); });

struct GapLengthCase {
    const char *name;
    uint32_t memoryFrames;     // 0: none
    GstClockTime durationNs;   // of each GAP buffer
    int buffers;
    bool timestamps;
    bool reported;  // the burst, which more than 100 ms (4800 frames) of silence reports
};

class GapLength : public ProbeTest, public ::testing::WithParamInterface<GapLengthCase> {};

// A burst peaks at the last frame of its buffer; what follows is GAP buffers
// only, so whether it is reported tells how many frames they stood for.
TEST_P(GapLength, IsCountedFromMemoryElseFromDurationAndTimestamps)
{
    const GapLengthCase &c = GetParam();
    ProbeHarness probe(6, "gap");
    probe.SetCaps(RawCaps(GST_AUDIO_FORMAT_S16LE, kRateHz, 2));
    constexpr int64_t kPeak = 3 * kBufferFrames - 1;
    for (int64_t k = 0; k < 3; ++k) {
        SetStreamTime(clock_, k * kBufferFrames, kRateHz);
        ASSERT_EQ(probe.Push(Encode(GST_AUDIO_FORMAT_S16LE, BurstSignal(k * kBufferFrames, kBufferFrames, 2, {kPeak}))),
                  GST_FLOW_OK);
    }
    // 300 ms: a whole number of nanoseconds and of frames.
    GstClockTime pts = gst_util_uint64_scale_int(3 * kBufferFrames, GST_SECOND, kRateHz);
    for (int k = 0; k < c.buffers; ++k) {
        GstBuffer *gap = c.memoryFrames == 0 ? gst_buffer_new()
                                             : gst_buffer_new_allocate(nullptr, c.memoryFrames * 4, nullptr);
        GST_BUFFER_FLAG_SET(gap, GST_BUFFER_FLAG_GAP);
        GST_BUFFER_DURATION(gap) = c.durationNs;
        if (c.timestamps) {
            GST_BUFFER_PTS(gap) = pts;
            pts += c.durationNs;
        }
        ASSERT_EQ(gst_harness_push(probe.Harness(), gap), GST_FLOW_OK);
        gst_buffer_unref(gst_harness_pull(probe.Harness()));
    }
    EXPECT_EQ(LinesOf(log_.Messages(), "handle=6:gap").size(), c.reported ? 1u : 0u);
}

// 10010414 ns is 480.4999 frames: alone it rounds to 480, and ten of them,
// counted from their timestamps, to 4805.
INSTANTIATE_TEST_SUITE_P(
    Counts, GapLength,
    ::testing::Values(GapLengthCase{"duration_at_the_report_delay", 0, 100000000, 1, true, false},
                      GapLengthCase{"duration_one_frame_past_it", 0, 100020834, 1, true, true},
                      GapLengthCase{"memory_past_it_duration_short", 4801, 10000000, 1, true, true},
                      GapLengthCase{"memory_short_duration_past_it", 480, 200000000, 1, true, false},
                      GapLengthCase{"timestamps_add_up", 0, 10010414, 10, true, true},
                      GapLengthCase{"durations_alone_round_each", 0, 10010414, 10, false, false}),
    [](const auto &row) { return std::string(row.param.name); });

class LongGap : public ProbeTest {};

// A GAP buffer may claim any duration; what it stands for is bounded, so
// one claiming centuries is as quick as one of a second, and the stream
// goes on being measured after it.
TEST_F(LongGap, StandsForABoundedSilence)
{
    ProbeHarness probe(6, "gap");
    probe.SetCaps(RawCaps(GST_AUDIO_FORMAT_S16LE, kRateHz, 2));
    // A burst in buffers 1 and 3; buffer 0 only opens the detector.
    const auto push = [&](int64_t k) {
        SetStreamTime(clock_, k * kBufferFrames, kRateHz);
        const std::vector<int64_t> peaks = {kBufferFrames + 1000, 3 * kBufferFrames + 1000};
        return probe.Push(Encode(GST_AUDIO_FORMAT_S16LE, BurstSignal(k * kBufferFrames, kBufferFrames, 2, peaks)));
    };
    ASSERT_EQ(push(0), GST_FLOW_OK);
    ASSERT_EQ(push(1), GST_FLOW_OK);
    GstBuffer *gap = gst_buffer_new();
    GST_BUFFER_FLAG_SET(gap, GST_BUFFER_FLAG_GAP);
    GST_BUFFER_PTS(gap) = gst_util_uint64_scale_int(2 * kBufferFrames, GST_SECOND, kRateHz);
    GST_BUFFER_DURATION(gap) = G_MAXUINT64 / 2;  // 292 years
    ASSERT_EQ(gst_harness_push(probe.Harness(), gap), GST_FLOW_OK);
    gst_buffer_unref(gst_harness_pull(probe.Harness()));
    for (int64_t k = 3; k < 6; ++k) {
        ASSERT_EQ(push(k), GST_FLOW_OK);
    }
    // The burst before the GAP, reported by it, and the one after it.
    EXPECT_EQ(LinesOf(log_.Messages(), "handle=6:gap").size(), 2u);
}

} // namespace
} // namespace vemo_test
