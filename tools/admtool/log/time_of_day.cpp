#include "log/time_of_day.h"

#include <cmath>

#include <fmt/format.h>

namespace admtool {

std::string FormatTimeOfDay(double ms)
{
    const auto whole_ms = static_cast<int64_t>(std::floor(ms));
    const int64_t in_day = ((whole_ms % kDayMs) + kDayMs) % kDayMs;
    return fmt::format("{:02}:{:02}:{:02}.{:03}", in_day / 3'600'000, in_day / 60'000 % 60, in_day / 1000 % 60,
                       in_day % 1000);
}

double DayUnwrapper::Unwrap(double time_of_day_ms)
{
    if (!started_) {
        started_ = true;
        last_ms_ = time_of_day_ms;
        return last_ms_;
    }
    const double days = std::round((last_ms_ - time_of_day_ms) / static_cast<double>(kDayMs));
    last_ms_ = time_of_day_ms + days * static_cast<double>(kDayMs);
    return last_ms_;
}

} // namespace admtool
