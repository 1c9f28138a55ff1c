// How numbers look in admtool's output: milliseconds to three decimals
// (the log itself resolves 0.01 ms), ppm to one.
#ifndef ADMTOOL_OUTPUT_NUMBER_TEXT_H
#define ADMTOOL_OUTPUT_NUMBER_TEXT_H

#include <cmath>
#include <cstddef>
#include <string>

#include <fmt/format.h>

namespace admtool {

// The value JSON carries: rounded to `decimals`, without a negative zero.
// A value so large that scaling it would overflow has no decimals to round.
inline double Rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    if (!std::isfinite(value * scale)) {
        return value;
    }
    const double rounded = std::round(value * scale) / scale;
    return rounded == 0.0 ? 0.0 : rounded;
}

// "1 stream", "2 streams".
inline std::string CountText(size_t count, const char *noun)
{
    return fmt::format("{} {}{}", count, noun, count == 1 ? "" : "s");
}

inline std::string MsText(double ms) { return fmt::format("{:.3f}", Rounded(ms, 3)); }

} // namespace admtool

#endif
