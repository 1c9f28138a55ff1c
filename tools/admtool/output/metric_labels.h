// A constant label for every metric, from --metrics-label NAME=VALUE.
#ifndef ADMTOOL_OUTPUT_METRIC_LABELS_H
#define ADMTOOL_OUTPUT_METRIC_LABELS_H

#include <string_view>

#include "output/metric_families.h"
#include "result.h"

namespace admtool {

// NAME as Prometheus names labels ([a-zA-Z_][a-zA-Z0-9_]*), none of its
// reserved "__" names, none the metrics use themselves, none already in
// `given`; VALUE not empty, any bytes (made valid UTF-8 as the JSON's are).
Result<MetricLabel> ParseMetricLabel(std::string_view text, const MetricLabels &given);

} // namespace admtool

#endif
