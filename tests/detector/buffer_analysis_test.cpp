// Buffer analysis: what is rejected with which message, what reaches the
// converter, and that one burst gives the same detection in every format.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "allocation_counter.h"
#include "audio_format_convert.h"
#include "hilog.h"
#include "detector_test_support.h"
#include "host_feed.h"
#include "virtual_clock.h"
#include "log_capture.h"
#include "sample_encoding.h"

namespace {

// Feeds PCM buffers to CheckMockedPcmData and judges the outcome by the captured log lines, the
// detector's state and the calls that reach the converter. The memcpy_by_audio_format defined here
// takes the library's calls, notes their arguments in a process-wide list and passes them on, or
// refuses them while a flag is set. List and flag outlive a test, so the fixture empties the list
// before each of its tests, and the one test that raises the flag lowers it again. A virtual clock
// dates the buffers, which makes the expected detection lines exact.
struct ConversionCall {
    const void *dst;
    uint32_t dstSize;
    int32_t dstFormat;
    const void *src;
    int32_t srcFormat;
    uint32_t sampleCount;
};

std::vector<ConversionCall> g_conversions;
bool g_failConversions = false;  // answer -1 and write nothing, as a failing conversion does

} // namespace

// Records every conversion the library asks for, then lets the real one run.
extern "C" int32_t memcpy_by_audio_format(void *dst, uint32_t dstSize, int32_t dstFormat, const void *src,
                                          int32_t srcFormat, uint32_t sampleCount)
{
    using Fn = int32_t (*)(void *, uint32_t, int32_t, const void *, int32_t, uint32_t);
    // RTLD_NEXT finds the next definition after this one in the search order; a plain lookup could
    // return this very function and recurse without end. The static keeps the result, so the
    // lookup happens on the first call alone.
    static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "memcpy_by_audio_format"));
    // Recorded before the failure check, so a refused conversion counts as a call too.
    g_conversions.push_back({dst, dstSize, dstFormat, src, srcFormat, sampleCount});
    if (g_failConversions) {
        return -1;
    }
    return real(dst, dstSize, dstFormat, src, srcFormat, sampleCount);
}

namespace {

using AdmAudioDelayMeasurement::AudioDelayMeasurement;
using vemo_test::Pcm16;

// Whole messages are compared, so these must match the library's text exactly. This one answers
// arguments that are invalid in themselves, the next a format code such as 7 that passes that
// check but that SetAgent refuses.
constexpr const char *kInvalidParameters = "CheckMockedPcmData: invalid parameters, abort analyze";
constexpr const char *kSetAgentFail = "CheckMockedPcmData: SetAgent fail, abort analyze";

class BufferAnalysis : public testing::Test {
protected:
    void SetUp() override
    {
        g_conversions.clear();
        g_conversions.reserve(128);  // the recorder itself must not allocate while counting
    }

