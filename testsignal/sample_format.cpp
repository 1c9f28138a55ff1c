/*
 * Builds the table of sample formats from the ADM_SAMPLE_FORMATS list, pairing each code with an
 * encoder defined here and a decoder from sample_decode.h. Coded makes the pairing, both in the
 * compile-time check and when the table is filled. The integer encoders share Quantise for
 * scaling, rounding and clamping, while the float one stores values beyond full scale as they are.
 * Lookups scan the table and return pointers into it.
 */
#include "sample_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "vemoadm/vemo_adm.h"
#include "sample_decode.h"

namespace vemo_signal {
namespace {

// Clamps while the value is still a double, because converting an out-of-range double to an
// integer is undefined. Ties go to even in the default rounding mode. With a full scale of 32768,
// 1.0 scales to 32768 and is held at 32767.
int64_t Quantise(double value, double full_scale, int64_t lowest, int64_t highest)
{
    const double scaled = std::nearbyint(value * full_scale);
    if (!(scaled > static_cast<double>(lowest))) {  // NaN falls here too: NaN is not a level
        return std::isnan(value) ? 0 : lowest;
    }
    return scaled >= static_cast<double>(highest) ? highest : static_cast<int64_t>(scaled);
}

template <typename T>
void Store(T value, uint8_t *out)
{
    std::memcpy(out, &value, sizeof value);  // the formats are little-endian, as are the hosts built for
}

void EncodeS16(double v, uint8_t *out) { Store(static_cast<int16_t>(Quantise(v, 32768.0, INT16_MIN, INT16_MAX)), out); }
// Clamped around zero first, then moved up by 128: 0.5 gives 64, stored as 192.
void EncodeU8(double v, uint8_t *out) { out[0] = static_cast<uint8_t>(Quantise(v, 128.0, -128, 127) + 128); }
void EncodeS32(double v, uint8_t *out) { Store(static_cast<int32_t>(Quantise(v, 2147483648.0, INT32_MIN, INT32_MAX)), out); }
// 8.24 fixed point: 1.0 is 1 << 24, with headroom up to 128.
void EncodeQ824(double v, uint8_t *out) { Store(static_cast<int32_t>(Quantise(v, 16777216.0, INT32_MIN, INT32_MAX)), out); }
void EncodeF32(double v, uint8_t *out) { Store(static_cast<float>(v), out); }

void EncodeS24(double v, uint8_t *out)
{
    // Unsigned, so the bytes can be shifted out one by one: -1.0 gives -8388608, or 0xFF800000,
    // whose low three bytes are stored as 00 00 80.
    const auto s = static_cast<uint32_t>(static_cast<int32_t>(Quantise(v, 8388608.0, -8388608, 8388607)));
    out[0] = static_cast<uint8_t>(s);
    out[1] = static_cast<uint8_t>(s >> 8);
    out[2] = static_cast<uint8_t>(s >> 16);
}

// A format of vemo_adm.h's table, written as the tool writes it and read
// back as the host conversion reads it. A code without a coding here comes
// out 0 bytes wide, so that the check below finds it without comparing
// function pointers, which some builds cannot do at compile time.
constexpr SampleFormat Coded(int32_t code, const char *name, uint32_t bytes)
{
    using namespace vemo_platform;
    switch (code) {
    case ADM_FORMAT_S16:
    case ADM_FORMAT_IEC61937:  // 16-bit words
    case ADM_FORMAT_ALT_S16:
        return {code, name, bytes, EncodeS16, DecodeS16};
    case ADM_FORMAT_U8:
        return {code, name, bytes, EncodeU8, DecodeU8};
    case ADM_FORMAT_S32:
    case ADM_FORMAT_ALT_S32:
        return {code, name, bytes, EncodeS32, DecodeS32};
    case ADM_FORMAT_Q8_24:
        return {code, name, bytes, EncodeQ824, DecodeQ8_24};
    case ADM_FORMAT_F32:
    case ADM_FORMAT_ALT_F32:
        return {code, name, bytes, EncodeF32, DecodeFloat};
    case ADM_FORMAT_S24_PACKED:
    case ADM_FORMAT_ALT_S24_PACKED:
        return {code, name, bytes, EncodeS24, DecodeS24Packed};
    default:
        return {code, name, 0, nullptr, nullptr};
    }
}

// Expands to one && term per entry, so the whole list joins the leading `true` in a single
// constant condition.
#define VEMO_SIGNAL_CODED_(id, code, name, width) &&Coded(id, name, width).bytes == (width)
static_assert(true ADM_SAMPLE_FORMATS(VEMO_SIGNAL_CODED_), "every format of the table has a coding");
#undef VEMO_SIGNAL_CODED_

} // namespace

const std::vector<SampleFormat> &SampleFormats()
{
#define VEMO_SIGNAL_FORMAT_(id, code, name, bytes) Coded(id, name, bytes),
    // Filled at the first call and not changed afterwards, so the pointers the lookups hand out
    // stay good until the program exits.
    static const std::vector<SampleFormat> kFormats = {ADM_SAMPLE_FORMATS(VEMO_SIGNAL_FORMAT_)};
#undef VEMO_SIGNAL_FORMAT_
    return kFormats;
}

const SampleFormat *FindSampleFormat(int32_t code)
{
    for (const auto &format : SampleFormats()) {
        if (format.code == code) {
            return &format;
        }
    }
    return nullptr;
}

// Names are tried before numbers. A format named by its hex code is thus found as text, or by
// value when the digits are written in another case, as in "0x3d000002".
const SampleFormat *FindSampleFormat(std::string_view text)
{
    for (const auto &format : SampleFormats()) {
        if (text == format.name) {
            return &format;
        }
    }
    const bool hex = text.size() > 2 && (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X");
    const std::string_view digits = hex ? text.substr(2) : text;
    uint32_t code = 0;
    // from_chars takes no 0x prefix, hence the cut above, and stops at the first character that is
    // no digit, so the end has to be checked too. A minus sign is refused because the target is
    // unsigned, and a number over 32 bits comes back as an error.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return nullptr;
    }
    return FindSampleFormat(static_cast<int32_t>(code));
}

std::string SampleFormatList()
{
    std::string out;
    for (const auto &format : SampleFormats()) {
        // The literal's size includes its terminating zero, so the buffer holds exactly 0x and
        // eight digits.
        char hex[sizeof("0x12345678")];
        (void)std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(format.code));
        // Small codes print in decimal, the others as hex. An entry whose name equals its printed
        // code is listed once, so s24 shows as "6|s24" but 0x3D000002 stands alone.
        const std::string code = format.code < 0x100 ? std::to_string(format.code) : std::string(hex);
        out += (out.empty() ? "" : ", ") + (code == format.name ? code : code + "|" + format.name);
    }
    return out;
}

} // namespace vemo_signal
