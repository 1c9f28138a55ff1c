// The host sample formats the detector accepts and the most an analysed
// buffer holds, as the detector's code reads them; all taken from
// vemo_adm.h's table of formats.
#ifndef VEMO_ADM_ACCEPTED_FORMATS_H
#define VEMO_ADM_ACCEPTED_FORMATS_H

#include <cstdint>

#include "vemoadm/vemo_adm.h"

namespace AdmAudioDelayMeasurement {

// Signed 16-bit PCM: the form the detector scans.
constexpr int32_t kFormatPcm16 = ADM_FORMAT_S16;
// All bits set: the host's mark for "no valid format".
constexpr int32_t kFormatInvalid = ADM_FORMAT_INVALID;

#define VEMO_ADM_FORMAT_CODE_(id, code, name, bytes) id,
inline constexpr int32_t kFormatCodes[] = {ADM_SAMPLE_FORMATS(VEMO_ADM_FORMAT_CODE_)};
#undef VEMO_ADM_FORMAT_CODE_

// Bytes per sample of `format`, or 0 when the format is not accepted.
constexpr uint32_t BytesPerSample(int32_t format) { return ADMBytesPerSample(format); }

// The largest buffer the detector analyses.
constexpr uint64_t kMaxBufferBytes = ADM_MAX_BUFFER_BYTES;

constexpr uint32_t NarrowestSampleBytes()
{
    uint32_t narrowest = BytesPerSample(kFormatCodes[0]);
    for (const int32_t code : kFormatCodes) {
        narrowest = BytesPerSample(code) < narrowest ? BytesPerSample(code) : narrowest;
    }
    return narrowest;
}

// The most samples such a buffer holds, in the narrowest format.
constexpr uint32_t kMaxBufferSamples = static_cast<uint32_t>(kMaxBufferBytes / NarrowestSampleBytes());

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_ACCEPTED_FORMATS_H
