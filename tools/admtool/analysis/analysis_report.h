// Everything `analyze` reports, ready for the table, CSV and JSON writers.
#ifndef ADMTOOL_ANALYSIS_ANALYSIS_REPORT_H
#define ADMTOOL_ANALYSIS_ANALYSIS_REPORT_H

#include <optional>
#include <string>
#include <vector>

#include "analysis/budget.h"
#include "analysis/burst_grouper.h"
#include "analysis/log_analysis.h"
#include "analysis/pair_analysis.h"

namespace admtool {

struct StreamSummary {
    int32_t handle = 0;
    size_t bursts = 0;                // kept
    uint64_t dropped_bursts = 0;      // earlier ones beyond the cap of a live run
    std::vector<std::string> stages;  // in order of first appearance
    std::optional<double> period_ms;  // nullopt: fewer than two bursts
    bool period_given = false;        // from --period rather than inferred
    bool paced = true;                // see StreamBursts::Paced; an unpaced stream's pairs are not reported
    uint64_t intervals = 0;           // between one stage's detections
    uint64_t short_intervals = 0;     // of them, shorter than the library's report delay
};

struct AnalysisReport {
    InputCounts input;
    GroupingCounts grouping;
    std::vector<StreamSummary> streams;
    size_t bursts = 0;  // over all streams
    std::vector<PairResult> pairs;  // see AnalysePairs; paced streams only
    BudgetStatistic budget_statistic = BudgetStatistic::kMax;
    std::vector<BudgetResult> budgets;
};

} // namespace admtool

#endif
