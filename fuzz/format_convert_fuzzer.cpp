// The format conversion with every source code, foreign codes and arbitrary
// sample counts and destination sizes. Source and destination are heap
// blocks of exactly the bytes they stand for (and start misaligned when the
// input says so), so a read or write past either is caught. Beyond that: a
// refused call writes nothing, an accepted one reports success, and 16-bit
// sources come out byte for byte.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "audio_format_convert.h"
#include "byte_reader.h"
#include "detector/accepted_formats.h"
#include "exact_block.h"
#include "fuzz_check.h"

namespace {

using vemo_fuzz::ByteReader;
using vemo_fuzz::ExactBlock;
using AdmAudioDelayMeasurement::BytesPerSample;
using AdmAudioDelayMeasurement::kFormatCodes;

constexpr int32_t kS16 = 1;
// More than the 15360 samples the library ever converts. Larger counts are
// only tried against a destination too small for them, which must be
// refused before the source is read.
constexpr uint32_t kMaxHonestSamples = 1 << 14;
constexpr uint8_t kUntouched = 0xA5;

int32_t Code(ByteReader &in)
{
    const uint8_t choice = in.U8();
    return choice < 0xF0 ? kFormatCodes[choice % std::size(kFormatCodes)] : static_cast<int32_t>(in.U32());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size)
{
    ByteReader in(input, size);
    const int32_t srcFormat = Code(in);
    const uint8_t target = in.U8();
    // Mostly to 16-bit, the library's one use; sometimes a same-code copy or a foreign code.
    const int32_t dstFormat = target < 0xC0 ? kS16 : target < 0xF0 ? srcFormat : static_cast<int32_t>(in.U32());
    const uint32_t samples = (in.U8() & 1) != 0 ? in.U32() : in.U16();
    const uint32_t shortBy = in.U8() % 4 == 0 ? in.U8() : 0;  // destination bytes missing
    const uint32_t srcOffset = in.U8() % 4;
    const uint32_t dstOffset = in.U8() % 4;

    const uint32_t srcWidth = BytesPerSample(srcFormat);
    const uint32_t dstWidth = BytesPerSample(dstFormat);
    const uint64_t needed = uint64_t{samples} * (dstWidth != 0 ? dstWidth : 2);
    const uint64_t dstBytes64 = samples > kMaxHonestSamples ? (needed < 4096 ? needed : 4096)
                                                            : (needed > shortBy ? needed - shortBy : 0);
    const auto dstBytes = static_cast<uint32_t>(dstBytes64);
    const uint64_t srcBytes = samples > kMaxHonestSamples ? 64 : uint64_t{samples} * (srcWidth != 0 ? srcWidth : 1);

    ExactBlock src(static_cast<size_t>(srcBytes), srcOffset);
    const std::string bytes = in.Rest();
    // The rest of the input, repeated to fill the source.
    std::memset(src.data(), 0, srcBytes);
    for (uint64_t at = 0; !bytes.empty() && at < srcBytes; at += bytes.size()) {
        std::memcpy(src.data() + at, bytes.data(), std::min<uint64_t>(bytes.size(), srcBytes - at));
    }
    ExactBlock dst(dstBytes, dstOffset);
    std::memset(dst.data(), kUntouched, dstBytes);

    const int32_t result = memcpy_by_audio_format(dst.data(), dstBytes, dstFormat, src.data(), srcFormat, samples);

    const bool supported = srcWidth != 0 && dstWidth != 0 && (dstFormat == kS16 || dstFormat == srcFormat);
    const bool fits = uint64_t{samples} * dstWidth <= dstBytes;
    VEMO_FUZZ_CHECK(result == ((supported && (samples == 0 || fits)) ? 0 : -1));
    if (result != 0) {
        for (uint32_t i = 0; i < dstBytes; ++i) {
            VEMO_FUZZ_CHECK(dst.data()[i] == kUntouched);
        }
        return 0;
    }
    if (srcWidth == 2 && dstWidth == 2) {
        VEMO_FUZZ_CHECK(std::memcmp(dst.data(), src.data(), size_t{samples} * 2) == 0);
    }
    if (dstFormat == srcFormat) {
        VEMO_FUZZ_CHECK(std::memcmp(dst.data(), src.data(), size_t{samples} * srcWidth) == 0);
    }
    return 0;
}
