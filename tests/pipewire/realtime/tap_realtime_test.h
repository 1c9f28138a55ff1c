// A real-time test of the PipeWire tap: a headless daemon of the test's
// own, nodes to measure (filter chains, loopbacks, players) put together
// by the test as a session manager would, and the tap measuring them, its
// log and its lines read back with admtool.
#ifndef VEMO_TESTS_PIPEWIRE_TAP_REALTIME_TEST_H
#define VEMO_TESTS_PIPEWIRE_TAP_REALTIME_TEST_H

#include <memory>
#include <string>
#include <vector>

#include "realtime_test.h"
#include "sound_servers.h"

namespace vemo_test {

class PipeWireTapTest : public RealtimeTest {
protected:
    void TearDown() override;

    void StartPipeWire(const HeadlessPipeWireOptions &options = {});
    // PipeWire's builtin delay at `delaySeconds` between the nodes
    // NAME-in (its playback_POS ports) and NAME-out (output_POS), which
    // plays into the null sink.
    void StartDelayChain(const std::string &name, double delaySeconds, const std::vector<std::string> &positions);
    // pw-loopback of one channel `delaySeconds` late, from LB-in's
    // playback_MONO to LB-out's output_MONO, which plays into the sink.
    void StartLoopback(double delaySeconds);
    // vemoadm-pw-tap with `arguments`: detections in adm.log, its lines in
    // tap.out, its messages in tap.err.
    void StartTap(const std::vector<std::string> &arguments);
    // SIGTERM to the tap: its exit status.
    int StopTap();
    // pw-play of `file` with ports at `positions`, linked each to the input
    // port of the same place in `inputs`, to its end.
    void Play(const std::string &file, const std::vector<std::string> &positions, const std::vector<std::string> &inputs);
    // Waits up to 10 s for the tap to read `target` ("node:port").
    bool WaitForTapLink(const std::string &target, const std::string &tapPort) const;
    // Waits up to 10 s for the tap to say `text` on standard error.
    bool WaitForTapMessage(const std::string &text) const;

    std::unique_ptr<HeadlessPipeWire> pipewire_;

private:
    std::vector<std::unique_ptr<BoundedProcess>> nodes_;
    std::unique_ptr<BoundedProcess> tap_;
    int plays_ = 0;
};

} // namespace vemo_test

#endif
