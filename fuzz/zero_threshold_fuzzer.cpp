// The zero-threshold parameter's text, as any host configuration could set
// it, through the parameter store and a detector's set-up. Whatever the text,
// the threshold is the text's leading decimal integer clamped to [1, 32767].
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vemoadm/audio_delay_measurement.h"
#include "fuzz_check.h"
#include "property.h"

namespace {

constexpr const char *kThresholdKey = "audio.latencymeas.zerothreshold";

// strtoll saturates on overflow and skips the same blanks and sign, so it
// serves as the independent reading of the text.
int64_t ExpectedThreshold(const char *text)
{
    const long long value = std::strtoll(text, nullptr, 10);
    if (value < 1) {
        return 1;
    }
    return value > INT16_MAX ? INT16_MAX : value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    property_set(kThresholdKey, text.c_str());
    // What the detector reads: the value as the store hands it out, cut to
    // the parameter buffer.
    char stored[PROPERTY_VALUE_MAX] = {};
    property_get(kThresholdKey, stored, "0");

    AdmAudioDelayMeasurement::AudioDelayMeasurement adm("handle=0:fuzz");
    VEMO_FUZZ_CHECK(adm.SetAgent(ADMAudioConfig{1, 48000, 1}, 2) == 0);
    const int16_t threshold = adm.GetDetector().zeroThreshold;
    VEMO_FUZZ_CHECK(threshold >= 1 && threshold <= INT16_MAX);
    VEMO_FUZZ_CHECK(threshold == ExpectedThreshold(stored));
    property_set(kThresholdKey, nullptr);
    return 0;
}
