/*
 * Converts clock text to ms since midnight and back, and turns times of day that restart at
 * midnight into one continuous count. The unwrapper adds whole days of 86,400,000 ms, and the
 * formatter takes such a count back to the time within its day. Unwrapping depends on the time
 * seen before, so its steps go through one object in order; parsing and formatting are checked one
 * value at a time.
 */
#include "log/time_of_day.h"

#include <optional>

#include <gtest/gtest.h>

namespace admtool {
namespace {

TEST(DayUnwrapper, PutsEachTimeInTheDayNearestThePreviousOne)
{
    struct Step {
        double time_of_day_ms;
        double continuous_ms;
    };
    // The nearest day is the one less than 43,200,000 ms away. From 500 to 43,000,000 is
    // 42,999,500 ms, just short of that, so it counts as forward. The late 86,399,995 is 15 ms
    // back, so it returns to the first day.
    const Step steps[] = {
        {86'399'000.0, 86'399'000.0},  // 23:59:59.000
        {86'399'990.0, 86'399'990.0},
        {10.0, 86'400'010.0},          // past midnight
        {86'399'995.0, 86'399'995.0},  // a line from before midnight, read late
        {500.0, 86'400'500.0},
        {43'000'000.0, 129'400'000.0},  // almost half a day on: still forward
        {60'000'000.0, 146'400'000.0},
        {86'399'000.0, 172'799'000.0},
        {1000.0, 172'801'000.0},        // the second midnight
    };
    DayUnwrapper unwrap;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.time_of_day_ms);
        EXPECT_DOUBLE_EQ(unwrap.Unwrap(step.time_of_day_ms), step.continuous_ms);
    }
}

struct ParseCase {
    const char *text;
    // Allows the fraction to be left out; one that is present still needs three digits, so
    // "10:00:00.5" is refused.
    bool ms_optional;
    std::optional<int32_t> ms;
};

class ParseTimeOfDayCase : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTimeOfDayCase, AcceptsOnlyTwoDigitFieldsInRange)
{
    EXPECT_EQ(ParseTimeOfDay(GetParam().text, GetParam().ms_optional), GetParam().ms);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTimeOfDayCase,
    ::testing::Values(ParseCase{"00:00:00.000", false, 0}, ParseCase{"23:59:59.999", false, 86'399'999},
                      ParseCase{"09:05:03.007", false, 32'703'007}, ParseCase{"10:00:00", true, 36'000'000},
                      ParseCase{"10:00:00.5", true, std::nullopt}, ParseCase{"10:00:00", false, std::nullopt},
                      ParseCase{"1a:00:00", true, std::nullopt}, ParseCase{"-1:00:00", true, std::nullopt},
                      ParseCase{"09:5x:00", true, std::nullopt}, ParseCase{"+9:00:00", true, std::nullopt},
                      ParseCase{" 9:00:00", true, std::nullopt}, ParseCase{"24:00:00", true, std::nullopt},
                      ParseCase{"23:60:00", true, std::nullopt}, ParseCase{"23:00:60", true, std::nullopt},
                      ParseCase{"23:00:00.-01", false, std::nullopt}, ParseCase{"23-00-00.000", false, std::nullopt},
                      ParseCase{"", true, std::nullopt}));

// Fractions of a ms are cut, not rounded: 491.9 prints as 491. A negative time counts back from
// midnight into the day before.
TEST(FormatTimeOfDay, PrintsTheTimeWithinItsDay)
{
    EXPECT_EQ(FormatTimeOfDay(0.0), "00:00:00.000");
    EXPECT_EQ(FormatTimeOfDay(36'000'491.9), "10:00:00.491");
    EXPECT_EQ(FormatTimeOfDay(86'400'010.0), "00:00:00.010");
    EXPECT_EQ(FormatTimeOfDay(-10.0), "23:59:59.990");
}

} // namespace
} // namespace admtool
