#include "audio_format_convert.h"

#include <cstring>

#include "export.h"
#include "float_to_s16.h"
#include "sample_decode.h"

namespace {

using Converter = void (*)(uint8_t *out, const uint8_t *in, uint32_t sampleCount);
using vemo_platform::ConvertToS16;

struct SampleFormat {
    int32_t code;
    uint32_t bytes;
    Converter toS16;
};

using vemo_platform::ConvertFloatToS16;
using vemo_platform::DecodeQ8_24;
using vemo_platform::DecodeS16;
using vemo_platform::DecodeS24Packed;
using vemo_platform::DecodeS32;
using vemo_platform::DecodeU8;

constexpr SampleFormat kFormats[] = {
    {1, 2, ConvertToS16<DecodeS16, 2>},
    {2, 1, ConvertToS16<DecodeU8, 1>},
    {3, 4, ConvertToS16<DecodeS32, 4>},
    {4, 4, ConvertToS16<DecodeQ8_24, 4>},
    {5, 4, ConvertFloatToS16},
    {6, 3, ConvertToS16<DecodeS24Packed, 3>},
    {0x0D000000, 2, ConvertToS16<DecodeS16, 2>},  // IEC 61937 words pass unchanged
    {0x3D000001, 2, ConvertToS16<DecodeS16, 2>},
    {0x3D000002, 3, ConvertToS16<DecodeS24Packed, 3>},
    {0x3D000003, 4, ConvertToS16<DecodeS32, 4>},
    {0x3D000004, 4, ConvertFloatToS16},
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
    from->toS16(static_cast<uint8_t *>(dst), static_cast<const uint8_t *>(src), sampleCount);
    return 0;
}
