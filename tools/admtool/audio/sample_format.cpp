/*
 * Turns double levels, where 1.0 is full scale, into the bytes of each supported format, and those
 * bytes back into 16-bit values. The integer encoders share Quantise, which rounds and clamps. One
 * static table ties a code and a name to a sample size and a converter pair; both lookups and the
 * printed list walk it. An encoder writes exactly the table's byte count for its format, so the
 * two must change together.
 */
#include "audio/sample_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

namespace admtool {
namespace {

int64_t Quantise(double value, double full_scale, int64_t lowest, int64_t highest)
{
    // Clamping comes before the integer cast, since casting a double outside the target range is
    // undefined. With full scale 32768, 1.0 scales to 32768 and comes out as 32767, while -1.0
    // reaches -32768 exactly.
    const double scaled = std::nearbyint(value * full_scale);
    if (!(scaled > static_cast<double>(lowest))) {  // NaN falls here too: NaN is not a level
        return std::isnan(value) ? 0 : lowest;
    }
    return scaled >= static_cast<double>(highest) ? highest : static_cast<int64_t>(scaled);
}

template <typename T>
void Store(T value, uint8_t *out)
{
    std::memcpy(out, &value, sizeof value);  // little-endian hosts only, like the device
}

template <typename T>
T Load(const uint8_t *in)
{
    T value;
    std::memcpy(&value, in, sizeof value);
    return value;
}

int16_t Saturate16(int32_t v)
{
    return static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : (v < INT16_MIN ? INT16_MIN : v));
}

void EncodeS16(double v, uint8_t *out) { Store(static_cast<int16_t>(Quantise(v, 32768.0, INT16_MIN, INT16_MAX)), out); }
int16_t S16(const uint8_t *in) { return Load<int16_t>(in); }

// Stored unsigned around 128: -1.0 becomes 0, silence 128, and 1.0 is clamped to 127 and stored as
// 255.
void EncodeU8(double v, uint8_t *out) { out[0] = static_cast<uint8_t>(Quantise(v, 128.0, -128, 127) + 128); }
int16_t U8(const uint8_t *in) { return static_cast<int16_t>((in[0] - 128) * 256); }

void EncodeS32(double v, uint8_t *out) { Store(static_cast<int32_t>(Quantise(v, 2147483648.0, INT32_MIN, INT32_MAX)), out); }
int16_t S32(const uint8_t *in) { return static_cast<int16_t>(Load<int32_t>(in) >> 16); }

// 8.24 fixed point: 1.0 is 1 << 24, with headroom up to 128.
void EncodeQ824(double v, uint8_t *out) { Store(static_cast<int32_t>(Quantise(v, 16777216.0, INT32_MIN, INT32_MAX)), out); }
// 1.0 is 16777216, which shifted by 9 gives 32768, one past the 16-bit range, hence the
// saturation.
int16_t Q824(const uint8_t *in) { return Saturate16(Load<int32_t>(in) >> 9); }

// Not clamped here: levels beyond full scale are stored as they are and saturate only in F32.
void EncodeF32(double v, uint8_t *out) { Store(static_cast<float>(v), out); }
int16_t F32(const uint8_t *in)
{
    const float v = Load<float>(in);
    if (std::isnan(v)) {
        return 0;
    }
    const float scaled = v * 32768.0f;
    if (scaled >= 32767.0f) {
        return INT16_MAX;
    }
    return scaled <= -32768.0f ? INT16_MIN : static_cast<int16_t>(std::lrintf(scaled));
}

void EncodeS24(double v, uint8_t *out)
{
    const auto s = static_cast<uint32_t>(static_cast<int32_t>(Quantise(v, 8388608.0, -8388608, 8388607)));
    out[0] = static_cast<uint8_t>(s);
    out[1] = static_cast<uint8_t>(s >> 8);
    out[2] = static_cast<uint8_t>(s >> 16);
}
// Only the top byte carries the sign. Bytes 56 34 12 hold 0x123456 and give 0x1234; the lowest
// byte is dropped.
int16_t S24(const uint8_t *in) { return static_cast<int16_t>(static_cast<int8_t>(in[2]) * 256 + in[1]); }

} // namespace

const std::vector<SampleFormat> &SampleFormats()
{
    // Static, so the pointers FindSampleFormat hands out stay valid.
    static const std::vector<SampleFormat> kFormats = {
        {1, "s16", 2, EncodeS16, S16},
        {2, "u8", 1, EncodeU8, U8},
        {3, "s32", 4, EncodeS32, S32},
        {4, "q8.24", 4, EncodeQ824, Q824},
        {5, "f32", 4, EncodeF32, F32},
        {6, "s24", 3, EncodeS24, S24},
        {0x0D000000, "iec61937", 2, EncodeS16, S16},  // 16-bit words
        {0x3D000001, "0x3D000001", 2, EncodeS16, S16},
        {0x3D000002, "0x3D000002", 3, EncodeS24, S24},
        {0x3D000003, "0x3D000003", 4, EncodeS32, S32},
        {0x3D000004, "0x3D000004", 4, EncodeF32, F32},
    };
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
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    // The whole text must be digits: trailing characters, a minus sign and values over 32 bits all
    // yield nullptr.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return nullptr;
    }
    return FindSampleFormat(static_cast<int32_t>(code));
}

std::string SampleFormatList()
{
    std::string out;
    for (const auto &format : SampleFormats()) {
        // Gives 1|s16 for a small code, 0x0D000000|iec61937 for a large one, and the bare code
        // where that is also the name.
        const std::string code = format.code < 0x100 ? std::to_string(format.code) : fmt::format("0x{:08X}", format.code);
        out += (out.empty() ? "" : ", ") + (code == format.name ? code : code + "|" + format.name);
    }
    return out;
}

} // namespace admtool
