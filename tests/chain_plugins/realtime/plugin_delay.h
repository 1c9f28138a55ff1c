// What another LADSPA plugin says of itself and what it does, found by
// running it as a host does outside real time: the latency it reports on
// its "latency" output port, and how many frames later a click comes out.
#ifndef VEMO_TESTS_CHAIN_PLUGINS_PLUGIN_DELAY_H
#define VEMO_TESTS_CHAIN_PLUGINS_PLUGIN_DELAY_H

#include <string>

namespace vemo_test {

struct PluginDelay {
    bool ran = false;          // the plugin was found, instantiated and run
    double reportedFrames = 0; // its latency port after running
    long shiftFrames = -1;     // where the click's largest sample came out, less where it went in
};

// Instantiates `label` of the module `path` at `rateHz` with every control
// at its default, and runs a click through its first audio input in blocks
// of 480 frames.
PluginDelay MeasurePluginDelay(const std::string &path, const std::string &label, unsigned long rateHz);

} // namespace vemo_test

#endif
