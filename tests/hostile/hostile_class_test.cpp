// Hostile arguments to the detector class's public methods and to the pool:
// tags of every shape, byte counts and sample widths at the ends of their
// range, clock readings and peak positions no stream produces, time texts
// that cannot fit, and threshold parameter values at and beyond the
// parameter buffer. Expected: the described result or error message, bounded
// memory, no undefined behaviour (the sanitizer builds check that). The
// set-up steps called by hand in any order before a buffer never make its
// analysis read or write outside that buffer and the working buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pool/adm_pool.h"
#include "vemoadm/audio_delay_measurement.h"
#include "detector/accepted_formats.h"
#include "detector_test_support.h"
#include "exact_block.h"
#include "virtual_clock.h"
#include "log_capture.h"
#include "sample_encoding.h"

namespace {

using AdmAudioDelayMeasurement::AudioDelayMeasurement;
using AdmAudioDelayMeasurement::log_time;
using vemo_test::Pcm16;

// The most samples any buffer the library accepts can hold (15360 bytes of 8-bit).
constexpr size_t kMaxBufferSamples = 15360;

class HostileTag : public testing::TestWithParam<std::string> {};

TEST_P(HostileTag, IsKeptByteForByte)
{
    const AudioDelayMeasurement adm(GetParam());
    EXPECT_EQ(adm.GetTag(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Tags, HostileTag,
                         testing::Values(std::string(), std::string(64 * 1024, 't'), std::string("%n%s%n"),
                                         std::string("with\0nul", 8)));

struct ByteCountCase {
    uint64_t bytes;
    int32_t format;
};

class HugeByteCount : public testing::TestWithParam<ByteCountCase> {};

// A byte count beyond any accepted buffer reaches SetAgent only through this
// interface; it must not size a working buffer of gigabytes.
TEST_P(HugeByteCount, NeverSizesTheWorkingBufferBeyondTheLargestBuffer)
{
    AudioDelayMeasurement adm("handle=1:huge");
    ASSERT_EQ(adm.SetAgent(ADMAudioConfig{1, 48000, GetParam().format}, GetParam().bytes), 0);
    EXPECT_LE(adm.GetSampleCount(), kMaxBufferSamples);
    EXPECT_LE(adm.GetFrameCount(), adm.GetSampleCount());
    EXPECT_GE(adm.GetCache().size(), adm.GetSampleCount());
    EXPECT_LE(adm.GetCache().size(), kMaxBufferSamples);
}

INSTANTIATE_TEST_SUITE_P(Counts, HugeByteCount,
                         testing::Values(ByteCountCase{UINT64_MAX, 1}, ByteCountCase{UINT64_MAX, 2},
                                         ByteCountCase{UINT64_MAX, 6}, ByteCountCase{uint64_t{1} << 33, 2},
                                         ByteCountCase{uint64_t{0xFFFFFFFF} * 2, 1}, ByteCountCase{15361, 2}));

TEST(HostileSetUpSteps, HugeByteCountByHandNeverSizesTheWorkingBufferBeyondTheLargestBuffer)
{
    AudioDelayMeasurement adm("handle=1:steps");
    adm.SetAgentAudioConfig(ADMAudioConfig{1, 48000, 2});
    adm.SetAgentBufferInfo(UINT64_MAX, 1);
    adm.SetAgentCache();
    EXPECT_LE(adm.GetSampleCount(), kMaxBufferSamples);
    EXPECT_GE(adm.GetCache().size(), adm.GetSampleCount());
    EXPECT_LE(adm.GetCache().size(), kMaxBufferSamples);
}

enum class Step {
    Config,          // SetAgentAudioConfig(cfg)
    ConfigMono,      // SetAgentAudioConfig of cfg with one channel
    InfoByteWidth,   // SetAgentBufferInfo(bytes, 1)
    InfoPcm16Width,  // SetAgentBufferInfo(bytes, 2)
    InfoOwnWidth,    // SetAgentBufferInfo(bytes, width of cfg's format)
    InfoLargest,     // SetAgentBufferInfo(15360, 2)
    InfoZeroWidth,   // SetAgentBufferInfo(bytes, 0): no samples
    Cache,           // SetAgentCache()
    Detector,        // SetAgentDetector()
    SetUpSmall,      // SetAgent(cfg, 192)
    SetUp,           // SetAgent(cfg, bytes)
};

struct StepOrderCase {
    const char *name;
    ADMAudioConfig cfg;
    uint64_t bytes;
    std::vector<Step> steps;
};

void Apply(AudioDelayMeasurement &adm, const StepOrderCase &c, Step step)
{
    const uint32_t width = AdmAudioDelayMeasurement::BytesPerSample(c.cfg.format);
    switch (step) {
    case Step::Config:
        return adm.SetAgentAudioConfig(c.cfg);
    case Step::ConfigMono:
        return adm.SetAgentAudioConfig(ADMAudioConfig{1, c.cfg.sampleRate, c.cfg.format});
    case Step::InfoByteWidth:
        return adm.SetAgentBufferInfo(c.bytes, 1);
    case Step::InfoPcm16Width:
        return adm.SetAgentBufferInfo(c.bytes, 2);
    case Step::InfoOwnWidth:
        return adm.SetAgentBufferInfo(c.bytes, width);
    case Step::InfoLargest:
        return adm.SetAgentBufferInfo(15360, 2);
    case Step::InfoZeroWidth:
        return adm.SetAgentBufferInfo(c.bytes, 0);
    case Step::Cache:
        return adm.SetAgentCache();
    case Step::Detector:
        return adm.SetAgentDetector();
    case Step::SetUpSmall:
        EXPECT_EQ(adm.SetAgent(c.cfg, 192), 0);
        return;
    case Step::SetUp:
        EXPECT_EQ(adm.SetAgent(c.cfg, c.bytes), 0);
        return;
    }
}

class SetUpStepsByHand : public testing::TestWithParam<StepOrderCase> {
protected:
    virtual_host::LogCapture log_;
};

// The buffer lies in a heap block that ends where it ends, silent but for its
// last frame: analysis must read exactly its whole samples, scan its frames
// to the last and no further.
TEST_P(SetUpStepsByHand, ThenABufferIsAnalysedAsAfterItsOwnSetUp)
{
    const StepOrderCase &c = GetParam();
    const uint32_t width = AdmAudioDelayMeasurement::BytesPerSample(c.cfg.format);
    const uint64_t samples = c.bytes / width;
    const uint64_t frames = samples / c.cfg.channels;
    std::vector<int16_t> values(samples, 0);
    for (uint64_t ch = 0; ch < c.cfg.channels; ++ch) {
        values[(frames - 1) * c.cfg.channels + ch] = 0x4000;
    }
    const std::vector<uint8_t> encoded = vemo_test::EncodeSamples(c.cfg.format, values);
    vemo_fuzz::ExactBlock data(static_cast<size_t>(c.bytes), 0);
    std::copy(encoded.begin(), encoded.end(), data.data());

    AudioDelayMeasurement adm("handle=1:by-hand");
    for (const Step step : c.steps) {
        Apply(adm, c, step);
    }
    adm.CheckMockedPcmData(c.cfg, data.data(), c.bytes);
    EXPECT_TRUE(log_.Messages().empty());
    EXPECT_EQ(adm.GetSampleCount(), samples);
    EXPECT_EQ(adm.GetFrameCount(), frames);
    EXPECT_GE(adm.GetCache().size(), samples);
    EXPECT_TRUE(adm.GetDetector().peakInfo.detected);
    EXPECT_EQ(adm.GetDetector().peakInfo.peakFrame, static_cast<int32_t>(frames - 1));
    EXPECT_EQ(adm.GetDetector().peakInfo.peak, 0x4000);
    EXPECT_EQ(adm.GetDetector().framesAfterPeak, 0);
}

constexpr ADMAudioConfig kStereo16{2, 48000, 1};
constexpr ADMAudioConfig kStereoFloat{2, 48000, 5};

INSTANTIATE_TEST_SUITE_P(
    Orders, SetUpStepsByHand,
    testing::Values(
        // An empty working buffer taken for set up.
        StepOrderCase{"ConfigAndCountsWithoutCache", kStereo16, 1920, {Step::Config, Step::InfoPcm16Width}},
        StepOrderCase{"CacheBeforeCounts", kStereo16, 1920, {Step::Config, Step::Cache, Step::InfoPcm16Width}},
        // 4000 bytes counted as 4000 floats.
        StepOrderCase{"FloatCountedInBytes", kStereoFloat, 4000, {Step::Config, Step::InfoByteWidth, Step::Cache}},
        StepOrderCase{"SetUpThenFloatCountedInBytes",
                      kStereoFloat,
                      4000,
                      {Step::SetUp, Step::InfoByteWidth, Step::Cache}},
        // Counts beyond the working buffer.
        StepOrderCase{"SmallSetUpThenLargestCounts", kStereo16, 15360, {Step::SetUpSmall, Step::InfoLargest}},
        StepOrderCase{"MonoCountsUnderStereoConfig",
                      kStereo16,
                      1920,
                      {Step::SetUp, Step::ConfigMono, Step::InfoPcm16Width, Step::Config}},
        // Counts of nothing kept for a real buffer.
        StepOrderCase{"SetUpThenZeroWidth", kStereo16, 1920, {Step::SetUp, Step::InfoZeroWidth}},
        // Orders that leave what SetAgent would store.
        StepOrderCase{"EveryStepInOrder",
                      kStereoFloat,
                      4000,
                      {Step::Config, Step::InfoOwnWidth, Step::Cache, Step::Detector}},
        StepOrderCase{"SetUpAgainByHand", kStereo16, 1920, {Step::SetUp, Step::InfoOwnWidth, Step::Cache}},
        StepOrderCase{"DetectorOnly", kStereoFloat, 4000, {Step::Detector}}),
    [](const testing::TestParamInfo<StepOrderCase> &param) { return param.param.name; });

struct WidthCase {
    uint64_t channels;
    uint64_t bytes;
    uint64_t sampleWidth;
    uint32_t samples;
    uint32_t frames;
};

class ExtremeBufferInfo : public testing::TestWithParam<WidthCase> {};

TEST_P(ExtremeBufferInfo, DerivesWholeSamplesAndFramesWithoutDividingByZero)
{
    const WidthCase &c = GetParam();
    AudioDelayMeasurement adm("handle=1:info");
    adm.SetAgentAudioConfig(ADMAudioConfig{c.channels, 48000, 1});
    adm.SetAgentBufferInfo(c.bytes, c.sampleWidth);
    EXPECT_EQ(adm.GetBufferBytes(), c.bytes);
    EXPECT_EQ(adm.GetSampleCount(), c.samples);
    EXPECT_EQ(adm.GetFrameCount(), c.frames);
}

INSTANTIATE_TEST_SUITE_P(Limits, ExtremeBufferInfo,
                         testing::Values(WidthCase{1, 15360, 0, 0, 0}, WidthCase{0, 15360, 2, 7680, 0},
                                         WidthCase{UINT64_MAX, 15360, 1, 15360, 0},
                                         WidthCase{1, 15360, UINT64_MAX, 0, 0}, WidthCase{2, 1, 1, 1, 0},
                                         WidthCase{1, 0, 2, 0, 0}));

TEST(HostilePeakDetection, NoSamplesAndNoFramesIsAQuietBuffer)
{
    AudioDelayMeasurement adm("handle=1:none");
    ASSERT_EQ(adm.SetAgent(Pcm16(UINT64_MAX, 48000), 2), 0);
    adm.GetDetector().framesAfterPeak = 7;
    EXPECT_FALSE(adm.DetectPeakSignal(adm.GetDetector(), nullptr, 0));
    EXPECT_EQ(adm.GetDetector().framesAfterPeak, 7);
}

// A nanosecond field beyond a second (no clock gives one) prints its four
// digits and still fits the time text.
TEST(HostileClock, NanosecondsBeyondASecondPrintInFull)
{
    const AudioDelayMeasurement adm("handle=1:clock");
    EXPECT_EQ(adm.GetCurrentTimeStamp(log_time{UINT32_MAX, UINT32_MAX}), "14:28:15.4294");
}

class HostileReport : public testing::Test {
protected:
    // A detector with a peak pending, as peak detection leaves it.
    AudioDelayMeasurement &Pending(uint64_t rateHz, const std::string &time, int32_t peakFrame)
    {
        if (rateHz != 0) {
            EXPECT_EQ(adm_.SetAgent(Pcm16(1, rateHz), 2), 0);
        }
        auto &info = adm_.GetDetector().peakInfo;
        info.time = time;
        info.peakFrame = peakFrame;
        info.peak = 1000;
        info.detected = true;
        return adm_;
    }

    virtual_host::LogCapture log_;
    AudioDelayMeasurement adm_{"handle=1:report"};
};

TEST_F(HostileReport, TimeTextTooLongForTheLineIsAnErrorAndKeepsThePeakPending)
{
    auto &adm = Pending(48000, std::string(64 * 1024, '9'), 5);
    adm.OutputDetectResult(adm.GetDetector().peakInfo);
    EXPECT_EQ(log_.Messages(), std::vector<std::string>{"OutputDetectResult:Invalid Timestamp"});
    EXPECT_TRUE(adm.GetDetector().peakInfo.detected);
}

TEST_F(HostileReport, TimeTextWithConversionsIsPrintedAsText)
{
    auto &adm = Pending(1000, "%n%s%n", 5);
    adm.OutputDetectResult(adm.GetDetector().peakInfo);
    EXPECT_EQ(log_.Messages(),
              std::vector<std::string>{"CheckAudioData: find latency measurement signal in handle=1:report, Time=%n%s%n+5.00"});
    EXPECT_FALSE(adm.GetDetector().peakInfo.detected);
}

struct OffsetCase {
    const char *name;
    uint64_t rateHz;  // 0: never set up
    int32_t peakFrame;
};

class ExtremePeakOffset : public HostileReport, public testing::WithParamInterface<OffsetCase> {};

// Frame × 1000 overflows 32 bits from frame 2147484 on; the report still
// prints a line (the sanitizer builds check the arithmetic).
TEST_P(ExtremePeakOffset, StillGivesOneDetectionLine)
{
    auto &adm = Pending(GetParam().rateHz, "09:05:03.007", GetParam().peakFrame);
    adm.OutputDetectResult(adm.GetDetector().peakInfo);
    const auto messages = log_.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("CheckAudioData: find latency measurement signal in handle=1:report, Time=09:05:03.007+", 0),
              0u);
    EXPECT_FALSE(adm.GetDetector().peakInfo.detected);
}

INSTANTIATE_TEST_SUITE_P(Offsets, ExtremePeakOffset,
                         testing::Values(OffsetCase{"LargestFrameRateOne", 1, INT32_MAX},
                                         OffsetCase{"NegativeFrame", 1, INT32_MIN},
                                         OffsetCase{"HighestRate", UINT64_MAX, INT32_MAX},
                                         OffsetCase{"NoRateYet", 0, 5}, OffsetCase{"NoRateYetFrameZero", 0, 0}),
                         [](const testing::TestParamInfo<OffsetCase> &param) { return param.param.name; });

struct ThresholdCase {
    const char *name;
    std::string value;
    int16_t threshold;
};

class LongThresholdValue : public testing::TestWithParam<ThresholdCase> {};

// The parameter is read into 92 bytes: a value longer than 91 characters is
// cut there, whatever its digits say beyond.
TEST_P(LongThresholdValue, IsReadUpToTheParameterBuffer)
{
    vemo_test::ThresholdParameter threshold(GetParam().value.c_str());
    AudioDelayMeasurement adm("handle=1:threshold");
    ASSERT_EQ(adm.SetAgent(Pcm16(1, 48000), 2), 0);
    EXPECT_EQ(adm.GetDetector().zeroThreshold, GetParam().threshold);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongThresholdValue,
                         testing::Values(ThresholdCase{"FiveAfter90Zeros", std::string(90, '0') + "5", 5},
                                         ThresholdCase{"FiveAfter91ZerosIsCut", std::string(91, '0') + "5", 1},
                                         ThresholdCase{"SevenAfter199ZerosIsCut", std::string(199, '0') + "7", 1},
                                         ThresholdCase{"NineAfter90Blanks", std::string(90, ' ') + "9", 9},
                                         ThresholdCase{"NineAfter91BlanksIsCut", std::string(91, ' ') + "9", 1},
                                         ThresholdCase{"Nines91", std::string(91, '9'), INT16_MAX},
                                         ThresholdCase{"Nines200", std::string(200, '9'), INT16_MAX},
                                         ThresholdCase{"BeyondInt32", "2147483648", INT16_MAX},
                                         ThresholdCase{"BelowInt32", "-2147483649", 1},
                                         ThresholdCase{"NoDigits", std::string(200, '%'), 1}),
                         [](const testing::TestParamInfo<ThresholdCase> &param) { return param.param.name; });

using Pool = AdmAudioDelayMeasurement::ADMPool<AudioDelayMeasurement>;

TEST(HostilePool, LongAndFormatStagesAreTaggedLookedUpAndErasedAsText)
{
    Pool pool;
    const std::string longStage(64 * 1024, 'p');
    pool.Open(INT32_MIN, longStage);
    pool.Open(INT32_MIN, "%n%s");
    pool.Open(-214748364, "");
    EXPECT_EQ(Pool::GetFullTag(INT32_MIN, "%n%s"), "handle=-2147483648:%n%s");
    {
        const AdmAudioDelayMeasurement::PoolReadHold reading(pool.Readers());
        ASSERT_NE(pool.GetActivePtr("handle=-2147483648:" + longStage), nullptr);
        EXPECT_EQ(pool.GetActivePtr("handle=-2147483648:" + longStage.substr(1)), nullptr);
        EXPECT_EQ(pool.GetActivePtr(""), nullptr);
    }
    EXPECT_EQ(pool.Erase(INT32_MIN), 2);
    const AdmAudioDelayMeasurement::PoolReadHold reading(pool.Readers());
    EXPECT_NE(pool.GetActivePtr("handle=-214748364:"), nullptr);
    EXPECT_EQ(pool.Count(), 1);
}

} // namespace
