// What the library logs for the buffers that pass the element: one line per
// burst and probe, dated by the buffer that held the peak, however long.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "probe_test.h"

namespace vemo_test {
namespace {

constexpr uint32_t kRateHz = 48000;
constexpr uint32_t kFramesPerMs = kRateHz / 1000;

struct DelayCase {
    const char *name;
    uint32_t delayFrames;  // whole ms, so the logged difference is exact
};

class TwoProbes : public ProbeTest, public ::testing::WithParamInterface<DelayCase> {};

// Both probes get each buffer at the same instant, the second one's content
// `delayFrames` later, as two stages of one stream with that much between.
TEST_P(TwoProbes, LogEachBurstOnceApartByTheFramesBetweenThem)
{
    const DelayCase &c = GetParam();
    ProbeHarness src(13, "src");
    ProbeHarness out(13, "out");
    const std::string caps = RawCaps(GST_AUDIO_FORMAT_S16LE, kRateHz, 2);
    src.SetCaps(caps);
    out.SetCaps(caps);

    constexpr uint32_t kBufferFrames = 480;
    const std::vector<int64_t> peaks = {5040, 5040 + kRateHz};
    const int64_t buffers = (peaks.back() + c.delayFrames + kRateHz / 5) / kBufferFrames + 2;
    for (int64_t k = 0; k < buffers; ++k) {
        const int64_t first = k * kBufferFrames;
        SetStreamTime(clock_, first, kRateHz);
        ASSERT_EQ(src.Push(Encode(GST_AUDIO_FORMAT_S16LE, BurstSignal(first, kBufferFrames, 2, peaks))), GST_FLOW_OK);
        ASSERT_EQ(out.Push(Encode(GST_AUDIO_FORMAT_S16LE,
                                  BurstSignal(first - c.delayFrames, kBufferFrames, 2, peaks))),
                  GST_FLOW_OK);
    }
    const auto srcMs = DetectionTimesMs(log_.Messages(), "handle=13:src");
    const auto outMs = DetectionTimesMs(log_.Messages(), "handle=13:out");
    ASSERT_EQ(srcMs.size(), peaks.size());
    ASSERT_EQ(outMs.size(), peaks.size());
    for (size_t i = 0; i < peaks.size(); ++i) {
        EXPECT_NEAR(srcMs[i], PrintedMsOfDay(peaks[i], kRateHz), 0.006) << "burst " << i;
        EXPECT_NEAR(outMs[i] - srcMs[i], c.delayFrames / kFramesPerMs, 0.006) << "burst " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Delays, TwoProbes,
                         ::testing::Values(DelayCase{"none", 0}, DelayCase{"inside_a_buffer", 240},
                                           DelayCase{"one_buffer", 480}, DelayCase{"across_buffers", 2592}),
                         [](const auto &row) { return std::string(row.param.name); });

struct LargeBufferCase {
    const char *name;
    GstAudioFormat format;
    uint32_t channels;
    uint32_t bufferFrames;
    uint32_t peakInBuffer;  // frame of the burst's peak in its buffer
};

class LargeBuffer : public ProbeTest, public ::testing::WithParamInterface<LargeBufferCase> {};

// Buffers over the 15360 bytes ADMDetect takes go to the library whole: the
// peak is dated by its buffer's start and its place in the whole buffer.
TEST_P(LargeBuffer, IsDatedFromItsStartWhole)
{
    const LargeBufferCase &c = GetParam();
    ProbeHarness probe(4, "hal");
    probe.SetCaps(RawCaps(c.format, kRateHz, c.channels));

    const int64_t peak = 2 * int64_t{c.bufferFrames} + c.peakInBuffer;
    for (uint32_t k = 0; k < 8; ++k) {
        const int64_t first = int64_t{k} * c.bufferFrames;
        SetStreamTime(clock_, first, kRateHz);
        ASSERT_EQ(probe.Push(Encode(c.format, BurstSignal(first, c.bufferFrames, c.channels, {peak}))), GST_FLOW_OK);
    }
    const auto times = DetectionTimesMs(log_.Messages(), "handle=4:hal");
    ASSERT_EQ(times.size(), 1u);
    EXPECT_NEAR(times[0], PrintedMsOfDay(2 * int64_t{c.bufferFrames}, kRateHz) + c.peakInBuffer * 1000.0 / kRateHz,
                0.006);
}

// 16-bit stereo: 8192 frames are 32768 bytes, over two library steps of 3840
// frames. Seven channels of 24 bits make 21-byte frames; eight channels of
// float, the layout of 7.1 and HDMI, 61440 bytes at 1920 frames.
INSTANTIATE_TEST_SUITE_P(
    Lengths, LargeBuffer,
    ::testing::Values(LargeBufferCase{"first_step", GST_AUDIO_FORMAT_S16LE, 2, 8192, 1000},
                      LargeBufferCase{"second_step", GST_AUDIO_FORMAT_S16LE, 2, 8192, 4000},
                      LargeBufferCase{"short_last_step", GST_AUDIO_FORMAT_S16LE, 2, 8192, 7900},
                      LargeBufferCase{"odd_frame_size", GST_AUDIO_FORMAT_S24LE, 7, 1500, 1000},
                      LargeBufferCase{"exactly_the_limit", GST_AUDIO_FORMAT_S16LE, 2, 3840, 3000},
                      LargeBufferCase{"float_8_channels", GST_AUDIO_FORMAT_F32LE, 8, 1920, 1800}),
    [](const auto &row) { return std::string(row.param.name); });

class VaryingBufferSize : public ProbeTest {};

// After a resampler buffers differ by a frame from one to the next; every
// burst is still reported, dated by the buffer that held its peak.
TEST_F(VaryingBufferSize, ReportsEveryBurst)
{
    ProbeHarness probe(21, "resampled");
    probe.SetCaps(RawCaps(GST_AUDIO_FORMAT_S16LE, kRateHz, 2));

    const std::vector<int64_t> peaks = {3000, 3000 + kRateHz, 3000 + 2 * kRateHz + 557};
    std::vector<double> expectedMs;
    int64_t first = 0;
    for (uint32_t k = 0; first < peaks.back() + kRateHz / 4; ++k) {
        const uint32_t frames = k % 2 == 0 ? 1114 : 1115;
        SetStreamTime(clock_, first, kRateHz);
        ASSERT_EQ(probe.Push(Encode(GST_AUDIO_FORMAT_S16LE, BurstSignal(first, frames, 2, peaks))), GST_FLOW_OK);
        for (const int64_t peak : peaks) {
            if (peak >= first && peak < first + frames) {
                expectedMs.push_back(PrintedMsOfDay(first, kRateHz) + static_cast<double>(peak - first) * 1000.0 / kRateHz);
            }
        }
        first += frames;
    }
    const auto times = DetectionTimesMs(log_.Messages(), "handle=21:resampled");
    ASSERT_EQ(times.size(), expectedMs.size());
    for (size_t i = 0; i < times.size(); ++i) {
        EXPECT_NEAR(times[i], expectedMs[i], 0.006) << "burst " << i;
    }
}

} // namespace
} // namespace vemo_test
