/*
 * Builds delay series with known steps and slopes and checks that FindDelayTrend reports these and
 * nothing else. Series fills a pair of vectors, times and delays, which go to FindDelayTrend
 * together. The cases cover single and double steps, changes that must not count as steps, and
 * drift with and without a step in the series.
 */
#include "analysis/delay_trend.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace admtool {
namespace {

// One burst a second; `delay_of(i)` gives burst i's delay.
template <typename F>
void Series(size_t n, F delay_of, std::vector<double> &times_ms, std::vector<double> &delays_ms)
{
    for (size_t i = 0; i < n; ++i) {
        times_ms.push_back(36'000'000.0 + 1000.0 * static_cast<double>(i));
        delays_ms.push_back(delay_of(i));
    }
}

// The log's truncation: a pattern of 0 to 0.99 ms in steps the tests can repeat.
double Truncation(size_t i) { return static_cast<double>((i * 37) % 100) / 100.0; }

TEST(FindDelayTrend, FindsARouteChangeWhereItHappens)
{
    struct Case {
        const char *name;
        size_t step_at;
        double before_ms;
        double after_ms;
    };
    // The last two cases sit at the edges: exactly `kStepWindow` delays lie before the step in
    // one, and exactly that many after it in the other.
    const Case cases[] = {
        {"up by 30 ms", 10, 35.0, 65.0},
        {"down by 4 ms", 7, 20.0, 16.0},
        {"right after the first window", kStepWindow, 10.0, 50.0},
        {"right before the last window", 20 - kStepWindow, 10.0, 50.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> t;
        std::vector<double> d;
        Series(20, [&](size_t i) { return (i < c.step_at ? c.before_ms : c.after_ms) + Truncation(i); }, t, d);
        const DelayTrend trend = FindDelayTrend(t, d);
        ASSERT_EQ(trend.steps.size(), 1u);
        // The index is that of the first burst at the new level, not the last at the old one.
        EXPECT_EQ(trend.steps[0].index, c.step_at);
        // Truncation adds 0 to 0.99 ms, so a level may come out up to 1 ms high.
        EXPECT_NEAR(trend.steps[0].before_ms, c.before_ms, 1.0);
        EXPECT_NEAR(trend.steps[0].after_ms, c.after_ms, 1.0);
    }
}

TEST(FindDelayTrend, NoStepForNoiseOutliersOrTooShortSeries)
{
    struct Case {
        const char *name;
        size_t n;
        // A plain function pointer, so the lambdas below can't capture anything.
        double (*delay_of)(size_t);
    };
    // The two truncations together reach at most 1.98 ms. The lone outlier is 60 ms high but lasts
    // one burst. The last series is one delay short of a full window on each side of any step.
    const Case cases[] = {
        {"truncation noise only", 50, [](size_t i) { return 20.0 + Truncation(i) + Truncation(i * 7); }},
        {"one late burst", 30, [](size_t i) { return i == 12 ? 80.0 : 20.0; }},
        {"2 ms change: within the log's resolution", 30, [](size_t i) { return i < 15 ? 20.0 : 22.0; }},
        {"too short to tell", 2 * kStepWindow - 1, [](size_t i) { return i < 2 ? 10.0 : 90.0; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> t;
        std::vector<double> d;
        Series(c.n, c.delay_of, t, d);
        EXPECT_TRUE(FindDelayTrend(t, d).steps.empty());
    }
}

TEST(FindDelayTrend, FindsTwoSteps)
{
    std::vector<double> t;
    std::vector<double> d;
    Series(30, [](size_t i) { return i < 10 ? 20.0 : i < 20 ? 40.0 : 25.0; }, t, d);
    const DelayTrend trend = FindDelayTrend(t, d);
    ASSERT_EQ(trend.steps.size(), 2u);
    EXPECT_EQ(trend.steps[0].index, 10u);
    EXPECT_EQ(trend.steps[1].index, 20u);
    // The level before the second step is that of bursts 10 to 19 alone; mixing in the 20 ms
    // bursts would pull it below 40.
    EXPECT_DOUBLE_EQ(trend.steps[1].before_ms, 40.0);
    EXPECT_DOUBLE_EQ(trend.steps[1].after_ms, 25.0);
}

TEST(FindDelayTrend, DriftInPpmFromTheSlopeWithinLevels)
{
    struct Case {
        const char *name;
        double ppm;
        bool with_step;
    };
    const Case cases[] = {
        {"50 ppm: 0.05 ms more per second", 50.0, false},
        {"-200 ppm", -200.0, false},
        {"a step does not count as drift", 20.0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> t;
        std::vector<double> d;
        // Bursts are a second apart, so 1 ppm is 0.001 ms per burst. At 50 ppm the delay grows by
        // about 30 ms over the series and must still give no step. In the last case, one line
        // through all 600 delays would read about 82 ppm instead of 20, which is why the slope is
        // taken within levels.
        Series(600, [&](size_t i) { return 30.0 + c.ppm * 1e-3 * static_cast<double>(i) + (c.with_step && i >= 300 ? 25.0 : 0.0); },
               t, d);
        const DelayTrend trend = FindDelayTrend(t, d);
        ASSERT_TRUE(trend.drift_ppm.has_value());
        EXPECT_NEAR(*trend.drift_ppm, c.ppm, 1e-6);
        EXPECT_EQ(trend.steps.size(), c.with_step ? 1u : 0u);
    }
}

TEST(FindDelayTrend, NoDriftBelowThreeDelays)
{
    std::vector<double> t{0.0, 1000.0};
    std::vector<double> d{1.0, 2.0};
    // Two points fit a line perfectly whatever the noise; here that would read as 1000 ppm.
    EXPECT_FALSE(FindDelayTrend(t, d).drift_ppm.has_value());
}

} // namespace
} // namespace admtool
