/*
 * Checks memcpy_by_audio_format from two sides: the 16-bit samples it produces, and what it
 * refuses. For the values, each row gives samples encoded byte by byte together with the expected
 * results, and the same rows run from an aligned source, from a misaligned one and up against an
 * inaccessible page. A second set of rows covers float rounding and clipping. For the refusals, a
 * fixture fills the destination with a known byte, so that a call returning -1 can also be shown
 * to have written nothing.
 */
#include "audio_format_convert.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vemoadm/vemo_adm.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kS16 = ADM_FORMAT_S16;
constexpr int32_t kU8 = ADM_FORMAT_U8;
constexpr int32_t kS32 = ADM_FORMAT_S32;
constexpr int32_t kQ8_24 = ADM_FORMAT_Q8_24;
constexpr int32_t kFloat = ADM_FORMAT_F32;
constexpr int32_t kS24Packed = ADM_FORMAT_S24_PACKED;
constexpr int32_t kIec61937 = ADM_FORMAT_IEC61937;
// The Alt codes carry the same encodings as the plain ones, so their rows below use the same bytes
// and expect the same samples. They still count as different codes: a copy from kS16 to kS16Alt is
// refused.
constexpr int32_t kS16Alt = ADM_FORMAT_ALT_S16;
constexpr int32_t kS24PackedAlt = ADM_FORMAT_ALT_S24_PACKED;
constexpr int32_t kS32Alt = ADM_FORMAT_ALT_S32;
constexpr int32_t kFloatAlt = ADM_FORMAT_ALT_F32;

// Takes just the id out of each entry of the format list, so a format added there reaches the
// guard tests through kAllCodes. The rows of exact samples are written by hand and need a new one.
#define VEMO_TEST_CODE_(id, code, name, bytes) id,
const int32_t kAllCodes[] = {ADM_SAMPLE_FORMATS(VEMO_TEST_CODE_)};
#undef VEMO_TEST_CODE_

