/*
 * Checks SummariseDelays against values worked out by hand, then on a long series where rounding
 * could swamp the result, and last on no delays at all. The expected figures are given by position
 * as count, mean, median, p95, min, max and deviation.
 */
#include "analysis/delay_stats.h"

#include <gtest/gtest.h>

namespace admtool {
namespace {

TEST(SummariseDelays, GivesOrderStatisticsAndSampleDeviation)
{
    struct Case {
        const char *name;
        std::vector<double> delays_ms;
        DelayStats expected;
    };
    // The deviation divides by n - 1: for 4, 1, 3, 2 the squares sum to 5, and the root of 5/3 is
    // 1.29. A single value gives 0 instead of dividing by zero. That second case is also unsorted,
    // so sorting can't be left to the caller.
    const Case cases[] = {
        {"one value", {20.5}, {1, 20.5, 20.5, 20.5, 20.5, 20.5, 0.0}},
        {"even count: median between the middle two", {4, 1, 3, 2}, {4, 2.5, 2.5, 4, 1, 4, 1.2909944487358056}},
        // Nearest rank: the 19th of 20 values is the p95.
        {"p95 by nearest rank",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
         {20, 10.5, 10.5, 19, 1, 20, 5.916079783099616}},
        {"outlier moves the mean, not the median", {20, 20, 20, 20, 120}, {5, 40, 20, 120, 20, 120, 44.721359549995796}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const DelayStats s = SummariseDelays(c.delays_ms);
        EXPECT_EQ(s.count, c.expected.count);
        EXPECT_DOUBLE_EQ(s.mean_ms, c.expected.mean_ms);
        EXPECT_DOUBLE_EQ(s.median_ms, c.expected.median_ms);
        EXPECT_DOUBLE_EQ(s.p95_ms, c.expected.p95_ms);
        EXPECT_DOUBLE_EQ(s.min_ms, c.expected.min_ms);
        EXPECT_DOUBLE_EQ(s.max_ms, c.expected.max_ms);
        EXPECT_NEAR(s.stdev_ms, c.expected.stdev_ms, 1e-12);
    }
}

TEST(SummariseDelays, StaysExactForLongNearlyConstantSeries)
{
    // A naive sum of squares loses the spread of a day of bursts around 2500 ms.
    std::vector<double> delays_ms;
    for (int i = 0; i < 86400; ++i) {
        delays_ms.push_back(2500.0 + (i % 2 == 0 ? 0.01 : -0.01));
    }
    const DelayStats s = SummariseDelays(delays_ms);
    // Half the values lie above 2500 and half below, so the mean is exact. The squares sum to
    // about 5.4e11, of which the spread is under 9.
    EXPECT_NEAR(s.mean_ms, 2500.0, 1e-9);
    EXPECT_NEAR(s.stdev_ms, 0.01, 1e-6);
}

TEST(SummariseDelays, EmptyHasNoCount)
{
    // Only the count is checked, so it is what tells an empty summary from a real one.
    EXPECT_EQ(SummariseDelays({}).count, 0u);
}

} // namespace
} // namespace admtool
