// A whole measurement through the C interface only: two streams, three
// stages each, every stage seeing the same bursts a known number of frames
// later. The times the stages log differ by exactly those delays.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "debug_parameter.h"
#include "detection_line.h"
#include "virtual_clock.h"
#include "log_capture.h"
#include "stream_time.h"
#include "vemoadm/vemo_adm.h"

namespace {

constexpr uint32_t kRateHz = 48000;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kBufferFrames = 480;  // 10 ms
constexpr int64_t kBufferNs = 10'000'000;
constexpr uint32_t kFramesPerMs = kRateHz / 1000;

// Peaks of the source signal; a stage sees them `delayFrames` later.
constexpr uint32_t kBurstPeakFrames[] = {5040, 5040 + kRateHz};
constexpr uint32_t kBurstHalfWidthFrames = 48;
constexpr int16_t kBurstPeak = 24000;

struct Stage {
    int32_t ioHandle;
    const char *name;
    uint32_t delayFrames;  // whole milliseconds, so the logged offsets are exact
};

// Delays put peaks mid-buffer, on a buffer's first frame (the rising edge
// in the buffer before) and late in a buffer (the falling edge in the next).
const Stage kStages[] = {
    {1, "mixer", 0},    {1, "effects", 240}, {1, "render", 2592},
    {2, "capture", 48}, {2, "process", 1440}, {2, "upload", 4800},
};

// A triangle around each peak, silent elsewhere.
int16_t SourceSample(int64_t frame)
{
    for (const uint32_t peak : kBurstPeakFrames) {
        const int64_t distance = std::llabs(frame - peak);
        if (distance <= kBurstHalfWidthFrames) {
            return static_cast<int16_t>(kBurstPeak - distance * (kBurstPeak / (kBurstHalfWidthFrames + 1)));
        }
    }
    return 0;
}

std::vector<int16_t> StageBuffer(const Stage &stage, uint32_t index)
{
    std::vector<int16_t> samples(kBufferFrames * kChannels);
    for (uint32_t i = 0; i < kBufferFrames; ++i) {
        const int64_t frame = int64_t{index} * kBufferFrames + i - stage.delayFrames;
        for (uint32_t c = 0; c < kChannels; ++c) {
            samples[i * kChannels + c] = SourceSample(frame);
        }
    }
    return samples;
}

std::string Tag(const Stage &stage) { return "handle=" + std::to_string(stage.ioHandle) + ":" + stage.name; }

TEST(Measurement, StagesLogTheBurstsExactlyTheirDelaysApart)
{
    virtual_host::VirtualClock clock;
    virtual_host::LogCapture log;
    {
        vemo_test::DebugParameter on("1");
        EnableADM();
    }
    const ADMAudioConfig cfg{kChannels, kRateHz, 1};
    // Past the last peak of the latest stage, plus more than 100 ms.
    const uint32_t buffers = (kBurstPeakFrames[1] + 4800 + 2 * kRateHz / 10) / kBufferFrames + 2;
    for (uint32_t index = 0; index < buffers; ++index) {
        const int64_t elapsedNs = index * kBufferNs;
        clock.Set(vemo_test::kStartSec + elapsedNs / 1'000'000'000, elapsedNs % 1'000'000'000);
        for (const Stage &stage : kStages) {
            const auto samples = StageBuffer(stage, index);
            ADMDetect(stage.ioHandle, stage.name, &cfg, samples.data(), samples.size() * sizeof(int16_t));
        }
    }
    DisableADMByHandle(1);
    DisableADMByHandle(2);

    std::map<std::string, std::vector<double>> timesMs;
    for (const auto &line : vemo_test::DetectionLines(log.Messages())) {
        const auto ms = vemo_test::DetectionTimeMs(line.time);
        ASSERT_TRUE(ms.has_value()) << line.time;
        timesMs[line.tag].push_back(*ms);
    }
    ASSERT_EQ(timesMs.size(), std::size(kStages));
    for (const Stage &stage : kStages) {
        SCOPED_TRACE(Tag(stage));
        const auto &times = timesMs[Tag(stage)];
        ASSERT_EQ(times.size(), std::size(kBurstPeakFrames));
        for (size_t burst = 0; burst < times.size(); ++burst) {
            const double sourceMs = vemo_test::kStartMsOfDay + double(kBurstPeakFrames[burst]) / kFramesPerMs;
            EXPECT_EQ(times[burst] - sourceMs, double(stage.delayFrames / kFramesPerMs)) << "burst " << burst;
        }
    }
    const auto messages = log.Messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2], "disable AudioDelayMeasurement in io_handle=1;count=3");
    EXPECT_EQ(messages.back(), "disable AudioDelayMeasurement");
}

} // namespace
