/*
 * Reduces a series of delays to count, extremes, mean, spread, median and 95th percentile,
 * returning early on an empty series, which has no extremes to read.
 */
#include "analysis/delay_stats.h"

#include <algorithm>
#include <cmath>

#include "analysis/order_statistics.h"

namespace admtool {

DelayStats SummariseDelays(const std::vector<double> &delays_ms)
{
    DelayStats stats;
    stats.count = delays_ms.size();
    if (delays_ms.empty()) {
        return stats;
    }
    const auto [min_it, max_it] = std::minmax_element(delays_ms.begin(), delays_ms.end());
    stats.min_ms = *min_it;
    stats.max_ms = *max_it;
    // Welford's update keeps the variance exact for long series of near-equal delays.
    double mean = 0.0;
    double m2 = 0.0;
    for (size_t i = 0; i < delays_ms.size(); ++i) {
        // `delta` is taken from the old mean, the second factor from the new one. For 10, 12, 14
        // m2 goes 0, 2, 8, giving sqrt(8 / 2) = 2.
        const double delta = delays_ms[i] - mean;
        mean += delta / static_cast<double>(i + 1);
        m2 += delta * (delays_ms[i] - mean);
    }
    stats.mean_ms = mean;
    stats.stdev_ms = delays_ms.size() > 1 ? std::sqrt(m2 / static_cast<double>(delays_ms.size() - 1)) : 0.0;
    stats.median_ms = Median(delays_ms);
    stats.p95_ms = Percentile(delays_ms, 95.0);
    return stats;
}

} // namespace admtool
