// The tap's real-time cycle against the library, on a virtual clock: each
// stage's peak dated at its frame in the cycle whatever the stage's
// channels, a missing buffer counted as silence of the cycle's length, a
// cycle longer than the memory set aside never dated wrong, the counts the
// main thread reads, and no allocation on a steady stream.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "allocation_counter.h"
#include "debug_parameter.h"
#include "detection_line.h"
#include "log_capture.h"
#include "tap_cycle.h"
#include "virtual_clock.h"
#include "vemoadm/vemo_adm.h"

// Every allocation the tap's own code makes, counted while asked: its
// references to these are linked to the wrappers (--wrap).
namespace {
std::atomic<bool> g_countingMallocs{false};
std::atomic<uint64_t> g_mallocs{0};
void CountMalloc()
{
    if (g_countingMallocs.load(std::memory_order_relaxed)) {
        g_mallocs.fetch_add(1, std::memory_order_relaxed);
    }
}
} // namespace

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *p, size_t size);
void *__real_aligned_alloc(size_t alignment, size_t size);
char *__real_strdup(const char *text);
void *__wrap_malloc(size_t size)
{
    CountMalloc();
    return __real_malloc(size);
}
void *__wrap_calloc(size_t count, size_t size)
{
    CountMalloc();
    return __real_calloc(count, size);
}
void *__wrap_realloc(void *p, size_t size)
{
    CountMalloc();
    return __real_realloc(p, size);
}
void *__wrap_aligned_alloc(size_t alignment, size_t size)
{
    CountMalloc();
    return __real_aligned_alloc(alignment, size);
}
char *__wrap_strdup(const char *text)
{
    CountMalloc();
    return __real_strdup(text);
}
}

