// vemoadm-pw-tap on a headless PipeWire: nodes whose delay is known (the
// filter chain's builtin delay, pw-loopback, a sink's monitor) measured
// between their ports, the tap always started before the player it reads.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tap_realtime_test.h"

namespace vemo_test {
namespace {

constexpr int kBursts = 3;
constexpr int kPeriodMs = 500;

// What the graph still holds when the player ends comes out of the delay
// and is reported more than 100 ms after its peak.
void LetTheLastBurstOut(double delayMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(delayMs) + 400));
}

class DelayNode : public PipeWireTapTest, public ::testing::WithParamInterface<double> {};

// pw-play -> filter chain (builtin delay) -> null sink; the tap reads the
// player's port and the chain's output port, and the graph declares no
// latency for the chain, which the analysis flags.
TEST_P(DelayNode, MeasuresTheDelayBesideWhatTheGraphDeclares)
{
    const double delayMs = GetParam();
    StartPipeWire();
    StartDelayChain("delay", delayMs / 1000.0, {"MONO"});
    MakeSignal("signal.wav", "f32", kBursts, kPeriodMs, {"--channels", "1"});
    StartTap({"--handle", "3", "in=pw-play:output_MONO", "out=delay-out:output_MONO"});
    ASSERT_TRUE(WaitForTapLink("delay-out:output_MONO", "out")) << ReadFile(Path("tap.err"));
    Play("signal.wav", {"MONO"}, {"delay-in:playback_MONO"});
    LetTheLastBurstOut(delayMs);
    EXPECT_EQ(StopTap(), 0) << ReadFile(Path("tap.err"));
    EXPECT_EQ(pipewire_->Links().find("vemoadm-tap"), std::string::npos) << "the tap's links go with it";

    const auto analysis = Analyze({"adm.log", "tap.out"});
    ExpectDelay(analysis, "handle=3:in", "handle=3:out", kBursts, delayMs, 1.0, 2.0);
    const nlohmann::json *pair = FindPair(analysis, "handle=3:in", "handle=3:out");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ((*pair)["declared_ms"], 0.0) << pair->dump();
    EXPECT_EQ((*pair)["declared_check"], "DIFFERS") << pair->dump();
    ASSERT_EQ(analysis["pipewire_taps"].size(), 2u) << analysis.dump();
    for (const auto &tap : analysis["pipewire_taps"]) {
        EXPECT_EQ(tap["quantum_frames"], 1024) << tap.dump();
        EXPECT_EQ(tap["rate_hz"], 48000) << tap.dump();
    }
}

INSTANTIATE_TEST_SUITE_P(Delays, DelayNode, ::testing::Values(12.5, 100.0),
                         [](const auto &row) { return std::to_string(static_cast<int>(row.param * 10)) + "_tenths_ms"; });

class TapTargets : public PipeWireTapTest {};

// Two stages on one port see the same audio in the same cycle.
TEST_F(TapTargets, OnePortAsTwoStagesReadsNoDelay)
{
    StartPipeWire();
    StartDelayChain("delay", 0.0125, {"MONO"});
    MakeSignal("signal.wav", "f32", kBursts, kPeriodMs, {"--channels", "1"});
    StartTap({"a=delay-out:output_MONO", "b=delay-out:output_MONO"});
    ASSERT_TRUE(WaitForTapLink("delay-out:output_MONO", "b")) << ReadFile(Path("tap.err"));
    Play("signal.wav", {"MONO"}, {"delay-in:playback_MONO"});
    LetTheLastBurstOut(12.5);
    EXPECT_EQ(StopTap(), 0) << ReadFile(Path("tap.err"));
    // The two stages' calls read the clock apart and may fall on either
    // side of a millisecond.
    ExpectDelay(Analyze({"adm.log", "tap.out"}), "handle=0:a", "handle=0:b", kBursts, 0.0, 1.0, 1.0);
}

