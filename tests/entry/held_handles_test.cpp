// The process-wide holds of io handles that host plugins keep: measurement
// on at a hold, a handle's detectors removed at its last release, and never
// switched off while another handle is held, fed or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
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

using vemo_test::Frames;

// Takes and gives back holds on io handles and checks, through the log, the pool's count and
// ADMIsEnabled, when detectors go and when measurement switches off. The fixture lists the holds
// still out; Hold and Release keep that list in step with the library, and teardown returns what
// is left. FeedBurst gives a handle one measurable burst, which DetectionTags then finds in the
// log. A hold reads the debug parameter, so tests that need measurement on keep it set while they
// take holds.
const std::string kEnable = "enable AudioDelayMeasurement";
const std::string kDisable = "disable AudioDelayMeasurement";

const ADMAudioConfig kStereo48k = vemo_test::Pcm16(2, 48000);

// The line expected from a stop that leaves measurement on; one that switches it off logs kDisable
// alone.
std::string DisableHandle(int32_t ioHandle, int32_t removed)
{
    return "disable AudioDelayMeasurement in io_handle=" + std::to_string(ioHandle) + ";count=" + std::to_string(removed);
}

int32_t PoolCount() { return AdmAudioDelayMeasurement::GetADMPoolInstance()->Count(); }

class HeldHandles : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Holds go back first, since a handle still held would keep measurement on when the
        // detectors are removed below.
        for (int32_t ioHandle : held_) {
            ADMReleaseHandle(ioHandle);
        }
        EXPECT_TRUE(vemo_test::SwitchOffRemoving({1, 2, 3}));
    }
    int Hold(int32_t ioHandle)
    {
        // Noted whatever the call returns, so a hold that reports 0 is released too. A handle held
        // twice is listed twice.
        held_.push_back(ioHandle);
        return ADMHoldHandle(ioHandle);
    }
    void Release(int32_t ioHandle)
    {
        // Removes a single entry, so a second hold of the same handle stays listed. The handle
        // must be in the list: erasing at end() is undefined.
        held_.erase(std::find(held_.begin(), held_.end(), ioHandle));
        ADMReleaseHandle(ioHandle);
    }
    void Feed(int32_t ioHandle, const Frames &frames)
    {
        ADMDetect(ioHandle, "stage", &kStereo48k, frames.samples.data(), frames.Bytes());
    }
    // A pair's first buffer opens it; then a burst and 110 ms of quiet.
    void FeedBurst(int32_t ioHandle)
    {
        Feed(ioHandle, quiet_);
        Feed(ioHandle, burst_);
        // A peak is reported once more than 100 ms have followed it. The burst's own buffer adds
        // only about 8 ms after frame 100, so eleven quiet buffers of 10 ms reach some 118 ms.
        for (int i = 0; i < 11; ++i) {
            Feed(ioHandle, quiet_);
        }
    }
    std::vector<std::string> DetectionTags() const
    {
        std::vector<std::string> tags;
        for (const auto &line : vemo_test::DetectionLines(log_.Messages())) {
            tags.push_back(line.tag);
        }
        return tags;
    }

    virtual_host::LogCapture log_;
    const Frames quiet_{480, 2};
    const Frames burst_ = Frames(480, 2).Set(100, {12000, 12000});
    std::vector<int32_t> held_;
};

TEST_F(HeldHandles, AHoldSwitchesOnWhenTheParameterSaysSo)
{
    {
        vemo_test::DebugParameter on("1");
        EXPECT_EQ(Hold(1), 1);
    }
    // The parameter is already unset here; the switch keeps what the hold found.
    EXPECT_EQ(ADMIsEnabled(), 1);
    EXPECT_EQ(log_.Messages(), std::vector<std::string>{kEnable});
}

TEST_F(HeldHandles, AHoldReportsMeasurementOffWithoutTheParameter)
{
    EXPECT_EQ(Hold(1), 0);
    EXPECT_EQ(ADMIsEnabled(), 0);
    EXPECT_TRUE(log_.Messages().empty());
}

