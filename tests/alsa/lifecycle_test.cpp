// Switching measurement on and off as a host does: a probe holds its io
// handle from its stream's set-up, and the process's last probe of a handle
// to close removes its detectors.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "probe_pcm.h"

namespace vemo_test {
namespace {

const char kDisabled[] = "disable AudioDelayMeasurement";

// Two probes of handle 5 in a row in one PCM (a plug between them, as
// stages of one stream), one of handle 6 in another.
const std::string kConfig = ProbeConfig(
    "pcm.app { type admprobe slave.pcm \"mid\" stage \"app\" handle 5 }\n"
    "pcm.mid { type plug slave.pcm \"out\" }\n"
    "pcm.out { type admprobe slave.pcm \"sink\" stage \"out\" handle 5 }\n"
    "pcm.other { type admprobe slave.pcm \"sink\" stage \"other\" handle 6 }\n"
    "pcm.sink { type null }\n");

void Play(snd_pcm_t *pcm)
{
    const StreamParams params;
    ASSERT_EQ(SetParams(pcm, params), 0);
    for (int64_t first = 0; first < 4 * 480; first += 480) {
        ASSERT_EQ(WriteFrames(pcm, params, ClickFrames(1, 2, first, 480, {})), 480);
    }
}

class Lifecycle : public ProbeTest {};

TEST_F(Lifecycle, SetUpSwitchesOnAndTheLastCloseOfAHandleEndsIt)
{
    Pcm chain;
    ASSERT_EQ(chain.Open(kConfig, "app"), 0);
    EXPECT_EQ(log_.Messages(), std::vector<std::string>{}) << "switched on before the stream is set up";
    Play(chain.Get());
    EXPECT_EQ(log_.Take().size(), 2u) << "each probe switches on";

    Pcm other;
    ASSERT_EQ(other.Open(kConfig, "other"), 0);
    Play(other.Get());
    log_.Clear();
    // Both stages of handle 5 close together; handle 6 still runs, so
    // measurement stays on for it.
    ASSERT_EQ(chain.Close(), 0);
    EXPECT_EQ(log_.Messages(), std::vector<std::string>{"disable AudioDelayMeasurement in io_handle=5;count=2"});
    log_.Clear();
    ASSERT_EQ(other.Close(), 0);
    EXPECT_EQ(log_.Messages(), std::vector<std::string>{kDisabled});
}

TEST_F(Lifecycle, AHandleEndsWithItsLastProbeInTheProcess)
{
    Pcm first;
    Pcm second;
    ASSERT_EQ(first.Open(kConfig, "out"), 0);
    ASSERT_EQ(second.Open(kConfig, "out"), 0);
    Play(first.Get());
    Play(second.Get());
    log_.Clear();
    ASSERT_EQ(first.Close(), 0);
    EXPECT_EQ(log_.Messages(), std::vector<std::string>{});
    ASSERT_EQ(second.Close(), 0);
    EXPECT_EQ(log_.Messages(), std::vector<std::string>{kDisabled});
}

TEST_F(Lifecycle, AProbeNeverSetUpEndsNothing)
{
    Pcm running;
    ASSERT_EQ(running.Open(kConfig, "other"), 0);
    Play(running.Get());
    log_.Clear();
    Pcm idle;
    ASSERT_EQ(idle.Open(kConfig, "other"), 0);
    ASSERT_EQ(idle.Close(), 0);
    EXPECT_EQ(log_.Messages(), std::vector<std::string>{});
}

// Streams of other handles start while one ends: a probe set up but not yet
// fed when another's last detector goes keeps its measurement, so no burst
// is lost however the opens and closes of the threads fall.
TEST_F(Lifecycle, ProbesOpeningWhileOthersCloseLoseNoBurst)
{
    constexpr int kThreads = 16;
    constexpr int kOpens = 10;
    std::string config = "pcm.sink { type null }\n";
    for (int t = 1; t <= kThreads; ++t) {
        config += "pcm.p" + std::to_string(t) + " { type admprobe slave.pcm \"sink\" handle " + std::to_string(t) + " }\n";
    }
    config = ProbeConfig(config);
    std::vector<std::thread> threads;
    for (int t = 1; t <= kThreads; ++t) {
        threads.emplace_back([&config, t] {
            const StreamParams params;
            for (int open = 0; open < kOpens; ++open) {
                Pcm pcm;
                ASSERT_EQ(pcm.Open(config, "p" + std::to_string(t)), 0);
                ASSERT_EQ(SetParams(pcm.Get(), params), 0);
                // The click in the stream's first transfer after the one that opens its detector.
                for (int64_t first = 0; first < 14 * 480; first += 480) {
                    ASSERT_EQ(WriteFrames(pcm.Get(), params, ClickFrames(1, 2, first, 480, {600})), 480);
                }
                ASSERT_EQ(pcm.Close(), 0);
            }
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    const auto messages = log_.Messages();
    for (int t = 1; t <= kThreads; ++t) {
        const std::string tag = "handle=" + std::to_string(t) + ":p" + std::to_string(t);
        EXPECT_EQ(DetectionTimesMs(messages, tag).size(), static_cast<size_t>(kOpens)) << tag;
    }
}

} // namespace
} // namespace vemo_test
