// Ranges for numeric options that refuse what is not a number. CLI11's own
// Range compares, and every comparison with NaN is false, so "nan" would
// pass it; "inf" is no value an option means either.
#ifndef ADMTOOL_CLI_NUMBER_OPTIONS_H
#define ADMTOOL_CLI_NUMBER_OPTIONS_H

#include <cmath>
#include <string>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

namespace admtool {

inline CLI::Validator FiniteRange(double min, double max)
{
    return CLI::Validator(
        [min, max](std::string &text) {
            double value = 0.0;
            if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value)) {
                return fmt::format("'{}' is not a finite number", text);
            }
            if (value < min || value > max) {
                return fmt::format("{} is not in the range {} to {}", text, min, max);
            }
            return std::string();
        },
        fmt::format("FLOAT in [{} - {}]", min, max));
}

} // namespace admtool

#endif