// Little-endian encoders of one sample each.
Bytes Le(uint32_t value, size_t bytes)
{
    // The lowest byte goes first: Le(0x100, 3) gives 00 01 00. Bits above the requested bytes are
    // dropped, which is how S24 packs a sign-extended value: -0x800000 is 0xFF800000 as unsigned
    // and becomes 00 00 80.
    Bytes out;
    for (size_t i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    return out;
}
Bytes S16(int16_t v) { return Le(static_cast<uint16_t>(v), 2); }
Bytes S24(int32_t v) { return Le(static_cast<uint32_t>(v), 3); }
Bytes S32(int32_t v) { return Le(static_cast<uint32_t>(v), 4); }
Bytes U8(uint8_t v) { return Bytes{v}; }
Bytes F32(float v)
{
    // The bits are copied rather than read through a cast pointer, which the aliasing rules
    // forbid.
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return Le(bits, 4);
}

// One row: the samples in their source encoding and, at the same index, the 16-bit value each must
// become. The number of samples is also the count passed to the call, so both lists need the same
// length.
struct ConvertCase {
    std::string name;
    int32_t code;
    std::vector<Bytes> samples;
    std::vector<int16_t> expected;
};

// gtest finds this by argument lookup and prints the row's name instead of a dump of its bytes.
void PrintTo(const ConvertCase &c, std::ostream *os) { *os << c.name; }

Bytes Joined(const std::vector<Bytes> &samples)
{
    Bytes out;
    for (const auto &s : samples) {
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

std::vector<int16_t> Convert(const uint8_t *src, int32_t code, uint32_t count, int32_t *result)
{
    // Prefilled with a value that no row expects, so a sample the call leaves unwritten shows up
    // as a mismatch. The size passed is exactly two bytes a sample, with no slack.
    std::vector<int16_t> out(count, 0x5A5A);
    *result = memcpy_by_audio_format(out.data(), count * 2, kS16, src, code, count);
    return out;
}

// Full scale, -full scale, zero and one 16-bit LSB either side of zero.
ConvertCase S16Extremes(const std::string &name, int32_t code)
{
    return {name, code, {S16(32767), S16(-32768), S16(0), S16(1), S16(-1)}, {32767, -32768, 0, 1, -1}};
}
ConvertCase S24Extremes(const std::string &name, int32_t code)
{
    // Below one 16-bit LSB the low byte is dropped, toward -infinity.
    return {name, code, {S24(0x7FFFFF), S24(-0x800000), S24(0), S24(0x100), S24(-0x100), S24(0xFF), S24(-1)},
            {32767, -32768, 0, 1, -1, 0, -1}};
}
ConvertCase S32Extremes(const std::string &name, int32_t code)
{
    // The upper 16 bits are the result. 0xFFFF therefore gives 0, while -1 gives -1 and not 0,
    // because dropping the low half moves a negative value down.
    return {name, code,
            {S32(std::numeric_limits<int32_t>::max()), S32(std::numeric_limits<int32_t>::min()), S32(0),
             S32(0x10000), S32(-0x10000), S32(0xFFFF), S32(-1)},
            {32767, -32768, 0, 1, -1, 0, -1}};
}
ConvertCase FloatExtremes(const std::string &name, int32_t code)
{
    // 1.0 scales to 32768, one more than 16 bits hold, and is clipped to 32767. Unlike the integer
    // formats, float rounds to the nearest step: 0.6 of a step gives 1, where dropping the
    // fraction would give 0.
    const float lsb = 1.0f / 32768;
    return {name, code, {F32(1.0f), F32(-1.0f), F32(0.0f), F32(lsb), F32(-lsb), F32(0.4f * lsb), F32(0.6f * lsb)},
            {32767, -32768, 0, 1, -1, 0, 1}};
}

class ConvertToS16 : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertToS16, ExactSamples)
{
    const ConvertCase &c = GetParam();
    const Bytes src = Joined(c.samples);
    int32_t result = 0;
    const auto out = Convert(src.data(), c.code, static_cast<uint32_t>(c.samples.size()), &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, c.expected);
}

// The source may start at any byte: results must not depend on alignment.
TEST_P(ConvertToS16, MisalignedSourceGivesTheSameSamples)
{
    const ConvertCase &c = GetParam();
    const Bytes src = Joined(c.samples);
    for (size_t offset = 1; offset < 4; ++offset) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        // The filler differs from the sample bytes around it, so a read that starts at a
        // rounded-down address gives wrong values even where the processor tolerates misalignment.
        Bytes shifted(offset, 0xEE);
        shifted.insert(shifted.end(), src.begin(), src.end());
        int32_t result = 0;
        const auto out = Convert(shifted.data() + offset, c.code, static_cast<uint32_t>(c.samples.size()), &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out, c.expected);
    }
}

// A source ending right before an inaccessible page: reading one byte more
// than sampleCount samples would fault.
TEST_P(ConvertToS16, ReadsNoFurtherThanSampleCount)
{
    const ConvertCase &c = GetParam();
    const Bytes src = Joined(c.samples);
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void *map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto *base = static_cast<uint8_t *>(map);
    ASSERT_EQ(mprotect(base + page, page, PROT_NONE), 0);
    // Puts the last source byte on the last byte of the readable page. With 4096-byte pages and
    // five 16-bit samples, the source starts at base + 4086. The samples of a row have to fit in
    // one page.
    uint8_t *at = base + page - src.size();
    std::memcpy(at, src.data(), src.size());
    int32_t result = 0;
    const auto out = Convert(at, c.code, static_cast<uint32_t>(c.samples.size()), &result);
    // The converted samples are in a vector of their own, so the mapping can go before the checks.
    munmap(map, 2 * page);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, c.expected);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores. In the 8.24 row a sample is shifted down by 9 bits: 1 << 24 gives 32768
// and is clipped to 32767, (1 << 24) - 1 gives 32767 unclipped, and 511 gives 0.
INSTANTIATE_TEST_SUITE_P(
    EveryCode, ConvertToS16,
    ::testing::Values(
        S16Extremes("S16", kS16), S16Extremes("S16Alt", kS16Alt),
        // Unsigned, midpoint 128; widened by 8 bits.
        ConvertCase{"U8", kU8, {U8(255), U8(0), U8(128), U8(129), U8(127)}, {32512, -32768, 0, 256, -256}},
        S32Extremes("S32", kS32), S32Extremes("S32Alt", kS32Alt),
        // 8.24: 1.0 is 1 << 24 and saturates; one 16-bit LSB is 512.
        ConvertCase{"Q8_24",
                    kQ8_24,
                    {S32(1 << 24), S32(-(1 << 24)), S32((1 << 24) - 1), S32(0), S32(512), S32(-512), S32(511),
                     S32(-1), S32(std::numeric_limits<int32_t>::max()), S32(std::numeric_limits<int32_t>::min())},
                    {32767, -32768, 32767, 0, 1, -1, 0, -1, 32767, -32768}},
        FloatExtremes("Float", kFloat), FloatExtremes("FloatAlt", kFloatAlt),
        S24Extremes("S24Packed", kS24Packed), S24Extremes("S24PackedAlt", kS24PackedAlt),
        // IEC 61937 words (sync words, burst info) pass bit for bit.
        ConvertCase{"Iec61937",
                    kIec61937,
                    {S16(static_cast<int16_t>(0xF872)), S16(0x4E1F), S16(0x0001), S16(-1), S16(0)},
                    {static_cast<int16_t>(0xF872), 0x4E1F, 0x0001, -1, 0}}),
    [](const auto &caseInfo) { return caseInfo.param.name; });

struct FloatCase {
    const char *name;
    float value;
    int16_t expected;
};

void PrintTo(const FloatCase &c, std::ostream *os) { *os << c.name; }

class FloatToS16 : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatToS16, SaturatesAndRounds)
{
    const FloatCase &c = GetParam();
    for (const int32_t code : {kFloat, kFloatAlt}) {
        SCOPED_TRACE("code " + std::to_string(code));
        const Bytes src = F32(c.value);
        int32_t result = 0;
        EXPECT_EQ(Convert(src.data(), code, 1, &result), std::vector<int16_t>{c.expected});
        EXPECT_EQ(result, 0);
    }
}

