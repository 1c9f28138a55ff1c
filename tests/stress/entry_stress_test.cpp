// Sixteen threads feed bursts to their own pairs while others open and erase
// detectors of other handles and switch measurement on again and again.
// Bounded by iteration counts; run it under ThreadSanitizer for the races.
// Every pair that stays enabled logs exactly one line per burst.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "debug_parameter.h"
#include "detection_line.h"
#include "detector_test_support.h"
#include "host_session.h"
#include "log_capture.h"
#include "property.h"
#include "vemoadm/vemo_adm.h"

namespace {

using vemo_test::Frames;

constexpr int32_t kStableHandles[] = {1, 2, 3, 4};
const char *const kStableStages[] = {"mixer", "effects", "render", "sink"};
constexpr int kStableThreads = 16;
constexpr int kBursts = 20;
// After a peak in frame 100 of 480, this many quiet buffers pass 100 ms at 48 kHz.
constexpr int kQuietBuffersPerBurst = 11;

constexpr int kChurnThreads = 4;
constexpr int kChurnIterations = 400;
constexpr int32_t kFirstChurnHandle = 100;

const ADMAudioConfig kCfg = vemo_test::Pcm16(2, 48000);

// Lets every thread reach the start before any of them goes on.
class StartGate {
public:
    explicit StartGate(int threads) : threads_(threads) {}
    void ArriveAndWait()
    {
        arrived_.fetch_add(1);
        while (arrived_.load() < threads_) {
            std::this_thread::yield();
        }
    }

private:
    const int threads_;
    std::atomic<int> arrived_{0};
};

void Feed(int32_t ioHandle, const char *stage, const Frames &frames)
{
    ADMDetect(ioHandle, stage, &kCfg, frames.samples.data(), frames.Bytes());
}

std::string Tag(int32_t ioHandle, const char *stage) { return "handle=" + std::to_string(ioHandle) + ":" + stage; }

TEST(EntryStress, PairsThatStayEnabledLoseAndRepeatNoDetection)
{
    virtual_host::LogCapture log;
    const Frames quiet(480, 2);
    Frames burst(480, 2);
    burst.Set(100, {20000, -20000});
    {
        vemo_test::DebugParameter on("1");
        EnableADM();
    }
    // The stable pairs open their detectors before the churn starts, so the
    // pool never empties and measurement stays on.
    for (int i = 0; i < kStableThreads; ++i) {
        Feed(kStableHandles[i / 4], kStableStages[i % 4], quiet);
    }

    StartGate gate(kStableThreads + kChurnThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kStableThreads; ++i) {
        threads.emplace_back([&, i] {
            const int32_t ioHandle = kStableHandles[i / 4];
            const char *stage = kStableStages[i % 4];
            gate.ArriveAndWait();
            for (int b = 0; b < kBursts; ++b) {
                Feed(ioHandle, stage, burst);
                for (int q = 0; q < kQuietBuffersPerBurst; ++q) {
                    Feed(ioHandle, stage, quiet);
                }
            }
        });
    }
    for (int t = 0; t < kChurnThreads; ++t) {
        threads.emplace_back([&, t] {
            const int32_t ioHandle = kFirstChurnHandle + t;
            gate.ArriveAndWait();
            for (int j = 0; j < kChurnIterations; ++j) {
                Feed(ioHandle, "a", quiet);  // opens
                Feed(ioHandle, "a", quiet);  // analyses
                Feed(ioHandle, "b", quiet);
                Feed(ioHandle, "b", burst);  // its peak is pending when erased
                // Anything but "1" leaves the switch on.
                property_set("audio.latencymeas.debug", j % 2 == 0 ? "1" : "0");
                EnableADM();
                DisableADMByHandle(ioHandle);
                DisableADMByHandle(-ioHandle);  // never has detectors
            }
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    property_set("audio.latencymeas.debug", nullptr);

    std::map<std::string, int> linesPerTag;
    for (const auto &line : vemo_test::DetectionLines(log.Messages())) {
        ++linesPerTag[line.tag];
        EXPECT_EQ(line.time.substr(line.time.size() - 5), "+2.08") << line.tag << " " << line.time;
    }
    for (int i = 0; i < kStableThreads; ++i) {
        const std::string tag = Tag(kStableHandles[i / 4], kStableStages[i % 4]);
        EXPECT_EQ(linesPerTag[tag], kBursts) << tag;
        linesPerTag.erase(tag);
    }
    // A churn pair's peak is erased before 100 ms of quiet can follow it.
    EXPECT_TRUE(linesPerTag.empty());

    std::vector<int32_t> handles(std::begin(kStableHandles), std::end(kStableHandles));
    for (int t = 0; t < kChurnThreads; ++t) {
        handles.push_back(kFirstChurnHandle + t);
    }
    EXPECT_TRUE(vemo_test::SwitchOffRemoving(handles));
}

} // namespace
