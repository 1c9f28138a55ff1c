// The eleven sample format codes a host may hand to the library: how to
// write a sample in each, and what 16-bit value the library's conversion
// makes of it (the detector only ever sees that value).
#ifndef VEMO_SIGNAL_SAMPLE_FORMAT_H
#define VEMO_SIGNAL_SAMPLE_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vemo_signal {

struct SampleFormat {
    int32_t code;
    const char *name;  // "s16"; the codes without a common name use their hex code
    uint32_t bytes;
    // Full scale is [-1, 1]; values beyond it saturate.
    void (*encode)(double value, uint8_t *out);
    // The 16-bit sample the platform's conversion yields for these bytes.
    int16_t (*to_s16)(const uint8_t *in);
};

const std::vector<SampleFormat> &SampleFormats();
// By name ("s24") or by code, decimal or hex ("6", "0x3D000002").
const SampleFormat *FindSampleFormat(std::string_view text);
const SampleFormat *FindSampleFormat(int32_t code);
std::string SampleFormatList();  // "1|s16, 2|u8, ..." for --help

// `frames` mono samples as interleaved frames of `channels` channels, each
// channel the same sample.
template <typename Sample>
void EncodeOnEveryChannel(const SampleFormat &format, const Sample *mono, size_t frames, size_t channels,
                          uint8_t *out)
{
    for (size_t f = 0; f < frames; ++f) {
        uint8_t *frame = out + f * channels * format.bytes;
        format.encode(static_cast<double>(mono[f]), frame);
        for (size_t c = 1; c < channels; ++c) {
            std::memcpy(frame + c * format.bytes, frame, format.bytes);
        }
    }
}

} // namespace vemo_signal

#endif
