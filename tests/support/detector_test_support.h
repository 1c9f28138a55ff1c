// Small builders shared by the detector suites.
#ifndef VEMO_TESTS_DETECTOR_TEST_SUPPORT_H
#define VEMO_TESTS_DETECTOR_TEST_SUPPORT_H

#include <cstdint>
#include <vector>

#include "vemoadm/audio_delay_measurement.h"
#include "property.h"

namespace vemo_test {

constexpr const char *kThresholdKey = "audio.latencymeas.zerothreshold";

// Sets the zero-threshold parameter for one test and unsets it afterwards.
class ThresholdParameter {
public:
    explicit ThresholdParameter(const char *text) { property_set(kThresholdKey, text); }
    ~ThresholdParameter() { property_set(kThresholdKey, nullptr); }
    ThresholdParameter(const ThresholdParameter &) = delete;
    ThresholdParameter &operator=(const ThresholdParameter &) = delete;
};

// Interleaved 16-bit frames, silent unless set.
struct Frames {
    Frames(uint32_t frames, uint32_t channelCount) : channels(channelCount), samples(size_t{frames} * channelCount, 0) {}
    Frames &Set(uint32_t frame, std::vector<int16_t> values)
    {
        for (uint32_t c = 0; c < channels; ++c) {
            samples[size_t{frame} * channels + c] = values[c];
        }
        return *this;
    }
    uint32_t FrameCount() const { return static_cast<uint32_t>(samples.size() / channels); }
    uint64_t Bytes() const { return samples.size() * sizeof(int16_t); }
    uint32_t channels;
    std::vector<int16_t> samples;
};

inline ADMAudioConfig Pcm16(uint64_t channels, uint64_t rateHz)
{
    return ADMAudioConfig{channels, rateHz, ADM_FORMAT_S16};
}

// Runs peak detection on the detector's own state, as buffer analysis does.
inline bool Detect(AdmAudioDelayMeasurement::AudioDelayMeasurement &adm, const Frames &frames)
{
    return adm.DetectPeakSignal(adm.GetDetector(), frames.samples.data(), frames.FrameCount());
}

} // namespace vemo_test

#endif