TEST_F(TapTargets, MeasuresALoopback)
{
    StartPipeWire();
    StartLoopback(0.1);
    MakeSignal("signal.wav", "f32", kBursts, kPeriodMs, {"--channels", "1"});
    StartTap({"--handle", "5", "in=pw-play:output_MONO", "out=lb-out:output_MONO"});
    ASSERT_TRUE(WaitForTapLink("lb-out:output_MONO", "out")) << ReadFile(Path("tap.err"));
    Play("signal.wav", {"MONO"}, {"lb-in:playback_MONO"});
    LetTheLastBurstOut(100);
    EXPECT_EQ(StopTap(), 0) << ReadFile(Path("tap.err"));
    ExpectDelay(Analyze({"adm.log", "tap.out"}), "handle=5:in", "handle=5:out", kBursts, 100.0, 1.0, 2.0);
}

// Stereo nodes named alone, each one 2-channel stage: the player's
// outputs, the chain's outputs and the sink's monitor ports, which carry
// what the sink was given one quantum (1024 frames) before. That quantum
// lies between two cycles, each dated when the real-time thread woke: the
// monitor's bursts spread wider by that thread's lateness.
TEST_F(TapTargets, ReadsWholeNodesByNameAsStagesOfTheirChannels)
{
    StartPipeWire();
    StartDelayChain("stereo", 0.0125, {"FL", "FR"});
    MakeSignal("signal.wav", "f32", kBursts, kPeriodMs, {"--channels", "2"});
    StartTap({"--handle", "9", "in=pw-play", "out=stereo-out", "monitor=vemo-sink"});
    // Its ports wait for the player's, the chain's are there.
    ASSERT_TRUE(WaitForTapMessage("in: waiting for node pw-play")) << ReadFile(Path("tap.err"));
    Play("signal.wav", {"FL", "FR"}, {"stereo-in:playback_FL", "stereo-in:playback_FR"});
    LetTheLastBurstOut(12.5 + 21.3);
    EXPECT_EQ(StopTap(), 0) << ReadFile(Path("tap.err"));
    const std::string messages = ReadFile(Path("tap.err"));
    EXPECT_EQ(messages.find("out: waiting"), std::string::npos) << "the chain was there: " << messages;
    for (const char *port : {"in_1", "in_2", "out_1", "out_2", "monitor_1", "monitor_2"}) {
        EXPECT_NE(messages.find(std::string(port) + ": reads "), std::string::npos) << port << " in " << messages;
    }
    const auto analysis = Analyze({"adm.log", "tap.out"});
    ExpectDelay(analysis, "handle=9:in", "handle=9:out", kBursts, 12.5, 1.0, 2.0);
    ExpectDelay(analysis, "handle=9:in", "handle=9:monitor", kBursts, 12.5 + 1024 * 1000.0 / 48000, 1.0, 3.0);
}

// The player ends and a new one comes: the tap reads the new one.
TEST_F(TapTargets, FollowsAPlayerThatStopsAndStartsAgain)
{
    StartPipeWire();
    StartDelayChain("delay", 0.0125, {"MONO"});
    MakeSignal("signal.wav", "f32", kBursts, kPeriodMs, {"--channels", "1"});
    StartTap({"in=pw-play:output_MONO", "out=delay-out:output_MONO"});
    ASSERT_TRUE(WaitForTapLink("delay-out:output_MONO", "out")) << ReadFile(Path("tap.err"));
    Play("signal.wav", {"MONO"}, {"delay-in:playback_MONO"});
    Play("signal.wav", {"MONO"}, {"delay-in:playback_MONO"});
    LetTheLastBurstOut(12.5);
    EXPECT_EQ(StopTap(), 0) << ReadFile(Path("tap.err"));
    const std::string messages = ReadFile(Path("tap.err"));
    const size_t first = messages.find("in: reads pw-play:output_MONO");
    ASSERT_NE(first, std::string::npos) << messages;
    EXPECT_NE(messages.find("in: reads pw-play:output_MONO", first + 1), std::string::npos) << messages;
    ExpectDelay(Analyze({"adm.log", "tap.out"}), "handle=0:in", "handle=0:out", 2 * kBursts, 12.5, 1.0, 2.0);
}

} // namespace
} // namespace vemo_test
