/*
 * Renders a finished log's report as OpenMetrics text, counts as gauges, and has ReplaceFile write
 * it to a temporary file that is then renamed to the path asked for.
 */
#include "output/openmetrics_file.h"

#include "output/openmetrics_text.h"
#include "output/replaced_file.h"

namespace admtool {

std::string ReportOpenMetrics(const AnalysisReport &report, const MetricLabels &constant)
{
    return OpenMetricsText(MetricFamiliesOf(RunMetricsOf(report), Counting::kSnapshot, constant));
}

Status WriteOpenMetrics(const AnalysisReport &report, const MetricLabels &constant, const std::string &path)
{
    const std::string text = ReportOpenMetrics(report, constant);
    return ReplaceFile(path, [&](const std::string &temporary) { return WriteTextFile(temporary, text); });
}

} // namespace admtool
