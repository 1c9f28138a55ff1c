// Peak detection: which frames are signal, which peak is captured, and when
// a burst's report falls due.
#include <gtest/gtest.h>

#include <climits>

#include "detector_test_support.h"
#include "virtual_clock.h"

namespace {

using AdmAudioDelayMeasurement::AudioDelayMeasurement;
using AdmAudioDelayMeasurement::log_time;
using vemo_test::Frames;
using vemo_test::Pcm16;

// Drives DetectPeakSignal directly on the detector's own state, without conversion or reporting,
// and reads the result back from that state. A buffer with a frame outside the near-zero band sets
// the pending flag, captures its peak if that is higher than the held one, and restarts
// framesAfterPeak from its own peak frame. Quiet buffers add their length to that count. The call
// returns true while a peak is pending and the count exceeds 100 ms of frames. SetAgent must come
// first, as the band and the limit depend on it.
class PeakDetection : public testing::Test {
protected:
    void Configure(uint64_t channels, uint64_t rateHz, uint32_t frames, const char *threshold = nullptr)
    {
        // A null threshold unsets the parameter, so the test runs with the default band.
        vemo_test::ThresholdParameter parameter(threshold);
        ASSERT_EQ(adm.SetAgent(Pcm16(channels, rateHz), uint64_t{frames} * channels * 2), 0);
    }
    const AdmAudioDelayMeasurement::Detector &State() const { return adm.GetDetector(); }

