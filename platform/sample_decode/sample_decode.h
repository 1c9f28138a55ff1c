// Reading one sample of each source format as signed 16-bit PCM. The source
// may be misaligned, so bytes are copied out, never read through a cast
// pointer. All formats are little-endian.
#ifndef VEMO_PLATFORM_SAMPLE_DECODE_H
#define VEMO_PLATFORM_SAMPLE_DECODE_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace vemo_platform {

inline int16_t Saturate16(int32_t value)
{
    if (value > std::numeric_limits<int16_t>::max()) {
        return std::numeric_limits<int16_t>::max();
    }
    if (value < std::numeric_limits<int16_t>::min()) {
        return std::numeric_limits<int16_t>::min();
    }
    return static_cast<int16_t>(value);
}

inline int16_t DecodeS16(const uint8_t *p)
{
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Unsigned with its midpoint at 128.
inline int16_t DecodeU8(const uint8_t *p) { return static_cast<int16_t>((p[0] - 128) * 256); }

// Narrowing keeps the top 16 bits.
inline int16_t DecodeS32(const uint8_t *p)
{
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return static_cast<int16_t>(v >> 16);
}

// 8.24 fixed point (1.0 = 1 << 24) can exceed full scale, hence saturation.
inline int16_t DecodeQ8_24(const uint8_t *p)
{
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return Saturate16(v >> 9);
}

// Packed 24-bit: the three bytes placed in the top of a 32-bit word.
inline int16_t DecodeS24Packed(const uint8_t *p)
{
    const uint32_t word = static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                          static_cast<uint32_t>(p[2]) << 24;
    return static_cast<int16_t>(static_cast<int32_t>(word) >> 16);
}

// Float full scale is [-1, 1]; rounds to nearest, saturates, NaN is silence.
inline int16_t DecodeFloat(const uint8_t *p)
{
    float v;
    std::memcpy(&v, p, sizeof v);
    if (std::isnan(v)) {
        return 0;
    }
    const float scaled = v * 32768.0f;
    if (scaled >= 32767.0f) {
        return std::numeric_limits<int16_t>::max();
    }
    if (scaled <= -32768.0f) {
        return std::numeric_limits<int16_t>::min();
    }
    return static_cast<int16_t>(std::lrintf(scaled));
}

// A buffer of one format, with its decoder inlined: an indirect call per
// buffer rather than per sample.
template <int16_t (*Decode)(const uint8_t *), uint32_t Bytes>
void ConvertToS16(uint8_t *out, const uint8_t *in, uint32_t sampleCount)
{
    for (uint32_t i = 0; i < sampleCount; ++i) {
        const int16_t sample = Decode(in + size_t{i} * Bytes);
        std::memcpy(out + size_t{i} * sizeof sample, &sample, sizeof sample);
    }
}

} // namespace vemo_platform

#endif
