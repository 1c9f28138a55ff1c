// A stream's time on the virtual clock, and the detection times the library
// logs for it, as the plugins' tests and the end-to-end test read them.
#ifndef VEMO_TESTS_STREAM_TIME_H
#define VEMO_TESTS_STREAM_TIME_H

#include <cstdint>
#include <string>
#include <vector>

#include "virtual_clock.h"

namespace vemo_test {

// The stream's start, a whole second: 06:13:20.000 as the library prints it
// (UTC+8).
constexpr int64_t kStartSec = 1'700'000'000;
constexpr double kStartMsOfDay = (6 * 3600 + 13 * 60 + 20) * 1000.0;

// The virtual clock at `frame` frames of a stream at `rateHz` after the
// start, and the time of day the library prints for that reading, in ms.
void SetStreamTime(virtual_host::VirtualClock &clock, int64_t frame, uint32_t rateHz);
double PrintedMsOfDay(int64_t frame, uint32_t rateHz);

// Each detection line of `tag` among `messages`, as ms of the day; a time
// that does not parse fails the test.
std::vector<double> DetectionTimesMs(const std::vector<std::string> &messages, const std::string &tag);

} // namespace vemo_test

#endif
