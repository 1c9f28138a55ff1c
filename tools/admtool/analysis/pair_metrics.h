// What the metrics say of one stage pair, from a finished log's report or
// a live run's totals alike.
#ifndef ADMTOOL_ANALYSIS_PAIR_METRICS_H
#define ADMTOOL_ANALYSIS_PAIR_METRICS_H

#include <cmath>
#include <cstdint>
#include <optional>

#include "analysis/delay_histogram.h"
#include "analysis/pair_analysis.h"
#include "log/stage_tag.h"

namespace admtool {

struct PairMetrics {
    StageTag from;
    StageTag to;
    DelayHistogram delays;
    uint64_t missing = 0;              // bursts of the stream that lack `from` or `to`
    std::optional<double> drift_ratio;  // seconds of delay gained per second
};

inline std::optional<double> DriftRatioOf(const PairResult &pair)
{
    if (!pair.trend.drift_ppm) {
        return std::nullopt;
    }
    return std::round(*pair.trend.drift_ppm * 1000.0) / 1e9;  // to 0.001 ppm
}

inline PairMetrics PairMetricsOf(const PairResult &pair)
{
    PairMetrics metrics{pair.from, pair.to, {}, pair.missing, DriftRatioOf(pair)};
    for (const double delay_ms : pair.delays_ms) {
        metrics.delays.Add(delay_ms);
    }
    return metrics;
}

} // namespace admtool

#endif
