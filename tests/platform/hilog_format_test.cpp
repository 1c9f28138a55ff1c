// How a statement's format and arguments become its message.
#include "hilog.h"

#include <climits>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "log_capture.h"

namespace {

// Fixes the fields these tests do not vary and passes on the returned length. Taking the arguments
// by value turns string literals into pointers.
template <typename... Args> int Log(const char *fmt, Args... args)
{
    return HiLogPrintDictNew(3, 4, 0xD002562, "VemoADM", 0, 0, fmt, args...);
}

// Holds the log call as a function, so it runs inside the test with the fixture's capture in place
// and not while the parameter list is being built.
struct FormatCase {
    const char *name;
    std::function<int()> log;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name instead of the
// object's raw bytes.
void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.name; }

class HiLogFormat : public ::testing::TestWithParam<FormatCase> {
protected:
    // GoogleTest builds a new fixture for each case, so records of an earlier case cannot show up
    // in the count.
    virtual_host::LogCapture capture_;
};

// Checks the returned length and the captured text separately, since either could be wrong alone.
// Exactly one record is required even where the message is empty.
TEST_P(HiLogFormat, MessageAndLength)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(c.log(), static_cast<int>(c.expected.size()));
    ASSERT_EQ(capture_.Messages().size(), 1u);
    EXPECT_EQ(capture_.Messages()[0], c.expected);
}

// Typed as a string pointer, because a bare nullptr would make Log deduce std::nullptr_t.
const char *const kNullText = nullptr;

