// How one stage pair's delay moves over a run: sudden steps (a route
// change, a buffer resize) and slow drift (two clocks running apart).
#ifndef ADMTOOL_ANALYSIS_DELAY_TREND_H
#define ADMTOOL_ANALYSIS_DELAY_TREND_H

#include <cstddef>
#include <optional>
#include <vector>

namespace admtool {

struct DelayStep {
    size_t index = 0;        // first delay of the new level, into the series
    double before_ms = 0.0;  // median of the level before the step
    double after_ms = 0.0;   // median of the level after it
};

struct DelayTrend {
    std::vector<DelayStep> steps;
    // Change of delay per time, from a least-squares line with one slope and
    // a separate offset per level between steps; nullopt below three delays
    // or without a spread of times within a level.
    std::optional<double> drift_ppm;
};

// A step needs kStepWindow delays on either side; within the first and last
// kStepWindow of a series it cannot be told from noise and is not reported.
constexpr size_t kStepWindow = 3;
// Steps smaller than this are not reported: the log's 1 ms time-of-day
// resolution alone moves a stage-to-stage delay by up to 2 ms.
constexpr double kSmallestStepMs = 3.0;

// `times_ms` and `delays_ms` are parallel, in time order.
DelayTrend FindDelayTrend(const std::vector<double> &times_ms, const std::vector<double> &delays_ms);

} // namespace admtool

#endif