TEST_F(HeldHandles, AHandleStartedButNotFedKeepsMeasurementWhenAnotherGoes)
{
    vemo_test::DebugParameter on("1");
    ASSERT_EQ(Hold(1), 1);
    FeedBurst(1);
    ASSERT_EQ(Hold(2), 1);
    log_.Clear();
    Release(1);
    // Handle 1's detector went and the pool is empty, yet 2 is held.
    EXPECT_EQ(log_.Messages(), std::vector<std::string>{DisableHandle(1, 1)});
    EXPECT_EQ(PoolCount(), 0);
    EXPECT_EQ(ADMIsEnabled(), 1);
    // The pool was emptied, so the first buffer opens a new detector for handle 2, and its burst
    // is still measured.
    FeedBurst(2);
    EXPECT_EQ(DetectionTags(), std::vector<std::string>{"handle=2:stage"});

    log_.Clear();
    Release(2);
    // With no hold left and the pool empty, the same kind of release now switches off and logs no
    // handle line.
    EXPECT_EQ(log_.Messages(), std::vector<std::string>{kDisable});
    EXPECT_EQ(ADMIsEnabled(), 0);
}

TEST_F(HeldHandles, OnlyTheLastHoldOfAHandleRemovesItsDetectors)
{
    vemo_test::DebugParameter on("1");
    ASSERT_EQ(Hold(1), 1);
    ASSERT_EQ(Hold(1), 1);
    FeedBurst(1);
    log_.Clear();
    // Holds are counted per handle: the first of two releases changes nothing, the second removes
    // the detector.
    Release(1);
    EXPECT_TRUE(log_.Messages().empty());
    EXPECT_EQ(PoolCount(), 1);
    Release(1);
    EXPECT_EQ(log_.Messages(), std::vector<std::string>{kDisable});
    EXPECT_EQ(PoolCount(), 0);
}

TEST_F(HeldHandles, ReleasingAHandleNotHeldDoesNothing)
{
    vemo_test::DebugParameter on("1");
    ASSERT_EQ(Hold(1), 1);
    FeedBurst(1);
    log_.Clear();
    // Called directly because the fixture's Release requires a listed handle.
    ADMReleaseHandle(2);
    EXPECT_TRUE(log_.Messages().empty());
    EXPECT_EQ(PoolCount(), 1);
}

TEST_F(HeldHandles, DisableByHandleKeepsMeasurementOnWhileAHandleIsHeld)
{
    vemo_test::DebugParameter on("1");
    EnableADM();
    FeedBurst(1);
    // Handle 2 is held but has no detector, so the stop below empties the pool; only this hold
    // prevents the switch-off.
    ASSERT_EQ(Hold(2), 1);
    log_.Clear();
    DisableADMByHandle(1);
    EXPECT_EQ(log_.Messages(), std::vector<std::string>{DisableHandle(1, 1)});
    EXPECT_EQ(ADMIsEnabled(), 1);
}

// Probes of many handles starting and stopping at once, each measuring one
// burst per run: none loses its burst to another's stop.
TEST_F(HeldHandles, ConcurrentProbesLoseNoBurst)
{
    // Stays set for the whole run: whenever the last hold goes, measurement switches off, and the
    // next hold must be able to switch it on again.
    vemo_test::DebugParameter on("1");
    constexpr int kThreads = 8;
    constexpr int kRuns = 20;
    std::atomic<int> failedHolds{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t, &failedHolds] {
            // One handle per thread, so each detection line can be traced to its thread. The
            // fixture's Hold and Release are avoided because their list has no lock.
            const int32_t ioHandle = 100 + t;
            for (int run = 0; run < kRuns; ++run) {
                if (ADMHoldHandle(ioHandle) != 1) {
                    ++failedHolds;
                }
                FeedBurst(ioHandle);
                // Removes the detector, so every run begins with an opening buffer again.
                ADMReleaseHandle(ioHandle);
            }
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failedHolds.load(), 0);
    const std::vector<std::string> tags = DetectionTags();
    for (int t = 0; t < kThreads; ++t) {
        const std::string tag = "handle=" + std::to_string(100 + t) + ":stage";
        // Exactly 20 per handle: fewer means a burst was lost to another thread's stop, more that
        // one was reported twice.
        EXPECT_EQ(std::count(tags.begin(), tags.end(), tag), kRuns) << tag;
    }
    EXPECT_EQ(ADMIsEnabled(), 0);
    EXPECT_EQ(PoolCount(), 0);
}

} // namespace
