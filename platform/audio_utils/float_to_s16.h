// Float samples to signed 16-bit, a buffer at a time: the one conversion
// whose plain loop does not vectorise (rounding, saturation and NaN each
// need a branch per sample), so it has vector forms of its own. Every form
// gives what DecodeFloat gives for each sample.
#ifndef VEMO_PLATFORM_FLOAT_TO_S16_H
#define VEMO_PLATFORM_FLOAT_TO_S16_H

#include <cstdint>

namespace vemo_platform {

// `count` little-endian floats at `in` (any alignment) to 16-bit samples at
// `out`, in the fastest form this processor runs.
void ConvertFloatToS16(uint8_t *out, const uint8_t *in, uint32_t count);

// The forms themselves, for the tests that hold each to DecodeFloat. A form
// this build or processor lacks is null.
using FloatToS16Form = void (*)(uint8_t *out, const uint8_t *in, uint32_t count);
struct FloatToS16Forms {
    FloatToS16Form plain;
    FloatToS16Form sse2;
    FloatToS16Form avx2;
};
FloatToS16Forms FloatToS16FormsHere();

} // namespace vemo_platform

#endif
