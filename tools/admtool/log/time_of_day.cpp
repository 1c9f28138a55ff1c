/*
 * Parses, prints and unwraps times of day in milliseconds. Parsing is strict and yields a value
 * within one day, while formatting folds any point of the continuous line back into a day. Only
 * the unwrapper keeps state, so its results depend on the order of its calls.
 */
#include "log/time_of_day.h"

#include <cmath>

#include <fmt/format.h>

namespace admtool {
namespace {

// Digits only: no sign, no blank, exactly `count` of them.
std::optional<int32_t> Digits(std::string_view text, size_t at, size_t count, int32_t below)
{
    int32_t value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value < below ? std::optional<int32_t>(value) : std::nullopt;
}

} // namespace

std::optional<int32_t> ParseTimeOfDay(std::string_view text, bool ms_optional)
{
    // The size is settled before any fixed position is read, which also keeps the indexes in
    // Digits within the text.
    const bool with_ms = text.size() == 12 && text[8] == '.';
    if (!(with_ms || (ms_optional && text.size() == 8)) || text[2] != ':' || text[5] != ':') {
        return std::nullopt;
    }
    const auto hours = Digits(text, 0, 2, 24);
    const auto minutes = Digits(text, 3, 2, 60);
    const auto seconds = Digits(text, 6, 2, 60);
    const auto millis = with_ms ? Digits(text, 9, 3, 1000) : std::optional<int32_t>(0);
    if (!hours || !minutes || !seconds || !millis) {
        return std::nullopt;
    }
    return ((*hours * 60 + *minutes) * 60 + *seconds) * 1000 + *millis;
}

std::string FormatTimeOfDay(double ms)
{
    const auto whole_ms = static_cast<int64_t>(std::floor(ms));
    // The % operator keeps the sign of its left side, so a day is added: -1 becomes 86,399,999 and
    // prints as 23:59:59.999.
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
    // After 86,399,000 (23:59:59), a time of 1,000 (00:00:01) gives a quotient that rounds to 1,
    // hence 86,401,000. The stored time includes the whole days, so later midnights add up.
    const double days = std::round((last_ms_ - time_of_day_ms) / static_cast<double>(kDayMs));
    last_ms_ = time_of_day_ms + days * static_cast<double>(kDayMs);
    return last_ms_;
}

} // namespace admtool
