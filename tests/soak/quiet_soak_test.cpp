// A detector left running on silence for longer than its frame counter can
// count: more than 2^31 quiet frames, fed through the class's peak detection
// in large buffers (the fast path, no sleeping). The counter stops at its
// maximum instead of wrapping negative, every quiet buffer on the way answers
// as before (no report after a written one, a report while one is pending),
// and the next burst is reported exactly 100 ms after its peak.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vemoadm/audio_delay_measurement.h"
#include "detector_test_support.h"
#include "virtual_clock.h"
#include "log_capture.h"
#include "sanitizer_build.h"

namespace {

using AdmAudioDelayMeasurement::AudioDelayMeasurement;
using vemo_test::Frames;

constexpr uint32_t kRateHz = 48000;
constexpr uint32_t kBufferFrames = 480;
constexpr uint32_t kPeakFrame = 100;
// 2^20 frames per call, 2^11 + 1 calls: 2^31 + 2^20 frames in all.
constexpr uint32_t kSoakBufferFrames = 1u << 20;
constexpr uint32_t kSoakCalls = (1u << 11) + 1;
// After a peak in frame 100 of 480, the 10th quiet buffer passes 100 ms (4800 frames).
constexpr int kQuietBuffersToReport = 10;

std::string Line(const char *time)
{
    return std::string("CheckAudioData: find latency measurement signal in handle=1:soak, Time=") + time + "+2.08";
}

struct SoakCase {
    const char *name;
    bool reportedBeforeSoak;
};

class QuietSoak : public testing::TestWithParam<SoakCase> {
protected:
    bool Feed(const Frames &frames) { return vemo_test::Detect(adm_, frames); }

    // Feeds a burst then quiet buffers; true when the report came due
    // exactly with the 10th quiet buffer, and was then written.
    bool BurstReportedAfter100Ms()
    {
        if (Feed(burst_)) {
            return false;
        }
        for (int i = 1; i <= kQuietBuffersToReport; ++i) {
            if (Feed(quiet_) != (i == kQuietBuffersToReport)) {
                return false;
            }
        }
        adm_.OutputDetectResult(adm_.GetDetector().peakInfo);
        return true;
    }

    virtual_host::VirtualClock clock_;
    virtual_host::LogCapture log_;
    AudioDelayMeasurement adm_{"handle=1:soak"};
    const Frames quiet_{kBufferFrames, 1};
    const Frames burst_ = Frames(kBufferFrames, 1).Set(kPeakFrame, {20000});
};

// One thread only, so ThreadSanitizer has nothing to find here, and its
// instrumentation of the scan makes the 2^31 frames take half a minute.
#ifdef VEMO_TEST_THREAD_SANITIZER
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

TEST_P(QuietSoak, CounterSaturatesAndTheNextBurstIsStillReported)
{
    if (kUnderThreadSanitizer) {
        GTEST_SKIP() << "single-threaded; left to the other builds";
    }
    ASSERT_EQ(adm_.SetAgent(vemo_test::Pcm16(1, kRateHz), kBufferFrames * 2), 0);
    clock_.Set(3600, 0);
    if (GetParam().reportedBeforeSoak) {
        ASSERT_TRUE(BurstReportedAfter100Ms());
    } else {
        ASSERT_FALSE(Feed(burst_));
    }

    const std::vector<int16_t> silence(kSoakBufferFrames, 0);
    uint32_t answeredOtherwise = 0;
    for (uint32_t call = 0; call < kSoakCalls; ++call) {
        const bool due = adm_.DetectPeakSignal(adm_.GetDetector(), silence.data(), kSoakBufferFrames);
        answeredOtherwise += due != !GetParam().reportedBeforeSoak ? 1 : 0;
    }
    EXPECT_EQ(answeredOtherwise, 0u);
    EXPECT_EQ(adm_.GetDetector().framesAfterPeak, INT32_MAX);

    if (!GetParam().reportedBeforeSoak) {
        adm_.OutputDetectResult(adm_.GetDetector().peakInfo);
    }
    clock_.Set(7200, 0);
    EXPECT_TRUE(BurstReportedAfter100Ms());
    EXPECT_EQ(log_.Messages(), (std::vector<std::string>{Line("09:00:00.000"), Line("10:00:00.000")}));
}

INSTANTIATE_TEST_SUITE_P(States, QuietSoak,
                         testing::Values(SoakCase{"ReportWrittenBeforehand", true},
                                         SoakCase{"PeakPendingThroughout", false}),
                         [](const testing::TestParamInfo<SoakCase> &param) { return param.param.name; });

} // namespace
