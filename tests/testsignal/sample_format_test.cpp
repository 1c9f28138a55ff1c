// The bytes the tool and the GStreamer source write for a level, and the
// 16-bit value the simulator predicts the host's conversion makes of
// bytes: both as the platform's conversion rules state them, value by value.
#include "sample_format.h"

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vemo_signal {
namespace {

using Bytes = std::vector<uint8_t>;

// One row of the decoding table: the bytes as they lie in memory and the 16-bit value they must
// yield.
struct DecodeCase {
    const char *format;
    Bytes bytes;  // little-endian
    int16_t s16;
};

// GoogleTest prints a failing row through this operator, found by argument-dependent lookup, so
// the report names the format instead of dumping the struct's bytes.
std::ostream &operator<<(std::ostream &out, const DecodeCase &c) { return out << c.format; }

class SixteenBitView : public testing::TestWithParam<DecodeCase> {};

// Runs once for each DecodeCase row below. The row's text goes through the lookup first, so a row
// also fails when its format cannot be found by that text.
TEST_P(SixteenBitView, IsThePlatformConversionsValue)
{
    const DecodeCase &c = GetParam();
    const SampleFormat *format = FindSampleFormat(c.format);
    ASSERT_NE(format, nullptr);
    // The decoder gets a bare pointer and no length, so a row of the wrong width has to end the
    // test here, before anything reads past its bytes.
    ASSERT_EQ(format->bytes, c.bytes.size());
    EXPECT_EQ(format->to_s16(c.bytes.data()), c.s16);
}

// Several rows sit on either side of a step to pin the rounding. In q8.24, the bytes ff 01 00 00
// are 511, and 511 >> 9 is 0, while 512 >> 9 is 1. In f32, 1.5 and 2.5 steps both give 2, which
// rounding halves upward would not: it would make the second 3.
INSTANTIATE_TEST_SUITE_P(
    EveryFormat, SixteenBitView,
    testing::Values(DecodeCase{"s16", {0x01, 0x80}, -32767}, DecodeCase{"s16", {0xff, 0x7f}, 32767},
                    // Unsigned 8-bit, 128 the zero, shifted into the top byte.
                    DecodeCase{"u8", {0x00}, -32768}, DecodeCase{"u8", {0x80}, 0}, DecodeCase{"u8", {0x81}, 256},
                    DecodeCase{"u8", {0xff}, 32512},
                    // Wider integers keep their top 16 bits, rounding toward minus infinity.
                    DecodeCase{"s32", {0xff, 0xff, 0xff, 0xff}, -1}, DecodeCase{"s32", {0xff, 0xff, 0x00, 0x00}, 0},
                    DecodeCase{"s32", {0x00, 0x00, 0x01, 0x00}, 1},
                    DecodeCase{"s32", {0x00, 0x00, 0x00, 0x80}, -32768}, DecodeCase{"s24", {0xff, 0xff, 0xff}, -1},
                    DecodeCase{"s24", {0xff, 0x00, 0x00}, 0}, DecodeCase{"s24", {0x00, 0x01, 0x00}, 1},
                    DecodeCase{"s24", {0xff, 0xff, 0x7f}, 32767}, DecodeCase{"s24", {0x00, 0x00, 0x80}, -32768},
                    // 8.24 fixed point: 1.0 is 1 << 24, shifted by 9 and saturated.
                    DecodeCase{"q8.24", {0x00, 0x00, 0x80, 0x00}, 16384},
                    DecodeCase{"q8.24", {0x00, 0x00, 0x00, 0x01}, 32767},
                    DecodeCase{"q8.24", {0x00, 0x00, 0x00, 0x80}, -32768},
                    DecodeCase{"q8.24", {0xff, 0x01, 0x00, 0x00}, 0}, DecodeCase{"q8.24", {0x00, 0x02, 0x00, 0x00}, 1},
                    DecodeCase{"q8.24", {0xff, 0xff, 0xff, 0xff}, -1},
                    // Float times 32768, to nearest with ties to even, saturated; NaN is 0.
                    DecodeCase{"f32", {0x00, 0x00, 0x00, 0x3f}, 16384},
                    DecodeCase{"f32", {0x00, 0x00, 0x80, 0x3f}, 32767},
                    DecodeCase{"f32", {0x00, 0x00, 0x80, 0xbf}, -32768},
                    DecodeCase{"f32", {0x00, 0x00, 0x00, 0xc0}, -32768},
                    DecodeCase{"f32", {0x00, 0x00, 0x80, 0x37}, 0},   // half a step
                    DecodeCase{"f32", {0x00, 0x00, 0x80, 0xb7}, 0},   // minus half a step
                    DecodeCase{"f32", {0x00, 0x00, 0x40, 0x38}, 2},   // one and a half steps
                    DecodeCase{"f32", {0x00, 0x00, 0xa0, 0x38}, 2},   // two and a half steps
                    DecodeCase{"f32", {0x00, 0x00, 0x80, 0x7f}, 32767}, DecodeCase{"f32", {0x00, 0x00, 0xc0, 0x7f}, 0},
                    DecodeCase{"iec61937", {0x01, 0x80}, -32767}, DecodeCase{"0x3D000001", {0xff, 0x7f}, 32767},
                    DecodeCase{"0x3D000002", {0xff, 0xff, 0xff}, -1},
                    DecodeCase{"0x3D000003", {0xff, 0xff, 0xff, 0xff}, -1},
                    DecodeCase{"0x3D000004", {0x00, 0x00, 0xc0, 0x7f}, 0}));

// One row of the encoding table: a level and the exact bytes it must become, least significant
// byte first.
struct EncodeCase {
    const char *format;
    double value;  // full scale 1
    Bytes bytes;
};

// Prints the level as well as the format, since several rows share a format and the name alone
// would not tell them apart.
std::ostream &operator<<(std::ostream &out, const EncodeCase &c) { return out << c.format << " " << c.value; }

class Encoding : public testing::TestWithParam<EncodeCase> {};

TEST_P(Encoding, RoundsToNearestAndSaturates)
{
    const EncodeCase &c = GetParam();
    const SampleFormat *format = FindSampleFormat(c.format);
    ASSERT_NE(format, nullptr);
    // Filled with 0xa5 rather than zero, so that a byte the encoder leaves unwritten shows up even
    // in rows that expect 0x00 there.
    Bytes bytes(format->bytes, 0xa5);
    format->encode(c.value, bytes.data());
    EXPECT_EQ(bytes, c.bytes);
}

// One step of a 16-bit format. The s16 row with 1.5 of these scales to exactly 1.5, a tie that
// goes to the even 2, so its bytes are 02 00.
constexpr double kStep = 1.0 / 32768;

// In the integer formats without headroom, 1.0 lies one step above the largest value and
// saturates, while -1.0 fits exactly: for u8, 1.0 scales to 128, is held at 127 and is stored as
// 0xff. The q8.24 and f32 formats have room above full scale, so 2.0 must come through unchanged
// there.
INSTANTIATE_TEST_SUITE_P(
    EveryFormat, Encoding,
    testing::Values(EncodeCase{"s16", 0.5, {0x00, 0x40}}, EncodeCase{"s16", -1.0, {0x00, 0x80}},
                    EncodeCase{"s16", 7.0, {0xff, 0x7f}}, EncodeCase{"s16", 1.5 * kStep, {0x02, 0x00}},
                    EncodeCase{"s16", std::numeric_limits<double>::quiet_NaN(), {0x00, 0x00}},
                    EncodeCase{"u8", 0.0, {0x80}}, EncodeCase{"u8", 0.5, {0xc0}}, EncodeCase{"u8", 1.0, {0xff}},
                    EncodeCase{"u8", -2.0, {0x00}}, EncodeCase{"s32", -0.5, {0x00, 0x00, 0x00, 0xc0}},
                    EncodeCase{"s32", 1.0, {0xff, 0xff, 0xff, 0x7f}},
                    EncodeCase{"q8.24", 2.0, {0x00, 0x00, 0x00, 0x02}},
                    EncodeCase{"q8.24", -1.0, {0x00, 0x00, 0x00, 0xff}}, EncodeCase{"s24", 0.25, {0x00, 0x00, 0x20}},
                    EncodeCase{"s24", -1.0, {0x00, 0x00, 0x80}}, EncodeCase{"s24", 1.0, {0xff, 0xff, 0x7f}},
                    EncodeCase{"f32", -0.75, {0x00, 0x00, 0x40, 0xbf}},
                    EncodeCase{"f32", 2.0, {0x00, 0x00, 0x00, 0x40}},
                    EncodeCase{"iec61937", 0.5, {0x00, 0x40}}, EncodeCase{"0x3D000001", -1.0, {0x00, 0x80}},
                    EncodeCase{"0x3D000002", 0.25, {0x00, 0x00, 0x20}},
                    EncodeCase{"0x3D000003", -0.5, {0x00, 0x00, 0x00, 0xc0}},
                    EncodeCase{"0x3D000004", -0.75, {0x00, 0x00, 0x40, 0xbf}}));

TEST(FindSampleFormat, ByNameOrCode)
{
    EXPECT_EQ(FindSampleFormat("s24")->code, 6);
    EXPECT_EQ(FindSampleFormat("6")->code, 6);
    EXPECT_EQ(FindSampleFormat("0x3D000002")->bytes, 3u);
    // Lower-case hex digits parse to the same code. The std::string on the right makes the
    // comparison one of characters; two char pointers would be compared by address.
    EXPECT_EQ(FindSampleFormat("0x0d000000")->name, std::string("iec61937"));
    // A well-formed number still finds nothing when no format has that code.
    EXPECT_EQ(FindSampleFormat("7"), nullptr);
    // A bare prefix is too short to count as hex, so it is read as decimal, stops at the x and is
    // refused.
    EXPECT_EQ(FindSampleFormat("0x"), nullptr);
    EXPECT_EQ(FindSampleFormat("s12"), nullptr);
    // The leading 1 parses, but the whole text has to be used up, so the x left over refuses it.
    EXPECT_EQ(FindSampleFormat("1x"), nullptr);
}

} // namespace
} // namespace vemo_signal
