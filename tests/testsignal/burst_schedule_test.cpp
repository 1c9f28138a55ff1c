#include "burst_schedule.h"

#include <gtest/gtest.h>

namespace vemo_signal {
namespace {

TEST(MakeBurstSchedule, FixedPeriodWithSilenceAround)
{
    const BurstSchedule s = MakeBurstSchedule({3, 1000.0, std::nullopt, 100.0});
    EXPECT_EQ(s.onset_ms, (std::vector<double>{500.0, 1500.0, 2500.0}));
    EXPECT_DOUBLE_EQ(s.length_ms, 3000.0);
    // Short periods still leave 250 ms, more than the library's 100 ms report delay.
    const BurstSchedule fast = MakeBurstSchedule({2, 200.0, std::nullopt, 100.0});
    EXPECT_EQ(fast.onset_ms, (std::vector<double>{250.0, 450.0}));
    EXPECT_DOUBLE_EQ(fast.length_ms, 700.0);
}

TEST(MakeBurstSchedule, PatternIsTheSeededSequenceWithinTheSpread)
{
    // The first draws of std::mt19937 seeded with 5489 (its default seed) are
    // fixed by the C++ standard: 3499211612, 581869302, 3890346734, ...
    const BurstSchedule s = MakeBurstSchedule({4, 1000.0, 5489u, 100.0});
    ASSERT_EQ(s.onset_ms.size(), 4u);
    EXPECT_DOUBLE_EQ(s.onset_ms[1] - s.onset_ms[0], 900.0 + 3499211612u % 201);
    EXPECT_DOUBLE_EQ(s.onset_ms[2] - s.onset_ms[1], 900.0 + 581869302u % 201);
    EXPECT_DOUBLE_EQ(s.onset_ms[3] - s.onset_ms[2], 900.0 + 3890346734u % 201);

    const BurstSchedule wide = MakeBurstSchedule({500, 1000.0, 42u, 300.0});
    bool varied = false;
    for (size_t i = 1; i < wide.onset_ms.size(); ++i) {
        const double interval = wide.onset_ms[i] - wide.onset_ms[i - 1];
        EXPECT_GE(interval, 700.0);
        EXPECT_LE(interval, 1300.0);
        varied = varied || interval != wide.onset_ms[1] - wide.onset_ms[0];
    }
    EXPECT_TRUE(varied);
}

// An endless source draws its intervals one by one; a file of the same
// options must hold the same bursts.
TEST(BurstIntervals, DrawTheScheduleIntervalsWithoutEnd)
{
    const ScheduleOptions options{50, 500.0, 7u, 120.0};
    const BurstSchedule s = MakeBurstSchedule(options);
    BurstIntervals intervals(options);
    for (size_t i = 1; i < s.onset_ms.size(); ++i) {
        EXPECT_DOUBLE_EQ(intervals.NextMs(), s.onset_ms[i] - s.onset_ms[i - 1]) << "interval " << i;
    }
    BurstIntervals fixed({0, 250.0, std::nullopt, 100.0});
    EXPECT_DOUBLE_EQ(fixed.NextMs(), 250.0);
    EXPECT_DOUBLE_EQ(fixed.NextMs(), 250.0);
}

} // namespace
} // namespace vemo_signal
