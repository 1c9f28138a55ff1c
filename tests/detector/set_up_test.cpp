// Stream set-up: sample widths, derived counts, when set-up runs, and the
// threshold and report delay it derives.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cache_line.h"
#include "detector_test_support.h"
#include "host_feed.h"
#include "failing_allocation.h"

namespace {

using AdmAudioDelayMeasurement::AudioDelayMeasurement;
using vemo_test::DetectionLineText;
using vemo_test::Frames;
using vemo_test::HostFeed;
using vemo_test::Pcm16;
using vemo_test::ThresholdParameter;
using Lines = std::vector<std::string>;

constexpr const char *kTag = "handle=1:p";
// Upper bound handed to the search for the reporting frame; it lies well past the longest wait
// expected below, 4801 frames.
constexpr uint32_t kMostQuietFrames = 10000;

// Samples are the bytes divided by the format's sample width, frames the samples divided by the
// channels, both rounded down.
struct WidthCase {
    int32_t format;
    uint64_t channels;
    uint64_t bytes;
    uint32_t samples;
    uint32_t frames;
};

class SetUpWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(SetUpWidth, DerivesSampleAndFrameCounts)
{
    const WidthCase &c = GetParam();
    AudioDelayMeasurement adm("handle=1:w");
    ASSERT_EQ(adm.SetAgent(ADMAudioConfig{c.channels, 48000, c.format}, c.bytes), 0);
    EXPECT_EQ(adm.GetSampleCount(), c.samples);
    EXPECT_EQ(adm.GetFrameCount(), c.frames);
    EXPECT_EQ(adm.GetBufferBytes(), c.bytes);
    // The working buffer holds one 16-bit value per sample whatever the input width, so its size
    // follows the sample count and not the bytes.
    EXPECT_EQ(adm.GetCache().size(), c.samples);
    EXPECT_EQ(adm.GetConfig().format, c.format);
}

// Several rows end in a partial sample or frame. Format 6 takes 3 bytes a sample: 10 bytes give 3
// samples, and over 2 channels 1 frame. In the last row 7 bytes at 4 a sample give 1 sample, which
// fills no frame of 2 channels.
INSTANTIATE_TEST_SUITE_P(
    EveryFormat, SetUpWidth,
    testing::Values(WidthCase{1, 1, 10, 5, 5}, WidthCase{1, 1, 9, 4, 4}, WidthCase{2, 1, 15360, 15360, 15360},
                    WidthCase{3, 2, 16, 4, 2}, WidthCase{4, 2, 18, 4, 2}, WidthCase{5, 1, 8, 2, 2},
                    WidthCase{6, 2, 10, 3, 1}, WidthCase{0x0D000000, 2, 8, 4, 2},
                    WidthCase{0x3D000001, 4, 16, 8, 2}, WidthCase{0x3D000002, 2, 12, 4, 2},
                    WidthCase{0x3D000003, 3, 24, 6, 2}, WidthCase{0x3D000004, 2, 7, 1, 0}));

class SetUpRejects : public testing::TestWithParam<int32_t> {};

TEST_P(SetUpRejects, UnknownFormatStoresNothing)
{
    AudioDelayMeasurement adm("handle=1:r");
    // A good set-up comes first, and the refused one differs from it in channels, rate, format and
    // size, so a value stored before the format was checked would show below.
    ASSERT_EQ(adm.SetAgent(Pcm16(2, 48000), 1920), 0);
    EXPECT_EQ(adm.SetAgent(ADMAudioConfig{1, 8000, GetParam()}, 100), -1);
    EXPECT_EQ(adm.GetConfig().channels, 2u);
    EXPECT_EQ(adm.GetConfig().sampleRate, 48000u);
    EXPECT_EQ(adm.GetConfig().format, 1);
    EXPECT_EQ(adm.GetBufferBytes(), 1920u);
    EXPECT_EQ(adm.GetSampleCount(), 960u);
}

// Mostly the neighbours of accepted codes: 7 follows 6, 0x0D000001 follows 0x0D000000, and
// 0x3D000000 and 0x3D000005 enclose the run of four. Format 0 is refused here because it differs
// from the stored configuration; AllZeroRepeatOfInitialStateChangesNothing shows it accepted as a
// repeat.
INSTANTIATE_TEST_SUITE_P(CodesOutsideTheTable, SetUpRejects,
                         testing::Values(7, 0, -1, 0x0D000001, 0x3D000000, 0x3D000005, INT32_MIN));

// One frame holding `value` on every channel: in a 16-bit format, or in
// the top half of each 32-bit sample.
std::vector<uint8_t> FrameOf(const ADMAudioConfig &cfg, int16_t value)
{
    // Needs a format of at least 2 bytes a sample, since the copy below starts 2 bytes before each
    // sample's end.
    const uint32_t width = ADMBytesPerSample(cfg.format);
    std::vector<uint8_t> bytes(cfg.channels * width, 0);
    for (size_t at = 0; at < bytes.size(); at += width) {
        std::memcpy(&bytes[at + width - 2], &value, sizeof value);  // little-endian: the top half comes last
    }
    return bytes;
}

// A 48 kHz stereo stream with a threshold of 5 whose first buffer holds a
// burst of 900 at frame 100, pending: 379 frames follow it.
class SetUpWithPendingPeak : public testing::Test {
protected:
    void SetUp() override
    {
        // Set-up runs inside this first feed, so the parameter need only last until SetUp returns.
        // Tests that then set 50 can tell a kept threshold of 5 from one read again.
        ThresholdParameter threshold("5");
        ASSERT_EQ(host.Feed(burst), Lines{});
    }
    // The burst is reported where it was found, once the 100 ms of 4800
    // frames from its peak have passed.
    void ExpectBurstReportedAfter(uint32_t quietFrames)
    {
        // This call feeds the quiet frames that bring the line out, so it has to run before the
        // lines are compared. The offset is frame 100 at 48 frames a millisecond, 2.08 ms.
        EXPECT_EQ(host.QuietFramesUntilLine(kMostQuietFrames), quietFrames);
        EXPECT_EQ(host.Lines(), Lines{DetectionLineText(kTag, "08:00:00.000+2.08")});
    }

