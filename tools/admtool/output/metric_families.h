// A run's results as Prometheus metric families: one list of metrics for
// the stage pairs and one for the budgets, the same for the OpenMetrics file
// and the live endpoint. Names follow Prometheus' rules: the vemoadm_
// prefix, base units (seconds, a ratio) named in the suffix, labels of
// bounded cardinality (the stage tags, the budget's statistic, the user's
// constant labels; never a burst).
#ifndef ADMTOOL_OUTPUT_METRIC_FAMILIES_H
#define ADMTOOL_OUTPUT_METRIC_FAMILIES_H

#include <string>
#include <vector>

#include "analysis/analysis_report.h"
#include "analysis/budget.h"
#include "analysis/delay_histogram.h"
#include "analysis/live_metrics.h"
#include "analysis/pair_metrics.h"

namespace admtool {

struct MetricLabel {
    std::string name;
    std::string value;  // valid UTF-8; escaping is the writer's
};
using MetricLabels = std::vector<MetricLabel>;

enum class MetricType { kGauge, kCounter, kHistogram };

struct MetricSample {
    MetricLabels labels;
    double value = 0.0;        // a gauge's or counter's
    DelayHistogram histogram;  // a histogram's
};

struct MetricFamily {
    std::string name;  // a counter's without its samples' "_total"
    MetricType type = MetricType::kGauge;
    std::string unit;  // the name's last part, or empty
    std::string help;
    std::vector<MetricSample> samples;
};

// Counts over one finished log are gauges: the next log's may be smaller.
// Counts since a live run began only grow: counters.
enum class Counting { kSnapshot, kRunning };

struct RunMetrics {
    std::vector<PairMetrics> pairs;
    std::vector<BudgetResult> budgets;
    BudgetStatistic budget_statistic = BudgetStatistic::kMax;
};

RunMetrics RunMetricsOf(const AnalysisReport &report);
// A live run's: its totals since it began, with each pair's drift and the
// budgets from `report`, of what was read so far (none while it cannot be
// made). A stream the report finds unpaced is left out: its delays are none.
RunMetrics RunMetricsOf(const LiveMetrics &live, const AnalysisReport *report, BudgetStatistic statistic);

// Every family that has a sample, each sample labelled with `constant`
// first. Of budgets on one pair, the one with the smallest limit stands for
// all: it is met only when all are.
std::vector<MetricFamily> MetricFamiliesOf(const RunMetrics &run, Counting counting, const MetricLabels &constant);

// The label names the families use themselves; a constant label may not
// take one.
const std::vector<std::string> &OwnLabelNames();

} // namespace admtool

#endif
