// What a probe hands the library: every block whole, whatever its length,
// as the stage "probe<Stage>" of the io handle <Handle>, so that a click is
// dated by its block's clock reading plus its place in the block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe_test.h"
#include "stream_time.h"

namespace vemo_test {
namespace {

struct DatingCase {
    const char *name;
    Form form;
    int channels;
    double rateHz;
    uint32_t maxBlockFrames;  // given to the LV2 form; 0: not given
    size_t blockFrames;
    size_t clickFrame;
};

class Dating : public ChainProbeTest, public ::testing::WithParamInterface<DatingCase> {};

TEST_P(Dating, AClickIsDatedByItsBlockAndItsPlaceInIt)
{
    const DatingCase &c = GetParam();
    const auto rateHz = static_cast<uint32_t>(c.rateHz);
    HostedProbe probe({c.form, c.channels, c.rateHz, c.maxBlockFrames});
    ASSERT_TRUE(probe.Valid());
    probe.SetHandle(7);
    probe.SetStage(2);
    SetStreamTime(clock_, 0, rateHz);
    probe.Activate();
    // The report waits for 100 ms after the click: 200 ms of silence follow.
    const size_t frames = c.clickFrame + rateHz / 5;
    RunInBlocks(probe, ClickSignal(c.channels, frames, c.clickFrame), c.blockFrames,
                [&](size_t first) { SetStreamTime(clock_, static_cast<int64_t>(first), rateHz); });
    probe.Deactivate();

    const size_t blockStart = c.clickFrame / c.blockFrames * c.blockFrames;
    const auto times = DetectionTimesMs(log_.Messages(), "handle=7:probe2");
    ASSERT_EQ(times.size(), 1u) << testing::PrintToString(log_.Messages());
    // The offset is printed to a hundredth of a millisecond.
    EXPECT_NEAR(times[0],
                PrintedMsOfDay(static_cast<int64_t>(blockStart), rateHz) +
                    static_cast<double>(c.clickFrame - blockStart) * 1000.0 / c.rateHz,
                0.006);
    EXPECT_EQ(probe.TakeMessages(), std::vector<std::string>{});
}

// One step of the library's analysis is 3840 mono or 1920 stereo frames:
// the longer blocks put the click past the first. A LADSPA probe sets a
// second of frames aside; an LV2 probe what the host's largest block asks.
INSTANTIATE_TEST_SUITE_P(
    Blocks, Dating,
    ::testing::Values(DatingCase{"ladspa_mono_7_frames", Form::kLadspa, 1, 48000, 0, 7, 10000},
                      DatingCase{"ladspa_mono_4097_frames", Form::kLadspa, 1, 48000, 0, 4097, 9000},
                      DatingCase{"ladspa_mono_one_second", Form::kLadspa, 1, 48000, 0, 48000, 40000},
                      DatingCase{"lv2_mono_1_frame_44k1", Form::kLv2, 1, 44100, 0, 1, 5000},
                      DatingCase{"lv2_mono_8191_frames", Form::kLv2, 1, 48000, 8191, 8191, 16000},
                      DatingCase{"ladspa_stereo_1023_frames_96k", Form::kLadspa, 2, 96000, 0, 1023, 70001},
                      DatingCase{"ladspa_stereo_one_second_44k1", Form::kLadspa, 2, 44100, 0, 44100, 30000},
                      DatingCase{"lv2_stereo_480_frames", Form::kLv2, 2, 48000, 480, 480, 2000},
                      DatingCase{"lv2_stereo_4097_frames", Form::kLv2, 2, 48000, 4097, 4097, 8000},
                      DatingCase{"lv2_stereo_without_max_block", Form::kLv2, 2, 48000, 0, 4097, 8000}),
    [](const auto &row) { return std::string(row.param.name); });

class LongBlock : public ChainProbeTest, public ::testing::WithParamInterface<Form> {};

// A stereo block longer than the room set aside for it would be dated early
// in pieces: it passes unmeasured and counted, deactivation says so, and the
// blocks after it are measured as before.
TEST_P(LongBlock, PassesUnmeasuredAndIsSaid)
{
    const Form form = GetParam();
    // A LADSPA probe sets a second aside: 8000 frames at 8 kHz.
    const uint32_t rateHz = form == Form::kLadspa ? 8000 : 48000;
    const size_t roomFrames = form == Form::kLadspa ? 8000 : 1024;
    HostedProbe probe({form, 2, static_cast<double>(rateHz), 1024});
    ASSERT_TRUE(probe.Valid());
    probe.SetHandle(7);
    SetStreamTime(clock_, 0, rateHz);
    probe.Activate();
    size_t streamFrame = 0;
    const auto runBlocks = [&](const std::vector<float> &signal, size_t blockFrames) {
        EXPECT_EQ(RunInBlocks(probe, signal, blockFrames,
                              [&](size_t first) {
                                  SetStreamTime(clock_, static_cast<int64_t>(streamFrame + first), rateHz);
                              }),
                  signal);
        streamFrame += signal.size() / 2;
    };
    runBlocks(std::vector<float>(2 * roomFrames, 0.0f), roomFrames);
    runBlocks(ClickSignal(2, roomFrames + 1, 10), roomFrames + 1);
    // 300 ms, then a click in a block that fits, and 300 ms more.
    runBlocks(std::vector<float>(2 * (rateHz * 3 / 10), 0.0f), roomFrames);
    const size_t measuredBlock = streamFrame;
    runBlocks(ClickSignal(2, roomFrames, 20), roomFrames);
    runBlocks(std::vector<float>(2 * (rateHz * 3 / 10), 0.0f), roomFrames);
    probe.Deactivate();

    const auto times = DetectionTimesMs(log_.Messages(), "handle=7:probe1");
    ASSERT_EQ(times.size(), 1u) << testing::PrintToString(log_.Messages());
    EXPECT_NEAR(times[0], PrintedMsOfDay(static_cast<int64_t>(measuredBlock), rateHz) + 20 * 1000.0 / rateHz, 0.006);
    const auto messages = probe.TakeMessages();
    EXPECT_EQ(CountContaining(messages, "1 blocks of up to " + std::to_string(roomFrames + 1) +
                                            " frames were longer than the " + std::to_string(roomFrames) +
                                            " frames set aside"),
              1u)
        << testing::PrintToString(messages);
}

INSTANTIATE_TEST_SUITE_P(Forms, LongBlock, ::testing::Values(Form::kLadspa, Form::kLv2),
                         [](const auto &row) { return std::string(FormName(row.param)); });

// The controls are read at every block: a new Stage is the next block's stage.
TEST_F(ChainProbeTest, AStageChangedWhileRunningNamesTheNextBlocks)
{
    HostedProbe probe({Form::kLv2, 1, 48000, 0});
    ASSERT_TRUE(probe.Valid());
    probe.SetHandle(4);
    probe.SetStage(1);
    probe.Activate();
    const auto signal = ClickSignal(1, 24000, 1000);
    RunInBlocks(probe, signal, 480);
    probe.SetStage(9);
    RunInBlocks(probe, signal, 480);
    probe.Deactivate();
    EXPECT_EQ(DetectionTimesMs(log_.Messages(), "handle=4:probe1").size(), 1u);
    EXPECT_EQ(DetectionTimesMs(log_.Messages(), "handle=4:probe9").size(), 1u);
}

} // namespace
} // namespace vemo_test
