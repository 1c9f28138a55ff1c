// A finished log's metrics as an OpenMetrics file: written whole or not at
// all, so that a collector reading it never sees half of it.
#ifndef ADMTOOL_OUTPUT_OPENMETRICS_FILE_H
#define ADMTOOL_OUTPUT_OPENMETRICS_FILE_H

#include <string>

#include "analysis/analysis_report.h"
#include "output/metric_families.h"
#include "result.h"

namespace admtool {

std::string ReportOpenMetrics(const AnalysisReport &report, const MetricLabels &constant);
Status WriteOpenMetrics(const AnalysisReport &report, const MetricLabels &constant, const std::string &path);

} // namespace admtool

#endif
