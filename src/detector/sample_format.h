// The host sample formats the detector accepts, and how wide their samples are.
#ifndef VEMO_ADM_SAMPLE_FORMAT_H
#define VEMO_ADM_SAMPLE_FORMAT_H

#include <cstdint>

#include "vemoadm/vemo_adm.h"

namespace AdmAudioDelayMeasurement {

// Signed 16-bit PCM: the form the detector scans.
constexpr int32_t kFormatPcm16 = ADM_FORMAT_S16;
// All bits set: the host's mark for "no valid format".
constexpr int32_t kFormatInvalid = ADM_FORMAT_INVALID;

struct SampleFormatWidth {
    int32_t format;
    uint32_t bytesPerSample;
};

#define VEMO_ADM_FORMAT_WIDTH(code) SampleFormatWidth{code, ADMBytesPerSample(code)}
inline constexpr SampleFormatWidth kSampleFormats[] = {
    VEMO_ADM_FORMAT_WIDTH(ADM_FORMAT_S16),          VEMO_ADM_FORMAT_WIDTH(ADM_FORMAT_U8),
    VEMO_ADM_FORMAT_WIDTH(ADM_FORMAT_S32),          VEMO_ADM_FORMAT_WIDTH(ADM_FORMAT_Q8_24),
    VEMO_ADM_FORMAT_WIDTH(ADM_FORMAT_F32),          VEMO_ADM_FORMAT_WIDTH(ADM_FORMAT_S24_PACKED),
    VEMO_ADM_FORMAT_WIDTH(ADM_FORMAT_IEC61937),     VEMO_ADM_FORMAT_WIDTH(ADM_FORMAT_ALT_S16),
    VEMO_ADM_FORMAT_WIDTH(ADM_FORMAT_ALT_S24_PACKED), VEMO_ADM_FORMAT_WIDTH(ADM_FORMAT_ALT_S32),
    VEMO_ADM_FORMAT_WIDTH(ADM_FORMAT_ALT_F32),
};
#undef VEMO_ADM_FORMAT_WIDTH

// Bytes per sample of `format`, or 0 when the format is not accepted.
constexpr uint32_t BytesPerSample(int32_t format) { return ADMBytesPerSample(format); }

// The largest buffer the detector analyses.
constexpr uint64_t kMaxBufferBytes = ADM_MAX_BUFFER_BYTES;

constexpr uint32_t NarrowestSampleBytes()
{
    uint32_t narrowest = kSampleFormats[0].bytesPerSample;
    for (const auto &entry : kSampleFormats) {
        narrowest = entry.bytesPerSample < narrowest ? entry.bytesPerSample : narrowest;
    }
    return narrowest;
}

// The most samples such a buffer holds, in the narrowest format.
constexpr uint32_t kMaxBufferSamples = static_cast<uint32_t>(kMaxBufferBytes / NarrowestSampleBytes());

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_SAMPLE_FORMAT_H