namespace {

constexpr int32_t kHandle = 27;
// 10:00:00.000 at the library's UTC+8.
constexpr int64_t kStartNs = 2LL * 3600 * 1'000'000'000;
constexpr float kPeak = 0.5f;

// The audio of one run: per cycle, per channel of every stage, a buffer or
// none (the target had no buffer).
class Cycles {
public:
    Cycles(uint32_t channels, uint32_t frames, size_t count)
        : channels_(channels), audio_(count, std::vector<std::vector<float>>(channels)),
          missing_(count, std::vector<bool>(channels, false))
    {
        for (auto &cycle : audio_) {
            for (auto &channel : cycle) {
                channel.assign(frames, 0.0f);
            }
        }
    }
    void Peak(size_t cycle, uint32_t channel, uint32_t frame) { audio_[cycle][channel][frame] = kPeak; }
    void Missing(size_t cycle, uint32_t channel) { missing_[cycle][channel] = true; }
    std::vector<const float *> Buffers(size_t cycle) const
    {
        std::vector<const float *> buffers;
        for (uint32_t c = 0; c < channels_; ++c) {
            buffers.push_back(missing_[cycle][c] ? nullptr : audio_[cycle][c].data());
        }
        return buffers;
    }
    size_t Count() const { return audio_.size(); }

private:
    uint32_t channels_;
    std::vector<std::vector<std::vector<float>>> audio_;
    std::vector<std::vector<bool>> missing_;
};

class TapCycleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(ADMHoldHandle(kHandle), 1); }
    void TearDown() override
    {
        ADMReleaseHandle(kHandle);
        for (const auto &record : log_.Records()) {
            EXPECT_NE(record.level, 6) << "no error line: " << record.message;
        }
    }

    // Feeds cycle `index` of `frames` frames at `rate_hz`, dated at its start.
    void Feed(TapCycle *cycle, uint64_t index, uint32_t frames, uint32_t rate_hz, const std::vector<const float *> &buffers)
    {
        clock_.SetNs(kStartNs + static_cast<int64_t>(index * frames * 1'000'000'000ULL / rate_hz));
        const TapClock tapClock = {1, index * frames, frames, rate_hz};
        tap_cycle_feed(cycle, &tapClock, buffers.data());
    }

    // The detection times of `stage`, in ms of the day.
    std::vector<double> DetectionsMs(const std::string &stage) const
    {
        std::vector<double> times;
        for (const auto &line : vemo_test::DetectionLines(log_.Messages())) {
            if (line.tag == "handle=" + std::to_string(kHandle) + ":" + stage) {
                times.push_back(vemo_test::DetectionTimeMs(line.time).value_or(-1.0));
            }
        }
        return times;
    }

    vemo_test::DebugParameter debug_{"1"};
    virtual_host::VirtualClock clock_;
    virtual_host::LogCapture log_;
};

TapCycle *Create(const std::vector<const char *> &names, const std::vector<uint32_t> &channels, uint32_t limitFrames)
{
    return tap_cycle_create(kHandle, names.data(), channels.data(), names.size(), limitFrames);
}

// The library dates the cycle at its start, cut to the ms; the offset is
// the peak's frame, to 0.01 ms.
double ExpectedMs(uint64_t cycleIndex, uint32_t frames, uint32_t peakFrame, uint32_t rate_hz)
{
    const double cycleMs = std::floor(static_cast<double>(cycleIndex * frames) * 1000.0 / rate_hz);
    return 10 * 3600 * 1000.0 + cycleMs + std::round(peakFrame * 100000.0 / rate_hz) / 100.0;
}

struct DatingCase {
    const char *name;
    uint32_t rate_hz;
    uint32_t frames;
    uint32_t channels;      // of the measured stage
    uint32_t peakChannel;
    uint32_t peakFrame;
    size_t peakCycle;
    bool otherChannelsMissing;  // the channels without the peak have no buffer
};

void PrintTo(const DatingCase &c, std::ostream *os) { *os << c.name; }

class TapCycleDating : public TapCycleTest, public ::testing::WithParamInterface<DatingCase> {};

// Each stage's peak at its frame of the cycle, a stage without buffers
// beside it fed silence.
TEST_P(TapCycleDating, DatesThePeakAtItsFrameInTheCycle)
{
    const DatingCase &c = GetParam();
    TapCycle *cycle = Create({"measured", "idle"}, {c.channels, 1}, 8192);
    ASSERT_NE(cycle, nullptr);
    // Enough cycles after the peak for its report: more than 100 ms.
    const size_t count = c.peakCycle + 2 + c.rate_hz / 10 / c.frames;
    Cycles audio(c.channels + 1, c.frames, count);
    audio.Peak(c.peakCycle, c.peakChannel, c.peakFrame);
    for (size_t i = 0; i < count; ++i) {
        for (uint32_t ch = 0; c.otherChannelsMissing && ch < c.channels; ++ch) {
            if (ch != c.peakChannel) {
                audio.Missing(i, ch);
            }
        }
        audio.Missing(i, c.channels);  // the idle stage
        Feed(cycle, i, c.frames, c.rate_hz, audio.Buffers(i));
    }
    tap_cycle_destroy(cycle);

    const std::vector<double> measured = DetectionsMs("measured");
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_NEAR(measured[0], ExpectedMs(c.peakCycle, c.frames, c.peakFrame, c.rate_hz), 0.006);
    EXPECT_TRUE(DetectionsMs("idle").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Stages, TapCycleDating,
    ::testing::Values(DatingCase{"mono_48k_1024", 48000, 1024, 1, 0, 100, 3, false},
                      DatingCase{"stereo_48k_1024_right", 48000, 1024, 2, 1, 1000, 2, false},
                      DatingCase{"stereo_left_missing", 48000, 1024, 2, 1, 517, 4, true},
                      DatingCase{"four_channels_44k1_256", 44100, 256, 4, 2, 7, 10, false},
                      DatingCase{"mono_last_frame_2048", 48000, 2048, 1, 0, 2047, 1, false},
                      DatingCase{"six_channels_96k_64", 96000, 64, 6, 5, 63, 30, true}),
    [](const auto &row) { return std::string(row.param.name); });

// A cycle without a buffer counts as silence of its length: the report
// comes in the same cycle as it does for zeros handed over.
TEST_F(TapCycleTest, MissingBuffersAreSilenceOfTheCyclesLength)
{
    constexpr uint32_t kFrames = 480;
    constexpr size_t kCount = 20;
    TapCycle *cycle = Create({"zeros", "missing"}, {2, 1}, 8192);
    ASSERT_NE(cycle, nullptr);
    Cycles audio(3, kFrames, kCount);
    audio.Peak(1, 0, 200);
    audio.Peak(1, 2, 200);
    std::optional<size_t> zerosReported;
    std::optional<size_t> missingReported;
    for (size_t i = 0; i < kCount; ++i) {
        if (i > 1) {
            audio.Missing(i, 2);
        }
        Feed(cycle, i, kFrames, 48000, audio.Buffers(i));
        if (!zerosReported && !DetectionsMs("zeros").empty()) {
            zerosReported = i;
        }
        if (!missingReported && !DetectionsMs("missing").empty()) {
            missingReported = i;
        }
    }
    tap_cycle_destroy(cycle);
    ASSERT_TRUE(zerosReported.has_value());
    EXPECT_EQ(missingReported, zerosReported);
}

// A cycle past the limit set aside is not interleaved: its multi-channel
// stages get silence (a burst there is lost, never dated wrong), mono ones
// their audio; both go on measuring after it.
TEST_F(TapCycleTest, ACycleBeyondTheLimitIsNeverDatedWrong)
{
    TapCycle *cycle = Create({"stereo", "mono"}, {2, 1}, 1024);
    ASSERT_NE(cycle, nullptr);
    // A batch of cycles with a peak in its second one: a pair's first
    // buffer only opens its detector.
    const auto feedPeakCycles = [&](size_t first, size_t count, uint32_t frames, uint32_t peakFrame) {
        Cycles audio(3, frames, count);
        audio.Peak(1, 0, peakFrame);
        audio.Peak(1, 2, peakFrame);
        for (size_t i = 0; i < count; ++i) {
            Feed(cycle, first + i, frames, 48000, audio.Buffers(i));
        }
    };
    feedPeakCycles(0, 5, 2048, 1500);  // cycles 0-4 of 2048 frames
    EXPECT_EQ(tap_cycle_counts(cycle).oversized_cycles, 5u);
    EXPECT_EQ(DetectionsMs("stereo").size(), 0u);
    ASSERT_EQ(DetectionsMs("mono").size(), 1u);
    EXPECT_NEAR(DetectionsMs("mono")[0], ExpectedMs(1, 2048, 1500, 48000), 0.006);

    feedPeakCycles(20, 12, 512, 300);  // from frame 10240 on, within the limit
    tap_cycle_destroy(cycle);
    ASSERT_EQ(DetectionsMs("stereo").size(), 1u);
    EXPECT_NEAR(DetectionsMs("stereo")[0], ExpectedMs(21, 512, 300, 48000), 0.006);
    EXPECT_EQ(DetectionsMs("mono").size(), 2u);
}

TEST_F(TapCycleTest, CountsCyclesQuantumRateAndGapsInTheClock)
{
    TapCycle *cycle = Create({"in"}, {1}, 8192);
    ASSERT_NE(cycle, nullptr);
    EXPECT_EQ(tap_cycle_counts(cycle).cycles, 0u);
    const float silence[2048] = {};
    const float *buffers[] = {silence};
    const struct {
        TapClock clock;
        uint64_t xruns;
    } steps[] = {
        {{1, 5000, 1024, 48000}, 0},   // the first cycle starts the time line
        {{1, 6024, 1024, 48000}, 0},
        {{1, 9096, 1024, 48000}, 1},   // 2048 frames skipped
        {{1, 10120, 256, 48000}, 1},   // a new quantum, no gap
        {{2, 0, 256, 48000}, 1},       // another driver's clock: a new time line
        {{2, 256, 2048, 44100}, 1},
        {{2, 1000, 2048, 44100}, 2},   // back in time
    };
    uint64_t cycles = 0;
    for (const auto &step : steps) {
        tap_cycle_feed(cycle, &step.clock, buffers);
        const TapCycleCounts counts = tap_cycle_counts(cycle);
        EXPECT_EQ(counts.cycles, ++cycles);
        EXPECT_EQ(counts.xruns, step.xruns) << "at position " << step.clock.position;
        EXPECT_EQ(counts.frames, step.clock.frames);
        EXPECT_EQ(counts.rate_hz, step.clock.rate_hz);
    }
    tap_cycle_destroy(cycle);
}

// The main thread reads the counts while the real-time thread writes them
// (ThreadSanitizer sees any race): they only grow, and end where the cycles
// left them.
TEST_F(TapCycleTest, CountsReadWhileTheCyclesRun)
{
    constexpr uint64_t kCycles = 3000;
    TapCycle *cycle = Create({"in"}, {1}, 8192);
    ASSERT_NE(cycle, nullptr);
    std::thread realtime([cycle] {
        const float silence[256] = {};
        const float *buffers[] = {silence};
        for (uint64_t i = 0; i < kCycles; ++i) {
            // Every tenth cycle skips 256 frames: an xrun.
            const TapClock clock = {1, i * 256 + i / 10 * 256, 256, 48000};
            tap_cycle_feed(cycle, &clock, buffers);
        }
    });
    uint64_t last = 0;
    for (TapCycleCounts counts{}; counts.cycles < kCycles; counts = tap_cycle_counts(cycle)) {
        EXPECT_GE(counts.cycles, last);
        last = counts.cycles;
    }
    realtime.join();
    const TapCycleCounts counts = tap_cycle_counts(cycle);
    EXPECT_EQ(counts.cycles, kCycles);
    EXPECT_EQ(counts.xruns, (kCycles - 1) / 10);
    EXPECT_EQ(counts.frames, 256u);
    tap_cycle_destroy(cycle);
}

// The per-cycle work allocates nothing once the stages' detectors are set
// up, neither in the tap's code nor in the library, with stages of one and
// of several channels and buffers missing.
TEST_F(TapCycleTest, ASteadyStreamAllocatesNothing)
{
    constexpr uint32_t kFrames = 1024;
    constexpr size_t kCount = 60;
    TapCycle *cycle = Create({"mono", "stereo", "missing"}, {1, 2, 3}, 8192);
    ASSERT_NE(cycle, nullptr);
    Cycles audio(6, kFrames, kCount);
    for (size_t i = 0; i < kCount; ++i) {
        audio.Missing(i, 3);
        audio.Missing(i, 4);
        audio.Missing(i, 5);
    }
    std::vector<std::vector<const float *>> buffers;
    for (size_t i = 0; i < kCount; ++i) {
        buffers.push_back(audio.Buffers(i));
    }
    // The first cycle opens each pair's detector, the second sets it up.
    Feed(cycle, 0, kFrames, 48000, buffers[0]);
    Feed(cycle, 1, kFrames, 48000, buffers[1]);
    uint64_t allocations = 0;
    g_mallocs = 0;
    g_countingMallocs = true;
    {
        vemo_test::AllocationCounter counter;
        for (size_t i = 2; i < kCount; ++i) {
            Feed(cycle, i, kFrames, 48000, buffers[i]);
        }
        allocations = counter.Count();
    }
    g_countingMallocs = false;
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(g_mallocs.load(), 0u);

    // The seam counts: setting a cycle up allocates.
    g_countingMallocs = true;
    tap_cycle_destroy(Create({"x"}, {2}, 64));
    g_countingMallocs = false;
    EXPECT_GT(g_mallocs.load(), 0u);
    tap_cycle_destroy(cycle);
}

TEST_F(TapCycleTest, FeedsNothingWhileMeasurementIsOff)
{
    ADMReleaseHandle(kHandle);  // the last hold: measurement goes off
    ASSERT_EQ(ADMIsEnabled(), 0);
    TapCycle *cycle = Create({"in"}, {1}, 8192);
    ASSERT_NE(cycle, nullptr);
    Cycles audio(1, 1024, 12);
    audio.Peak(2, 0, 10);
    for (size_t i = 0; i < audio.Count(); ++i) {
        Feed(cycle, i, 1024, 48000, audio.Buffers(i));
    }
    EXPECT_EQ(tap_cycle_counts(cycle).cycles, 12u);
    tap_cycle_destroy(cycle);
    EXPECT_TRUE(DetectionsMs("in").empty());
    ASSERT_EQ(ADMHoldHandle(kHandle), 1);  // for TearDown's release
}

} // namespace