    virtual_host::VirtualClock clock;
    AudioDelayMeasurement adm{"handle=7:scan"};
};

struct BandCase {
    const char *threshold;
    int16_t sample;
    bool nearZero;
};

class NearZeroBand : public testing::TestWithParam<BandCase> {};

TEST_P(NearZeroBand, IsSymmetricAndInclusive)
{
    vemo_test::ThresholdParameter parameter(GetParam().threshold);
    AudioDelayMeasurement adm("handle=1:band");
    ASSERT_EQ(adm.SetAgent(Pcm16(1, 48000), 2), 0);
    EXPECT_EQ(adm.NearZero(GetParam().sample), GetParam().nearZero);
}

// A sample is near zero when its magnitude is at most the threshold. INT16_MIN has no positive
// 16-bit counterpart, so at threshold 32767 it must still fall outside, while -32767 falls inside.
INSTANTIATE_TEST_SUITE_P(Edges, NearZeroBand,
                         testing::Values(BandCase{"1", -2, false}, BandCase{"1", -1, true}, BandCase{"1", 0, true},
                                         BandCase{"1", 1, true}, BandCase{"1", 2, false},
                                         BandCase{"300", 300, true}, BandCase{"300", -301, false},
                                         BandCase{"32767", INT16_MIN, false}, BandCase{"32767", -32767, true},
                                         BandCase{"32767", INT16_MAX, true}));

struct FrameCase {
    int16_t left;
    int16_t right;
    bool signal;
    // The highest sample of the frame, even when only a negative one made it signal: {0, -30000}
    // gives 0 and {-5, -7} gives -5.
    int16_t peak;  // captured when signal
};

class StereoFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(StereoFrame, ClassifiesByBothExtremes)
{
    virtual_host::VirtualClock clock;
    AudioDelayMeasurement adm("handle=1:frame");
    ASSERT_EQ(adm.SetAgent(Pcm16(2, 48000), 4 * 2 * 2), 0);
    const FrameCase &c = GetParam();
    vemo_test::Detect(adm, Frames(4, 2).Set(2, {c.left, c.right}));
    EXPECT_EQ(adm.GetDetector().peakInfo.detected, c.signal);
    if (c.signal) {
        EXPECT_EQ(adm.GetDetector().peakInfo.peak, c.peak);
        // Frame 2 of 4 leaves one frame after it. For {-2, 0} the peak of 0 equals the silence
        // around it, so this also shows that quiet frames do not compete for the peak.
        EXPECT_EQ(adm.GetDetector().framesAfterPeak, 1);
    } else {
        EXPECT_EQ(adm.GetDetector().framesAfterPeak, 4);
    }
}

INSTANTIATE_TEST_SUITE_P(ThresholdOne, StereoFrame,
                         testing::Values(FrameCase{1, -1, false, 0}, FrameCase{2, 0, true, 2},
                                         // Signal only through a negative sample: competes with its highest.
                                         FrameCase{-2, 0, true, 0}, FrameCase{0, -30000, true, 0},
                                         FrameCase{-5, -7, true, -5}));

// Frame 30 is signal too, but its highest sample is -20000. The count starts at the peak frame,
// not at the last signal frame, which gives 469.
TEST_F(PeakDetection, EarliestOfEqualHighsIsThePeakFrame)
{
    Configure(1, 48000, 480);
    vemo_test::Detect(adm, Frames(480, 1).Set(10, {300}).Set(20, {300}).Set(30, {-20000}));
    EXPECT_EQ(State().peakInfo.peak, 300);
    EXPECT_EQ(State().peakInfo.peakFrame, 10);
    EXPECT_EQ(State().framesAfterPeak, 480 - 11);
}

// A capture is replaced only by a strictly higher peak, so time and frame stay those of the first
// buffer. The count still restarts, at 474 from frame 5, which puts the report off.
TEST_F(PeakDetection, EqualPeakInLaterBufferKeepsCaptureButRestartsCount)
{
    Configure(1, 48000, 480);
    clock.Set(3600, 5000000);
    vemo_test::Detect(adm, Frames(480, 1).Set(40, {300}));
    clock.Set(3601, 0);
    vemo_test::Detect(adm, Frames(480, 1).Set(5, {300}));
    EXPECT_EQ(State().peakInfo.peak, 300);
    EXPECT_EQ(State().peakInfo.peakFrame, 40);
    EXPECT_EQ(State().peakInfo.time, "09:00:00.005");
    EXPECT_TRUE(State().peakInfo.detected);
    EXPECT_EQ(State().framesAfterPeak, 480 - 6);
}

// One step higher is enough. Height, frame and time are replaced together, so a report never pairs
// one buffer's time with another's offset.
TEST_F(PeakDetection, HigherPeakInLaterBufferReplacesCapture)
{
    Configure(1, 48000, 480);
    vemo_test::Detect(adm, Frames(480, 1).Set(40, {300}));
    clock.Set(60, 2000000);
    vemo_test::Detect(adm, Frames(480, 1).Set(7, {301}));
    EXPECT_EQ(State().peakInfo.peak, 301);
    EXPECT_EQ(State().peakInfo.peakFrame, 7);
    EXPECT_EQ(State().peakInfo.time, "08:01:00.002");
}

TEST_F(PeakDetection, ReportFallsDueOnceMoreThanTheLimitHasPassed)
{
    Configure(1, 1000, 48);  // 100 frames is the limit
    EXPECT_FALSE(vemo_test::Detect(adm, Frames(48, 1).Set(10, {2000})));
    // 48 - 11 = 37 frames follow the peak; two quiet buffers make it 85 and then 133, the first
    // value above 100.
    EXPECT_EQ(State().framesAfterPeak, 37);
    EXPECT_FALSE(vemo_test::Detect(adm, Frames(48, 1)));
    EXPECT_EQ(State().framesAfterPeak, 85);
    EXPECT_TRUE(vemo_test::Detect(adm, Frames(48, 1)));
    EXPECT_EQ(State().framesAfterPeak, 133);
    // Until the report is written, every further quiet buffer asks again.
    EXPECT_TRUE(vemo_test::Detect(adm, Frames(48, 1)));
}

TEST_F(PeakDetection, SignalBufferLongEnoughAfterItsPeakAsksAtOnce)
{
    Configure(1, 1000, 200);
    // The peak at frame 98 leaves 101 frames after it, one over the limit, so no quiet buffer is
    // needed.
    EXPECT_TRUE(vemo_test::Detect(adm, Frames(200, 1).Set(98, {2000})));
    EXPECT_EQ(State().framesAfterPeak, 101);
}

// The count of 480 is well over the limit, but without a pending peak there is nothing to report.
TEST_F(PeakDetection, QuietBuffersWithoutPeakNeverAsk)
{
    Configure(1, 1000, 480);
    EXPECT_FALSE(vemo_test::Detect(adm, Frames(480, 1)));
    EXPECT_EQ(State().framesAfterPeak, 480);
    EXPECT_FALSE(State().peakInfo.detected);
}

// With no frames the null pointer must not be read, and the count stays as it was. The due check
// still runs: at 47 frames the answer is no, at 143 it is yes.
TEST_F(PeakDetection, ZeroFramesCountAsQuiet)
{
    Configure(1, 1000, 48);
    EXPECT_FALSE(adm.DetectPeakSignal(adm.GetDetector(), nullptr, 0));
    vemo_test::Detect(adm, Frames(48, 1).Set(0, {2000}));
    EXPECT_FALSE(adm.DetectPeakSignal(adm.GetDetector(), nullptr, 0));
    EXPECT_EQ(State().framesAfterPeak, 47);
    vemo_test::Detect(adm, Frames(48, 1));
    vemo_test::Detect(adm, Frames(48, 1));
    EXPECT_TRUE(adm.DetectPeakSignal(adm.GetDetector(), nullptr, 0));
    EXPECT_EQ(State().framesAfterPeak, 143);
}

// No sample exceeds the initial INT16_MIN, so the buffer sets the pending flag without storing a
// time or a frame. The count then runs from frame 0, which gives 63 and not 60.
TEST_F(PeakDetection, FullScaleNegativeBufferCapturesNothingYetPends)
{
    Configure(2, 48000, 64);
    Frames frames(64, 2);
    frames.Set(3, {INT16_MIN, INT16_MIN}).Set(9, {INT16_MIN, INT16_MIN});
    vemo_test::Detect(adm, frames);
    EXPECT_TRUE(State().peakInfo.detected);
    EXPECT_EQ(State().peakInfo.peak, INT16_MIN);
    EXPECT_EQ(State().peakInfo.peakFrame, 0);
    EXPECT_EQ(State().peakInfo.time, "");
    EXPECT_EQ(State().framesAfterPeak, 63);
}

// The reading must start out as zero, or the printed time would come from whatever the memory
// held.
TEST_F(PeakDetection, ClockThatWritesNothingDatesAtSecondZero)
{
    Configure(1, 48000, 48);
    clock.SetWritesNothing(true);
    vemo_test::Detect(adm, Frames(48, 1).Set(1, {100}));
    EXPECT_EQ(State().peakInfo.time, "08:00:00.000");
}

// Both a quiet buffer and an empty one read the clock, so skipping the read for either would
// change this count.
TEST_F(PeakDetection, ClockIsReadOncePerBufferEvenWhenQuiet)
{
    Configure(1, 48000, 48);
    const uint64_t before = clock.Reads();
    vemo_test::Detect(adm, Frames(48, 1));
    adm.DetectPeakSignal(adm.GetDetector(), nullptr, 0);
    EXPECT_EQ(clock.Reads() - before, 2u);
}

TEST_F(PeakDetection, FrameCountSaturatesInsteadOfOverflowing)
{
    Configure(1, 1000, 48);
    vemo_test::Detect(adm, Frames(48, 1).Set(0, {2000}));
    // Adding 48 frames here would pass INT32_MAX, and signed overflow is undefined. The count has
    // to stop at the maximum, where the report is still due.
    adm.GetDetector().framesAfterPeak = INT32_MAX - 10;
    EXPECT_TRUE(vemo_test::Detect(adm, Frames(48, 1)));
    EXPECT_EQ(State().framesAfterPeak, INT32_MAX);
    EXPECT_TRUE(vemo_test::Detect(adm, Frames(48, 1)));
    EXPECT_EQ(State().framesAfterPeak, INT32_MAX);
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
