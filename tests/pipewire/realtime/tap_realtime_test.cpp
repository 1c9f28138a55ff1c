/*
 * Builds a small audio graph for one test out of separate processes: a daemon, delay nodes that
 * play into its sink, a player, and the tap that listens to them. StartPipeWire comes first,
 * because the other start helpers, the link wait and Play all go through pipewire_. Nodes get
 * their ports configured before they are linked, and links are made by hand. Tests start the tap,
 * wait for its link or message, and only then call Play, so that the first burst is not missed.
 * When a process fails to come up, its log is put into the assertion's message.
 */
#include "tap_realtime_test.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace vemo_test {

using PortDirection = HeadlessPipeWire::PortDirection;

// Goes from the clients to the daemon they connect to: the tap, then the nodes, then PipeWire.
// Resetting an empty pointer does nothing, so a test that stopped early is handled too.
void PipeWireTapTest::TearDown()
{
    tap_.reset();
    nodes_.clear();
    pipewire_.reset();
}

void PipeWireTapTest::StartPipeWire(const HeadlessPipeWireOptions &options)
{
    pipewire_ = std::make_unique<HeadlessPipeWire>(workDir_, options);
    // ASSERT_ macros return from the enclosing function, which is why the helpers using them
    // return void.
    ASSERT_TRUE(pipewire_->Ready()) << ReadFile(Path("pipewire.log"));
}

void PipeWireTapTest::StartDelayChain(const std::string &name, double delaySeconds,
                                      const std::vector<std::string> &positions)
{
    char delay[32];
    // Six decimals give microsecond steps: 12.5 ms arrives as 0.0125 and is written "0.012500".
    // The chain's max-delay of 1.0 is the upper bound for it.
    std::snprintf(delay, sizeof delay, "%.6f", delaySeconds);
    nodes_.push_back(pipewire_->StartModules(
        name, FilterChainModule(name + "-in", name + "-out", positions,
                                "nodes = [ { type = builtin name = delay label = delay config = { \"max-delay\" = 1.0 } "
                                "control = { \"Delay (s)\" = " +
                                    std::string(delay) + " } } ]")));
    // Both sides need their ports before the links below, which name them by position, such as
    // output_MONO.
    ASSERT_TRUE(pipewire_->ConfigureDspPorts(name + "-in", PortDirection::kInput, positions))
        << ReadFile(Path(name + ".log"));
    ASSERT_TRUE(pipewire_->ConfigureDspPorts(name + "-out", PortDirection::kOutput, positions))
        << ReadFile(Path(name + ".log"));
    for (size_t i = 0; i < positions.size(); ++i) {
        // Even places go to the sink's left port and odd ones to its right, so a lone MONO channel
        // plays on FL.
        ASSERT_TRUE(pipewire_->Link(name + "-out:output_" + positions[i], std::string("vemo-sink:playback_") + (i % 2 ? "FR" : "FL")));
    }
}

void PipeWireTapTest::StartLoopback(double delaySeconds)
{
    char delay[32];
    std::snprintf(delay, sizeof delay, "%.6f", delaySeconds);
    // Kept in nodes_ so that the process object lasts beyond this call, until TearDown.
    nodes_.push_back(std::make_unique<BoundedProcess>(ProcessOptions{
        {PW_LOOPBACK_PROGRAM, "-c", "1", "-m", "[ MONO ]", "-d", delay, "--capture-props",
         "{ node.name = lb-in media.class = Audio/Sink }", "--playback-props", "{ node.name = lb-out }"},
        pipewire_->ClientEnvironment(),
        Path("loopback.log"),
        "",
        60}));
    ASSERT_TRUE(pipewire_->ConfigureDspPorts("lb-in", PortDirection::kInput, {"MONO"})) << ReadFile(Path("loopback.log"));
    ASSERT_TRUE(pipewire_->ConfigureDspPorts("lb-out", PortDirection::kOutput, {"MONO"}))
        << ReadFile(Path("loopback.log"));
    ASSERT_TRUE(pipewire_->Link("lb-out:output_MONO", "vemo-sink:playback_FL"));
}

// Returns without waiting for the tap to be ready. Its environment joins the measurement settings,
// which name adm.log, with those that lead a client to the test's own daemon.
void PipeWireTapTest::StartTap(const std::vector<std::string> &arguments)
{
    tap_ = std::make_unique<BoundedProcess>(ProcessOptions{Joined({TAP_PROGRAM}, arguments),
                                                           Joined(MeasurementEnvironment("adm.log"),
                                                                  pipewire_->ClientEnvironment()),
                                                           Path("tap.out"), Path("tap.err"), 60});
}

int PipeWireTapTest::StopTap()
{
    tap_->Stop();
    return tap_->Wait();
}

bool PipeWireTapTest::WaitForTapLink(const std::string &target, const std::string &tapPort) const
{
    // Relies on the tap's default node name, so a tap started with another --name would not be
    // found. Stage "out" on a single port is looked up as "vemoadm-tap:out".
    return pipewire_->WaitForLink(target, "vemoadm-tap:" + tapPort);
}

bool PipeWireTapTest::WaitForTapMessage(const std::string &text) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Rereads the whole file each round, so a message written before the call counts as well.
    while (ReadFile(Path("tap.err")).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Needs at least as many inputs as positions, as the two are paired by index.
void PipeWireTapTest::Play(const std::string &file, const std::vector<std::string> &positions,
                           const std::vector<std::string> &inputs)
{
    // Numbered per call, so a second Play writes pw-play-2.log and leaves the first log intact.
    const std::string log = "pw-play-" + std::to_string(++plays_) + ".log";
    BoundedProcess player({{PW_PLAY_PROGRAM, Path(file)}, pipewire_->ClientEnvironment(), Path(log), "", 30});
    // Nothing plays until the test links it, as a session manager would.
    ASSERT_TRUE(pipewire_->ConfigureDspPorts("pw-play", PortDirection::kOutput, positions)) << ReadFile(Path(log));
    for (size_t i = 0; i < positions.size(); ++i) {
        ASSERT_TRUE(pipewire_->Link("pw-play:output_" + positions[i], inputs[i]));
    }
    // Blocks until the player exits. Audio still inside a delay node comes out after that, so
    // tests wait a little longer before they stop the tap.
    ASSERT_EQ(player.Wait(), 0) << ReadFile(Path(log));
}

} // namespace vemo_test
