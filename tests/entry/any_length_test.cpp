// ADMDetectAnyLength against ADMDetect: a long buffer handed over whole
// gives the lines that its steps of at most ADM_MAX_BUFFER_BYTES give when
// handed over one by one at the same instant, each offset moved by the
// frames before its step, so that time plus offset is right wherever the
// peak lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "debug_parameter.h"
#include "detection_line.h"
#include "detector_test_support.h"
#include "host_session.h"
#include "log_capture.h"
#include "sample_encoding.h"
#include "stream_time.h"
#include "virtual_clock.h"
#include "vemoadm/vemo_adm.h"

namespace {

constexpr int32_t kWholeHandle = 1;  // fed with ADMDetectAnyLength
constexpr int32_t kStepsHandle = 2;  // fed the same audio with ADMDetect

// A detection line's time of day and offset, apart.
struct Detection {
    std::string timeOfDay;
    double offsetMs;
};

std::vector<Detection> DetectionsOf(const std::vector<std::string> &messages, int32_t ioHandle)
{
    std::vector<Detection> detections;
    const std::string tag = "handle=" + std::to_string(ioHandle) + ":stage";
    for (const auto &line : vemo_test::DetectionLines(messages)) {
        const size_t plus = line.time.find('+');
        if (line.tag == tag && plus != std::string::npos) {
            detections.push_back({line.time.substr(0, plus), std::strtod(line.time.c_str() + plus + 1, nullptr)});
        }
    }
    return detections;
}

// "HH:MM:SS.mmm" of a time of day in whole milliseconds.
std::string TimeOfDayText(double msOfDay)
{
    const auto ms = static_cast<long>(msOfDay) % 86400000;
    char text[48];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld.%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return text;
}

// A burst: a ramp of `frames` frames rising to its peak in the last one, on
// every channel; multiples of 256 survive the 8-bit formats.
void PutBurst(std::vector<int16_t> &samples, uint32_t channels, uint64_t peakFrame, uint32_t frames)
{
    for (uint32_t i = 0; i < frames; ++i) {
        const auto value = static_cast<int16_t>(256 * (40 + 40 * (i + 1) / frames));
        for (uint32_t c = 0; c < channels; ++c) {
            samples[(peakFrame + 1 - frames + i) * channels + c] = value;
        }
    }
}

struct LongCase {
    const char *name;
    int32_t format;
    uint32_t channels;
    uint32_t rateHz;
    uint32_t bufferFrames;
    std::vector<uint32_t> peakFrames;  // of each burst, in the buffer that holds it
    uint32_t burstFrames;              // frames of each burst's ramp
};

void PrintTo(const LongCase &c, std::ostream *os) { *os << c.name; }

uint32_t StepFrames(const LongCase &c) { return ADM_MAX_BUFFER_BYTES / (c.channels * ADMBytesPerSample(c.format)); }

class AnyLength : public ::testing::TestWithParam<LongCase> {
protected:
    void SetUp() override
    {
        vemo_test::DebugParameter on("1");
        EnableADM();
    }
    void TearDown() override { EXPECT_TRUE(vemo_test::SwitchOffRemoving({kWholeHandle, kStepsHandle})); }

    // Both pairs get `buffers` host buffers, the one at `burstBuffer` holding
    // the case's bursts, each at the stream time of its first frame.
    void Feed(const LongCase &c, int buffers, int burstBuffer)
    {
        const ADMAudioConfig cfg{c.channels, c.rateHz, c.format};
        std::vector<int16_t> silence(size_t{c.bufferFrames} * c.channels, 0);
        std::vector<int16_t> bursts = silence;
        for (uint32_t peak : c.peakFrames) {
            PutBurst(bursts, c.channels, peak, c.burstFrames);
        }
        const std::vector<uint8_t> quiet = vemo_test::EncodeSamples(c.format, silence);
        const std::vector<uint8_t> loud = vemo_test::EncodeSamples(c.format, bursts);
        const uint64_t stepBytes = uint64_t{StepFrames(c)} * c.channels * ADMBytesPerSample(c.format);
        for (int b = 0; b < buffers; ++b) {
            const std::vector<uint8_t> &buffer = b == burstBuffer ? loud : quiet;
            vemo_test::SetStreamTime(clock_, int64_t{b} * c.bufferFrames, c.rateHz);
            const uint64_t readsBefore = clock_.Reads();
            ADMDetectAnyLength(kWholeHandle, "stage", &cfg, buffer.data(), buffer.size());
            wholeReads_.push_back(clock_.Reads() - readsBefore);
            for (uint64_t at = 0; at < buffer.size(); at += stepBytes) {
                ADMDetect(kStepsHandle, "stage", &cfg, buffer.data() + at, std::min(stepBytes, buffer.size() - at));
            }
        }
    }

