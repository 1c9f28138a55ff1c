// Headless sound servers for the real-time tests, each private to one test:
// a JACK server on its dummy backend (the clocked sink the chains play
// into) and a PipeWire daemon with WirePlumber on a session bus of their
// own. Both end with the object, or with the test process.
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

} // namespace vemo_test

#endif
