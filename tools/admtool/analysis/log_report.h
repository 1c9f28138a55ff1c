// `admtool analyze` as one function: logs in, report out. The command line
// and the tests call it alike.
#ifndef ADMTOOL_ANALYSIS_LOG_REPORT_H
#define ADMTOOL_ANALYSIS_LOG_REPORT_H

#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_report.h"
#include "analysis/budget.h"
#include "analysis/log_analysis.h"
#include "log/stage_tag.h"
#include "result.h"

namespace admtool {

struct AnalysisRequest {
    std::optional<double> period_ms;   // none: inferred per stream
    std::vector<StageTag> references;  // at most one per io handle
    std::vector<Budget> budgets;
    BudgetStatistic budget_statistic = BudgetStatistic::kMax;
};

// Reads the logs in order as one ("-": standard input) and reports them.
Result<AnalysisReport> AnalyseLogs(const std::vector<std::string> &inputs, const AnalysisRequest &request);

// The report of what `analysis` has read, after its Finish(). Fails on a
// reference that no detection names (an input error) and on a budget whose
// stages lie in several streams (a usage error).
Result<AnalysisReport> ReportOf(const LogAnalysis &analysis, const AnalysisRequest &request);

// Why the report holds no delay at all, in words for the user; nullopt
// when it holds one.
std::optional<std::string> WhyNoDelay(const AnalysisReport &report);

// What tells an unpaced stream: "38 of 38 intervals between one stage's
// detections shorter than 100 ms".
std::string UnpacedText(const StreamSummary &stream);

// The run's verdict: some delay measured and every budget met.
// `why_no_delay` is WhyNoDelay(report), which callers have at hand.
bool Passed(const AnalysisReport &report, const std::optional<std::string> &why_no_delay);

} // namespace admtool

#endif