    // Clock and log capture are declared ahead of the detector, so both are in place when it is
    // constructed and are destroyed after it.
    virtual_host::VirtualClock clock;
    virtual_host::LogCapture log;
    AudioDelayMeasurement adm{"handle=3:stage"};
    // One byte more than the largest buffer accepted, 15360, so that the over-long case still
    // points at memory of the size it claims.
    std::vector<uint8_t> data = std::vector<uint8_t>(15361, 0);
};

// One refused call: the arguments, and the single message it must log. With nullData set a null
// pointer is passed, while size keeps its own value.
struct RejectCase {
    const char *name;
    ADMAudioConfig cfg;
    uint64_t size;
    bool nullData;
    const char *message;
};

class BufferRejects : public BufferAnalysis, public testing::WithParamInterface<RejectCase> {};

// Runs on a detector that has never been configured, so any state stored before the refusal would
// show as a channel count, a buffer size or a cache that is no longer empty.
TEST_P(BufferRejects, LogsOneMessageAndLeavesDetectorUntouched)
{
    const RejectCase &c = GetParam();
    adm.CheckMockedPcmData(c.cfg, c.nullData ? nullptr : data.data(), c.size);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(log.Records()[0].level, 6);
    EXPECT_EQ(adm.GetConfig().channels, 0u);
    EXPECT_EQ(adm.GetBufferBytes(), 0u);
    EXPECT_TRUE(adm.GetCache().empty());
    // The refusal must come before the converter is asked for anything; for HugeSize a read of the
    // claimed length would run far past the data.
    EXPECT_TRUE(g_conversions.empty());
}

// The first seven cases break one argument each. EverythingWrong breaks all of them and must still
// log one line, not one per fault. The last two have a valid size and pointer and fail on the
// format alone; 0x3D000005 is one past the highest 0x3D code that EveryFormat accepts.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BufferRejects,
    testing::Values(RejectCase{"InvalidFormat", {2, 48000, -1}, 100, false, kInvalidParameters},
                    RejectCase{"ZeroChannels", {0, 48000, 1}, 100, false, kInvalidParameters},
                    RejectCase{"ZeroRate", {2, 0, 1}, 100, false, kInvalidParameters},
                    RejectCase{"ZeroSize", {2, 48000, 1}, 0, false, kInvalidParameters},
                    RejectCase{"OverLongSize", {2, 48000, 1}, 15361, false, kInvalidParameters},
                    RejectCase{"HugeSize", {2, 48000, 1}, UINT64_MAX, false, kInvalidParameters},
                    RejectCase{"NullData", {2, 48000, 1}, 100, true, kInvalidParameters},
                    RejectCase{"EverythingWrong", {0, 0, -1}, 0, true, kInvalidParameters},
                    RejectCase{"UnknownFormat", {2, 48000, 7}, 100, false, kSetAgentFail},
                    RejectCase{"UnknownFormatNearTable", {2, 48000, 0x3D000005}, 100, false, kSetAgentFail}),
    [](const testing::TestParamInfo<RejectCase> &param) { return param.param.name; });

// Samples are the whole samples that fit into size bytes, and frames the whole frames in those
// samples; a remainder is dropped at both steps.
struct AcceptCase {
    int32_t format;
    uint64_t channels;
    uint64_t size;
    uint32_t samples;
    uint32_t frames;
};

class BufferAccepts : public BufferAnalysis, public testing::WithParamInterface<AcceptCase> {};

TEST_P(BufferAccepts, ConvertsExactlyTheWholeSamples)
{
    const AcceptCase &c = GetParam();
    // Encoded instead of zero-filled, because silence in u8 is not a zero byte. One sample per
    // byte of size gives at least size bytes in any format, and the resize then cuts to the exact
    // length, through the middle of a sample if need be.
    std::vector<uint8_t> silence = vemo_test::EncodeSamples(c.format, std::vector<int16_t>(c.size, 0));
    silence.resize(c.size);
    adm.CheckMockedPcmData(ADMAudioConfig{c.channels, 48000, c.format}, silence.data(), c.size);
    EXPECT_TRUE(log.Messages().empty());
    // One conversion is expected even when no whole sample fits, as in the one-byte case, where
    // the sample count is 0.
    ASSERT_EQ(g_conversions.size(), 1u);
    const ConversionCall &call = g_conversions[0];
    EXPECT_EQ(call.dst, adm.GetCache().data());
    // The destination size is in bytes and the cache holds 16-bit samples, hence the factor of
    // two.
    EXPECT_EQ(call.dstSize, adm.GetCache().size() * 2);
    // The target is format 1 whatever the source is, so a stream already in format 1 passes
    // through the converter as well.
    EXPECT_EQ(call.dstFormat, 1);
    EXPECT_EQ(call.src, silence.data());
    EXPECT_EQ(call.srcFormat, c.format);
    EXPECT_EQ(call.sampleCount, c.samples);
    EXPECT_EQ(adm.GetFrameCount(), c.frames);
    // Silence: scanned frames all count as after-peak frames.
    EXPECT_EQ(adm.GetDetector().framesAfterPeak, static_cast<int32_t>(c.frames));
}

// In format 1, 9 bytes hold 4 two-byte samples and one byte is left over. In format 6, 10 bytes
// hold 3 three-byte samples, which in stereo make 1 frame with a sample left over. Two cases use
// the full 15360 bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, BufferAccepts,
                         testing::Values(AcceptCase{1, 1, 1, 0, 0}, AcceptCase{1, 1, 9, 4, 4},
                                         AcceptCase{1, 1, 10, 5, 5}, AcceptCase{1, 2, 15360, 7680, 3840},
                                         AcceptCase{6, 2, 10, 3, 1}, AcceptCase{2, 1, 15360, 15360, 15360},
                                         AcceptCase{0x3D000002, 2, 12, 4, 2}));

