// The probes in PipeWire's filter-chain, in real time: pw-play into a chain
// of a probe, the builtin delay and a probe, run as `pipewire -c` runs a
// filter chain, on a headless daemon with no session manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "realtime_test.h"
#include "sound_servers.h"

namespace vemo_test {
namespace {

constexpr int kBursts = 3;
// Written into the generated graph and expected of the measurement. The packaged example is held
// to the same figure, so a change here must go with one in its conf.
constexpr double kDelayMs = 25;

// Graph and the tests take any channel count other than 2 as mono.
struct FilterChainCase {
    const char *name;
    bool lv2;
    int channels;
};

// One builtin delay for each channel between the two probes, each probe
// named by its form's port names: LADSPA's, or LV2's symbols. An LV2 node
// has no label: an empty `label =` would take the key after it for its value.
std::string Graph(const FilterChainCase &c)
{
    const bool stereo = c.channels == 2;
    // Both probes carry handle 7 and differ in their stage alone, which gives the two names
    // compared at the end, "handle=7:probe1" and "handle=7:probe2".
    const auto probe = [&](const std::string &name, int stage) {
        const std::string controls = c.lv2 ? "handle = 7 stage = " + std::to_string(stage)
                                           : "\"Handle\" = 7 \"Stage\" = " + std::to_string(stage);
        // The URN is quoted because a bare ':' separates a key from its value in PipeWire's
        // relaxed JSON.
        const std::string plugin = c.lv2 ? std::string("plugin = \"urn:vemoadm:probe:") + (stereo ? "stereo\"" : "mono\"")
                                         : std::string("plugin = vemoadm_probe label = vemoadm_probe_") +
                                               (stereo ? "stereo" : "mono");
        return "{ type = " + std::string(c.lv2 ? "lv2" : "ladspa") + " name = " + name + " " + plugin +
               " control = { " + controls + " } }\n";
    };
    // Index i stands for the same channel in ins, outs and the caller's positions, so all three
    // must keep the order left, right.
    const std::vector<std::string> ins = c.lv2 ? (stereo ? std::vector<std::string>{"in_l", "in_r"}
                                                         : std::vector<std::string>{"in"})
                                               : (stereo ? std::vector<std::string>{"In L", "In R"}
                                                         : std::vector<std::string>{"In"});
    const std::vector<std::string> outs = c.lv2 ? (stereo ? std::vector<std::string>{"out_l", "out_r"}
                                                          : std::vector<std::string>{"out"})
                                                : (stereo ? std::vector<std::string>{"Out L", "Out R"}
                                                          : std::vector<std::string>{"Out"});
    std::string nodes = probe("before", 1);
    std::string links;
    std::string inputs;
    std::string outputs;
    // For LV2 stereo, i = 0 links before:out_l to delay0:In and delay0:Out to after:in_l; i = 1
    // does the same for the right channel through delay1.
    for (size_t i = 0; i < ins.size(); ++i) {
        const std::string delay = "delay" + std::to_string(i);
        // The control is in seconds: 25 / 1000 is printed as 0.025000. The max-delay of 1 second
        // bounds what kDelayMs can ask for.
        nodes += "{ type = builtin name = " + delay + " label = delay config = { \"max-delay\" = 1 } control = { "
                 "\"Delay (s)\" = " + std::to_string(kDelayMs / 1000) + " } }\n";
        links += "{ output = \"before:" + outs[i] + "\" input = \"" + delay + ":In\" }\n"
                 "{ output = \"" + delay + ":Out\" input = \"after:" + ins[i] + "\" }\n";
        // The chain's own inputs are the first probe's and its outputs the second's, so nothing
        // but the delay lies between the two measuring points.
        inputs += "\"before:" + ins[i] + "\" ";
        outputs += "\"after:" + outs[i] + "\" ";
    }
    nodes += probe("after", 2);
    return "nodes = [\n" + nodes + "]\nlinks = [\n" + links + "]\ninputs = [ " + inputs + "]\noutputs = [ " + outputs +
           "]\n";
}

class FilterChain : public RealtimeTest, public ::testing::WithParamInterface<FilterChainCase> {};

TEST_P(FilterChain, MeasuresTheBuiltinDelay)
{
    const FilterChainCase &c = GetParam();
    const std::vector<std::string> positions =
        c.channels == 2 ? std::vector<std::string>{"FL", "FR"} : std::vector<std::string>{"MONO"};
    // Declared before the chain and the player, so it is destroyed after them and the daemon
    // outlives its clients.
    HeadlessPipeWire pipewire(workDir_);
    ASSERT_TRUE(pipewire.Ready()) << ReadFile(Path("pipewire.log"));
    // filter-chain finds LADSPA modules on LADSPA_PATH, LV2 bundles on LV2_PATH.
    const auto chain = pipewire.StartModules(
        "chain", FilterChainModule("chain-in", "chain-out", positions, Graph(c)),
        Joined(MeasurementEnvironment("adm.log"), {"LADSPA_PATH=" PROBE_LADSPA_DIR, "LV2_PATH=" PROBE_LV2_DIR}));
    // Links name ports by position, such as output_FL, so each node needs its ports configured
    // before the first Link that uses them.
    ASSERT_TRUE(pipewire.ConfigureDspPorts("chain-in", HeadlessPipeWire::PortDirection::kInput, positions))
        << ReadFile(Path("chain.log"));
    ASSERT_TRUE(pipewire.ConfigureDspPorts("chain-out", HeadlessPipeWire::PortDirection::kOutput, positions))
        << ReadFile(Path("chain.log"));
    // A mono chain plays into the sink's first channel.
    for (size_t i = 0; i < positions.size(); ++i) {
        const std::string sinkPosition = c.channels == 2 ? positions[i] : "FL";
        ASSERT_TRUE(pipewire.Link("chain-out:output_" + positions[i], "vemo-sink:playback_" + sinkPosition));
    }

    MakeSignal("signal.wav", "s16", kBursts, 500, {"--channels", std::to_string(c.channels)});
    // The node name set with -P is what the port configuration and the links below find the player
    // by. The process runs beside the test until Wait.
    BoundedProcess player({{PW_PLAY_PROGRAM, "-P", "{ node.name = vemo-player }", Path("signal.wav")},
                           pipewire.ClientEnvironment(),
                           Path("pw-play.log"),
                           "",
                           30});
    ASSERT_TRUE(pipewire.ConfigureDspPorts("vemo-player", HeadlessPipeWire::PortDirection::kOutput, positions))
        << ReadFile(Path("pw-play.log"));
    // The player is linked last, when the chain already reaches the sink, so that its signal has
    // the whole path through both probes ahead of it.
    for (const auto &position : positions) {
        ASSERT_TRUE(pipewire.Link("vemo-player:output_" + position, "chain-in:playback_" + position));
    }
    // The log is analysed only after the player has ended, since all kBursts bursts must have been
    // played by then.
    ASSERT_EQ(player.Wait(), 0) << ReadFile(Path("pw-play.log"));

    ExpectDelay(Analyze({"adm.log"}), "handle=7:probe1", "handle=7:probe2", kBursts, kDelayMs, 1.0, 2.0);
    // The plugins' own names contain "vemoadm" too, so a line of the host's that names a probe,
    // say one it could not load, also fails here.
    EXPECT_EQ(ReadFile(Path("chain.log")).find("vemoadm"), std::string::npos) << "no message from the probes";
}

// Both plugin forms with both channel counts. The names become part of the test names, where
// GoogleTest takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Chains, FilterChain,
                         ::testing::Values(FilterChainCase{"ladspa_mono", false, 1},
                                           FilterChainCase{"ladspa_stereo", false, 2},
                                           FilterChainCase{"lv2_mono", true, 1}, FilterChainCase{"lv2_stereo", true, 2}),
                         [](const auto &row) { return std::string(row.param.name); });

// A fixture without a parameter: the example is one fixed chain and runs once.
class FilterChainExample : public RealtimeTest {};

// The package's example, run as its comment says (`pipewire -c`), with its
// probes found in the build.
TEST_F(FilterChainExample, MeasuresItsDelay)
{
    HeadlessPipeWire pipewire(workDir_);
    ASSERT_TRUE(pipewire.Ready()) << ReadFile(Path("pipewire.log"));
    // The conf is run as it stands, with no text from Graph. The client environment leads it to
    // the test's daemon, and LADSPA_PATH to the probes.
    BoundedProcess chain({{PIPEWIRE_PROGRAM, "-c", EXAMPLES_DIR "/filter-chain-probes.conf"},
                          Joined(Joined(pipewire.ClientEnvironment(), MeasurementEnvironment("adm.log")),
                                 {"LADSPA_PATH=" PROBE_LADSPA_DIR}),
                          Path("chain.log"),
                          "",
                          60});
    // The conf has to give its two nodes these names, probed-chain and probed-chain-output;
    // renaming them there means changing the links here.
    ASSERT_TRUE(pipewire.ConfigureDspPorts("probed-chain", HeadlessPipeWire::PortDirection::kInput, {"MONO"}))
        << ReadFile(Path("chain.log"));
    ASSERT_TRUE(
        pipewire.ConfigureDspPorts("probed-chain-output", HeadlessPipeWire::PortDirection::kOutput, {"MONO"}));
    // Output side first, as in the generated chains, so the path to the sink stands before the
    // player is started.
    ASSERT_TRUE(pipewire.Link("probed-chain-output:output_MONO", "vemo-sink:playback_FL"));
    MakeSignal("signal.wav", "s16", kBursts, 500, {"--channels", "1"});
    BoundedProcess player({{PW_PLAY_PROGRAM, "-P", "{ node.name = vemo-player }", Path("signal.wav")},
                           pipewire.ClientEnvironment(),
                           Path("pw-play.log"),
                           "",
                           30});
    ASSERT_TRUE(pipewire.ConfigureDspPorts("vemo-player", HeadlessPipeWire::PortDirection::kOutput, {"MONO"}));
    ASSERT_TRUE(pipewire.Link("vemo-player:output_MONO", "probed-chain:playback_MONO"));
    ASSERT_EQ(player.Wait(), 0) << ReadFile(Path("pw-play.log"));
    // Handle 7, the stages 1 and 2 and the 25 ms are repeated here from the conf by hand and must
    // be kept in step with it.
    ExpectDelay(Analyze({"adm.log"}), "handle=7:probe1", "handle=7:probe2", kBursts, kDelayMs, 1.0, 2.0);
}

} // namespace
} // namespace vemo_test
