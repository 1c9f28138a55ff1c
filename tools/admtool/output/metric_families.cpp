/*
 * Turns a run's stage pairs and budgets into metric families, driven by two column tables in which
 * a column names a metric and says how to read it from a row. RunMetricsOf gathers the rows, from
 * a finished report or from live totals joined with a report. MetricFamiliesOf then puts the pair
 * table and the budget table through AddFamilies, which builds a family per column and a sample
 * per row that has a value.
 */
#include "output/metric_families.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "output/json_text.h"
#include "output/pair_columns.h"

namespace admtool {
namespace {

// How a metric's value is kept: a count is a gauge over a finished log and
// a counter over a live run.
enum class MetricKind { kGauge, kCount, kHistogram };

// Exactly one of `value` and `histogram` is set in a column. AddFamilies picks by the `histogram`
// pointer and calls `value` unchecked when that is null, while the family's type comes from
// `kind`, so the two must agree.
template <typename Row>
struct MetricColumn {
    const char *name;
    MetricKind kind;
    const char *unit;  // "" for none
    const char *help;
    // The row's value; none: no sample for this row. A histogram's instead:
    std::optional<double> (*value)(const Row &row) = nullptr;
    const DelayHistogram &(*histogram)(const Row &row) = nullptr;
};

template <typename Row>
using MetricColumns = std::vector<MetricColumn<Row>>;

const MetricColumns<PairMetrics> &PairMetricColumns()
{
    // The order here is the order of the families in the output. A histogram column passes nullptr
    // for `value` and gives its reader last.
    static const MetricColumns<PairMetrics> kColumns = {
        {"vemoadm_stage_delay_seconds", MetricKind::kHistogram, "seconds",
         "Delay from the stage `from` to the stage `to`, one observation per burst seen at both", nullptr,
         [](const PairMetrics &p) -> const DelayHistogram & { return p.delays; }},
        {"vemoadm_stage_missing_bursts", MetricKind::kCount, "",
         "Bursts of the stream that the stage `from` or `to` did not report",
         [](const PairMetrics &p) { return std::optional<double>(static_cast<double>(p.missing)); }},
        {"vemoadm_stage_drift_ratio", MetricKind::kGauge, "ratio",
         "Delay gained per time elapsed, the slope of a least-squares line through the delays (1e-6 is 1 ppm)",
         [](const PairMetrics &p) { return p.drift_ratio; }},
    };
    return kColumns;
}

const MetricColumns<BudgetResult> &BudgetMetricColumns()
{
    // Without a value_ms a budget adds no sample to the value family, but still one each to the
    // limit and met families, whose readers return a number in every case.
    static const MetricColumns<BudgetResult> kColumns = {
        {"vemoadm_budget_limit_seconds", MetricKind::kGauge, "seconds",
         "The delay budget's limit on the statistic of the pair's delays",
         [](const BudgetResult &b) { return std::optional<double>(SecondsOfMs(b.budget.budget.limit_ms)); }},
        {"vemoadm_budget_value_seconds", MetricKind::kGauge, "seconds",
         "The statistic of the pair's delays the budget compares with its limit",
         [](const BudgetResult &b) { return b.value_ms ? std::optional<double>(SecondsOfMs(*b.value_ms)) : std::nullopt; }},
        {"vemoadm_budget_met", MetricKind::kGauge, "",
         "1 when the delay budget is met, 0 when not or when the pair has no delay",
         [](const BudgetResult &b) { return std::optional<double>(b.met ? 1.0 : 0.0); }},
    };
    return kColumns;
}

// Constant labels come first, then the family's own. That their names do not clash rests on
// ParseMetricLabel, which refuses the names in OwnLabelNames.
MetricLabels LabelsOf(const MetricLabels &constant, MetricLabels own)
{
    MetricLabels labels = constant;
    labels.insert(labels.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    return labels;
}

// Columns are the outer loop so that a family's samples stay together, as Prometheus' text formats
// want them.
template <typename Row, typename LabelsOfRow>
void AddFamilies(const MetricColumns<Row> &columns, const std::vector<const Row *> &rows, Counting counting,
                 const LabelsOfRow &labels_of, std::vector<MetricFamily> &out)
{
    for (const auto &column : columns) {
        MetricFamily family;
        family.name = column.name;
        // Only a count depends on `counting`: running makes it a counter, a snapshot a gauge.
        family.type = column.kind == MetricKind::kHistogram ? MetricType::kHistogram
                      : column.kind == MetricKind::kCount && counting == Counting::kRunning ? MetricType::kCounter
                                                                                             : MetricType::kGauge;
        family.unit = column.unit;
        family.help = column.help;
        for (const Row *row : rows) {
            if (column.histogram != nullptr) {
                family.samples.push_back(MetricSample{labels_of(*row), 0.0, column.histogram(*row)});
            } else if (const std::optional<double> value = column.value(*row)) {
                family.samples.push_back(MetricSample{labels_of(*row), *value, {}});
            }
        }
        // When no row has a value, as when no pair has a drift, the family is dropped rather than
        // left without samples.
        if (!family.samples.empty()) {
            out.push_back(std::move(family));
        }
    }
}

// One budget per pair: the strictest, met only when every one is.
std::vector<const BudgetResult *> StrictestPerPair(const std::vector<BudgetResult> &budgets)
{
    // Keyed by the tags the labels will carry; the mapped value is a position in `out`, so pairs
    // keep the order of their first budgets. With limits A to B 30, C to D 10, A to B 20, the
    // result is A to B 20, then C to D 10.
    std::map<std::pair<std::string, std::string>, size_t> index_of_pair;
    std::vector<const BudgetResult *> out;
    for (const auto &budget : budgets) {
        const auto [at, added] = index_of_pair.try_emplace({BudgetFromText(budget), BudgetToText(budget)}, out.size());
        if (added) {
            // Points into `budgets`, which has to outlive the result.
            out.push_back(&budget);
        } else if (budget.budget.budget.limit_ms < out[at->second]->budget.budget.limit_ms) {
            // A smaller limit takes over the pair's place; an equal one leaves the earlier budget
            // there.
            out[at->second] = &budget;
        }
    }
    return out;
}

} // namespace

RunMetrics RunMetricsOf(const AnalysisReport &report)
{
    RunMetrics run;
    for (const auto &pair : report.pairs) {
        run.pairs.push_back(PairMetricsOf(pair));
    }
    run.budgets = report.budgets;
    run.budget_statistic = report.budget_statistic;
    return run;
}

RunMetrics RunMetricsOf(const LiveMetrics &live, const AnalysisReport *report, BudgetStatistic statistic)
{
    RunMetrics run;
    run.budget_statistic = statistic;
    for (PairMetrics &pair : live.Pairs()) {
        // Without a report no stream is known to be unpaced, so every pair is kept as Pairs()
        // gives it.
        if (report == nullptr) {
            run.pairs.push_back(std::move(pair));
            continue;
        }
        const auto stream = std::find_if(report->streams.begin(), report->streams.end(),
                                         [&](const StreamSummary &s) { return s.handle == pair.from.handle; });
        // A stream the report does not list is kept; it has to be found there and be unpaced to be
        // left out.
        if (stream != report->streams.end() && !stream->paced) {
            continue;
        }
        const auto reported = std::find_if(report->pairs.begin(), report->pairs.end(), [&](const PairResult &p) {
            return p.from == pair.from && p.to == pair.to;
        });
        // Only the drift is taken from the report; counts and delays stay the live ones. A pair
        // the report lacks keeps the drift_ratio it came with.
        if (reported != report->pairs.end()) {
            pair.drift_ratio = DriftRatioOf(*reported);
        }
        run.pairs.push_back(std::move(pair));
    }
    if (report != nullptr) {
        run.budgets = report->budgets;
    }
    return run;
}

std::vector<MetricFamily> MetricFamiliesOf(const RunMetrics &run, Counting counting, const MetricLabels &constant)
{
    std::vector<MetricFamily> out;
    AddFamilies(PairMetricColumns(), RowsOf(run.pairs), counting,
                [&constant](const PairMetrics &pair) {
                    return LabelsOf(constant, {{"from", JsonSafeText(pair.from.Text())}, {"to", JsonSafeText(pair.to.Text())}});
                },
                out);
    // One statistic serves the whole run, so this label cannot tell two budgets of a pair apart.
    // That is why StrictestPerPair leaves one of them: two samples with equal labels would clash.
    const std::string statistic = NameOf(BudgetStatisticNames(), run.budget_statistic);
    AddFamilies(BudgetMetricColumns(), StrictestPerPair(run.budgets), counting,
                [&](const BudgetResult &budget) {
                    return LabelsOf(constant, {{"from", JsonSafeText(BudgetFromText(budget))},
                                               {"to", JsonSafeText(BudgetToText(budget))},
                                               {"statistic", statistic}});
                },
                out);
    return out;
}

// A label added in MetricFamiliesOf belongs here too, as ParseMetricLabel checks constant labels
// against this list.
const std::vector<std::string> &OwnLabelNames()
{
    // "le" and "quantile" are Prometheus' own, for histograms and summaries.
    static const std::vector<std::string> kNames = {"from", "to", "statistic", "le", "quantile"};
    return kNames;
}

} // namespace admtool