// Rejected buffers between a burst and the quiet after it: the burst is
// still pending (reported without another peak) with its value (a lower
// peak after them does not take it).
TEST_F(BufferAnalysis, RejectedBufferKeepsAPendingPeak)
{
    // Frame 3 at 48 kHz lies 0.0625 ms into the buffer, printed as 0.06. The burst leaves 480 - 1
    // - 3 = 476 frames after its peak, far from 100 ms, so it is still pending when the rejected
    // buffers arrive; the 4800 quiet frames then carry it past.
    const vemo_test::Frames burst = vemo_test::Frames(480, 1).Set(3, {5000});
    const vemo_test::Frames lower = vemo_test::Frames(480, 1).Set(9, {4999});
    const vemo_test::Frames quiet(4800, 1);
    for (const bool lowerFirst : {false, true}) {
        SCOPED_TRACE(lowerFirst);
        // Both rounds share the fixture's log, so it is emptied here, while each round gets a new
        // detector.
        log.Clear();
        clock.Set(0, 0);
        AudioDelayMeasurement stage("handle=3:stage");
        stage.CheckMockedPcmData(Pcm16(1, 48000), burst.samples.data(), burst.Bytes());
        stage.CheckMockedPcmData(ADMAudioConfig{1, 48000, 7}, burst.samples.data(), burst.Bytes());
        stage.CheckMockedPcmData(Pcm16(1, 48000), burst.samples.data(), 0);
        // Later buffers are dated one second on, so a line still reading 08:00:00 proves that the
        // time is that of the burst's buffer.
        clock.Set(1, 0);
        if (lowerFirst) {
            stage.CheckMockedPcmData(Pcm16(1, 48000), lower.samples.data(), lower.Bytes());
        }
        stage.CheckMockedPcmData(Pcm16(1, 48000), quiet.samples.data(), quiet.Bytes());
        EXPECT_EQ(log.Messages(),
                  (std::vector<std::string>{kSetAgentFail, kInvalidParameters,
                                            vemo_test::DetectionLineText("handle=3:stage", "08:00:00.000+0.06")}));
    }
}

// At 1000 frames per second a burst 379 frames before the end of its buffer
// is reported at once and the detector re-armed, while the working buffer
// still holds it.
TEST_F(BufferAnalysis, FailedConversionAnalysesNothing)
{
    const vemo_test::Frames burst = vemo_test::Frames(480, 2).Set(100, {900, -900});
    adm.CheckMockedPcmData(Pcm16(2, 1000), burst.samples.data(), burst.Bytes());
    ASSERT_EQ(log.Messages().size(), 1u);
    // Taken after the first report, so that the comparison below covers the failing call alone.
    const uint64_t clockReads = clock.Reads();
    // Had the analysis gone on after the refusal, it would have found the old burst still in the
    // working buffer and reported it a second time.
    g_failConversions = true;
    adm.CheckMockedPcmData(Pcm16(2, 1000), burst.samples.data(), burst.Bytes());
    g_failConversions = false;
    EXPECT_EQ(g_conversions.size(), 2u);
    // The process's first refusal (no other test here refuses): logged.
    const auto lines = log.Messages();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "CheckMockedPcmData: sample conversion failed, abort analyze; failure 1 of the process "
                        "(logged at 1, 2, 4, ...)");
    EXPECT_EQ(clock.Reads(), clockReads);
    EXPECT_FALSE(adm.GetDetector().peakInfo.detected);
    // 480 - 1 - 100, as the first buffer left it: the failed one added no frames.
    EXPECT_EQ(adm.GetDetector().framesAfterPeak, 379);
}

