// A probe loaded from the build's modules with dlopen and driven as its host
// drives it: the LADSPA form through ladspa_descriptor, the LV2 form through
// lv2_descriptor with the features a host gives (a URID map, its log, and
// bufsz:maxBlockLength through options where the test says it).
#ifndef VEMO_TESTS_CHAIN_PLUGINS_HOSTED_PROBE_H
#define VEMO_TESTS_CHAIN_PLUGINS_HOSTED_PROBE_H

#include <ladspa.h>
#include <lv2/core/lv2.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vemo_test {

enum class Form { kLadspa, kLv2 };

const char *FormName(Form form);

struct ProbeOptions {
    Form form = Form::kLadspa;
    int channels = 1;
    double rateHz = 48000;
    uint32_t maxBlockFrames = 0;  // given to the LV2 form as bufsz:maxBlockLength; 0: not given
};

class HostedProbe {
public:
    // Instantiates; Valid() says whether the plugin gave an instance.
    explicit HostedProbe(const ProbeOptions &options);
    ~HostedProbe();  // cleanup, and deactivate first where the test left it active
    HostedProbe(const HostedProbe &) = delete;
    HostedProbe &operator=(const HostedProbe &) = delete;

    bool Valid() const { return instance_ != nullptr; }
    int Channels() const { return options_.channels; }

    // The audio ports: channel `c` of the inputs, of the outputs.
    void ConnectInput(int c, float *data);
    void ConnectOutput(int c, float *data);
    // The control ports read the values set here at every run.
    void SetHandle(float value) { handle_ = value; }
    void SetStage(float value) { stage_ = value; }
    // Leaves the control ports unconnected until the next Connect call.
    void DisconnectControls();
    void ConnectControls();

    void Activate();
    void Run(size_t frames);
    void Deactivate();
    // Cleanup without the deactivation LADSPA and LV2 ask of hosts.
    void CleanupWithoutDeactivating();

    // What the probe said so far (its log or standard error), one line each; cleared.
    std::vector<std::string> TakeMessages();

private:
    struct Lv2Host;
    // One of the calls both forms have (activate, deactivate, cleanup), on
    // the instance, collecting what the probe says.
    void Call(void (*LADSPA_Descriptor::*ladspa)(LADSPA_Handle), void (*LV2_Descriptor::*lv2)(LV2_Handle));
    void Cleanup();
    void Connect(uint32_t port, void *data);
    template <typename F>
    void Saying(F &&call);

    ProbeOptions options_;
    // The LADSPA form's, looked up once: a run allocates nothing of the test's.
    const LADSPA_Descriptor *ladspa_ = nullptr;
    void *instance_ = nullptr;
    bool active_ = false;
    float handle_ = 0;
    float stage_ = 1;
    std::unique_ptr<Lv2Host> lv2_;
    std::vector<std::string> messages_;
};

// Runs the interleaved frames through the probe in blocks of `blockFrames`
// (the last one shorter), with separate input and output buffers, calling
// `beforeBlock` with each block's first frame; the interleaved output.
std::vector<float> RunInBlocks(HostedProbe &probe, const std::vector<float> &interleaved, size_t blockFrames,
                               const std::function<void(size_t firstFrame)> &beforeBlock = {});

} // namespace vemo_test

#endif
