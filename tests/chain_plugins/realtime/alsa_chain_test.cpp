// The probes in ALSA's ladspa PCM, in real time: aplay through a chain of
// LADSPA plugins with a probe before and after the part measured, into a
// JACK server on its dummy backend, the clocked device.
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "plugin_delay.h"
#include "realtime_test.h"
#include "sound_servers.h"

namespace vemo_test {
namespace {

constexpr int kBursts = 3;
constexpr unsigned kRateHz = 48000;

class AlsaChainTest : public RealtimeTest {
protected:
    // aplay -D app plays through a plug, the chain's `plugins` (entries of
    // the ladspa PCM's list) and a plug into JACK.
    void WriteChain(const std::string &plugins, const JackServer &jack) const
    {
        WriteFile(Path("asound.conf"),
                  "pcm.app { type plug slave.pcm \"chain\" }\n"
                  "pcm.chain { type ladspa slave.pcm \"sink\" path \"" PROBE_LADSPA_DIR ":" LADSPA_DIR
                  "\" plugins [ " +
                      plugins +
                      " ] }\n"
                      "pcm.sink { type plug slave.pcm { type jack name \"" +
                      jack.Name() +
                      "-play\" playback_ports { 0 \"system:playback_1\" 1 \"system:playback_2\" } } }\n");
    }
    // aplay plays the test signal (`channels` of it) through `pcm` of the
    // test's asound.conf, read after the system's, measured and into `jack`;
    // its analysis.
    nlohmann::json Aplay(const std::string &pcm, int channels, const JackServer &jack) const
    {
        MakeSignal("signal.wav", "s16", kBursts, 500, {"--channels", std::to_string(channels)});
        const auto environment =
            Joined(Joined({"ALSA_CONFIG_PATH=" + std::string(snd_config_topdir()) + "/alsa.conf:" + Path("asound.conf")},
                          MeasurementEnvironment("adm.log")),
                   jack.ClientEnvironment());
        EXPECT_EQ(RunToEnd({{APLAY_PROGRAM, "-q", "-D", pcm, "--period-size=480", "--buffer-size=4800",
                             Path("signal.wav")},
                            environment,
                            Path("aplay.log"),
                            "",
                            30}),
                  0)
            << ReadFile(Path("aplay.log"));
        EXPECT_EQ(ReadFile(Path("aplay.log")), "") << "no message from the probes";
        return Analyze({"adm.log"});
    }
    // The chain of `plugins` played through.
    nlohmann::json Play(const std::string &plugins, int channels) const
    {
        JackServer jack(workDir_);
        EXPECT_TRUE(jack.Ready()) << ReadFile(Path("jackd.log"));
        WriteChain(plugins, jack);
        return Aplay("app", channels, jack);
    }
};

// A probe entry of the ladspa PCM's list: its controls are Handle, Stage.
std::string Probe(const char *label, int stage)
{
    return "{ label " + std::string(label) + " input { controls [ 7 " + std::to_string(stage) + " ] } }";
}

struct ChainCase {
    const char *name;
    int channels;
    const char *label;    // of the probes
    const char *between;  // the plugins measured
    double delayMs;
};

class LadspaChain : public AlsaChainTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(LadspaChain, MeasuresWhatLiesBetweenTheProbes)
{
    const ChainCase &c = GetParam();
    const auto analysis = Play(Probe(c.label, 1) + " " + c.between + " " + Probe(c.label, 2), c.channels);
    ExpectDelay(analysis, "handle=7:probe1", "handle=7:probe2", kBursts, c.delayMs, 1.0, 2.0);
}

// LADSPA's delay_5s (ladspa-sdk) all wet, the ground truth; the ladspa PCM
// runs one for each channel of a stereo stream.
INSTANTIATE_TEST_SUITE_P(
    Chains, LadspaChain,
    ::testing::Values(
        ChainCase{"mono_delay_40ms", 1, "vemoadm_probe_mono", "{ label delay_5s input { controls [ 0.04 1 ] } }", 40},
        ChainCase{"stereo_delay_40ms", 2, "vemoadm_probe_stereo", "{ label delay_5s input { controls [ 0.04 1 ] } }",
                  40},
        ChainCase{"mono_back_to_back", 1, "vemoadm_probe_mono", "", 0}),
    [](const auto &row) { return std::string(row.param.name); });

// The package's example as ~/.asoundrc would add it, its probes found in
// the build and its output sent to JACK rather than "default".
TEST_F(AlsaChainTest, TheExampleMeasuresItsDelayLine)
{
    JackServer jack(workDir_);
    ASSERT_TRUE(jack.Ready()) << ReadFile(Path("jackd.log"));
    WriteFile(Path("asound.conf"),
              ReadFile(EXAMPLES_DIR "/asoundrc") + "pcm.probed_chain_plugins.path \"" PROBE_LADSPA_DIR ":" LADSPA_DIR
                                                   "\"\n"
                                                   "pcm.!probed_chain_out { type plug slave.pcm { type jack name \"" +
                  jack.Name() + "-play\" playback_ports { 0 \"system:playback_1\" 1 \"system:playback_2\" } } }\n");
    ExpectDelay(Aplay("probed_chain", 1, jack), "handle=7:probe1", "handle=7:probe2", kBursts, 40, 1.0, 2.0);
}

struct ReportingCase {
    const char *name;
    const char *file;  // in LADSPA_DIR
    const char *label;
};

class ReportingPlugin : public AlsaChainTest, public ::testing::WithParamInterface<ReportingCase> {};

// A plugin of swh-plugins that reports its latency on a "latency" port:
// the probes measure the delay its audio shows, the click's shift through
// it, whatever it reports beside.
TEST_P(ReportingPlugin, IsMeasuredBesideWhatItReports)
{
    const ReportingCase &c = GetParam();
    const PluginDelay plugin = MeasurePluginDelay(std::string(LADSPA_DIR) + "/" + c.file, c.label, kRateHz);
    ASSERT_TRUE(plugin.ran) << c.file << " " << c.label;
    const double shiftMs = static_cast<double>(plugin.shiftFrames) * 1000.0 / kRateHz;
    const double reportedMs = plugin.reportedFrames * 1000.0 / kRateHz;

    const auto analysis = Play(Probe("vemoadm_probe_mono", 1) + " { label " + c.label + " } " +
                                   Probe("vemoadm_probe_mono", 2),
                               1);
    ExpectDelay(analysis, "handle=7:probe1", "handle=7:probe2", kBursts, shiftMs, 1.0, 2.0);
    const nlohmann::json *pair = FindPair(analysis, "handle=7:probe1", "handle=7:probe2");
    std::ostringstream said;
    said << std::fixed << std::setprecision(2) << c.label << ": measured " << (pair ? (*pair)["median_ms"].get<double>() : 0)
         << " ms (median of " << kBursts << "), its click shifted " << shiftMs << " ms, reported " << reportedMs
         << " ms (" << plugin.reportedFrames << " frames)";
    RecordProperty("measured_beside_reported", said.str());
    std::cout << said.str() << "\n";
}

INSTANTIATE_TEST_SUITE_P(SwhPlugins, ReportingPlugin,
                         ::testing::Values(ReportingCase{"imp", "imp_1199.so", "imp"},
                                           ReportingCase{"mbeq", "mbeq_1197.so", "mbeq"}),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace vemo_test