TEST(BufferAnalysisMemory, SteadyStreamAllocatesNothing)
{
    // Counts detections without storing them: a capture that keeps records
    // would allocate on the library's behalf.
    std::atomic<int> detections{0};
    HiLogSetCapture([](const HiLogRecord *, void *count) { static_cast<std::atomic<int> *>(count)->fetch_add(1); },
                    &detections, 0);
    virtual_host::VirtualClock clock;
    // A tag this long cannot sit inside a std::string, so any copy of it during analysis would
    // show up as an allocation.
    AudioDelayMeasurement adm("handle=3:a-tag-longer-than-any-small-string-buffer");
    g_conversions.reserve(128);
    const vemo_test::Frames quiet(480, 2);
    const vemo_test::Frames burst = vemo_test::Frames(480, 2).Set(100, {9000, 9000});
    // Run before counting starts: it sizes the working buffer and gets the converter lookup, if
    // still due, out of the way.
    adm.CheckMockedPcmData(Pcm16(2, 48000), quiet.samples.data(), quiet.Bytes());
    uint64_t allocations = 0;
    {
        vemo_test::AllocationCounter counter;
        for (int i = 0; i < 50; ++i) {
            // Bursts fall on buffers 5, 25 and 45. Each leaves 379 frames after its peak and needs
            // ten quiet buffers to pass 4800 (379 + 10 * 480 = 5179), so the first two are
            // reported at 15 and 35 and the third is still pending when the loop ends.
            const vemo_test::Frames &buffer = i % 20 == 5 ? burst : quiet;
            adm.CheckMockedPcmData(Pcm16(2, 48000), buffer.samples.data(), buffer.Bytes());
        }
        // Read while the counter is alive; the checks come after its scope, where their own
        // allocations do not matter.
        allocations = counter.Count();
    }
    // The capture holds a pointer to the local count, so it has to be removed before this function
    // returns.
    HiLogSetCapture(nullptr, nullptr, 0);
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(detections.load(), 2);  // the bursts were detected on the way
}

struct VaryingSizeCase {
    const char *name;
    std::vector<uint32_t> cycleBytes;  // buffer sizes, repeated in turn
    ADMAudioConfig changeAtPeak;       // the buffer after each peak's carries this; format 0: none
    bool reported;
};

class VaryingBufferSize : public testing::TestWithParam<VaryingSizeCase> {};

// Bursts whose peaks fall on buffers of every size of the cycle, each
// followed by quiet buffers until more than 100 ms have passed.
TEST_P(VaryingBufferSize, ReportsEveryBurstWithItsOffset)
{
    const VaryingSizeCase &c = GetParam();
    constexpr uint32_t kBursts = 12;
    // With the peak in the third buffer, 13 are left to pass 100 ms. As 16 leaves a remainder of 1
    // on division by 3 or 5, the peak moves on one size per burst in cycles of those lengths.
    constexpr uint32_t kBuffersPerBurst = 16;
    const ADMAudioConfig cfg = Pcm16(2, 48000);
    virtual_host::VirtualClock clock;
    virtual_host::LogCapture log;
    AudioDelayMeasurement adm("handle=5:resampled");
    std::vector<std::string> expected;
    uint32_t buffer = 0;
    for (uint32_t burst = 0; burst < kBursts; ++burst) {
        for (uint32_t i = 0; i < kBuffersPerBurst; ++i, ++buffer) {
            const uint32_t bytes = c.cycleBytes[buffer % c.cycleBytes.size()];
            // A stereo 16-bit frame takes 4 bytes. The extra frame backs the odd bytes of a size
            // such as 1923, which is 480 frames and 3 bytes.
            vemo_test::Frames frames(bytes / 4 + 1, 2);
            const bool peakHere = i == 2;
            // Kept within the whole frames of this buffer, since a peak in a partial frame would
            // not be analysed. A 4-byte buffer leaves frame 0 as the one choice.
            const uint32_t peakFrame = (burst * 37) % (bytes / 4);
            if (peakHere) {
                frames.Set(peakFrame, {static_cast<int16_t>(3000 + burst), -3000});
            }
            const bool changed = i == 3 && c.changeAtPeak.format != 0;
            clock.Set(buffer, 0);
            adm.CheckMockedPcmData(changed ? c.changeAtPeak : cfg, frames.samples.data(), bytes);
            if (changed) {
                // The same bytes again in the usual configuration, so the stream goes on as before
                // and the peak would still come due if the change had not discarded it.
                adm.CheckMockedPcmData(cfg, frames.samples.data(), bytes);
            }
            // Noted when the burst is fed although its line comes several buffers later; reports
            // keep the order of the bursts, so the lists still match. Burst 1, for instance, peaks
            // in buffer 18 at frame 37 and expects 08:00:18.000+0.77.
            if (peakHere && c.reported) {
                char line[128] = {};
                std::snprintf(line, sizeof(line),
                              "CheckAudioData: find latency measurement signal in handle=5:resampled, "
                              "Time=08:%02u:%02u.000+%.2f",
                              buffer / 60, buffer % 60,
                              static_cast<double>(static_cast<float>(peakFrame) * 1000.0f / 48000.0f));
                expected.emplace_back(line);
            }
        }
    }
    // For the discarding cases the expected list is empty, so a single line from any of the 12
    // bursts fails the test.
    EXPECT_EQ(log.Messages(), expected);
}

