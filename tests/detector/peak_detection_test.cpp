// Peak detection as the logged lines show it: which frames are signal,
// which peak a burst is reported at, and when its report falls due.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "detector_test_support.h"
#include "host_feed.h"

namespace {

using AdmAudioDelayMeasurement::AudioDelayMeasurement;
using AdmAudioDelayMeasurement::log_time;
using vemo_test::DetectionLineText;
using vemo_test::Frames;
using vemo_test::HostFeed;
using vemo_test::Pcm16;
using Lines = std::vector<std::string>;

// At 1000 Hz a frame is a millisecond: a burst is reported once more than
// 100 frames of quiet follow its peak.
constexpr uint64_t kRateHz = 1000;
constexpr uint32_t kMostQuietFrames = 1000;
constexpr const char *kTag = "handle=7:scan";

struct BandCase {
    const char *threshold;
    int16_t sample;
    const char *peak;  // of the line logged, "" for none: the sample was quiet
};

class NearZeroBand : public testing::TestWithParam<BandCase> {};

TEST_P(NearZeroBand, IsSymmetricAndInclusive)
{
    const BandCase &c = GetParam();
    HostFeed host("handle=1:band", Pcm16(1, kRateHz));
    {
        vemo_test::ThresholdParameter parameter(c.threshold);  // read when the stream is set up
        host.Feed(Frames(8, 1).Set(3, {c.sample}));
    }
    host.Feed(Frames(200, 1));
    EXPECT_EQ(host.Lines(), std::string(c.peak).empty() ? Lines{} : Lines{DetectionLineText("handle=1:band", c.peak)});
}

INSTANTIATE_TEST_SUITE_P(
    Edges, NearZeroBand,
    testing::Values(BandCase{"1", -2, "08:00:00.000+3.00"}, BandCase{"1", -1, ""}, BandCase{"1", 0, ""},
                    BandCase{"1", 1, ""}, BandCase{"1", 2, "08:00:00.000+3.00"}, BandCase{"300", 300, ""},
                    BandCase{"300", -301, "08:00:00.000+3.00"},
                    // Signal, yet no value above the capture's INT16_MIN: reported with the capture's defaults.
                    BandCase{"32767", INT16_MIN, "+0.00"}, BandCase{"32767", -32767, ""},
                    BandCase{"32767", INT16_MAX, ""}));

struct FrameCase {
    int16_t left;
    int16_t right;
    bool signal;
};

class StereoFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(StereoFrame, IsSignalWhenEitherSampleLeavesTheBand)
{
    const FrameCase &c = GetParam();
    HostFeed host("handle=1:frame", Pcm16(2, kRateHz));
    host.Feed(Frames(4, 2).Set(2, {c.left, c.right}));
    // One frame follows it in its buffer, so the 100th quiet frame makes more than 100.
    EXPECT_EQ(host.QuietFramesUntilLine(kMostQuietFrames), c.signal ? 100u : 0u);
    EXPECT_EQ(host.Lines(), c.signal ? Lines{DetectionLineText("handle=1:frame", "08:00:00.000+2.00")} : Lines{});
}

INSTANTIATE_TEST_SUITE_P(ThresholdOne, StereoFrame,
                         testing::Values(FrameCase{1, -1, false}, FrameCase{2, 0, true}, FrameCase{-2, 0, true},
                                         FrameCase{0, -30000, true}, FrameCase{-5, -7, true}));

struct SignalFrameCase {
    int16_t left;
    int16_t right;
    int16_t value;  // what a later peak competes with
};

class StereoSignalFrame : public testing::TestWithParam<SignalFrameCase> {};

// A signal frame is worth its highest sample, even when only a negative
// one left the band: a later frame worth as much keeps the capture, one
// worth a step more takes it.
TEST_P(StereoSignalFrame, IsWorthItsHighestSample)
{
    const SignalFrameCase &c = GetParam();
    for (const auto &[later, reported] : {std::pair{c.value, "08:00:00.000+2.00"},
                                          std::pair{static_cast<int16_t>(c.value + 1), "08:00:01.000+1.00"}}) {
        SCOPED_TRACE(later);
        HostFeed host("handle=1:frame", Pcm16(2, kRateHz));
        host.Feed(Frames(4, 2).Set(2, {c.left, c.right}));
        host.Feed(Frames(4, 2).Set(1, {later, INT16_MIN}));  // signal through INT16_MIN, worth `later`
        host.Feed(Frames(200, 2));
        EXPECT_EQ(host.Lines(), Lines{DetectionLineText("handle=1:frame", reported)});
    }
}

INSTANTIATE_TEST_SUITE_P(ThresholdOne, StereoSignalFrame,
                         testing::Values(SignalFrameCase{2, 0, 2}, SignalFrameCase{-2, 0, 0},
                                         SignalFrameCase{0, -30000, 0}, SignalFrameCase{-5, -7, -5}));

TEST(PeakDetection, EarliestOfEqualHighsIsThePeakAndTheCountStartsThere)
{
    HostFeed host(kTag, Pcm16(1, kRateHz));
    host.Feed(Frames(48, 1).Set(10, {300}).Set(20, {300}).Set(30, {-20000}));
    EXPECT_EQ(host.QuietFramesUntilLine(kMostQuietFrames), 64u);  // after the 37 that follow frame 10
    EXPECT_EQ(host.Lines(), Lines{DetectionLineText(kTag, "08:00:00.000+10.00")});
}

TEST(PeakDetection, EqualPeakInLaterBufferKeepsCaptureButRestartsCount)
{
    HostFeed host(kTag, Pcm16(1, kRateHz));
    host.Feed(Frames(48, 1).Set(40, {300}));
    host.Feed(Frames(48, 1).Set(5, {300}));
    EXPECT_EQ(host.QuietFramesUntilLine(kMostQuietFrames), 59u);  // after the 42 that follow the second's frame 5
    EXPECT_EQ(host.Lines(), Lines{DetectionLineText(kTag, "08:00:00.000+40.00")});
}

TEST(PeakDetection, HigherPeakInLaterBufferReplacesCapture)
{
    HostFeed host(kTag, Pcm16(1, kRateHz));
    host.Feed(Frames(48, 1).Set(40, {300}));
    host.Feed(Frames(48, 1).Set(7, {301}));
    host.Feed(Frames(200, 1));
    EXPECT_EQ(host.Lines(), Lines{DetectionLineText(kTag, "08:00:01.000+7.00")});
}

struct DueCase {
    const char *name;
    uint32_t frames;  // of the buffer holding the peak
    uint32_t peakFrame;
    uint32_t quietFrames;  // after that buffer until the line; 0: logged with the peak's own buffer
    const char *reported;
};

class ReportDue : public testing::TestWithParam<DueCase> {};

TEST_P(ReportDue, OnceMoreThanTheLimitFollowsThePeak)
{
    const DueCase &c = GetParam();
    HostFeed host(kTag, Pcm16(1, kRateHz));
    const bool atOnce = !host.Feed(Frames(c.frames, 1).Set(c.peakFrame, {2000})).empty();
    EXPECT_EQ(atOnce ? 0u : host.QuietFramesUntilLine(kMostQuietFrames), c.quietFrames);
    EXPECT_EQ(host.Lines(), Lines{DetectionLineText(kTag, c.reported)});
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ReportDue,
    testing::Values(DueCase{"QuietBufferAtTheLimitWaits", 48, 47, 101, "08:00:00.000+47.00"},
                    DueCase{"QuietBufferPastTheLimit", 48, 10, 64, "08:00:00.000+10.00"},
                    DueCase{"SignalBufferAtTheLimitWaits", 200, 99, 1, "08:00:00.000+99.00"},
                    DueCase{"SignalBufferPastTheLimitAtOnce", 200, 98, 0, "08:00:00.000+98.00"}),
    [](const testing::TestParamInfo<DueCase> &param) { return param.param.name; });

TEST(PeakDetection, QuietBuffersCountAllTheirFrames)
{
    HostFeed host(kTag, Pcm16(1, kRateHz));
    EXPECT_EQ(host.Feed(Frames(48, 1).Set(10, {2000})), Lines{});  // 37 after the peak
    EXPECT_EQ(host.Feed(Frames(48, 1)), Lines{});                  // 85
    EXPECT_EQ(host.Feed(Frames(48, 1)), Lines{DetectionLineText(kTag, "08:00:00.000+10.00")});  // 133
}

TEST(PeakDetection, QuietBuffersWithoutPeakNeverReport)
{
    HostFeed host(kTag, Pcm16(1, kRateHz));
    for (int i = 0; i < 4; ++i) {
        host.Feed(Frames(480, 1));
    }
    EXPECT_EQ(host.Lines(), Lines{});
}

TEST(PeakDetection, BufferWithoutAWholeFrameCountsNothing)
{
    HostFeed host(kTag, Pcm16(1, kRateHz));
    const Frames partial(1, 1);  // of which one byte is handed over: no sample to scan
    EXPECT_EQ(host.FeedBytes(partial.samples.data(), 1), Lines{});
    host.Feed(Frames(48, 1).Set(0, {2000}));  // 47 after the peak
    EXPECT_EQ(host.FeedBytes(partial.samples.data(), 1), Lines{});
    EXPECT_EQ(host.QuietFramesUntilLine(kMostQuietFrames), 54u);
    EXPECT_EQ(host.Lines(), Lines{DetectionLineText(kTag, "08:00:01.000+0.00")});
}

TEST(PeakDetection, FullScaleNegativeBufferCapturesNothingYetPends)
{
    HostFeed host(kTag, Pcm16(2, kRateHz));
    host.Feed(Frames(64, 2).Set(3, {INT16_MIN, INT16_MIN}).Set(9, {INT16_MIN, INT16_MIN}));
    // Counted from frame 0, where the capture's defaults put the peak: 63 follow it.
    EXPECT_EQ(host.QuietFramesUntilLine(kMostQuietFrames), 38u);
    EXPECT_EQ(host.Lines(), Lines{DetectionLineText(kTag, "+0.00")});
}

TEST(PeakDetection, ClockThatWritesNothingDatesAtSecondZero)
{
    HostFeed host(kTag, Pcm16(1, kRateHz));
    host.Feed(Frames(48, 1));
    host.Clock().SetWritesNothing(true);
    host.Feed(Frames(48, 1).Set(1, {100}));  // buffer 1, at second 1 had the clock written it
    host.Clock().SetWritesNothing(false);
    host.Feed(Frames(200, 1));
    EXPECT_EQ(host.Lines(), Lines{DetectionLineText(kTag, "08:00:00.000+1.00")});
}

TEST(PeakDetection, ClockIsReadOncePerBufferEvenWhenQuiet)
{
    HostFeed host(kTag, Pcm16(1, kRateHz));
    const Frames partial(1, 1);
    host.Feed(Frames(48, 1));
    const uint64_t before = host.Clock().Reads();
    host.Feed(Frames(48, 1));
    host.FeedBytes(partial.samples.data(), 1);
    EXPECT_EQ(host.Clock().Reads() - before, 2u);
}

// Past INT32_MAX frames of quiet the count stays there: reaching it takes
// hours of audio, so the state is set directly.
TEST(PeakDetection, FrameCountSaturatesInsteadOfOverflowing)
{
    virtual_host::VirtualClock clock;
    AudioDelayMeasurement adm(kTag);
    ASSERT_EQ(adm.SetAgent(Pcm16(1, kRateHz), 48 * 2), 0);
    vemo_test::Detect(adm, Frames(48, 1).Set(0, {2000}));
    adm.GetDetector().framesAfterPeak = INT32_MAX - 10;
    EXPECT_TRUE(vemo_test::Detect(adm, Frames(48, 1)));
    EXPECT_EQ(adm.GetDetector().framesAfterPeak, INT32_MAX);
    EXPECT_TRUE(vemo_test::Detect(adm, Frames(48, 1)));
    EXPECT_EQ(adm.GetDetector().framesAfterPeak, INT32_MAX);
}

struct TimeCase {
    uint32_t sec;
    uint32_t nsec;
    const char *text;
};

class TimeOfDay : public testing::TestWithParam<TimeCase> {};

TEST_P(TimeOfDay, PrintsFixedUtcPlusEight)
{
    AudioDelayMeasurement adm("handle=1:time");
    EXPECT_EQ(adm.GetCurrentTimeStamp(log_time{GetParam().sec, GetParam().nsec}), GetParam().text);
}

// Milliseconds are cut, not rounded: 7999999 ns prints as .007. Hour 16 UTC wraps to midnight. In
// the last row the eight hours must not be added in 32 bits, as the sum would wrap and print
// 07:59:59.
INSTANTIATE_TEST_SUITE_P(Readings, TimeOfDay,
                         testing::Values(TimeCase{0, 7000000, "08:00:00.007"}, TimeCase{16 * 3600, 0, "00:00:00.000"},
                                         TimeCase{3600 + 5 * 60 + 3, 7999999, "09:05:03.007"},
                                         TimeCase{86399, 999999999, "07:59:59.999"},
                                         TimeCase{UINT32_MAX, 999999999, "14:28:15.999"}));

} // namespace
