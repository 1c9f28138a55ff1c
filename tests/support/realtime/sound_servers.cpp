/*
 * Starts private sound servers as bounded child processes and drives them through command-line
 * tools, whose output files are searched as text. Each constructor writes what configuration its
 * server needs, starts it and blocks until a probe succeeds or time runs out; failure shows in
 * Ready(), not in an exception from the probe. Clients reach the right server through
 * ClientEnvironment(), which carries the private name or runtime folder. In the headless case the
 * test goes on from StartModules to ConfigureDspPorts and then Link, since ports must exist before
 * they can be linked. The tools' output files have fixed names in the work folder, so calls on one
 * object must not overlap.
 */
#include "sound_servers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

namespace vemo_test {
namespace {

// Counts from the server's start, so it has to cover the whole test that uses the server, not just
// its start-up.
constexpr int kServerLimitSeconds = 120;

// The process id keeps test programs running side by side apart, the counter the servers within
// one: process 4711 gets "vemo-jack-4711-0", and its next name ends in "-1", whatever the stem.
std::string UniqueName(const char *stem)
{
    static std::atomic<int> count{0};
    return std::string(stem) + "-" + std::to_string(getpid()) + "-" + std::to_string(count++);
}

// A runtime folder of its own, short and under /tmp: it holds a socket's
// path. Empty when it cannot be made.
std::string PrivateRuntimeDir()
{
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char runtime[] = "/tmp/vemo-pw-XXXXXX";
    return mkdtemp(runtime) == nullptr ? std::string() : std::string(runtime);
}

void RemoveRuntimeDir(const std::string &dir)
{
    // An empty name means that no folder was made. The error_code overload keeps a failed removal
    // from throwing out of the destructors that call this.
    if (!dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
}

// Asks `done` every 50 ms until it answers true or `seconds` have passed.
bool PollFor(int seconds, const std::function<bool()> &done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The question comes before the clock, so `done` is asked at least once. Its own running time
    // is not cut short: a tool started just before the deadline still finishes, and the total wait
    // can exceed `seconds`.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// "A B C", as PipeWire's configuration lists words.
std::string WordList(const std::vector<std::string> &words)
{
    std::string out;
    for (const auto &word : words) {
        // The separator goes before every word but the first: {"FL", "FR"} gives "FL FR", and an
        // empty list gives an empty string.
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

// The lines of `text` that name a port of `node` ending in "_POSITION".
bool ListsPort(const std::string &text, const std::string &node, const std::string &position)
{
    std::istringstream lines(text);
    const std::string suffix = "_" + position;
    for (std::string line; std::getline(lines, line);) {
        // The colon keeps node "sink" from matching "sink2:playback_FL", and the underscore keeps
        // position "L" from matching "playback_FL". The size check comes before the subtraction,
        // which would wrap round on a line shorter than the suffix.
        if (line.compare(0, node.size() + 1, node + ":") == 0 && line.size() > suffix.size() &&
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) {
            return true;
        }
    }
    return false;
}

// Whether pw-link -l's `text` lists the link output -> input: it names each
// port, then its links below it, "  |-> PEER" for an output port's.
bool ListsLink(const std::string &text, const std::string &output, const std::string &input)
{
    std::istringstream lines(text);
    std::string port;
    for (std::string line; std::getline(lines, line);) {
        // Indented lines belong to the port read last. An input port's "  |<- PEER" lines are
        // passed over here too, but match nothing below, so a link is recognised from its output
        // side.
        if (line.compare(0, 3, "  |") != 0) {
            port = line;
        } else if (port == output && line == "  |-> " + input) {
            return true;
        }
    }
    return false;
}

} // namespace

// The name is fixed in the initializer list because both the server's command line and
// ClientEnvironment() need it in the body.
JackServer::JackServer(const std::string &workDir) : name_(UniqueName("vemo-jack"))
{
    // 256-frame periods keep the dummy backend's pace true; much shorter
    // ones make it run slow.
    server_ = std::make_unique<BoundedProcess>(ProcessOptions{
        {JACKD_PROGRAM, "-r", "-n", name_, "-d", "dummy", "-r", "48000", "-p", "256"},
        {"JACK_NO_AUDIO_RESERVATION=1"},
        workDir + "/jackd.log",
        "",
        kServerLimitSeconds});
    // jack_wait gives up by itself after 10 s; the outer limit of 15 s leaves it room to report
    // that through its exit status before timeout(1) steps in.
    ready_ = RunToEnd({{JACK_WAIT_PROGRAM, "-s", name_, "-w", "-t", "10"},
                       ClientEnvironment(),
                       workDir + "/jack_wait.log",
                       "",
                       15}) == 0;
}

std::vector<std::string> JackServer::ClientEnvironment() const
{
    return {"JACK_DEFAULT_SERVER=" + name_, "JACK_NO_START_SERVER=1"};
}

PipeWireSession::PipeWireSession(const std::string &workDir, const std::vector<std::string> &dropIns,
                                 const std::vector<std::string> &daemonEnvironment)
    : workDir_(workDir)
{
    runtimeDir_ = PrivateRuntimeDir();
    // The object stays usable but not ready: no process is started, and the destructor has nothing
    // to stop or remove.
    if (runtimeDir_.empty()) {
        return;
    }
    const std::string configDir = workDir + "/config/pipewire/pipewire.conf.d";
    std::filesystem::create_directories(configDir);
    std::filesystem::create_directories(workDir + "/state");
    for (size_t i = 0; i < dropIns.size(); ++i) {
        // Numbers from 10 up make the order of the names that of the list: "10-", "11-" and so on.
        // This holds for 90 fragments, as "100-" would sort before "11-".
        WriteFile(configDir + "/" + std::to_string(10 + i) + "-vemo-test.conf", dropIns[i]);
    }

    std::vector<std::string> environment = ClientEnvironment();
    // Configuration and state folders are set for the daemon's side alone, so that WirePlumber
    // neither reads nor changes the choices saved in the user's home.
    environment.push_back("XDG_CONFIG_HOME=" + workDir + "/config");
    environment.push_back("XDG_STATE_HOME=" + workDir + "/state");
    environment.insert(environment.end(), daemonEnvironment.begin(), daemonEnvironment.end());
    // dbus-run-session keeps its bus for as long as the script runs, and the script is given the
    // two programs to start as its arguments.
    session_ = std::make_unique<BoundedProcess>(ProcessOptions{
        {DBUS_RUN_SESSION_PROGRAM, "--", "/bin/sh", PIPEWIRE_SESSION_SCRIPT, PIPEWIRE_PROGRAM, WIREPLUMBER_PROGRAM},
        environment,
        workDir + "/pipewire.log",
        "",
        kServerLimitSeconds});

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!ready_ && std::chrono::steady_clock::now() < deadline) {
        // The exit status is not looked at: a daemon that does not answer yet simply leaves the
        // searched name out of the output. One try may take 5 s, so the loop can run somewhat past
        // its 15 s.
        RunToEnd({{PW_METADATA_PROGRAM}, ClientEnvironment(), workDir + "/metadata.txt", workDir + "/metadata.err", 5});
        ready_ = ReadFile(workDir + "/metadata.txt").find("default.audio.sink") != std::string::npos;
        if (!ready_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

PipeWireSession::~PipeWireSession()
{
    // Members are destroyed only after this body, so the session is ended by hand first; otherwise
    // the folder would be removed under a daemon still using its socket.
    session_.reset();
    RemoveRuntimeDir(runtimeDir_);
}

bool PipeWireSession::WaitForLinkFrom(const std::string &port) const
{
    // pw-link -l lists each port with its links below it: "PORT\n  |-> PEER".
    return PollFor(10, [&] {
        RunToEnd({{PW_LINK_PROGRAM, "-l"}, ClientEnvironment(), workDir_ + "/links.txt", workDir_ + "/links.err", 5});
        // The port's name must run straight into a link line, so a port that is listed without
        // links does not count.
        return ReadFile(workDir_ + "/links.txt").find(port + "\n  |-> ") != std::string::npos;
    });
}

std::vector<std::string> PipeWireSession::ClientEnvironment() const
{
    return {"XDG_RUNTIME_DIR=" + runtimeDir_, "PIPEWIRE_RUNTIME_DIR=" + runtimeDir_};
}

// Builds the whole configuration as text, starts the daemon on it, then polls until the ports of
// the null sink can be listed. Without a runtime folder it returns early, with no daemon and
// Ready() false.
HeadlessPipeWire::HeadlessPipeWire(const std::string &workDir, const HeadlessPipeWireOptions &options)
    : workDir_(workDir), coreName_(UniqueName("vemo-pw")), rateHz_(options.rateHz)
{
    runtimeDir_ = PrivateRuntimeDir();
    if (runtimeDir_.empty()) {
        return;
    }
    // The daemon reads this folder alone: no configuration of the machine's
    // or the user's comes between.
    const std::string configDir = workDir + "/daemon-config";
    std::filesystem::create_directories(configDir + "/pipewire.conf.d");
    // The same number serves as default, minimum and maximum, so no client's latency request can
    // change the cycle: 1024 frames at 48000 Hz stay 21.3 ms.
    const std::string quantum = std::to_string(options.quantumFrames);
    const std::string rate = std::to_string(options.rateHz);
    std::string config = "context.properties = {\n"
                         "    core.daemon = true\n"
                         "    core.name = \"" + coreName_ + "\"\n"
                         "    support.dbus = false\n"
                         "    log.level = 2\n"
                         "    default.clock.rate = " + rate + "\n"
                         "    default.clock.allowed-rates = [ " + rate + " ]\n"
                         "    default.clock.quantum = " + quantum + "\n"
                         "    default.clock.min-quantum = " + quantum + "\n"
                         "    default.clock.max-quantum = " + quantum + "\n"
                         "}\n"
                         "context.spa-libs = {\n"
                         "    audio.convert.* = audioconvert/libspa-audioconvert\n"
                         "    support.* = support/libspa-support\n"
                         "}\n"
                         // Without the access module a client waits for ever
                         // for the permissions it would grant.
                         "context.modules = [\n"
                         "    { name = libpipewire-module-protocol-native }\n"
                         "    { name = libpipewire-module-metadata }\n"
                         "    { name = libpipewire-module-spa-node-factory }\n"
                         "    { name = libpipewire-module-client-node }\n"
                         "    { name = libpipewire-module-access }\n"
                         "    { name = libpipewire-module-adapter }\n"
                         "    { name = libpipewire-module-link-factory }\n"
                         "]\n"
                         "context.objects = [\n"
                         "    { factory = spa-node-factory\n"
                         "        args = { factory.name = support.node.driver node.name = Dummy-Driver\n"
                         "                 node.group = pipewire.dummy priority.driver = 20000 } }\n";
    if (!options.sinkName.empty()) {
        // No session manager gives the sink its ports: the adapter does,
        // in DSP mode, with a monitor port per channel.
        config += "    { factory = adapter\n"
                  "        args = { factory.name = support.null-audio-sink node.name = \"" + options.sinkName + "\"\n"
                  "                 media.class = Audio/Sink audio.rate = " + rate + "\n"
                  "                 audio.position = [ " + WordList(options.sinkPositions) + " ]\n"
                  "                 adapter.auto-port-config = { mode = dsp monitor = true position = preserve } } }\n";
    }
    // Closes the context.objects list opened in the text above; the optional sink has to be added
    // before this.
    config += "]\n";
    WriteFile(configDir + "/pipewire.conf", config);
    for (size_t i = 0; i < options.dropIns.size(); ++i) {
        WriteFile(configDir + "/pipewire.conf.d/" + std::to_string(10 + i) + "-vemo-test.conf", options.dropIns[i]);
    }

    // ClientEnvironment() is not used here: its PIPEWIRE_REMOTE tells clients which core to
    // connect to, while the daemon is the core and takes its name from the configuration.
    std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + runtimeDir_, "PIPEWIRE_RUNTIME_DIR=" + runtimeDir_,
                                            "PIPEWIRE_CONFIG_DIR=" + configDir};
    environment.insert(environment.end(), options.daemonEnvironment.begin(), options.daemonEnvironment.end());
    daemon_ = std::make_unique<BoundedProcess>(
        ProcessOptions{{PIPEWIRE_PROGRAM}, environment, workDir + "/pipewire.log", "", kServerLimitSeconds});

    ready_ = PollFor(15, [&] {
        // A failing pw-link means that the daemon does not accept connections yet. Only after that
        // are the ports worth reading, because the sink may appear later than the socket.
        if (RunTool({PW_LINK_PROGRAM, "-io"}, "ports") != 0) {
            return false;
        }
        const std::string ports = ReadFile(workDir_ + "/ports.txt");
        for (const auto &position : options.sinkPositions) {
            if (!options.sinkName.empty() && !ListsPort(ports, options.sinkName, position)) {
                return false;
            }
        }
        return true;
    });
}

HeadlessPipeWire::~HeadlessPipeWire()
{
    // Stopped before its runtime folder goes, as in PipeWireSession.
    daemon_.reset();
    RemoveRuntimeDir(runtimeDir_);
}

std::vector<std::string> HeadlessPipeWire::ClientEnvironment() const
{
    // The core name picks this daemon's socket in the runtime folder. The client-config folder is
    // not created by this class, so the user's own settings are not found through it.
    return {"XDG_RUNTIME_DIR=" + runtimeDir_, "PIPEWIRE_RUNTIME_DIR=" + runtimeDir_, "PIPEWIRE_REMOTE=" + coreName_,
            "XDG_CONFIG_HOME=" + workDir_ + "/client-config"};
}

// `name` picks the output files, so calls that share a name share them too; read the text before
// the next such call. A tool that hangs is ended after 10 s and gives 124.
int HeadlessPipeWire::RunTool(const std::vector<std::string> &argv, const std::string &name) const
{
    return RunToEnd({argv, ClientEnvironment(), workDir_ + "/" + name + ".txt", workDir_ + "/" + name + ".err", 10});
}

// Returns as soon as the process is started, without waiting for its nodes; ConfigureDspPorts or
// WaitForPort does that. The caller owns the process and must keep the pointer for as long as the
// nodes are needed.
std::unique_ptr<BoundedProcess> HeadlessPipeWire::StartModules(const std::string &name, const std::string &modules,
                                                               const std::vector<std::string> &environment) const
{
    const std::string config = workDir_ + "/" + name + ".conf";
    // `modules` goes in unchanged, so it must be valid configuration text. It comes last because
    // the modules before it provide the connection to the daemon and the stream nodes that it
    // builds on.
    WriteFile(config, "context.spa-libs = {\n"
                      "    audio.convert.* = audioconvert/libspa-audioconvert\n"
                      "    support.* = support/libspa-support\n"
                      "}\n"
                      "context.modules = [\n"
                      "    { name = libpipewire-module-protocol-native }\n"
                      "    { name = libpipewire-module-client-node }\n"
                      "    { name = libpipewire-module-adapter }\n" +
                          modules + "\n]\n");
    std::vector<std::string> env = ClientEnvironment();
    env.insert(env.end(), environment.begin(), environment.end());
    return std::make_unique<BoundedProcess>(
        ProcessOptions{{PIPEWIRE_PROGRAM, "-c", config}, env, workDir_ + "/" + name + ".log", "", kServerLimitSeconds});
}

bool HeadlessPipeWire::ConfigureDspPorts(const std::string &node, PortDirection direction,
                                         const std::vector<std::string> &positions) const
{
    const bool input = direction == PortDirection::kInput;
    std::string quoted;
    for (const auto &position : positions) {
        // Builds the inside of a JSON array: FL and FR become "FL", "FR" with their quotes. The
        // channel count below comes from the same list, so the two agree.
        quoted += (quoted.empty() ? "\"" : ", \"") + position + "\"";
    }
    const std::string config = std::string("{ \"direction\": \"") + (input ? "Input" : "Output") +
                               "\", \"mode\": \"dsp\", \"format\": { \"mediaType\": \"audio\", "
                               "\"mediaSubtype\": \"raw\", \"format\": \"F32P\", \"rate\": " + std::to_string(rateHz_) +
                               ", \"channels\": " + std::to_string(positions.size()) + ", \"position\": [ " + quoted + " ] } }";
    // pw-cli says so, but exits with 0, when the node is not there yet.
    return PollFor(10, [&] {
        // Two waits are nested: the outer repeats set-param until the node is known, the inner
        // gives the ports 2 s to appear. If they do not, the parameter is sent again while the
        // outer 10 s last.
        RunTool({PW_CLI_PROGRAM, "set-param", node, "PortConfig", config}, "port-config");
        return ReadFile(workDir_ + "/port-config.err").find("unknown global") == std::string::npos &&
               PollFor(2, [&] {
                   // Only the requested direction is listed, so a sink's monitor outputs, which
                   // end in the same positions, cannot pass for its inputs.
                   RunTool({PW_LINK_PROGRAM, input ? "-i" : "-o"}, "ports");
                   const std::string ports = ReadFile(workDir_ + "/ports.txt");
                   for (const auto &position : positions) {
                       if (!ListsPort(ports, node, position)) {
                           return false;
                       }
                   }
                   return true;
               });
    });
}

bool HeadlessPipeWire::WaitForPort(const std::string &port) const
{
    return PollFor(10, [&] {
        RunTool({PW_LINK_PROGRAM, "-io"}, "ports");
        std::istringstream lines(ReadFile(workDir_ + "/ports.txt"));
        for (std::string line; std::getline(lines, line);) {
            // The whole line is compared, so waiting for "chain:output_F" is not satisfied by
            // "chain:output_FL".
            if (line == port) {
                return true;
            }
        }
        return false;
    });
}

bool HeadlessPipeWire::Link(const std::string &output, const std::string &input) const
{
    // A single try without waiting: both ports must already be there, or pw-link fails and the
    // result is false.
    return RunTool({PW_LINK_PROGRAM, output, input}, "link") == 0;
}

std::string HeadlessPipeWire::Links() const
{
    RunTool({PW_LINK_PROGRAM, "-l"}, "links");
    return ReadFile(workDir_ + "/links.txt");
}

bool HeadlessPipeWire::WaitForLink(const std::string &output, const std::string &input, bool present) const
{
    // Each question runs pw-link afresh. With `present` false, a listing that lacks the port
    // altogether counts as gone too, as when its node has ended.
    return PollFor(10, [&] { return ListsLink(Links(), output, input) == present; });
}

std::string FilterChainModule(const std::string &captureName, const std::string &playbackName,
                              const std::vector<std::string> &positions, const std::string &graph)
{
    // Returns text and starts nothing. Names and graph are inserted without escaping, so a quote
    // in a name would break the configuration. The positions {"FL", "FR"} give 2 channels and [ FL
    // FR ]. The passive playback node does not by itself keep the nodes it is linked to running.
    return "{ name = libpipewire-module-filter-chain\n"
           "    args = {\n"
           "        node.description = \"" + captureName + "\"\n"
           "        audio.channels = " + std::to_string(positions.size()) + "\n"
           "        audio.position = [ " + WordList(positions) + " ]\n"
           "        filter.graph = { " + graph + " }\n"
           "        capture.props = { node.name = \"" + captureName + "\" media.class = Audio/Sink }\n"
           "        playback.props = { node.name = \"" + playbackName + "\" node.passive = true }\n"
           "    }\n"
           "}";
}

} // namespace vemo_test
