// Times of day as the library logs them (UTC+8, to the millisecond) and
// their placement on one continuous time line across midnights.
#ifndef ADMTOOL_LOG_TIME_OF_DAY_H
#define ADMTOOL_LOG_TIME_OF_DAY_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vemoadm/vemo_adm.h"

namespace admtool {

constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;
// What the library adds to UTC before it prints a time of day.
constexpr int64_t kReportOffsetSeconds = int64_t{ADM_REPORT_UTC_OFFSET_HOURS} * 3600;
constexpr int64_t kReportOffsetMs = kReportOffsetSeconds * 1000;

// The reported time of day, in ms since its midnight, of a wall-clock instant.
constexpr int64_t ReportedTimeOfDayMs(int64_t wall_ms)
{
    return ((wall_ms + kReportOffsetMs) % kDayMs + kDayMs) % kDayMs;
}

// "HH:MM:SS.mmm" exactly as the library prints it, or with `ms_optional`
// also "HH:MM:SS": two digits each, hours below 24, minutes and seconds
// below 60, three digits of ms. Milliseconds since midnight; nullopt for
// anything else.
std::optional<int32_t> ParseTimeOfDay(std::string_view text, bool ms_optional = false);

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