// A power of two, so multiplying by it adds no rounding of its own: 2.5f * kLsb is an exact tie.
constexpr float kLsb = 1.0f / 32768;

// NaN of either sign becomes 0, and infinities clip like any value out of range. A tie goes to the
// even neighbour, so 2.5 steps give 2 where rounding halves up would give 3. 32766.6 steps round
// up to 32767, and -32768.6 rounds to -32769 before it is clipped to -32768.
INSTANTIATE_TEST_SUITE_P(
    Edges, FloatToS16,
    ::testing::Values(FloatCase{"NaN", std::numeric_limits<float>::quiet_NaN(), 0},
                      FloatCase{"NegativeNaN", -std::numeric_limits<float>::quiet_NaN(), 0},
                      FloatCase{"PlusInfinity", std::numeric_limits<float>::infinity(), 32767},
                      FloatCase{"MinusInfinity", -std::numeric_limits<float>::infinity(), -32768},
                      FloatCase{"TwiceFullScale", 2.0f, 32767}, FloatCase{"MinusTwiceFullScale", -2.0f, -32768},
                      FloatCase{"LargestFinite", std::numeric_limits<float>::max(), 32767},
                      FloatCase{"JustBelowFullScale", 32766.6f * kLsb, 32767},
                      FloatCase{"TopCode", 32767.0f * kLsb, 32767},
                      FloatCase{"BelowMinusFullScale", -32768.6f * kLsb, -32768},
                      FloatCase{"MinusZero", -0.0f, 0}, FloatCase{"HalfTimesThree", 2.5f * kLsb, 2},
                      FloatCase{"Subnormal", std::numeric_limits<float>::denorm_min(), 0}),
    [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

// Differs from the source's 0x11, so even a plain copy of the source would show.
constexpr uint8_t kCanary = 0xA5;

// A destination with canary bytes around the part the call may write.
class ConvertGuards : public ::testing::Test {
protected:
    static constexpr uint32_t kCount = 4;
    // Room for four samples of four bytes, the widest the fixture allows for, and eight bytes more
    // that no call may reach.
    ConvertGuards() : dst_(kCount * 4 + 8, kCanary), src_(kCount * 4, 0x11) {}
    // Looks at the whole buffer, including the part a call may write, so it holds only until the
    // first successful conversion. Tests that convert in a loop fill the buffer again before each
    // code.
    bool Untouched() const
    {
        for (const uint8_t b : dst_) {
            if (b != kCanary) {
                return false;
            }
        }
        return true;
    }
    std::vector<uint8_t> dst_;
    std::vector<uint8_t> src_;
};

TEST_F(ConvertGuards, DestinationOneByteShortIsRefusedUntouched)
{
    for (const int32_t code : kAllCodes) {
        SCOPED_TRACE("code " + std::to_string(code));
        // Four 16-bit samples need 8 bytes and 7 are offered. The call has to refuse as a whole,
        // not write the three samples that would fit.
        EXPECT_EQ(memcpy_by_audio_format(dst_.data(), kCount * 2 - 1, kS16, src_.data(), code, kCount), -1);
        EXPECT_TRUE(Untouched());
    }
}

TEST_F(ConvertGuards, ExactDestinationIsFilledAndNoFurther)
{
    for (const int32_t code : kAllCodes) {
        SCOPED_TRACE("code " + std::to_string(code));
        std::fill(dst_.begin(), dst_.end(), kCanary);
        EXPECT_EQ(memcpy_by_audio_format(dst_.data(), kCount * 2, kS16, src_.data(), code, kCount), 0);
        // Bytes 0 to 7 belong to the samples; everything from byte 8 on must still be the canary.
        for (size_t i = kCount * 2; i < dst_.size(); ++i) {
            ASSERT_EQ(dst_[i], kCanary) << "byte " << i;
        }
    }
}

TEST_F(ConvertGuards, UnknownCodesAreRefusedUntouched)
{
    const int32_t unknown[] = {0, 7, -1, 0x0D000001, 0x3D000000, 0x3D000005, 0x7FFFFFFF};
    for (const int32_t code : unknown) {
        SCOPED_TRACE("code " + std::to_string(code));
        // Each code is tried as the source and then as the destination, the other side being a
        // known one. The stated size of 64 is ample for four samples, so the refusal has to come
        // from the code.
        EXPECT_EQ(memcpy_by_audio_format(dst_.data(), 64, kS16, src_.data(), code, kCount), -1);
        EXPECT_EQ(memcpy_by_audio_format(dst_.data(), 64, code, src_.data(), kS16, kCount), -1);
        EXPECT_TRUE(Untouched());
    }
}

// Besides any code to 16-bit, only a same-code copy is offered.
TEST_F(ConvertGuards, OtherPairsAreRefusedUntouched)
{
    // The last of these pairs has equal encodings and is refused all the same, since a copy needs
    // equal codes.
    EXPECT_EQ(memcpy_by_audio_format(dst_.data(), 64, kS32, src_.data(), kS16, kCount), -1);
    EXPECT_EQ(memcpy_by_audio_format(dst_.data(), 64, kFloat, src_.data(), kS32, kCount), -1);
    EXPECT_EQ(memcpy_by_audio_format(dst_.data(), 64, kS16Alt, src_.data(), kS16, kCount), -1);
    EXPECT_TRUE(Untouched());
}

TEST_F(ConvertGuards, NullPointersWithSamplesAreRefused)
{
    EXPECT_EQ(memcpy_by_audio_format(nullptr, 64, kS16, src_.data(), kS32, kCount), -1);
    EXPECT_EQ(memcpy_by_audio_format(dst_.data(), 64, kS16, nullptr, kS32, kCount), -1);
    EXPECT_TRUE(Untouched());
}

TEST_F(ConvertGuards, ZeroSamplesTouchNothing)
{
    // With no samples, null pointers and a size of zero are accepted and the result is 0, so the
    // null check must depend on the count.
    EXPECT_EQ(memcpy_by_audio_format(dst_.data(), 0, kS16, src_.data(), kS32, 0), 0);
    EXPECT_EQ(memcpy_by_audio_format(nullptr, 0, kS16, nullptr, kFloat, 0), 0);
    EXPECT_TRUE(Untouched());
}

TEST_F(ConvertGuards, SameCodeIsAByteCopy)
{
    for (const int32_t code : kAllCodes) {
        SCOPED_TRACE("code " + std::to_string(code));
        std::fill(dst_.begin(), dst_.end(), kCanary);
        const uint32_t bytes = kCount * ADMBytesPerSample(code);
        for (uint32_t i = 0; i < bytes; ++i) {
            // 37 is odd, so the bytes differ from one another (1, 38, 75 and so on) and a shifted
            // or swapped copy cannot compare equal.
            src_[i] = static_cast<uint8_t>(i * 37 + 1);
        }
        // The short call comes first because the check after it needs a buffer that has not been
        // written yet.
        EXPECT_EQ(memcpy_by_audio_format(dst_.data(), bytes - 1, code, src_.data(), code, kCount), -1);
        EXPECT_TRUE(Untouched());
        EXPECT_EQ(memcpy_by_audio_format(dst_.data(), bytes, code, src_.data(), code, kCount), 0);
        EXPECT_TRUE(std::equal(src_.begin(), src_.begin() + bytes, dst_.begin()));
        EXPECT_EQ(dst_[bytes], kCanary);
    }
}

// sampleCount * bytes must not wrap around 32 bits into a small size.
TEST_F(ConvertGuards, HugeCountIsRefusedNotWrapped)
{
    // In 32 bits 0x80000001 * 2 wraps to 2, and 0x40000001 * 4 in the next call wraps to 4. Both
    // would seem to fit in 64 bytes.
    EXPECT_EQ(memcpy_by_audio_format(dst_.data(), 64, kS16, src_.data(), kS32, 0x80000001u), -1);
    EXPECT_EQ(memcpy_by_audio_format(dst_.data(), 64, kS32, src_.data(), kS32, 0x40000001u), -1);
    EXPECT_TRUE(Untouched());
}

} // namespace
