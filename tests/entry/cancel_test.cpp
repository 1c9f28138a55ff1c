// A host thread cancelled (pthread_cancel) while inside an entry point ends
// as a cancelled thread should, the process lives on, and the library stays
// usable: the cancelled call leaves nothing held.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "pool/adm_pool.h"
#include "debug_parameter.h"
#include "detection_line.h"
#include "detector_test_support.h"
#include "host_session.h"
#include "log_capture.h"
#include "vemoadm/vemo_adm.h"

namespace {

// Lines go to a file, so that each is a write(2): a cancellation point
// inside the call, where a deferred cancellation takes effect.
bool LogToAFreshFile()
{
    (void)std::remove(VEMO_CANCEL_TEST_LOG);
    return setenv("ADM_LOG_FILE", VEMO_CANCEL_TEST_LOG, 1) == 0;
}
const bool kLogToFile = LogToAFreshFile();

// At 1000 frames a second the report is due past 100 frames after the
// peak: a 200-frame buffer peaking at its first frame is reported at once,
// so every call writes a line.
const ADMAudioConfig kMono1k = vemo_test::Pcm16(1, 1000);

vemo_test::Frames Burst()
{
    vemo_test::Frames burst(200, 1);
    burst.Set(0, {16000});
    return burst;
}

void DetectForever()
{
    const vemo_test::Frames burst = Burst();
    for (;;) {
        ADMDetect(1, "stage", &kMono1k, burst.samples.data(), burst.Bytes());
    }
}

void DetectAnyLengthForever()
{
    const vemo_test::Frames burst = Burst();
    for (;;) {
        ADMDetectAnyLength(1, "stage", &kMono1k, burst.samples.data(), burst.Bytes());
    }
}

void RejectForever()
{
    const int16_t sample = 0;
    for (;;) {
        ADMDetect(1, nullptr, &kMono1k, &sample, sizeof sample);
    }
}

void EnableForever()
{
    for (;;) {
        EnableADM();
    }
}

void HoldAndReleaseForever()
{
    const vemo_test::Frames burst = Burst();
    for (;;) {
        (void)ADMHoldHandle(2);
        ADMDetect(2, "stage", &kMono1k, burst.samples.data(), burst.Bytes());
        ADMDetect(2, "stage", &kMono1k, burst.samples.data(), burst.Bytes());
        ADMReleaseHandle(2);
    }
}

struct CancelCase {
    const char *name;
    void (*calls)();
};

void PrintTo(const CancelCase &c, std::ostream *os) { *os << c.name; }

void *RunCalls(void *calls)
{
    reinterpret_cast<void (*)()>(calls)();
    return nullptr;
}

class CancelledInside : public ::testing::TestWithParam<CancelCase> {
protected:
    void TearDown() override { EXPECT_TRUE(vemo_test::SwitchOffRemoving({1, 2, 3})); }
};

TEST_P(CancelledInside, EndsTheThreadAndLeavesTheLibraryUsable)
{
    ASSERT_TRUE(kLogToFile);
    vemo_test::DebugParameter on("1");
    EnableADM();
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, RunCalls, reinterpret_cast<void *>(GetParam().calls)), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(pthread_cancel(thread), 0);
    void *result = nullptr;
    ASSERT_EQ(pthread_join(thread, &result), 0);
    EXPECT_EQ(result, PTHREAD_CANCELED);

    // Nothing was left held: the cancelled call counted itself out of the
    // pool's readers, and a new pair is opened and reports its burst.
    const auto pool = AdmAudioDelayMeasurement::GetADMPoolInstance();
    ASSERT_NE(pool, nullptr);
    EXPECT_TRUE(pool->WaitForReaders(std::chrono::steady_clock::now() + std::chrono::seconds(5)));
    DisableADMByHandle(1);
    EnableADM();
    virtual_host::LogCapture log;
    const vemo_test::Frames burst = Burst();
    ADMDetect(3, "after", &kMono1k, burst.samples.data(), burst.Bytes());
    ADMDetect(3, "after", &kMono1k, burst.samples.data(), burst.Bytes());
    const auto lines = vemo_test::DetectionLines(log.Messages());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].tag, "handle=3:after");
}

INSTANTIATE_TEST_SUITE_P(
    EntryPoints, CancelledInside,
    ::testing::Values(CancelCase{"ADMDetectReporting", DetectForever},
                      CancelCase{"ADMDetectAnyLengthReporting", DetectAnyLengthForever},
                      CancelCase{"ADMDetectRefusing", RejectForever}, CancelCase{"EnableADM", EnableForever},
                      CancelCase{"HoldAndRelease", HoldAndReleaseForever}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
