/*
 * Checks that snprintf_s prints a text completely or leaves an empty string and returns -1. A
 * table of size limits runs against an arena filled with a marker character, which reveals writes
 * past destMax. Single tests then cover formatting, null arguments and a conversion that fails
 * halfway.
 */
#include "bounded_print.h"

#include <cstring>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Larger than each destMax in the table, so there are marker bytes behind the limit to check.
constexpr size_t kArena = 64;
constexpr char kFill = '#';

struct PrintCase {
    const char *name;
    size_t destMax;
    // Limits the characters without the terminating zero, whereas destMax includes it.
    size_t count;
    const char *text;  // printed through "%s"
    int expected;
};

void PrintTo(const PrintCase &c, std::ostream *os) { *os << c.name; }

class BoundedPrint : public ::testing::TestWithParam<PrintCase> {};

// Checks the result, the text left in dest and that no byte at or past
// destMax was written.
TEST_P(BoundedPrint, PrintsWholeTextOrNothing)
{
    const PrintCase &c = GetParam();
    char arena[kArena];
    std::memset(arena, kFill, sizeof arena);

    EXPECT_EQ(snprintf_s(arena, c.destMax, c.count, "%s", c.text), c.expected);

    const std::string left = c.expected >= 0 ? std::string(c.text) : std::string();
    // With destMax 0 not even a terminator may be written, so the arena holds no string to read;
    // the loop below then checks all of it.
    if (c.destMax > 0) {
        EXPECT_EQ(std::string(arena), left);
    }
    for (size_t i = c.destMax; i < kArena; ++i) {
        ASSERT_EQ(arena[i], kFill) << "byte " << i << " written past destMax";
    }
}

// "hello" needs count 5 and destMax 6; one less of either fails. With the largest size_t as count,
// count + 1 wraps to 0, so destMax must decide: seven characters and the zero fit into 8, eight do
// not.
INSTANTIATE_TEST_SUITE_P(
    Limits, BoundedPrint,
    ::testing::Values(PrintCase{"FitsBothExactly", 6, 5, "hello", 5},
                      PrintCase{"FitsWithRoomToSpare", 32, 32, "hello", 5},
                      PrintCase{"OneTooLongForCount", 32, 4, "hello", -1},
                      PrintCase{"OneTooLongForDestMax", 5, 32, "hello", -1},
                      PrintCase{"CountZeroEmptyText", 1, 0, "", 0},
                      PrintCase{"CountZeroWithText", 8, 0, "a", -1},
                      PrintCase{"DestMaxOneEmptyText", 1, 8, "", 0},
                      PrintCase{"DestMaxOneWithText", 1, 8, "a", -1},
                      PrintCase{"DestMaxZero", 0, 8, "a", -1},
                      PrintCase{"HugeCountLimitedByDestMax", 8, static_cast<size_t>(-1), "1234567", 7},
                      PrintCase{"HugeCountTooLongForDestMax", 8, static_cast<size_t>(-1), "12345678", -1}),
    [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

TEST(BoundedPrintFormat, FormatsLikePrintf)
{
    char out[32];
    EXPECT_EQ(snprintf_s(out, sizeof out, sizeof out, "%02u:%02u:%02u.%03u", 9u, 5u, 3u, 7u), 12);
    EXPECT_STREQ(out, "09:05:03.007");
    // 2.0 / 300 * 1000 is 6.666..., printed as 6.67: 12 characters, the plus sign and 4 more make
    // 17.
    EXPECT_EQ(snprintf_s(out, sizeof out, sizeof out, "%s+%.2f", "09:05:03.007", 2.0 / 300 * 1000), 17);
    EXPECT_STREQ(out, "09:05:03.007+6.67");
}

TEST(BoundedPrintFormat, NullDestinationIsRefused)
{
    EXPECT_EQ(snprintf_s(nullptr, 8, 8, "%s", "a"), -1);
}

TEST(BoundedPrintFormat, NullFormatLeavesDestinationEmpty)
{
    char out[8];
    // Without the fill an empty string could be there by chance; now the call has to write the
    // terminator itself.
    std::memset(out, kFill, sizeof out);
    const char *noFormat = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    EXPECT_EQ(snprintf_s(out, sizeof out, sizeof out, noFormat), -1);
#pragma GCC diagnostic pop
    EXPECT_STREQ(out, "");
}

// In the "C" locale a wide character beyond ASCII cannot be encoded.
TEST(BoundedPrintFormat, EncodingErrorLeavesDestinationEmpty)
{
    char out[8];
    std::memset(out, kFill, sizeof out);
    // The "ab" can be stored before the wide character fails, and it must not remain in the
    // destination.
    EXPECT_EQ(snprintf_s(out, sizeof out, sizeof out, "ab%ls", L"\u00e9"), -1);
    EXPECT_STREQ(out, "");
}

} // namespace