    HostFeed host{kTag, Pcm16(2, 48000)};
    ADMAudioConfig cfg = Pcm16(2, 48000);
    // 480 frames of 2 channels at 2 bytes are 1920 bytes, or 960 samples. The peak is the left
    // 900; the right -900 is signal too but lower.
    Frames burst = Frames(480, 2).Set(100, {900, -900});
};

// A second set-up that changes only the byte count. Counts follow the new size, while the working
// buffer keeps the larger of the old and new sample counts.
struct SizeChangeCase {
    const char *name;
    uint64_t bytes;
    uint32_t frames;
    size_t cacheValues;  // never below the 960 of the first set-up
};

class SetUpNewSize : public SetUpWithPendingPeak, public testing::WithParamInterface<SizeChangeCase> {};

TEST_P(SetUpNewSize, FollowsTheCountsAndKeepsDetection)
{
    const SizeChangeCase &c = GetParam();
    ThresholdParameter threshold("50");
    EXPECT_EQ(host.Detector().SetAgent(cfg, c.bytes), 0);
    EXPECT_EQ(host.Detector().GetBufferBytes(), c.bytes);
    EXPECT_EQ(host.Detector().GetSampleCount(), c.bytes / 2);
    EXPECT_EQ(host.Detector().GetFrameCount(), c.frames);
    EXPECT_EQ(host.Detector().GetCache().size(), c.cacheValues);
    // 379 frames already followed the peak, and the line needs more than 4800, so it comes with
    // quiet frame 4422. A count reset by the size change would need more.
    ExpectBurstReportedAfter(4800 - 379 + 1);
}

// A sample of 30 is still signal under the threshold of 5, lower than the
// burst: the capture stays and the count starts again from it.
TEST_P(SetUpNewSize, KeepsTheThresholdWithoutReadingItAgain)
{
    // Stays set for the whole test, so neither this set-up nor the one for the single-frame buffer
    // below may pick it up. Were 50 in force, 30 would be quiet and merely add to the count,
    // giving 4421 quiet frames instead of 4801.
    ThresholdParameter threshold("50");
    EXPECT_EQ(host.Detector().SetAgent(cfg, GetParam().bytes), 0);
    const std::vector<uint8_t> thirty = FrameOf(cfg, 30);
    EXPECT_EQ(host.FeedBytes(thirty.data(), thirty.size()), Lines{});
    ExpectBurstReportedAfter(4800 + 1);
}

// PartialFrame has 961 samples but only 480 whole frames. OneByte holds no whole sample, so both
// counts fall to 0 while the working buffer keeps its 960 values.
INSTANTIATE_TEST_SUITE_P(Sizes, SetUpNewSize,
                         testing::Values(SizeChangeCase{"Repeat", 1920, 480, 960},
                                         SizeChangeCase{"Half", 960, 240, 960},
                                         SizeChangeCase{"OneFrameMore", 1924, 481, 962},
                                         SizeChangeCase{"PartialFrame", 1922, 480, 961},
                                         SizeChangeCase{"Largest", 15360, 3840, 7680},
                                         SizeChangeCase{"OneByte", 1, 0, 960}),
                         [](const testing::TestParamInfo<SizeChangeCase> &param) { return param.param.name; });

struct ConfigChangeCase {
    const char *name;
    ADMAudioConfig cfg;
    // 100 ms at the new rate, counted in whole kilohertz: 44100 Hz gives 44 * 100 = 4400.
    uint32_t reportDelayFrames;
};

class SetUpNewConfig : public SetUpWithPendingPeak, public testing::WithParamInterface<ConfigChangeCase> {
protected:
    void SetUp() override
    {
        // The burst must be pending under the old configuration before the change below can
        // discard it.
        SetUpWithPendingPeak::SetUp();
        const ConfigChangeCase &c = GetParam();
        ThresholdParameter threshold("50");
        // The byte count is that of the first set-up, so the changed configuration alone is what
        // makes detection start afresh.
        EXPECT_EQ(host.Detector().SetAgent(c.cfg, burst.Bytes()), 0);
        EXPECT_EQ(host.Detector().GetConfig().channels, c.cfg.channels);
        EXPECT_EQ(host.Detector().GetConfig().sampleRate, c.cfg.sampleRate);
        EXPECT_EQ(host.Detector().GetConfig().format, c.cfg.format);
        // Later buffers have to come with the new configuration; going back to the old one would
        // count as another change and reset detection again.
        host.UseConfig(c.cfg);
    }
    std::vector<std::string> FeedFrame(int16_t value)
    {
        const std::vector<uint8_t> frame = FrameOf(GetParam().cfg, value);
        return host.FeedBytes(frame.data(), frame.size());
    }
};

// The threshold is read again (a frame of 50 is quiet), and nothing pends:
// 5000 frames of quiet report nothing, then a burst lower than the one
// discarded is captured afresh and reported 100 ms at the new rate after it.
TEST_P(SetUpNewConfig, DiscardsThePendingPeakAndReadsTheThresholdAgain)
{
    const ConfigChangeCase &c = GetParam();
    // At the threshold, so quiet under 50. Under the old 5 it would be signal, and the 5000 quiet
    // frames that follow would bring out a line.
    EXPECT_EQ(FeedFrame(50), Lines{});
    // 1000 frames in the new layout. Five of these exceed the longest delay of 4800, so a burst
    // still pending would be reported within the loop.
    const std::vector<uint8_t> quiet(1000 * c.cfg.channels * ADMBytesPerSample(c.cfg.format), 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(host.FeedBytes(quiet.data(), quiet.size()), Lines{});
    }
    // The burst was buffer 0, the frame of 50 buffer 1 and the quiet ones 2 to 6, which dates this
    // one at second 7. Its 100 is below the discarded 900 and could not have replaced it.
    EXPECT_EQ(FeedFrame(100), Lines{});  // buffer 7
    EXPECT_EQ(host.QuietFramesUntilLine(kMostQuietFrames), c.reportDelayFrames + 1);
    EXPECT_EQ(host.Lines(), Lines{DetectionLineText(kTag, "08:00:07.000+0.00")});
}

// Signal that captures nothing is reported with the capture's defaults: the
// discarded burst's time and frame went with it.
TEST_P(SetUpNewConfig, DiscardsThePendingPeaksTimeAndFrame)
{
    // INT16_MIN lies outside the band but is not above the capture's starting peak of INT16_MIN,
    // so it starts the count without recording a time or frame.
    EXPECT_EQ(FeedFrame(INT16_MIN), Lines{});
    EXPECT_EQ(host.QuietFramesUntilLine(kMostQuietFrames), GetParam().reportDelayFrames + 1);
    EXPECT_EQ(host.Lines(), Lines{DetectionLineText(kTag, "+0.00")});
}

// Each row changes one field of the stereo 48 kHz 16-bit stream. FormatSameWidth keeps 2 bytes a
// sample and so the same counts, which shows that the format code itself is compared.
INSTANTIATE_TEST_SUITE_P(Changes, SetUpNewConfig,
                         testing::Values(ConfigChangeCase{"Channels", {1, 48000, 1}, 4800},
                                         ConfigChangeCase{"Rate", {2, 44100, 1}, 4400},
                                         ConfigChangeCase{"FormatSameWidth", {2, 48000, 0x0D000000}, 4800},
                                         ConfigChangeCase{"FormatWider", {2, 48000, 3}, 4800}),
                         [](const testing::TestParamInfo<ConfigChangeCase> &param) { return param.param.name; });

// The refused call must leave the stored configuration alone. Had it stored format 7, the return
// to the good one would look like a change and drop the pending burst.
TEST_F(SetUpWithPendingPeak, RejectedFormatBetweenRepeatsDoesNotRearm)
{
    ADMAudioConfig bad = cfg;
    bad.format = 7;
    EXPECT_EQ(host.Detector().SetAgent(bad, burst.Bytes()), -1);
    EXPECT_EQ(host.Detector().SetAgent(cfg, burst.Bytes()), 0);
    ExpectBurstReportedAfter(4800 - 379 + 1);
}

// A new object's configuration and size are zero, so this call matches them and returns before the
// format is looked at. The threshold stays 0, whereas a real set-up gives at least 1.
TEST(SetUp, AllZeroRepeatOfInitialStateChangesNothing)
{
    AudioDelayMeasurement adm("handle=1:z");
    EXPECT_EQ(adm.SetAgent(ADMAudioConfig{0, 0, 0}, 0), 0);
    EXPECT_TRUE(adm.GetCache().empty());
    EXPECT_EQ(adm.GetDetector().zeroThreshold, 0);
    EXPECT_EQ(adm.GetDetector().reportDelayFrames, 0);
    EXPECT_EQ(adm.GetDetector().peakInfo.peak, INT16_MIN);
    EXPECT_EQ(adm.GetTag(), "handle=1:z");
}

bool OnItsOwnCacheLine(const int16_t *data)
{
    return reinterpret_cast<uintptr_t>(data) % AdmAudioDelayMeasurement::kCacheLineBytes == 0;
}

TEST(SetUp, WorkingBufferGrowsButNeverShrinks)
{
    AudioDelayMeasurement adm("handle=1:c");
    ASSERT_EQ(adm.SetAgent(Pcm16(1, 48000), 1200), 0);
    EXPECT_EQ(adm.GetCache().size(), 600u);
    EXPECT_TRUE(OnItsOwnCacheLine(adm.GetCache().data()));
    const int16_t *first = adm.GetCache().data();
    // 600 bytes need only 300 values, so the buffer of 600 stays, at the same address. The address
    // is compared before the next set-up, whose growth may move the buffer.
    ASSERT_EQ(adm.SetAgent(Pcm16(1, 48000), 600), 0);
    EXPECT_EQ(adm.GetCache().size(), 600u);
    EXPECT_EQ(adm.GetCache().data(), first);
    EXPECT_EQ(adm.GetSampleCount(), 300u);
    // 1001 values exceed the 600 held, so the buffer is replaced or extended; it must again start
    // on a cache line and read as zeros throughout.
    ASSERT_EQ(adm.SetAgent(Pcm16(1, 48000), 2002), 0);
    EXPECT_EQ(adm.GetCache().size(), 1001u);
    EXPECT_TRUE(OnItsOwnCacheLine(adm.GetCache().data()));
    EXPECT_TRUE(std::all_of(adm.GetCache().data(), adm.GetCache().data() + 1001, [](int16_t v) { return v == 0; }));
}

TEST(SetUp, FailedAllocationStoresNothingSoTheSameBufferIsSetUpAgain)
{
    HostFeed host("handle=1:oom", Pcm16(1, 48000));
    const Frames burst = Frames(480, 1).Set(7, {4000});
    {
        // The scope ends before the second feed, which needs its allocations to succeed.
        vemo_test::FailingAllocation fail(1);
        EXPECT_THROW(host.Feed(burst), std::bad_alloc);
        EXPECT_TRUE(fail.Failed());
    }
    EXPECT_EQ(host.Detector().GetConfig().channels, 0u);
    EXPECT_EQ(host.Detector().GetBufferBytes(), 0u);
    EXPECT_EQ(host.Detector().GetFrameCount(), 0u);
    // Had the configuration been kept, this would pass as a repeat and scan an empty working buffer.
    host.Feed(burst);
    EXPECT_EQ(host.Detector().GetCache().size(), 480u);
    // 472 frames follow the peak in its own buffer, so these carry the count past 4800. The failed
    // feed used up second 0, hence the date at second 1, and frame 7 is 0.15 ms in.
    host.Feed(Frames(4800, 1));
    EXPECT_EQ(host.Lines(), Lines{DetectionLineText("handle=1:oom", "08:00:01.000+0.15")});
}

TEST(SetUp, BufferInfoWithZeroDivisorsGivesZero)
{
    AudioDelayMeasurement adm("handle=1:d");
    // Called directly on an object that was not set up. A sample width of 0 must give a count of 0
    // and not divide, while the byte count is stored as given.
    adm.SetAgentBufferInfo(100, 0);
    EXPECT_EQ(adm.GetSampleCount(), 0u);
    EXPECT_EQ(adm.GetBufferBytes(), 100u);
    adm.SetAgentBufferInfo(100, 2);  // channels still 0
    EXPECT_EQ(adm.GetSampleCount(), 50u);
    EXPECT_EQ(adm.GetFrameCount(), 0u);
}

struct ThresholdCase {
    const char *text;  // null: parameter unset
    int16_t threshold;
};

class SetUpThreshold : public testing::TestWithParam<ThresholdCase> {};

// The band the text gives: a sample at the threshold is quiet, one a step
// beyond it is signal (at 32767, INT16_MIN: signal that captures nothing).
TEST_P(SetUpThreshold, ReadsParameterText)
{
    const ThresholdCase &c = GetParam();
    const bool widest = c.threshold == INT16_MAX;
    // One step past INT16_MAX does not fit in 16 bits, so the widest band is tested with
    // INT16_MIN, the one sample value still outside it.
    const int16_t beyond = widest ? INT16_MIN : static_cast<int16_t>(c.threshold + 1);
    const char *beyondReported = widest ? "+0.00" : "08:00:00.000+2.00";
    for (const auto &[sample, reported] : {std::pair{c.threshold, ""}, std::pair{beyond, beyondReported}}) {
        SCOPED_TRACE(sample);
        // A new host for each sample, so that each goes through its own first set-up and reads the
        // text.
        HostFeed host("handle=1:t", Pcm16(1, 1000));
        {
            ThresholdParameter threshold(c.text);
            host.Feed(Frames(4, 1).Set(2, {sample}));
        }
        // At 1000 Hz the delay is 100 frames; with the one frame after the peak these make 201, so
        // a missing line means the sample was quiet.
        host.Feed(Frames(200, 1));
        EXPECT_EQ(host.Lines(), std::string(reported).empty() ? Lines{} : Lines{DetectionLineText("handle=1:t", reported)});
    }
}

// Leading blanks and a plus sign are accepted, and reading stops at the first character that is no
// digit. Text without a number, and values below 1, give 1.
INSTANTIATE_TEST_SUITE_P(
    Texts, SetUpThreshold,
    testing::Values(ThresholdCase{nullptr, 1}, ThresholdCase{"0", 1}, ThresholdCase{"1", 1},
                    ThresholdCase{"-5", 1}, ThresholdCase{"2", 2}, ThresholdCase{"12abc", 12},
                    ThresholdCase{" \t+40", 40}, ThresholdCase{"", 1}, ThresholdCase{"abc", 1},
                    ThresholdCase{"32767", 32767},
                    // Past 16 bits the band saturates instead of wrapping negative or to zero.
                    ThresholdCase{"32768", 32767}, ThresholdCase{"65536", 32767},
                    ThresholdCase{"2147483648", 32767}, ThresholdCase{"99999999999999999999999", 32767},
                    ThresholdCase{"-99999999999999999999999", 1}));

// The delay is the rate divided by 1000, rounded down, times 100, and is capped at INT32_MAX.
struct RateCase {
    uint64_t rateHz;
    int32_t reportDelayFrames;
};

class SetUpReportDelay : public testing::TestWithParam<RateCase> {};

TEST_P(SetUpReportDelay, CountsWholeKilohertz)
{
    AudioDelayMeasurement adm("handle=1:rate");
    ASSERT_EQ(adm.SetAgent(Pcm16(1, GetParam().rateHz), 960), 0);
    EXPECT_EQ(adm.GetDetector().reportDelayFrames, GetParam().reportDelayFrames);
}

// 999 Hz has no whole kilohertz and gives 0. 21474836999 gives 21474836 * 100 = 2147483600, which
// still fits; one hertz more would make 2147483700, past INT32_MAX, and is capped.
INSTANTIATE_TEST_SUITE_P(Rates, SetUpReportDelay,
                         testing::Values(RateCase{999, 0}, RateCase{1000, 100}, RateCase{8000, 800},
                                         RateCase{44000, 4400}, RateCase{44100, 4400}, RateCase{48000, 4800},
                                         RateCase{96000, 9600}, RateCase{21474836999ULL, 2147483600},
                                         RateCase{21474837000ULL, INT32_MAX}, RateCase{UINT64_MAX, INT32_MAX}));

} // namespace