// The last three cases each change one property, channels, rate or format, for a single buffer,
// which shows that each of them alone drops a pending peak.
INSTANTIATE_TEST_SUITE_P(
    Streams, VaryingBufferSize,
    testing::Values(VaryingSizeCase{"OneFrameApart", {1920, 1924}, {}, true},
                    VaryingSizeCase{"PartialFrames", {1920, 1922, 1923}, {}, true},
                    VaryingSizeCase{"GrowingAndShrinking", {4, 1920, 7680, 1116, 15360}, {}, true},
                    VaryingSizeCase{"ChannelsChangeDiscards", {1920, 1924}, {1, 48000, 1}, false},
                    VaryingSizeCase{"RateChangeDiscards", {1920, 1924}, {2, 44100, 1}, false},
                    VaryingSizeCase{"FormatChangeDiscards", {1920, 1924}, {2, 48000, 0x0D000000}, false}),
    [](const testing::TestParamInfo<VaryingSizeCase> &param) { return param.param.name; });

TEST(BufferAnalysisMemory, AlternatingSizesAllocateNothingOnceGrown)
{
    virtual_host::VirtualClock clock;
    virtual_host::LogCapture log;
    AudioDelayMeasurement adm("handle=5:a-tag-longer-than-any-small-string-buffer");
    g_conversions.clear();
    g_conversions.reserve(128);
    // 481 frames are 1924 bytes, the larger of the two sizes. Feeding that first grows the working
    // buffer fully, after which going down to 1920 and back up must reuse the memory.
    const vemo_test::Frames quiet(481, 2);
    adm.CheckMockedPcmData(Pcm16(2, 48000), quiet.samples.data(), 1924);
    uint64_t allocations = 0;
    {
        vemo_test::AllocationCounter counter;
        for (int i = 0; i < 50; ++i) {
            adm.CheckMockedPcmData(Pcm16(2, 48000), quiet.samples.data(), i % 2 == 0 ? 1920 : 1924);
        }
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(log.Messages().empty());
}

class EveryFormat : public testing::TestWithParam<int32_t> {};

// The peak is the 0x4000 in frame 123, not its loud neighbour in frame 122, so the offset is 123 /
// 48 = 2.5625 ms, printed 2.56; frame 122 would give 2.54. All sample values have a zero low byte,
// so one-byte formats can still tell them apart.
TEST_P(EveryFormat, OneBurstGivesTheSameDetection)
{
    constexpr uint32_t kFrames = 480;
    constexpr uint32_t kChannels = 2;
    virtual_host::VirtualClock clock;
    virtual_host::LogCapture log;
    AudioDelayMeasurement adm("handle=1:fmt");
    const ADMAudioConfig cfg{kChannels, 48000, GetParam()};
    const std::vector<uint8_t> quiet = vemo_test::EncodeSamples(cfg.format, vemo_test::Frames(kFrames, 2).samples);
    const std::vector<uint8_t> burst = vemo_test::EncodeSamples(
        cfg.format, vemo_test::Frames(kFrames, 2).Set(122, {0x3000, -0x3000}).Set(123, {0x4000, 0x1000}).samples);
    for (uint32_t b = 0; b < 16; ++b) {
        // Buffer 2 holds the burst and is dated 1002 s after 08:00:00, which is 08:16:42.
        clock.Set(1000 + b, 0);
        const std::vector<uint8_t> &buffer = b == 2 ? burst : quiet;
        adm.CheckMockedPcmData(cfg, buffer.data(), buffer.size());
    }
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{
                  "CheckAudioData: find latency measurement signal in handle=1:fmt, Time=08:16:42.000+2.56"});
}

INSTANTIATE_TEST_SUITE_P(Codes, EveryFormat,
                         testing::Values(1, 2, 3, 4, 5, 6, 0x0D000000, 0x3D000001, 0x3D000002, 0x3D000003,
                                         0x3D000004));

} // namespace
