// Delays into the metrics' buckets: a bucket holds the delays at most its
// bound, in whole microseconds, so a delay on a bound is counted there.
#include "analysis/delay_histogram.h"

#include <gtest/gtest.h>

namespace admtool {
namespace {

// The index of the first bucket that counts the delay (size(): +Inf alone).
size_t BucketOf(const DelayHistogram &histogram)
{
    size_t i = 0;
    while (i < kDelayBucketBoundsSeconds.size() && histogram.CumulativeCount(i) == 0) {
        ++i;
    }
    return i;
}

size_t IndexOfBound(double seconds)
{
    for (size_t i = 0; i < kDelayBucketBoundsSeconds.size(); ++i) {
        if (kDelayBucketBoundsSeconds[i] == seconds) {
            return i;
        }
    }
    ADD_FAILURE() << seconds << " is no bound";
    return 0;
}

TEST(DelayHistogram, CountsEachDelayUnderTheFirstBoundAtOrAboveIt)
{
    struct Case {
        double delay_ms;
        double bound_seconds;  // 0: only +Inf
    };
    const Case cases[] = {
        {0.1, 0.0001},      {0.1004, 0.0001},  // below a microsecond is float noise
        {0.101, 0.00025},   {35.27, 0.05},     {50.0, 0.05},  {50.001, 0.075},
        {0.0, 0.0001},      {-1.5, 0.0001},    {1000.0, 1.0}, {10'000.0, 10.0},
        {10'000.001, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.delay_ms);
        DelayHistogram histogram;
        histogram.Add(c.delay_ms);
        EXPECT_EQ(BucketOf(histogram), c.bound_seconds == 0.0 ? kDelayBucketBoundsSeconds.size() : IndexOfBound(c.bound_seconds));
        EXPECT_EQ(histogram.CumulativeCount(kDelayBucketBoundsSeconds.size()), 1u);
        EXPECT_EQ(histogram.AnyNegative(), c.delay_ms < 0.0);
    }
}

TEST(DelayHistogram, SumsWholeMicroseconds)
{
    DelayHistogram histogram;
    for (const double ms : {0.1, 0.2, 35.269999995827674, 20.650000002980232}) {
        histogram.Add(ms);
    }
    EXPECT_EQ(histogram.Count(), 4u);
    EXPECT_EQ(histogram.SumSeconds(), 0.05622);
}

} // namespace
} // namespace admtool
