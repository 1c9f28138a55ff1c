// Summary of one stage pair's per-burst delays.
#ifndef ADMTOOL_ANALYSIS_DELAY_STATS_H
#define ADMTOOL_ANALYSIS_DELAY_STATS_H

#include <cstddef>
#include <vector>

namespace admtool {

struct DelayStats {
    size_t count = 0;  // the others are meaningful only when count > 0
    double mean_ms = 0.0;
    double median_ms = 0.0;
    double p95_ms = 0.0;    // nearest rank
    double min_ms = 0.0;
    double max_ms = 0.0;
    double stdev_ms = 0.0;  // sample standard deviation (n - 1); 0 for one value
};

DelayStats SummariseDelays(const std::vector<double> &delays_ms);

} // namespace admtool

#endif
