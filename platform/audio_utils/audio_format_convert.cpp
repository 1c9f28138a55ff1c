#include "audio_format_convert.h"

#include <cstring>

#include "export.h"
#include "sample_decode.h"

namespace {

using Decoder = int16_t (*)(const uint8_t *);

struct SampleFormat {
    int32_t code;
    uint32_t bytes;
    Decoder toS16;
};

constexpr SampleFormat kFormats[] = {
    {1, 2, vemo_platform::DecodeS16},
    {2, 1, vemo_platform::DecodeU8},
    {3, 4, vemo_platform::DecodeS32},
    {4, 4, vemo_platform::DecodeQ8_24},
    {5, 4, vemo_platform::DecodeFloat},
    {6, 3, vemo_platform::DecodeS24Packed},
    {0x0D000000, 2, vemo_platform::DecodeS16},  // IEC 61937 words pass unchanged
    {0x3D000001, 2, vemo_platform::DecodeS16},
    {0x3D000002, 3, vemo_platform::DecodeS24Packed},
    {0x3D000003, 4, vemo_platform::DecodeS32},
    {0x3D000004, 4, vemo_platform::DecodeFloat},
};

constexpr int32_t kS16 = 1;

const SampleFormat *FindFormat(int32_t code)
{
    for (const SampleFormat &f : kFormats) {
        if (f.code == code) {
            return &f;
        }
    }
    return nullptr;
}

} // namespace

extern "C" PLATFORM_EXPORT int32_t memcpy_by_audio_format(void *dst, uint32_t dstSize, int32_t dstFormat,
                                                          const void *src, int32_t srcFormat, uint32_t sampleCount)
{
    const SampleFormat *to = FindFormat(dstFormat);
    const SampleFormat *from = FindFormat(srcFormat);
    if (to == nullptr || from == nullptr || (dstFormat != kS16 && dstFormat != srcFormat)) {
        return -1;
    }
    if (sampleCount == 0) {
        return 0;
    }
    if (dst == nullptr || src == nullptr || uint64_t{sampleCount} * to->bytes > dstSize) {
        return -1;
    }
    if (dstFormat == srcFormat) {
        std::memmove(dst, src, size_t{sampleCount} * from->bytes);
        return 0;
    }
    auto *out = static_cast<uint8_t *>(dst);
    const auto *in = static_cast<const uint8_t *>(src);
    for (uint32_t i = 0; i < sampleCount; ++i) {
        // cppcheck-suppress redundantAssignment ; cppcheck 2.10 reads this call through a member as an assignment
        const int16_t sample = from->toS16(in + size_t{i} * from->bytes);
        std::memcpy(out + size_t{i} * sizeof sample, &sample, sizeof sample);
    }
    return 0;
}
