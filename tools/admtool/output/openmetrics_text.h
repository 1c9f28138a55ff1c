// Metric families as OpenMetrics text, for a file that node_exporter's
// textfile collector or any scraper reads: "# TYPE", "# UNIT" and "# HELP"
// before each family's samples, "# EOF" at the end. A finished log's
// families are gauges and histograms (see Counting), which read alike in
// Prometheus' older text format, the one the textfile collector and
// promtool read; only a counter's sample is named differently there.
#ifndef ADMTOOL_OUTPUT_OPENMETRICS_TEXT_H
#define ADMTOOL_OUTPUT_OPENMETRICS_TEXT_H

#include <string>
#include <string_view>
#include <vector>

#include "output/metric_families.h"

namespace admtool {

std::string OpenMetricsText(const std::vector<MetricFamily> &families);

// A label value as the format quotes it: backslash, double quote and line
// feed escaped.
std::string OpenMetricsLabelValue(std::string_view value);

} // namespace admtool

#endif
