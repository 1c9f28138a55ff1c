// What a probe does to the audio (nothing) and what it hands the library:
// every transfer whole, in the formats it takes, dated by the transfer's start.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "probe_pcm.h"

namespace vemo_test {
namespace {

const std::string kProbeOnNull =
    ProbeConfig("pcm.probe { type admprobe slave.pcm \"sink\" }\npcm.sink { type null }\n");

struct FormatCase {
    const char *name;
    snd_pcm_format_t format;
    int32_t code;  // the library's code for it
    snd_pcm_access_t access;
    unsigned channels;
    unsigned rateHz;
};

class AcceptedFormat : public ProbeTest, public ::testing::WithParamInterface<FormatCase> {};

// The slave gets the very bytes the program wrote, and the library reads
// the samples as ALSA means them: the click is found where it is.
TEST_P(AcceptedFormat, PassesTheAudioUnchangedAndIsMeasured)
{
    const FormatCase &c = GetParam();
    const std::string out = ::testing::TempDir() + "admprobe_" + c.name + "_" + std::to_string(getpid()) + ".raw";
    Pcm pcm;
    ASSERT_EQ(pcm.Open(ProbeConfig("pcm.probe { type admprobe slave.pcm \"sink\" stage \"app\" handle 5 }\n"
                                   "pcm.sink { type file slave.pcm \"nothing\" file \"" + out + "\" format raw }\n"
                                   "pcm.nothing { type null }\n"),
                       "probe"),
              0);
    StreamParams params;
    params.format = c.format;
    params.access = c.access;
    params.channels = c.channels;
    params.rateHz = c.rateHz;
    params.periodFrames = c.rateHz / 100;  // 10 ms
    params.bufferFrames = 10 * params.periodFrames;
    ASSERT_EQ(SetParams(pcm.Get(), params), 0);

    const snd_pcm_uframes_t period = params.periodFrames;
    const int64_t click = 3 * period + period / 3;
    std::vector<uint8_t> written;
    for (int64_t k = 0; k < 20; ++k) {
        SetStreamTime(clock_, k * period, c.rateHz);
        const auto frames = ClickFrames(c.code, c.channels, k * period, period, {click});
        ASSERT_EQ(WriteFrames(pcm.Get(), params, frames), static_cast<snd_pcm_sframes_t>(period));
        written.insert(written.end(), frames.begin(), frames.end());
    }
    ASSERT_EQ(pcm.Close(), 0);

    EXPECT_TRUE(ReadFileText(out) == std::string(written.begin(), written.end())) << "the slave got other bytes";
    unlink(out.c_str());
    const auto times = DetectionTimesMs(log_.Messages(), "handle=5:app");
    ASSERT_EQ(times.size(), 1u) << testing::PrintToString(log_.Messages());
    EXPECT_NEAR(times[0], PrintedMsOfDay(3 * period, c.rateHz) + static_cast<double>(period / 3) * 1000.0 / c.rateHz, 0.006);
    EXPECT_EQ(LibraryErrors(log_), std::vector<std::string>{});
}

// Seven channels of 24 bits make frames of 21 bytes; non-interleaved access
// is measured through the scratch buffer.
INSTANTIATE_TEST_SUITE_P(
    Formats, AcceptedFormat,
    ::testing::Values(
        FormatCase{"s16", SND_PCM_FORMAT_S16_LE, 1, SND_PCM_ACCESS_RW_INTERLEAVED, 2, 48000},
        FormatCase{"u8", SND_PCM_FORMAT_U8, 2, SND_PCM_ACCESS_RW_INTERLEAVED, 1, 8000},
        FormatCase{"s32", SND_PCM_FORMAT_S32_LE, 3, SND_PCM_ACCESS_RW_INTERLEAVED, 2, 44100},
        FormatCase{"f32", SND_PCM_FORMAT_FLOAT_LE, 5, SND_PCM_ACCESS_RW_INTERLEAVED, 6, 48000},
        FormatCase{"s24_3", SND_PCM_FORMAT_S24_3LE, 6, SND_PCM_ACCESS_RW_INTERLEAVED, 7, 96000},
        FormatCase{"s16_mmap", SND_PCM_FORMAT_S16_LE, 1, SND_PCM_ACCESS_MMAP_INTERLEAVED, 2, 48000},
        FormatCase{"s16_noninterleaved", SND_PCM_FORMAT_S16_LE, 1, SND_PCM_ACCESS_RW_NONINTERLEAVED, 2, 48000},
        FormatCase{"s24_3_noninterleaved", SND_PCM_FORMAT_S24_3LE, 6, SND_PCM_ACCESS_RW_NONINTERLEAVED, 7, 48000},
        FormatCase{"u8_noninterleaved_mmap", SND_PCM_FORMAT_U8, 2, SND_PCM_ACCESS_MMAP_NONINTERLEAVED, 3, 48000},
        FormatCase{"f32_noninterleaved_mmap", SND_PCM_FORMAT_FLOAT_LE, 5, SND_PCM_ACCESS_MMAP_NONINTERLEAVED, 1,
                   22050}),
    [](const auto &row) { return std::string(row.param.name); });

struct RefusedCase {
    const char *name;
    snd_pcm_format_t format;
};

class RefusedFormat : public ::testing::TestWithParam<RefusedCase> {};

// A plug behind the probe would convert anything; the probe itself still
// refuses what the library cannot read.
TEST_P(RefusedFormat, IsRefusedAtNegotiationWithAPlugBehind)
{
    AlsaMessages messages;
    Pcm pcm;
    ASSERT_EQ(pcm.Open(ProbeConfig("pcm.probe { type admprobe slave.pcm \"behind\" }\n"
                                   "pcm.behind { type plug slave.pcm \"sink\" }\n"
                                   "pcm.sink { type null }\n"),
                       "probe"),
              0);
    snd_pcm_hw_params_t *hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    ASSERT_EQ(snd_pcm_hw_params_any(pcm.Get(), hw), 0);
    EXPECT_EQ(snd_pcm_hw_params_test_format(pcm.Get(), hw, GetParam().format), -EINVAL);
    StreamParams params;
    params.format = GetParam().format;
    EXPECT_LT(SetParams(pcm.Get(), params), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, RefusedFormat,
                         ::testing::Values(RefusedCase{"s16_be", SND_PCM_FORMAT_S16_BE},
                                           RefusedCase{"s24_in_4_bytes", SND_PCM_FORMAT_S24_LE},
                                           RefusedCase{"s32_be", SND_PCM_FORMAT_S32_BE},
                                           RefusedCase{"float64", SND_PCM_FORMAT_FLOAT64_LE},
                                           RefusedCase{"s8", SND_PCM_FORMAT_S8},
                                           RefusedCase{"mu_law", SND_PCM_FORMAT_MU_LAW}),
                         [](const auto &row) { return std::string(row.param.name); });

class PlugInFront : public ProbeTest {};

// What the probe refuses, a plug in front of it converts to a format it
// takes.
TEST_F(PlugInFront, ConvertsARefusedFormat)
{
    Pcm pcm;
    ASSERT_EQ(pcm.Open(ProbeConfig("pcm.front { type plug slave.pcm \"probe\" }\n"
                                   "pcm.probe { type admprobe slave.pcm \"sink\" stage \"app\" }\n"
                                   "pcm.sink { type null }\n"),
                       "front"),
              0);
    StreamParams params;
    params.format = SND_PCM_FORMAT_S16_BE;
    ASSERT_EQ(SetParams(pcm.Get(), params), 0);
    for (int64_t first = 0; first < 20 * 480; first += 480) {
        auto frames = ClickFrames(1, params.channels, first, 480, {2000});
        for (size_t i = 0; i + 1 < frames.size(); i += 2) {
            std::swap(frames[i], frames[i + 1]);
        }
        ASSERT_EQ(WriteFrames(pcm.Get(), params, frames), 480);
    }
    ASSERT_EQ(pcm.Close(), 0);
    EXPECT_EQ(DetectionTimesMs(log_.Messages(), "handle=0:app").size(), 1u);
}

struct DatingCase {
    const char *name;
    snd_pcm_access_t access;
    snd_pcm_uframes_t periodFrames;
    snd_pcm_uframes_t clickInPeriod;
};

class LongPeriod : public ProbeTest, public ::testing::WithParamInterface<DatingCase> {};

// Stereo 16-bit: ADMDetect takes 3840 frames at a time. Each transfer goes
// to the library whole, so a click anywhere in a period is dated by the
// transfer's start and its place in the whole transfer, interleaved or not,
// with no warning.
TEST_P(LongPeriod, IsDatedFromTheTransfersStartWithoutWarning)
{
    const DatingCase &c = GetParam();
    Pcm pcm;
    ASSERT_EQ(pcm.Open(kProbeOnNull, "probe"), 0);
    StreamParams params;
    params.access = c.access;
    params.periodFrames = c.periodFrames;
    params.bufferFrames = 4 * c.periodFrames;
    // Set twice, as programs that try several configurations do.
    ASSERT_EQ(SetParams(pcm.Get(), params), 0);
    ASSERT_EQ(SetParams(pcm.Get(), params), 0);

    const int64_t click = 2 * static_cast<int64_t>(c.periodFrames) + static_cast<int64_t>(c.clickInPeriod);
    for (int64_t k = 0; k * c.periodFrames < static_cast<snd_pcm_uframes_t>(click) + 48000 / 5; ++k) {
        const int64_t first = k * static_cast<int64_t>(c.periodFrames);
        SetStreamTime(clock_, first, params.rateHz);
        ASSERT_EQ(WriteFrames(pcm.Get(), params, ClickFrames(1, 2, first, c.periodFrames, {click})),
                  static_cast<snd_pcm_sframes_t>(c.periodFrames));
    }
    ASSERT_EQ(pcm.Close(), 0);

    const auto times = DetectionTimesMs(log_.Messages(), "handle=0:probe");
    ASSERT_EQ(times.size(), 1u);
    EXPECT_NEAR(times[0],
                PrintedMsOfDay(2 * static_cast<int64_t>(c.periodFrames), params.rateHz) +
                    static_cast<double>(c.clickInPeriod) / 48.0,
                0.006);
    EXPECT_EQ(alsa_.Take(), std::vector<std::string>{});
    EXPECT_EQ(LibraryErrors(log_), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Periods, LongPeriod,
    ::testing::Values(DatingCase{"short", SND_PCM_ACCESS_RW_INTERLEAVED, 480, 400},
                      DatingCase{"at_the_limit", SND_PCM_ACCESS_RW_INTERLEAVED, 3840, 3800},
                      DatingCase{"long_first_step", SND_PCM_ACCESS_RW_INTERLEAVED, 6000, 1000},
                      DatingCase{"long_second_step", SND_PCM_ACCESS_RW_INTERLEAVED, 6000, 5000},
                      DatingCase{"long_third_step", SND_PCM_ACCESS_RW_INTERLEAVED, 8192, 8000},
                      DatingCase{"mmap_long_second_step", SND_PCM_ACCESS_MMAP_INTERLEAVED, 6000, 5000},
                      // Copied into the scratch buffer, whole.
                      DatingCase{"noninterleaved_long_second_step", SND_PCM_ACCESS_RW_NONINTERLEAVED, 6000, 5000},
                      DatingCase{"noninterleaved_long_third_step", SND_PCM_ACCESS_RW_NONINTERLEAVED, 8192, 8000},
                      DatingCase{"noninterleaved_mmap_long_second_step", SND_PCM_ACCESS_MMAP_NONINTERLEAVED, 6000,
                                 5000}),
    [](const auto &row) { return std::string(row.param.name); });

enum class StreamEnd { kClose, kSetUpAgain };

struct LongTransferCase {
    const char *name;
    StreamEnd end;
};

class LongTransfer : public ProbeTest, public ::testing::WithParamInterface<LongTransferCase> {};

// A short period, but a program that writes several at once: each transfer
// is dated from its own start, and nothing is said when the stream ends,
// closed or set up again for a new one.
TEST_P(LongTransfer, IsDatedWholeAndEndsWithoutWarning)
{
    Pcm pcm;
    ASSERT_EQ(pcm.Open(kProbeOnNull, "probe"), 0);
    StreamParams params;
    params.bufferFrames = 24000;
    ASSERT_EQ(SetParams(pcm.Get(), params), 0);
    constexpr int64_t kClick = 6000 + 5500;
    for (int64_t first = 0; first < 4 * 6000; first += 6000) {
        SetStreamTime(clock_, first, params.rateHz);
        ASSERT_EQ(WriteFrames(pcm.Get(), params, ClickFrames(1, 2, first, 6000, {kClick})), 6000);
    }
    if (GetParam().end == StreamEnd::kSetUpAgain) {
        ASSERT_EQ(SetParams(pcm.Get(), params), 0);
    }
    ASSERT_EQ(pcm.Close(), 0);
    const auto times = DetectionTimesMs(log_.Messages(), "handle=0:probe");
    ASSERT_EQ(times.size(), 1u);
    EXPECT_NEAR(times[0], PrintedMsOfDay(6000, params.rateHz) + 5500 / 48.0, 0.006);
    EXPECT_EQ(alsa_.Take(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Ends, LongTransfer,
                         ::testing::Values(LongTransferCase{"closed", StreamEnd::kClose},
                                           LongTransferCase{"set_up_again", StreamEnd::kSetUpAgain}),
                         [](const auto &row) { return std::string(row.param.name); });

class HugeFrame : public ProbeTest {};

// More channels than one frame of the library's buffer holds: the audio
// passes, unmeasured, and the probe says so instead of the library
// refusing every buffer.
TEST_F(HugeFrame, PassesUnmeasuredWithAWarning)
{
    Pcm pcm;
    ASSERT_EQ(pcm.Open(kProbeOnNull, "probe"), 0);
    StreamParams params;
    params.format = SND_PCM_FORMAT_FLOAT_LE;
    params.channels = 3841;  // 15364 bytes a frame
    params.periodFrames = 16;
    params.bufferFrames = 64;
    ASSERT_EQ(SetParams(pcm.Get(), params), 0);
    for (int k = 0; k < 8; ++k) {
        ASSERT_EQ(WriteFrames(pcm.Get(), params, ClickFrames(5, params.channels, k * 16, 16, {20})), 16);
    }
    ASSERT_EQ(pcm.Close(), 0);
    EXPECT_EQ(alsa_.CountContaining({"admprobe PCM probe", "warning", "3841 channels", "15364 bytes", "unmeasured"}),
              1u)
        << testing::PrintToString(alsa_.Take());
    EXPECT_EQ(log_.Messages(), std::vector<std::string>{});
}

class TwoThreads : public ProbeTest {};

// Probes set up on one thread and fed on threads of their own, as a sound
// server's data threads feed them: each stream measured, nothing shared
// between them on the way.
TEST_F(TwoThreads, FeedTheirOwnProbesAtOnce)
{
    const std::string config = ProbeConfig("pcm.first { type admprobe slave.pcm \"sink\" handle 1 }\n"
                                           "pcm.second { type admprobe slave.pcm \"sink\" handle 2 }\n"
                                           "pcm.sink { type null }\n");
    Pcm first;
    Pcm second;
    ASSERT_EQ(first.Open(config, "first"), 0);
    ASSERT_EQ(second.Open(config, "second"), 0);
    const StreamParams params;
    ASSERT_EQ(SetParams(first.Get(), params), 0);
    ASSERT_EQ(SetParams(second.Get(), params), 0);
    const auto play = [&params](snd_pcm_t *pcm, snd_pcm_sframes_t *written) {
        *written = 0;
        for (int64_t frame = 0; frame < 100 * 480; frame += 480) {
            const auto frames = ClickFrames(1, 2, frame, 480, {2000, 2000 + 24000});
            *written += WriteFrames(pcm, params, frames);
        }
    };
    snd_pcm_sframes_t firstWritten = 0;
    snd_pcm_sframes_t secondWritten = 0;
    std::thread a(play, first.Get(), &firstWritten);
    std::thread b(play, second.Get(), &secondWritten);
    a.join();
    b.join();
    EXPECT_EQ(firstWritten, 100 * 480);
    EXPECT_EQ(secondWritten, 100 * 480);
    ASSERT_EQ(first.Close(), 0);
    ASSERT_EQ(second.Close(), 0);
    EXPECT_EQ(DetectionTimesMs(log_.Messages(), "handle=1:first").size(), 2u);
    EXPECT_EQ(DetectionTimesMs(log_.Messages(), "handle=2:second").size(), 2u);
}

} // namespace
} // namespace vemo_test