    virtual_host::VirtualClock clock_;
    virtual_host::LogCapture log_;
    std::vector<uint64_t> wholeReads_;
};

TEST_P(AnyLength, GivesTheStepsLinesWithOffsetsFromTheBuffersStart)
{
    const LongCase &c = GetParam();
    // Buffer 0 opens both pairs; 1 sets them up; 2 holds the bursts; the
    // rest carry the last one past 100 ms.
    const int kBurstBuffer = 2;
    const int buffers = kBurstBuffer + 1 + static_cast<int>(c.rateHz / 10 / c.bufferFrames) + 1;
    Feed(c, buffers, kBurstBuffer);

    const std::vector<std::string> messages = log_.Messages();
    const auto whole = DetectionsOf(messages, kWholeHandle);
    const auto steps = DetectionsOf(messages, kStepsHandle);
    ASSERT_EQ(whole.size(), c.peakFrames.size()) << ::testing::PrintToString(messages);
    ASSERT_EQ(steps.size(), c.peakFrames.size()) << ::testing::PrintToString(messages);
    const std::string burstTime = TimeOfDayText(vemo_test::PrintedMsOfDay(int64_t{kBurstBuffer} * c.bufferFrames, c.rateHz));
    for (size_t i = 0; i < c.peakFrames.size(); ++i) {
        const uint32_t peak = c.peakFrames[i];
        const uint32_t framesBeforeStep = peak / StepFrames(c) * StepFrames(c);
        SCOPED_TRACE("burst " + std::to_string(i) + " peaking at frame " + std::to_string(peak));
        // Both dated with the reading of the buffer that holds the peak.
        EXPECT_EQ(whole[i].timeOfDay, steps[i].timeOfDay);
        EXPECT_EQ(whole[i].timeOfDay, burstTime);
        // Printed to 0.01 ms, each rounded on its own.
        EXPECT_NEAR(whole[i].offsetMs, steps[i].offsetMs + framesBeforeStep * 1000.0 / c.rateHz, 0.0101);
        EXPECT_NEAR(whole[i].offsetMs, peak * 1000.0 / c.rateHz, 0.0051);
    }
    // One clock reading a buffer, however many steps it takes.
    for (size_t b = 1; b < wholeReads_.size(); ++b) {
        EXPECT_EQ(wholeReads_[b], 1u) << "buffer " << b;
    }
}

// Rates and shapes the hosts carry; peaks in the first, a middle and the
// last step, at step edges, and bursts whose ramps straddle two steps.
const LongCase kLongCases[] = {
    {"F32_8ch_1920frames", ADM_FORMAT_F32, 8, 48000, 1920, {1000}, 8},
    {"F32_8ch_1920frames_StraddlingSteps", ADM_FORMAT_F32, 8, 48000, 1920, {483}, 16},
    {"F32_8ch_4096frames", ADM_FORMAT_F32, 8, 48000, 4096, {4095}, 8},
    {"F32_8ch_4096frames_FirstFrameOfAStep", ADM_FORMAT_F32, 8, 48000, 4096, {1920}, 1},
    {"S16_2ch_8192frames", ADM_FORMAT_S16, 2, 48000, 8192, {8000}, 8},
    {"S16_2ch_8192frames_StraddlingSteps", ADM_FORMAT_S16, 2, 44100, 8192, {3845}, 32},
    // Two bursts in one buffer: the first is reported inside it, in a later
    // step, once more than 100 ms (4800 frames) have followed its peak.
    {"S16_2ch_16384frames_TwoBursts", ADM_FORMAT_S16, 2, 48000, 16384, {100, 9000}, 8},
    {"S16_1ch_48000frames_ThreeBursts", ADM_FORMAT_S16, 1, 48000, 48000, {7679, 20000, 40000}, 4},
    // A one-step buffer: ADMDetect's own case.
    {"S16_2ch_480frames", ADM_FORMAT_S16, 2, 48000, 480, {240}, 8},
};
INSTANTIATE_TEST_SUITE_P(Shapes, AnyLength, ::testing::ValuesIn(kLongCases),
                         [](const auto &row) { return std::string(row.param.name); });

// Every format the library takes, 3 channels so that no step ends where a
// format's natural boundary would.
std::vector<LongCase> EveryFormat()
{
    const int32_t formats[] = {ADM_FORMAT_S16,      ADM_FORMAT_U8,        ADM_FORMAT_S32,
                               ADM_FORMAT_Q8_24,    ADM_FORMAT_F32,       ADM_FORMAT_S24_PACKED,
                               ADM_FORMAT_IEC61937, ADM_FORMAT_ALT_S16,   ADM_FORMAT_ALT_S24_PACKED,
                               ADM_FORMAT_ALT_S32,  ADM_FORMAT_ALT_F32};
    static const char *const kNames[] = {"S16", "U8", "S32", "Q8_24", "F32", "S24", "IEC61937",
                                         "AltS16", "AltS24", "AltS32", "AltF32"};
    std::vector<LongCase> cases;
    for (size_t i = 0; i < std::size(formats); ++i) {
        cases.push_back({kNames[i], formats[i], 3, 48000, 6000, {5900}, 8});
    }
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Formats, AnyLength, ::testing::ValuesIn(EveryFormat()),
                         [](const auto &row) { return std::string(row.param.name); });

// The refusals and their lines: ADMDetect's, for the call that has a
// detector to refuse it.
struct Refusal {
    const char *name;
    ADMAudioConfig cfg;
    uint64_t bytes;
    const char *message;
};

void PrintTo(const Refusal &r, std::ostream *os) { *os << r.name; }

const std::string kInvalid = "CheckMockedPcmData: invalid parameters, abort analyze";
const std::string kSetAgentFail = "CheckMockedPcmData: SetAgent fail, abort analyze";

class AnyLengthRefusals : public ::testing::TestWithParam<Refusal> {
protected:
    void TearDown() override { EXPECT_TRUE(vemo_test::SwitchOffRemoving({kWholeHandle})); }
    virtual_host::LogCapture log_;
};

TEST_P(AnyLengthRefusals, LogADMDetectsLineAndLeaveTheDetectorArmed)
{
    const Refusal &r = GetParam();
    {
        vemo_test::DebugParameter on("1");
        EnableADM();
    }
    const ADMAudioConfig stereo = vemo_test::Pcm16(2, 48000);
    std::vector<uint8_t> data(std::max<uint64_t>(r.bytes, 4 * 4096), 0);
    ADMDetectAnyLength(kWholeHandle, "stage", &stereo, data.data(), 4 * 4096);  // opens
    // A pending burst that a refused call must not report or discard.
    vemo_test::Frames burst(4096, 2);
    burst.Set(4000, {20000, 20000});
    ADMDetectAnyLength(kWholeHandle, "stage", &stereo, burst.samples.data(), burst.Bytes());
    log_.Clear();

    ADMDetectAnyLength(kWholeHandle, "stage", &r.cfg, data.data(), r.bytes);
    ASSERT_EQ(log_.Messages(), std::vector<std::string>{r.message});
    EXPECT_EQ(log_.Records()[0].level, 6);

    log_.Clear();
    // 96 frames after the peak, then 8192 quiet ones: past 100 ms.
    const std::vector<int16_t> quiet(2 * 8192, 0);
    ADMDetectAnyLength(kWholeHandle, "stage", &stereo, quiet.data(), quiet.size() * sizeof(int16_t));
    const auto lines = vemo_test::DetectionLines(log_.Messages());
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(log_.Messages());
    EXPECT_NE(lines[0].time.find("+83.33"), std::string::npos) << lines[0].time;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, AnyLengthRefusals,
    ::testing::Values(
        Refusal{"NoBytes", vemo_test::Pcm16(2, 48000), 0, kInvalid.c_str()},
        Refusal{"LessThanAFrame", vemo_test::Pcm16(2, 48000), 3, kInvalid.c_str()},
        Refusal{"TrailingPartOfAFrame", vemo_test::Pcm16(2, 48000), 4 * 8192 + 2, kInvalid.c_str()},
        Refusal{"TrailingPartOfAShortBuffer", vemo_test::Pcm16(2, 48000), 9, kInvalid.c_str()},
        Refusal{"FrameLongerThanAStep", ADMAudioConfig{3841, 48000, ADM_FORMAT_F32}, 3841 * 4, kInvalid.c_str()},
        Refusal{"ZeroChannels", ADMAudioConfig{0, 48000, ADM_FORMAT_S16}, 4 * 8192, kInvalid.c_str()},
        Refusal{"ZeroRate", ADMAudioConfig{2, 0, ADM_FORMAT_S16}, 4 * 8192, kInvalid.c_str()},
        Refusal{"InvalidFormat", ADMAudioConfig{2, 48000, ADM_FORMAT_INVALID}, 4 * 8192, kInvalid.c_str()},
        Refusal{"UnknownFormat", ADMAudioConfig{2, 48000, 7}, 4 * 8192, kSetAgentFail.c_str()}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(AnyLengthPointers, AreCheckedAsADMDetectChecksThemWhileMeasurementIsOff)
{
    virtual_host::LogCapture log;
    const ADMAudioConfig cfg = vemo_test::Pcm16(2, 48000);
    const int16_t data[4] = {};
    ADMDetectAnyLength(kWholeHandle, nullptr, &cfg, data, sizeof data);
    ADMDetectAnyLength(kWholeHandle, "stage", nullptr, data, sizeof data);
    ADMDetectAnyLength(kWholeHandle, "stage", &cfg, nullptr, sizeof data);
    const auto records = log.Records();
    ASSERT_EQ(records.size(), 3u);
    for (const auto &record : records) {
        EXPECT_EQ(record.message, "ADMDetect:invalid input param: stage or cfg or data");
        EXPECT_EQ(record.fmtOffset, 200u);
    }
}

TEST(AnyLengthSteadyState, AllocatesNothingAndIsAnalysed)
{
    {
        vemo_test::DebugParameter on("1");
        EnableADM();
    }
    virtual_host::LogCapture log;
    const ADMAudioConfig cfg{8, 48000, ADM_FORMAT_F32};
    const std::vector<uint8_t> quiet = vemo_test::EncodeSamples(ADM_FORMAT_F32, std::vector<int16_t>(8 * 4096, 0));
    std::vector<int16_t> burst(8 * 4096, 0);
    PutBurst(burst, 8, 4095, 4);
    const std::vector<uint8_t> loud = vemo_test::EncodeSamples(ADM_FORMAT_F32, burst);
    ADMDetectAnyLength(kWholeHandle, "stage", &cfg, quiet.data(), quiet.size());  // opens
    ADMDetectAnyLength(kWholeHandle, "stage", &cfg, loud.data(), loud.size());    // sets up, captures
    uint64_t allocations = 0;
    {
        const vemo_test::AllocationCounter counter;
        ADMDetectAnyLength(kWholeHandle, "stage", &cfg, quiet.data(), quiet.size());
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    // 4096 frames after the peak are not yet 100 ms; the next buffer's are.
    EXPECT_TRUE(vemo_test::DetectionLines(log.Messages()).empty());
    ADMDetectAnyLength(kWholeHandle, "stage", &cfg, quiet.data(), quiet.size());
    EXPECT_EQ(vemo_test::DetectionLines(log.Messages()).size(), 1u);
    EXPECT_TRUE(vemo_test::SwitchOffRemoving({kWholeHandle}));
}

} // namespace
