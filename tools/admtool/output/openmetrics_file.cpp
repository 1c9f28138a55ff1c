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
    return ReplaceFileWithText(path, ReportOpenMetrics(report, constant));
}

} // namespace admtool
