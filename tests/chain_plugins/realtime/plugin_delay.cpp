/*
 * Runs one LADSPA plugin inside the test process, faster than real time, to learn how far it
 * shifts a click and what latency it reports. MeasurePluginDelay finds the plugin by label, sets
 * its controls to the defaults DefaultValue works out, and feeds it a second of silence holding
 * one click. The loudest output sample is taken as the click's new place. Every port is connected
 * before the first run, and ran is set only once the whole signal has passed.
 */
#include "plugin_delay.h"

#include <dlfcn.h>
#include <ladspa.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vemo_test {
namespace {

// The default a LADSPA host gives a control port from its hints.
float DefaultValue(const LADSPA_PortRangeHint &hint, unsigned long rateHz)
{
    const int h = hint.HintDescriptor;
    // With this hint the bounds are fractions of the sample rate: 0.5 at 48000 Hz means 24000.
    const float scale = LADSPA_IS_HINT_SAMPLE_RATE(h) ? static_cast<float>(rateHz) : 1.0f;
    const float low = hint.LowerBound * scale;
    const float high = hint.UpperBound * scale;
    // From 100 to 10000, a lowWeight of 0.75 gives 2575 linearly but about 316 logarithmically. A
    // logarithm needs both bounds above zero, so other ranges fall back to the linear mean.
    const auto between = [&](float lowWeight) {
        if (LADSPA_IS_HINT_LOGARITHMIC(h) && low > 0 && high > 0) {
            return std::exp(std::log(low) * lowWeight + std::log(high) * (1 - lowWeight));
        }
        return low * lowWeight + high * (1 - lowWeight);
    };
    float value = 0;
    switch (h & LADSPA_HINT_DEFAULT_MASK) {
    case LADSPA_HINT_DEFAULT_MINIMUM: value = low; break;
    case LADSPA_HINT_DEFAULT_LOW: value = between(0.75f); break;
    case LADSPA_HINT_DEFAULT_MIDDLE: value = between(0.5f); break;
    case LADSPA_HINT_DEFAULT_HIGH: value = between(0.25f); break;
    case LADSPA_HINT_DEFAULT_MAXIMUM: value = high; break;
    case LADSPA_HINT_DEFAULT_1: value = 1; break;
    case LADSPA_HINT_DEFAULT_100: value = 100; break;
    case LADSPA_HINT_DEFAULT_440: value = 440; break;
    default: value = 0; break;
    }
    return LADSPA_IS_HINT_INTEGER(h) ? std::round(value) : value;
}

} // namespace

PluginDelay MeasurePluginDelay(const std::string &path, const std::string &label, unsigned long rateHz)
{
    PluginDelay result;
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry =
        module == nullptr ? nullptr : reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(module, "ladspa_descriptor"));
    const LADSPA_Descriptor *d = nullptr;
    for (unsigned long i = 0; entry != nullptr && entry(i) != nullptr; ++i) {
        if (label == entry(i)->Label) {
            d = entry(i);
        }
    }
    // A module that does not load, a missing entry point, an unknown label and a failed
    // instantiation all end in the return below.
    LADSPA_Handle instance = d == nullptr ? nullptr : d->instantiate(d, rateHz);
    if (instance == nullptr) {
        return result;
    }
    constexpr size_t kBlock = 480;
    const size_t frames = rateHz;         // a second
    const size_t clickFrame = rateHz / 3; // well after any start-up
    // The plugin keeps pointers into these vectors, so they must not be resized while the instance
    // lives.
    std::vector<float> controls(d->PortCount);
    std::vector<std::vector<float>> audio(d->PortCount, std::vector<float>(frames, 0.0f));
    long input = -1;
    long output = -1;
    long latency = -1;
    for (unsigned long p = 0; p < d->PortCount; ++p) {
        const int port = d->PortDescriptors[p];
        if (LADSPA_IS_PORT_CONTROL(port)) {
            controls[p] = DefaultValue(d->PortRangeHints[p], rateHz);
            // Output controls are connected as well: the plugin writes its latency into
            // controls[p] during run.
            d->connect_port(instance, p, &controls[p]);
            if (LADSPA_IS_PORT_OUTPUT(port) && std::strcmp(d->PortNames[p], "latency") == 0) {
                latency = static_cast<long>(p);
            }
        } else if (LADSPA_IS_PORT_INPUT(port) && input < 0) {
            input = static_cast<long>(p);
        } else if (LADSPA_IS_PORT_OUTPUT(port) && output < 0) {
            output = static_cast<long>(p);
        }
    }
    if (input < 0 || output < 0 || latency < 0) {
        d->cleanup(instance);
        return result;
    }
    audio[static_cast<size_t>(input)][clickFrame] = 0.5f;
    if (d->activate != nullptr) {
        d->activate(instance);
    }
    for (size_t first = 0; first < frames; first += kBlock) {
        // Audio ports move on with each block, while the controls stay where they were connected.
        for (unsigned long p = 0; p < d->PortCount; ++p) {
            if (LADSPA_IS_PORT_AUDIO(d->PortDescriptors[p])) {
                d->connect_port(instance, p, audio[p].data() + first);
            }
        }
        // At 44100 Hz, 91 full blocks leave a last one of 420 frames.
        d->run(instance, std::min(kBlock, frames - first));
    }
    if (d->deactivate != nullptr) {
        d->deactivate(instance);
    }
    d->cleanup(instance);
    const auto &out = audio[static_cast<size_t>(output)];
    size_t peak = 0;
    for (size_t i = 0; i < frames; ++i) {
        // The strict comparison keeps the first of equal peaks. A click sent at 16000 and found at
        // 16128 is a shift of 128 frames.
        if (std::fabs(out[i]) > std::fabs(out[peak])) {
            peak = i;
        }
    }
    result.ran = true;
    result.reportedFrames = controls[static_cast<size_t>(latency)];
    result.shiftFrames = static_cast<long>(peak) - static_cast<long>(clickFrame);
    return result;
}

} // namespace vemo_test
