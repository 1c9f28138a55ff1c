// A sound server measured from both ends: a probe in an application that
// plays into PipeWire, and a probe on the device side, in a recorder of the
// server's own monitor or run by the server itself as its ALSA sink.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "alsa_realtime_test.h"
#include "sound_servers.h"

namespace vemo_test {
namespace {

constexpr int kBursts = 3;
constexpr int kPeriodMs = 800;

// A null sink as the graph's driver, clocked by the system timer.
const std::string kNullSink = R"(
context.objects = [
    { factory = adapter
        args = {
            factory.name   = support.null-audio-sink
            node.name      = "vemo-null"
            media.class    = "Audio/Sink"
            audio.position = [ FL FR ]
            audio.rate     = 48000
        }
    }
]
)";

ProcessOptions Aplay(const std::string &pcm, const std::string &file, int bufferMs,
                     const std::vector<std::string> &environment, const std::string &output)
{
    return {{APLAY_PROGRAM, "-q", "-D", pcm, "--period-size=480", "--buffer-time=" + std::to_string(bufferMs * 1000),
             file},
            environment,
            output,
            "",
            30};
}

class AppToMonitor : public AlsaRealtimeTest, public ::testing::WithParamInterface<int> {};

// aplay -> probe "app" -> PipeWire -> null sink -> monitor -> probe
// "monitor" -> arecord: what lies between is the application's buffer.
TEST_P(AppToMonitor, MeasuresTheApplicationsBuffer)
{
    const int bufferMs = GetParam();
    WriteAlsaConfig("pcm.pw_app { type admprobe slave.pcm \"pw_play\" stage \"app\" handle 11 }\n"
                    "pcm.pw_play { type pipewire playback_node \"vemo-null\" }\n"
                    "pcm.pw_monitor { type admprobe slave.pcm \"pw_record\" stage \"monitor\" handle 11 }\n"
                    "pcm.pw_record { type pipewire capture_node \"vemo-null\" }\n");
    MakeSignal("signal.wav", "s16", kBursts, kPeriodMs);
    PipeWireSession pipewire(workDir_, {kNullSink}, {});
    ASSERT_TRUE(pipewire.Ready()) << ReadFile(Path("pipewire.log"));

    // A sink's monitor is recorded as a capture of the sink itself; five
    // seconds hold the 2.4 s signal with room for slow starts.
    BoundedProcess arecord({{ARECORD_PROGRAM, "-q", "-D", "pw_monitor", "-f", "S16_LE", "-c", "2", "-r", "48000",
                             "-d", "5", "--period-size=480", "--buffer-size=4800", Path("recorded.wav")},
                            Joined(Joined(MeasuredEnvironment("monitor.log"), pipewire.ClientEnvironment()),
                                   {"PIPEWIRE_PROPS={ stream.capture.sink = true }"}),
                            Path("arecord.log"),
                            "",
                            30});
    // Recording before the first burst reaches the sink.
    ASSERT_TRUE(pipewire.WaitForLinkFrom("vemo-null:monitor_FR")) << ReadFile(Path("arecord.log"));
    ASSERT_EQ(RunToEnd(Aplay("pw_app", Path("signal.wav"), bufferMs,
                             Joined(MeasuredEnvironment("app.log"), pipewire.ClientEnvironment()), Path("aplay.log"))),
              0)
        << ReadFile(Path("aplay.log"));
    ASSERT_EQ(arecord.Wait(), 0) << ReadFile(Path("arecord.log"));
    // aplay writes a 480-frame period (10 ms) once there is room: the
    // buffer holds its length, less up to a period, ahead of the burst;
    // behind it the graph's quantum (up to 21 ms) and arecord's period.
    ExpectDelay(Analyze({"app.log", "monitor.log"}), "handle=11:app", "handle=11:monitor", kBursts, bufferMs + 10, 20,
                22);
}

INSTANTIATE_TEST_SUITE_P(Buffers, AppToMonitor, ::testing::Values(50, 100, 200),
                         [](const auto &row) { return std::to_string(row.param) + "ms"; });

class AlsaSinkNode : public AlsaRealtimeTest {};

// PipeWire's own ALSA sink (api.alsa.pcm.sink) on a probe PCM, as the
// package's examples set it up with the card replaced by JACK: the daemon
// runs the probe on its data thread, and a probe in aplay pairs with it.
TEST_F(AlsaSinkNode, RunsTheProbeOnTheDaemonsDataThread)
{
    JackServer jack(workDir_);
    ASSERT_TRUE(jack.Ready()) << ReadFile(Path("jackd.log"));
    WriteAlsaConfig(ReadFile(EXAMPLES_DIR "/admprobe.conf") +
                    "pcm.adm_card.slave.pcm \"vemo_jack\"\n"
                    "pcm.vemo_jack { type plug slave.pcm { type jack name \"vemo-pw\" playback_ports { "
                    "0 \"system:playback_1\" 1 \"system:playback_2\" } } }\n"
                    "pcm.pw_app { type admprobe slave.pcm \"pw_play\" stage \"client\" handle 13 }\n"
                    "pcm.pw_play { type pipewire playback_node \"adm-measured-sink\" }\n");
    MakeSignal("signal.wav", "s16", kBursts, kPeriodMs);
    PipeWireSession pipewire(workDir_, {ReadFile(EXAMPLES_DIR "/pipewire-admprobe-sink.conf")},
                             Joined(MeasuredEnvironment("daemon.log"), jack.ClientEnvironment()));
    ASSERT_TRUE(pipewire.Ready()) << ReadFile(Path("pipewire.log"));

    constexpr int kBufferMs = 100;
    ASSERT_EQ(RunToEnd(Aplay("pw_app", Path("signal.wav"), kBufferMs,
                             Joined(MeasuredEnvironment("app.log"), pipewire.ClientEnvironment()), Path("aplay.log"))),
              0)
        << ReadFile(Path("aplay.log"));
    // The graph takes up to a quantum of the application's buffer ahead.
    ExpectDelay(Analyze({"app.log", "daemon.log"}), "handle=13:client", "handle=13:card", kBursts, kBufferMs - 15, 20,
                25);

    // "DATE TIME PID TID ...": the sink's lines come from a thread other
    // than the daemon's main one.
    std::istringstream lines(ReadFile(Path("daemon.log")));
    int sinkLines = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("handle=13:card") != std::string::npos) {
            std::istringstream fields(line);
            std::string date, time, pid, tid;
            fields >> date >> time >> pid >> tid;
            EXPECT_NE(pid, tid) << line;
            ++sinkLines;
        }
    }
    EXPECT_EQ(sinkLines, kBursts);
}

} // namespace
} // namespace vemo_test
