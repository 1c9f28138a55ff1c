// ALSA programs measured unchanged: aplay and arecord through probes
// around LADSPA's delay line (the ground truth), into and out of a JACK
// server on its dummy backend, the clocked device.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "alsa_realtime_test.h"
#include "sound_servers.h"

namespace vemo_test {
namespace {

constexpr int kBursts = 3;

// LADSPA's delay_5s from ladspa-sdk, all wet: the input `seconds` late.
std::string DelayLine(const std::string &name, const std::string &slave, double seconds)
{
    return "pcm." + name + " { type ladspa slave.pcm \"" + slave + "\" path \"" LADSPA_DIR "\" plugins [ { label " +
           "delay_5s input { controls [ " + std::to_string(seconds) + " 1 ] } } ] }\n";
}

// A JACK client of the test's server; `ports` maps its channels.
std::string JackPcm(const std::string &name, const std::string &client, const std::string &direction,
                    const std::string &port1, const std::string &port2)
{
    return "pcm." + name + " { type plug slave.pcm { type jack name \"" + client + "\" " + direction + "_ports { 0 \"" +
           port1 + "\" 1 \"" + port2 + "\" } } }\n";
}

ProcessOptions Aplay(const std::string &pcm, const std::string &file, const std::vector<std::string> &environment,
                     const std::string &output, int periodFrames = 480, int bufferFrames = 4800)
{
    return {{APLAY_PROGRAM, "-q", "-D", pcm, "--period-size=" + std::to_string(periodFrames),
             "--buffer-size=" + std::to_string(bufferFrames), file},
            environment,
            output,
            "",
            30};
}

struct ChainCase {
    const char *name;
    const char *format;  // of the file aplay plays, and so of the first probe
    int delayMs;         // of the delay line; 0: none, the probes back to back
    int periodFrames = 480;
    int bufferFrames = 4800;
};

class JackChain : public AlsaRealtimeTest, public ::testing::WithParamInterface<ChainCase> {};

// aplay -> probe "app" -> plug -> delay line -> probe "out" -> plug -> JACK:
// both probes see each transfer at the same moment, the second one's
// content the delay line later. Periods of 8192 frames, as programs that
// choose their own ask for, are handed to the library whole, so a peak far
// into a transfer is dated as right as one near its start.
TEST_P(JackChain, MeasuresTheDelayLine)
{
    const ChainCase &c = GetParam();
    JackServer jack(workDir_);
    ASSERT_TRUE(jack.Ready()) << ReadFile(Path("jackd.log"));
    WriteAlsaConfig("pcm.adm_app { type admprobe slave.pcm \"adm_path\" stage \"app\" handle 1 }\n" +
                    std::string(c.delayMs == 0 ? "pcm.adm_path { type plug slave.pcm \"adm_out\" }\n"
                                               : "pcm.adm_path { type plug slave.pcm \"adm_delay\" }\n" +
                                                     DelayLine("adm_delay", "adm_out", c.delayMs / 1000.0)) +
                    "pcm.adm_out { type admprobe slave.pcm \"adm_sink\" stage \"out\" handle 1 }\n" +
                    JackPcm("adm_sink", "vemo-play", "playback", "system:playback_1", "system:playback_2"));
    // Silence of half a period after the last burst: enough for the delay
    // line's output and the 100 ms the report waits for.
    MakeSignal("signal.wav", c.format, kBursts, c.delayMs > 100 ? 800 : 500);

    const auto environment = Joined(MeasuredEnvironment("adm.log"), jack.ClientEnvironment());
    ASSERT_EQ(RunToEnd(Aplay("adm_app", Path("signal.wav"), environment, Path("aplay.log"), c.periodFrames,
                             c.bufferFrames)),
              0)
        << ReadFile(Path("aplay.log"));
    EXPECT_EQ(ReadFile(Path("aplay.log")), "") << "no warning from the probes";
    ExpectDelay(Analyze({"adm.log"}), "handle=1:app", "handle=1:out", kBursts, c.delayMs, 1.0, 5.0);
}

INSTANTIATE_TEST_SUITE_P(Chains, JackChain,
                         ::testing::Values(ChainCase{"s16_50ms", "s16", 50}, ChainCase{"s24_50ms", "s24", 50},
                                           ChainCase{"u8_50ms", "u8", 50}, ChainCase{"s32_50ms", "s32", 50},
                                           ChainCase{"f32_50ms", "f32", 50}, ChainCase{"s16_250ms", "s16", 250},
                                           ChainCase{"s24_250ms", "s24", 250}, ChainCase{"u8_250ms", "u8", 250},
                                           ChainCase{"f32_250ms", "f32", 250}, ChainCase{"s16_0ms", "s16", 0},
                                           ChainCase{"s24_0ms", "s24", 0}, ChainCase{"u8_0ms", "u8", 0},
                                           ChainCase{"f32_0ms", "f32", 0},
                                           ChainCase{"s16_50ms_8192_frame_periods", "s16", 50, 8192, 32768},
                                           ChainCase{"f32_50ms_8192_frame_periods", "f32", 50, 8192, 32768}),
                         [](const auto &row) { return std::string(row.param.name); });

class TwoProcesses : public AlsaRealtimeTest {};

// aplay -> probe "play" -> JACK -> probe "dev" -> delay line -> probe "app"
// -> arecord, one stream (handle 9) in two processes with a log each: the
// capture probes measure the delay line, and the play probe pairs with
// them across the processes, behind by aplay's buffer.
TEST_F(TwoProcesses, CaptureThroughProbesPairsWithPlayback)
{
    JackServer jack(workDir_);
    ASSERT_TRUE(jack.Ready()) << ReadFile(Path("jackd.log"));
    WriteAlsaConfig("pcm.play { type admprobe slave.pcm \"play_jack\" stage \"play\" handle 9 }\n" +
                    JackPcm("play_jack", "vemo-play", "playback", "vemo-rec:in_000", "vemo-rec:in_001") +
                    "pcm.rec_app { type admprobe slave.pcm \"rec_path\" stage \"app\" handle 9 }\n"
                    "pcm.rec_path { type plug slave.pcm \"rec_delay\" }\n" +
                    DelayLine("rec_delay", "rec_dev", 0.05) +
                    "pcm.rec_dev { type admprobe slave.pcm \"rec_jack\" stage \"dev\" handle 9 }\n" +
                    JackPcm("rec_jack", "vemo-rec", "capture", "system:capture_1", "system:capture_2"));
    MakeSignal("signal.wav", "s16", kBursts, 800);

    // Five seconds: the 2.4 s signal, with room for slow starts on a loaded machine.
    BoundedProcess arecord({{ARECORD_PROGRAM, "-q", "-D", "rec_app", "-f", "S16_LE", "-c", "2", "-r", "48000", "-d", "5",
                             "--period-size=480", "--buffer-size=4800", Path("recorded.wav")},
                            Joined(MeasuredEnvironment("rec.log"), jack.ClientEnvironment()),
                            Path("arecord.log"),
                            "",
                            30});
    // aplay connects to arecord's ports, so they must be there first.
    bool recording = false;
    for (int i = 0; i < 100 && !recording; ++i) {
        RunToEnd({{JACK_LSP_PROGRAM}, jack.ClientEnvironment(), Path("ports.txt"), Path("ports.err"), 5});
        recording = ReadFile(Path("ports.txt")).find("vemo-rec:in_001") != std::string::npos;
        if (!recording) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_TRUE(recording) << ReadFile(Path("arecord.log"));
    ASSERT_EQ(RunToEnd(Aplay("play", Path("signal.wav"), Joined(MeasuredEnvironment("play.log"), jack.ClientEnvironment()),
                             Path("aplay.log"))),
              0)
        << ReadFile(Path("aplay.log"));
    ASSERT_EQ(arecord.Wait(), 0) << ReadFile(Path("arecord.log"));

    ExpectDelay(Analyze({"play.log", "rec.log"}, "handle=9:dev"), "handle=9:dev", "handle=9:app", kBursts, 50, 1.0,
                5.0);
    // aplay keeps up to 4800 frames (100 ms) queued; arecord reads each
    // 480-frame period once it is full.
    ExpectDelay(Analyze({"play.log", "rec.log"}), "handle=9:play", "handle=9:dev", kBursts, 95, 25, 25);
}

} // namespace
} // namespace vemo_test
