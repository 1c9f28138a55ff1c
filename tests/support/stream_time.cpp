/*
 * Converts frame counts to virtual clock settings and to the times of day the library prints, so
 * that tests can compare expected with detected times. Both directions share one frame conversion
 * and so round alike.
 */
#include "stream_time.h"

#include <gtest/gtest.h>

#include "detection_line.h"

namespace vemo_test {
namespace {

// Multiplies before dividing to keep the nanoseconds: frame 1 at 48000 Hz gives 20833, the
// fraction dropped.
int64_t StreamNs(int64_t frame, uint32_t rateHz) { return frame * 1'000'000'000 / rateHz; }

} // namespace

void SetStreamTime(virtual_host::VirtualClock &clock, int64_t frame, uint32_t rateHz)
{
    clock.SetNs(kStartSec * 1'000'000'000 + StreamNs(frame, rateHz));
}

double PrintedMsOfDay(int64_t frame, uint32_t rateHz)
{
    // The library prints whole milliseconds.
    return kStartMsOfDay + static_cast<double>(StreamNs(frame, rateHz) / 1'000'000);
}

std::vector<double> DetectionTimesMs(const std::vector<std::string> &messages, const std::string &tag)
{
    std::vector<double> times;
    for (const auto &line : DetectionLines(messages)) {
        if (line.tag == tag) {
            const auto ms = DetectionTimeMs(line.time);
            EXPECT_TRUE(ms.has_value()) << line.time;
            // The failed expectation does not stop the test, so a 0 keeps one entry per matching
            // line.
            times.push_back(ms.value_or(0));
        }
    }
    return times;
}

} // namespace vemo_test
