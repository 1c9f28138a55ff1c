// The host sample formats the detector accepts, and how wide their samples are.
#ifndef VEMO_ADM_SAMPLE_FORMAT_H
#define VEMO_ADM_SAMPLE_FORMAT_H

#include <cstdint>

namespace AdmAudioDelayMeasurement {

// Signed 16-bit PCM: the form the detector scans.
constexpr int32_t kFormatPcm16 = 1;
// All bits set: the host's mark for "no valid format".
constexpr int32_t kFormatInvalid = -1;

struct SampleFormatWidth {
    int32_t format;
    uint32_t bytesPerSample;
};

inline constexpr SampleFormatWidth kSampleFormats[] = {
    {1, 2}, {2, 1}, {3, 4}, {4, 4}, {5, 4}, {6, 3},
    {0x0D000000, 2}, {0x3D000001, 2}, {0x3D000002, 3}, {0x3D000003, 4}, {0x3D000004, 4},
};

// Bytes per sample of `format`, or 0 when the format is not accepted.
constexpr uint32_t BytesPerSample(int32_t format)
{
    for (const auto &entry : kSampleFormats) {
        if (entry.format == format) {
            return entry.bytesPerSample;
        }
    }
    return 0;
}

// The largest buffer the detector analyses.
constexpr uint64_t kMaxBufferBytes = 15360;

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
