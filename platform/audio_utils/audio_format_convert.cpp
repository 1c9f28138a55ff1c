#include "audio_format_convert.h"

#include <cstring>

#include "export.h"
#include "float_to_s16.h"
#include "sample_decode.h"
#include "vemoadm/vemo_adm.h"

namespace {

using Converter = void (*)(uint8_t *out, const uint8_t *in, uint32_t sampleCount);
using vemo_platform::ConvertFloatToS16;
using vemo_platform::ConvertToS16;
using vemo_platform::DecodeQ8_24;
using vemo_platform::DecodeS16;
using vemo_platform::DecodeS24Packed;
using vemo_platform::DecodeS32;
using vemo_platform::DecodeU8;

// How a buffer of one format is read, and how wide its samples are to that reading.
struct Reading {
    Converter toS16;
    uint32_t bytes;
};

template <int16_t (*Decode)(const uint8_t *), uint32_t Bytes>
constexpr Reading SampleBySample()
{
    return {ConvertToS16<Decode, Bytes>, Bytes};
}

// The readings, keyed by the formats of vemo_adm.h's table.
constexpr Reading ReadingOf(int32_t code)
{
    switch (code) {
    case ADM_FORMAT_S16:
    case ADM_FORMAT_IEC61937:  // IEC 61937 words pass unchanged
    case ADM_FORMAT_ALT_S16:
        return SampleBySample<DecodeS16, 2>();
    case ADM_FORMAT_U8:
        return SampleBySample<DecodeU8, 1>();
    case ADM_FORMAT_S32:
    case ADM_FORMAT_ALT_S32:
        return SampleBySample<DecodeS32, 4>();
    case ADM_FORMAT_Q8_24:
        return SampleBySample<DecodeQ8_24, 4>();
    case ADM_FORMAT_F32:
    case ADM_FORMAT_ALT_F32:
        return {ConvertFloatToS16, 4};  // a buffer at a time, in vector form
    case ADM_FORMAT_S24_PACKED:
    case ADM_FORMAT_ALT_S24_PACKED:
        return SampleBySample<DecodeS24Packed, 3>();
    default:
        return {nullptr, 0};
    }
}

struct KnownFormat {
    int32_t code;
    uint32_t bytes;
    Reading reading;
};

#define VEMO_PLATFORM_FORMAT_(id, code, name, bytes) KnownFormat{id, bytes, ReadingOf(id)},
constexpr KnownFormat kFormats[] = {ADM_SAMPLE_FORMATS(VEMO_PLATFORM_FORMAT_)};
#undef VEMO_PLATFORM_FORMAT_

// A format the table gains needs a reading here, as wide as the table says
// (a code without one reads 0 bytes wide).
constexpr bool EveryFormatRead()
{
    for (const KnownFormat &f : kFormats) {
        if (f.reading.bytes != f.bytes) {
            return false;
        }
    }
    return true;
}
static_assert(EveryFormatRead(), "every format of the table has a reading of its width");

const KnownFormat *FindFormat(int32_t code)
{
    for (const KnownFormat &f : kFormats) {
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
    const KnownFormat *to = FindFormat(dstFormat);
    const KnownFormat *from = FindFormat(srcFormat);
    if (to == nullptr || from == nullptr || (dstFormat != ADM_FORMAT_S16 && dstFormat != srcFormat)) {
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
    from->reading.toS16(static_cast<uint8_t *>(dst), static_cast<const uint8_t *>(src), sampleCount);
    return 0;
}
