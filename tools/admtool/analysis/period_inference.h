// Infers the burst period of a test signal from the detections of its stages.
#ifndef ADMTOOL_ANALYSIS_PERIOD_INFERENCE_H
#define ADMTOOL_ANALYSIS_PERIOD_INFERENCE_H

#include <optional>
#include <vector>

namespace admtool {

// Intervals shorter than this are not burst periods: the library needs more
// than 100 ms of quiet to end a burst, so closer detections are duplicates.
constexpr double kShortestPeriodMs = 100.0;

// The median of the intervals between consecutive detections of each stage
// (`times_ms[stage]`, in time order), pooled over the stages. A missed burst
// makes one interval twice as long; the median does not move. nullopt
// without any interval.
std::optional<double> InferPeriodMs(const std::vector<std::vector<double>> &times_ms);

} // namespace admtool

#endif
