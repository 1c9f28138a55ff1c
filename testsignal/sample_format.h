// The eleven sample format codes a host may hand to the library: how to
// write a sample in each, and what 16-bit value the library's conversion
// makes of it (the detector only ever sees that value).
#ifndef VEMO_SIGNAL_SAMPLE_FORMAT_H
#define VEMO_SIGNAL_SAMPLE_FORMAT_H

#include <cstdint>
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

} // namespace vemo_signal

#endif
