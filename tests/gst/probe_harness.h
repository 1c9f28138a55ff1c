// An admprobe under GstHarness, and the signals the tests push through it.
// probe_test.h has the fixture the plugin's own tests share.
#ifndef VEMO_TESTS_GST_PROBE_HARNESS_H
#define VEMO_TESTS_GST_PROBE_HARNESS_H

#include <gst/audio/audio.h>
#include <gst/check/gstharness.h>

#include <cstdint>
#include <string>
#include <vector>

#include "detection_line.h"
#include "stream_time.h"

namespace vemo_test {

// Initialises GStreamer once, with a registry of the build's own, and loads
// the plugin from the build tree.
void LoadAdmProbePlugin();

// An element running in a harness: started on construction with its
// properties (and, if given, posting to `bus` from its start on), stopped
// on destruction or Stop().
class ProbeHarness {
public:
    ProbeHarness(int32_t ioHandle, const std::string &stage, bool enabled = true, GstBus *bus = nullptr);
    ~ProbeHarness();
    ProbeHarness(const ProbeHarness &) = delete;
    ProbeHarness &operator=(const ProbeHarness &) = delete;

    GstElement *Element() const { return harness_->element; }
    GstHarness *Harness() const { return harness_; }
    void SetCaps(const std::string &caps);
    // Pushes the bytes as one buffer; the output buffer is dropped.
    GstFlowReturn Push(const std::vector<uint8_t> &bytes);
    void Stop();

private:
    GstHarness *harness_;
};

// A source signal: silence with a triangle burst (peak 24000) around each
// peak frame, the same in every channel.
std::vector<int16_t> BurstSignal(int64_t firstFrame, uint32_t frames, uint32_t channels,
                                 const std::vector<int64_t> &peakFrames);

// The samples written as GStreamer's own packing of `format` writes them.
std::vector<uint8_t> Encode(GstAudioFormat format, const std::vector<int16_t> &samples);

// "audio/x-raw,format=...,layout=interleaved,rate=...,channels=..."
std::string RawCaps(GstAudioFormat format, uint32_t rateHz, uint32_t channels);

// The detection lines of `tag` among `messages`, and the offset a line's
// time ends with ("+3.33").
std::vector<DetectionLine> LinesOf(const std::vector<std::string> &messages, const std::string &tag);
std::string OffsetOf(const DetectionLine &line);

} // namespace vemo_test

#endif
