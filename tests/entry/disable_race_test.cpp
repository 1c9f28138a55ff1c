// Measurement is never off while a detector is open. Each round, one thread
// removes the last pair (which switches measurement off) while another
// thread's first buffer of a new pair arrives; one or the other starts a
// little later, by an amount that changes from round to round, so that
// either may come first and most rounds meet in between. A pair
// that ends up open must report its next burst; one that meets measurement
// going off must not be opened at all.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "debug_parameter.h"
#include "detection_line.h"
#include "detector_test_support.h"
#include "host_session.h"
#include "log_capture.h"
#include "pool/adm_pool.h"
#include "vemoadm/vemo_adm.h"

namespace {

using AdmAudioDelayMeasurement::GetADMPoolInstance;
using vemo_test::Frames;

constexpr int kRounds = 300;
constexpr int kStaggerSteps = 31;  // of the head start, from the remover's to the opener's
constexpr int kSpinsPerStep = 150;
constexpr int32_t kRemoved = 1;
constexpr int32_t kOpened = 2;
const char *const kStage = "second";

const ADMAudioConfig kStereo = vemo_test::Pcm16(2, 48000);

void Feed(int32_t ioHandle, const char *stage, const Frames &frames)
{
    ADMDetect(ioHandle, stage, &kStereo, frames.samples.data(), frames.Bytes());
}

void Spin(int rounds)
{
    for (volatile int i = 0; i < rounds; ++i) {
    }
}

// A burst, then more than ADM_REPORT_DELAY_MS of quiet: due for its report.
bool ReportsItsNextBurst(virtual_host::LogCapture &log)
{
    const Frames quiet(480, 2);
    Frames burst(480, 2);
    burst.Set(100, {12000, 12000});
    log.Clear();
    Feed(kOpened, kStage, quiet);  // sets the detector up
    Feed(kOpened, kStage, burst);
    const uint32_t quietBuffers = ADM_REPORT_DELAY_MS * 48 / 480 + 2;
    for (uint32_t i = 0; i < quietBuffers; ++i) {
        Feed(kOpened, kStage, quiet);
    }
    for (const auto &line : vemo_test::DetectionLines(log.Messages())) {
        if (line.tag == AdmAudioDelayMeasurement::PairTag(kOpened, kStage).ToString()) {
            return true;
        }
    }
    return false;
}

TEST(DisableRace, APairOpenedAsMeasurementGoesOffReportsOrIsNotOpened)
{
    virtual_host::LogCapture log;
    const Frames quiet(480, 2);
    const auto pool = GetADMPoolInstance();
    int opened = 0;
    int reported = 0;
    for (int round = 0; round < kRounds; ++round) {
        {
            vemo_test::DebugParameter on("1");
            EnableADM();
        }
        Feed(kRemoved, "first", quiet);
        ASSERT_EQ(pool->Count(), 1);
        std::atomic<int> arrived{0};
        // Negative: the remover waits; positive: the opener does.
        const int stagger = (round % kStaggerSteps - kStaggerSteps / 2) * kSpinsPerStep;
        const auto startTogether = [&arrived] {
            arrived.fetch_add(1);
            while (arrived.load() < 2) {
            }
        };
        std::thread remover([&] {
            startTogether();
            Spin(-stagger);
            DisableADMByHandle(kRemoved);
        });
        std::thread opener([&] {
            startTogether();
            Spin(stagger);
            Feed(kOpened, kStage, quiet);
        });
        remover.join();
        opener.join();
        if (pool->Count() == 0) {
            continue;  // measurement went off first, and the pair was not opened
        }
        ASSERT_EQ(pool->Count(), 1);
        ++opened;
        if (ReportsItsNextBurst(log)) {
            ++reported;
        }
        ASSERT_TRUE(vemo_test::SwitchOffRemoving({kOpened}));
    }
    std::printf("%d rounds: %d with the new pair open, %d of them reported its next burst\n", kRounds, opened,
                reported);
    EXPECT_GT(opened, 0);
    EXPECT_EQ(reported, opened);
}

} // namespace
