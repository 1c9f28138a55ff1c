// Headless sound servers for the real-time tests, each private to one test:
// a JACK server on its dummy backend (the clocked sink the chains play
// into), a PipeWire daemon with WirePlumber on a session bus of their own,
// and a PipeWire daemon with no session manager at all, whose graph the test
// puts together itself. All end with the object, or with the test process.
#ifndef VEMO_TESTS_REALTIME_SOUND_SERVERS_H
#define VEMO_TESTS_REALTIME_SOUND_SERVERS_H

#include <memory>
#include <string>
#include <vector>

#include "bounded_process.h"

namespace vemo_test {

class JackServer {
public:
    // Logs to `workDir`/jackd.log; a name unique to this process.
    explicit JackServer(const std::string &workDir);
    bool Ready() const { return ready_; }
    const std::string &Name() const { return name_; }
    // For its clients: this server, and no other started in its place.
    std::vector<std::string> ClientEnvironment() const;

private:
    std::string name_;
    std::unique_ptr<BoundedProcess> server_;
    bool ready_ = false;
};

class PipeWireSession {
public:
    // `dropIns` are read after pipewire.conf, in their order (the objects
    // to create); `daemonEnvironment` is what the daemon needs beyond the
    // session's own.
    PipeWireSession(const std::string &workDir, const std::vector<std::string> &dropIns,
                    const std::vector<std::string> &daemonEnvironment);
    ~PipeWireSession();
    PipeWireSession(const PipeWireSession &) = delete;
    PipeWireSession &operator=(const PipeWireSession &) = delete;

    // True once WirePlumber has chosen a default sink: streams get linked.
    bool Ready() const { return ready_; }
    // For its clients: the private runtime folder where its socket is.
    std::vector<std::string> ClientEnvironment() const;
    // Waits up to 10 s for WirePlumber to link the output port `port`
    // ("node:port") to some input; false if it does not.
    bool WaitForLinkFrom(const std::string &port) const;

private:
    std::string runtimeDir_;  // short, under /tmp: it holds a socket's path
    std::string workDir_;
    std::unique_ptr<BoundedProcess> session_;
    bool ready_ = false;
};

struct HeadlessPipeWireOptions {
    int quantumFrames = 1024;  // every cycle's length: the graph's only quantum
    int rateHz = 48000;        // the graph's only rate
    // A null sink (support.null-audio-sink) of these channels, its playback
    // and monitor ports set up in DSP mode as "NAME:playback_POS" and
    // "NAME:monitor_POS"; no sink without a name.
    std::string sinkName = "vemo-sink";
    std::vector<std::string> sinkPositions = {"FL", "FR"};
    // Configuration fragments read after the daemon's own, in their order.
    std::vector<std::string> dropIns;
    // What the daemon needs in its environment beyond the daemon's own.
    std::vector<std::string> daemonEnvironment;
};

// A PipeWire daemon with no session manager: its own runtime folder and
// core name, no D-Bus, the dummy driver and a null sink, the graph held to
// one quantum and rate. Nothing links nodes or sets a stream's ports up:
// the test gives a stream (pw-play, a filter chain, a loopback) its DSP
// ports with ConfigureDspPorts and links them with Link, as a session
// manager would.
//
//     HeadlessPipeWire pipewire(workDir_);
//     ASSERT_TRUE(pipewire.Ready()) << ReadFile(Path("pipewire.log"));
//     auto chain = pipewire.StartModules("chain", FilterChainModule(...));
//     ASSERT_TRUE(pipewire.ConfigureDspPorts("chain-in", PortDirection::kInput, {"MONO"}));
//     ASSERT_TRUE(pipewire.Link("chain-out:output_MONO", "vemo-sink:playback_FL"));
class HeadlessPipeWire {
public:
    enum class PortDirection { kInput, kOutput };

    // Logs to `workDir`/pipewire.log.
    explicit HeadlessPipeWire(const std::string &workDir, const HeadlessPipeWireOptions &options = {});
    ~HeadlessPipeWire();
    HeadlessPipeWire(const HeadlessPipeWire &) = delete;
    HeadlessPipeWire &operator=(const HeadlessPipeWire &) = delete;

    // True once the daemon answers (and its null sink's ports are there).
    bool Ready() const { return ready_; }
    // For its clients: this daemon and no other, and no user configuration.
    std::vector<std::string> ClientEnvironment() const;

    // A client process that loads `modules` (entries of context.modules,
    // such as FilterChainModule's) into a context of its own connected to
    // this daemon, as `pipewire -c` runs a filter chain; logs to
    // `workDir`/NAME.log, ends with the returned object.
    std::unique_ptr<BoundedProcess> StartModules(const std::string &name, const std::string &modules,
                                                 const std::vector<std::string> &environment = {}) const;

    // Gives the stream node `node` ports in DSP mode, one 32-bit float mono
    // port per position ("MONO", "FL", ...), as a session manager does:
    // waits up to 10 s for the node, then for its ports. False if they do
    // not appear.
    bool ConfigureDspPorts(const std::string &node, PortDirection direction,
                           const std::vector<std::string> &positions) const;

    // Waits up to 10 s for the port "node:port" (as pw-link -io lists it).
    bool WaitForPort(const std::string &port) const;
    // Links the output port `output` to the input port `input` ("node:port").
    bool Link(const std::string &output, const std::string &input) const;
    // Waits up to 10 s until the link output -> input is there (or, with
    // `present` false, gone).
    bool WaitForLink(const std::string &output, const std::string &input, bool present = true) const;
    // pw-link -l: each port with its links below it ("  |-> PEER", "  |<- PEER").
    std::string Links() const;
    // Runs a PipeWire tool (pw-cli, pw-dump, pw-metadata ...) against this
    // daemon to its end: its exit status; its output in `workDir`/NAME.txt.
    int RunTool(const std::vector<std::string> &argv, const std::string &name) const;

private:
    std::string workDir_;
    std::string runtimeDir_;  // short, under /tmp: it holds a socket's path
    std::string coreName_;
    int rateHz_;  // a stream's ports are set up at it: the adapter refuses a layout without a rate
    std::unique_ptr<BoundedProcess> daemon_;
    bool ready_ = false;
};

// An entry of context.modules for HeadlessPipeWire::StartModules: PipeWire's
// filter chain with `graph` (the text of filter.graph's braces) between a
// sink-like capture node `captureName` and a playback node `playbackName`,
// of `positions` channels.
std::string FilterChainModule(const std::string &captureName, const std::string &playbackName,
                              const std::vector<std::string> &positions, const std::string &graph);

} // namespace vemo_test

#endif
