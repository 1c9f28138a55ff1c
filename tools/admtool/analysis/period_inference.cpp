/*
 * Takes one median over the gaps of all stages together.
 */
#include "analysis/period_inference.h"

#include "analysis/order_statistics.h"

namespace admtool {

std::optional<double> InferPeriodMs(const std::vector<std::vector<double>> &times_ms)
{
    std::vector<double> intervals_ms;
    for (const auto &times : times_ms) {
        for (size_t i = 1; i < times.size(); ++i) {
            const double interval_ms = times[i] - times[i - 1];
            // Times 0, 1000, 1040, 2000 give 1000 and 960: the short gap is skipped, but the next
            // starts at 1040.
            if (interval_ms >= kShortestPeriodMs) {
                intervals_ms.push_back(interval_ms);
            }
        }
    }
    if (intervals_ms.empty()) {
        return std::nullopt;
    }
    return Median(std::move(intervals_ms));
}

} // namespace admtool
