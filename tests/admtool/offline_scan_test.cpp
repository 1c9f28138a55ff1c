// The scan dates buffer k at k ms, so the time of day a detection reports
// names its buffer only within a day: the buffer is the latest one at or
// before the current with that time, however many days in.
#include "sim/offline_scan.h"

#include <gtest/gtest.h>

#include "log/time_of_day.h"

namespace admtool {
namespace {

// The time of day the library logs for buffer `buffer`.
int32_t TimeOfDayOf(size_t buffer)
{
    return static_cast<int32_t>(ReportedTimeOfDayMs(static_cast<int64_t>(buffer % static_cast<size_t>(kDayMs))));
}

TEST(BufferOfReport, IsTheBufferThatHeldThePeakAfterAnyNumberOfDays)
{
    constexpr auto kDay = static_cast<size_t>(kDayMs);
    const struct {
        size_t current;
        size_t peak;
    } cases[] = {
        {100, 97},
        {kDay - 1, kDay - 3},
        {kDay + 2, kDay - 2},  // the report comes a day in, the peak before it
        {kDay + 5, kDay + 1},
        {3 * kDay + 40, 3 * kDay + 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.current);
        EXPECT_EQ(BufferOfReport(c.current, TimeOfDayOf(c.peak)), c.peak);
    }
}

} // namespace
} // namespace admtool
