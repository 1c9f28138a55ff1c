// Times of day as the library logs them (UTC+8, to the millisecond) and
// their placement on one continuous time line across midnights.
#ifndef ADMTOOL_LOG_TIME_OF_DAY_H
#define ADMTOOL_LOG_TIME_OF_DAY_H

#include <cstdint>
#include <string>

namespace admtool {

constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;

// "HH:MM:SS.mmm" of a time on the continuous line, taken modulo one day.
std::string FormatTimeOfDay(double ms);

// Places times of day on a continuous line: each time is put in the day
// that brings it nearest to the previous one. Logs are read in order, so a
// jump back of more than half a day is a midnight, and small reorderings
// around midnight still land on the right side.
class DayUnwrapper {
public:
    double Unwrap(double time_of_day_ms);

private:
    bool started_ = false;
    double last_ms_ = 0.0;
};

} // namespace admtool

#endif
