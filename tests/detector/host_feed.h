// A host feeding a detector in the detector suites, and the detection
// lines they expect of it.
#ifndef VEMO_TESTS_DETECTOR_HOST_FEED_H
#define VEMO_TESTS_DETECTOR_HOST_FEED_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "detector_test_support.h"
#include "log_capture.h"
#include "virtual_clock.h"

namespace vemo_test {

// The line the library logs for a burst of `tag`: "Time=" then the peak's
// time of day and offset, "08:00:02.000+3.50".
inline std::string DetectionLineText(const std::string &tag, const std::string &peak)
{
    return "CheckAudioData: find latency measurement signal in " + tag + ", Time=" + peak;
}

// A host handing buffers of one configuration to a detector through
// CheckMockedPcmData, the analysis path every caller takes. Buffer k is
// dated at second k of the virtual clock (08:00:00 + k s, as logged), so a
// line's time names the buffer that held its peak and its offset the frame.
// Tests read what was detected off these lines, not off the detector's
// state, so that they hold however the detector keeps it.
class HostFeed {
public:
    HostFeed(const char *tag, const ADMAudioConfig &cfg) : adm_(tag), cfg_(cfg) {}

    // Analyses the buffer; the lines this call logged.
    std::vector<std::string> Feed(const Frames &frames) { return FeedBytes(frames.samples.data(), frames.Bytes()); }
    std::vector<std::string> FeedBytes(const void *data, uint64_t bytes)
    {
        clock_.Set(buffers_++, 0);
        const size_t before = log_.Count();
        adm_.CheckMockedPcmData(cfg_, data, bytes);
        const std::vector<std::string> lines = log_.Messages();
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
    }
    // Quiet buffers of one frame until a line is logged: how many it took,
    // or 0 when none came within `most`. All-zero bytes: silence in every
    // format but u8.
    uint32_t QuietFramesUntilLine(uint32_t most)
    {
        const std::vector<uint8_t> quiet(cfg_.channels * ADMBytesPerSample(cfg_.format), 0);
        for (uint32_t n = 1; n <= most; ++n) {
            if (!FeedBytes(quiet.data(), quiet.size()).empty()) {
                return n;
            }
        }
        return 0;
    }
    // The configuration of the buffers from here on.
    void UseConfig(const ADMAudioConfig &cfg) { cfg_ = cfg; }
    std::vector<std::string> Lines() const { return log_.Messages(); }
    AdmAudioDelayMeasurement::AudioDelayMeasurement &Detector() { return adm_; }
    virtual_host::VirtualClock &Clock() { return clock_; }

private:
    virtual_host::VirtualClock clock_;
    virtual_host::LogCapture log_;
    AdmAudioDelayMeasurement::AudioDelayMeasurement adm_;
    ADMAudioConfig cfg_;
    int64_t buffers_ = 0;
};

} // namespace vemo_test

#endif