// A masked directive must still take its arguments, or later ones would read the wrong values. In
// "%{private}*d|%s" the width 5 and the value 9 are both consumed, which leaves "next" for %s.
// Directives without a privacy word print their value.
INSTANTIATE_TEST_SUITE_P(
    Privacy, HiLogFormat,
    ::testing::Values(
        FormatCase{"PublicString", [] { return Log("in %{public}s, Time=%{public}s", "handle=3:x", "09:05:03.007"); },
                   "in handle=3:x, Time=09:05:03.007"},
        FormatCase{"PrivateStringMasked", [] { return Log("key=%{private}s", "secret"); }, "key=<private>"},
        FormatCase{"PrivateArgumentStillConsumed", [] { return Log("%{private}d then %{public}s", 7, "next"); },
                   "<private> then next"},
        FormatCase{"PrivateStarWidthConsumed", [] { return Log("%{private}*d|%s", 5, 9, "next"); },
                   "<private>|next"},
        FormatCase{"PrivateDoubleConsumed", [] { return Log("%{private}f|%d", 1.5, 3); }, "<private>|3"},
        FormatCase{"PublicWithFlagsAndWidth", [] { return Log("[%{public}-6s][%{public}05d]", "ab", 42); },
                   "[ab    ][00042]"},
        FormatCase{"PlainStringAsDevice", [] { return Log("%s:Invalid Timestamp", "OutputDetectResult"); },
                   "OutputDetectResult:Invalid Timestamp"}),
    [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Conversions, HiLogFormat,
    ::testing::Values(
        FormatCase{"Integers",
                   [] {
                       // The short lengths narrow their argument: 300 as %hhd gives 300 - 256 =
                       // 44, and 70000 as %hd gives 70000 - 65536 = 4464. LLONG_MIN covers the
                       // value whose magnitude does not fit its own type.
                       return Log("%d|%u|%ld|%lld|%zu|%hhd|%hd|%#x|%X|%o|%c", -1, 4294967295u, -2L, LLONG_MIN,
                                  size_t{7}, 300, 70000, 255u, 0xABCu, 8u, 'A');
                   },
                   "-1|4294967295|-2|-9223372036854775808|7|44|4464|0xff|ABC|10|A"},
        FormatCase{"SizeAndPointerDifference",
                   [] { return Log("%zd|%td|%jd", static_cast<ptrdiff_t>(-3), ptrdiff_t{-4}, intmax_t{-5}); },
                   "-3|-4|-5"},
        FormatCase{"Floats", [] { return Log("%.2f|%e|%Lf|%g", 6.666, 1e10, 1.5L, 0.25); },
                   "6.67|1.000000e+10|1.500000|0.25"},
        FormatCase{"StarWidthAndPrecision", [] { return Log("%*.*f|", 8, 3, 3.14159); }, "   3.142|"},
        FormatCase{"NegativeStarWidthLeftJustifies", [] { return Log("%*d|", -4, 7); }, "7   |"},
        FormatCase{"NegativeStarPrecisionIsNone", [] { return Log("%.*f", -1, 1.5); }, "1.500000"},
        FormatCase{"WideString", [] { return Log("%ls", L"wide"); }, "wide"},
        FormatCase{"NullString", [] { return Log("[%s]", kNullText); }, "[(null)]"},
        FormatCase{"PercentSign", [] { return Log("100%% of %d", 3); }, "100% of 3"},
        FormatCase{"NoArguments", [] { return Log("enable AudioDelayMeasurement"); },
                   "enable AudioDelayMeasurement"},
        FormatCase{"EmptyFormat", [] { return Log(""); }, ""}),
    [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

// Directives the formatter does not print are shown as written and consume
// no argument, so the arguments of later directives stay in step.
INSTANTIATE_TEST_SUITE_P(
    Malformed, HiLogFormat,
    ::testing::Values(
        FormatCase{"UnknownConversion", [] { return Log("%y %s", "ok"); }, "%y ok"},
        FormatCase{"WriteBackRefused", [] { return Log("%n %s", "ok"); }, "%n ok"},
        FormatCase{"UnknownPrivacyWord", [] { return Log("%{secret}s %s", "ok"); }, "%{secret}s ok"},
        FormatCase{"UnclosedPrivacy", [] { return Log("%{public %s", "ok"); }, "%{public ok"},
        FormatCase{"StarBeforeUnknownConversion", [] { return Log("%*y %s", "ok"); }, "%*y ok"},
        FormatCase{"LengthThatDoesNotFit", [] { return Log("%hhf %d", 3); }, "%hhf 3"},
        FormatCase{"TrailingPercent", [] { return Log("abc %"); }, "abc %"},
        FormatCase{"TrailingIncompleteDirective", [] { return Log("abc %5"); }, "abc %5"},
        FormatCase{"DirectiveTooLongToRebuild",
                   [] { return Log("%000000000000000000000000000000000000000000000000000000000000000001d|%s", 5, "ok"); },
                   "%000000000000000000000000000000000000000000000000000000000000000001d|ok"}),
    [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

TEST(HiLogFormatLimits, LongMessageIsCutAt4095Characters)
{
    virtual_host::LogCapture capture;
    const std::string longText(5000, 'm');
    // The 5000 characters of the first argument already pass the limit, so "tail" disappears
    // entirely. The result is the length kept, 4095, where snprintf would report the full 5004.
    EXPECT_EQ(Log("%s%s", longText.c_str(), "tail"), 4095);
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0], longText.substr(0, 4095));
}

TEST(HiLogFormatLimits, LongLiteralFormatIsCutAt4095Characters)
{
    virtual_host::LogCapture capture;
    const std::string longFormat(5000, 'f');
    // The text has no directives, so this covers the limit for characters copied from the format
    // itself, apart from the one for argument text.
    EXPECT_EQ(Log(longFormat.c_str()), 4095);
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0], longFormat.substr(0, 4095));
}

TEST(HiLogFormatLimits, HugeWidthIsCutNotAllocated)
{
    virtual_host::LogCapture capture;
    // Right-justified, the digit would come after 9999999 spaces, so the 4095 characters kept are
    // all padding and the 1 is never seen.
    EXPECT_EQ(Log("%10000000d", 1), 4095);
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0], std::string(4095, ' '));
}

TEST(HiLogFormatLimits, NullFormatIsRefusedAndRecordsNothing)
{
    virtual_host::LogCapture capture;
    // The result -1 sets a refused call apart from an empty format, which returns 0 and still
    // produces a record.
    EXPECT_EQ(HiLogPrintDictNew(3, 4, 0xD002562, "VemoADM", 0, 0, nullptr), -1);
    EXPECT_TRUE(capture.Records().empty());
}

} // namespace
