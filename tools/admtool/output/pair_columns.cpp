/*
 * Defines the report columns for pairs, streams and budgets as tables of small functions that each
 * turn a row into a cell. A column may carry a second function for JSON where its value there
 * differs from the cell's. The two budget tag functions serve the budget columns and also the
 * metrics' labels, so a stage is named alike in both.
 */
#include "output/pair_columns.h"

#include "log/time_of_day.h"

namespace admtool {
namespace {

// The field is a template argument, so each use is a plain function without state that can stand
// in the column table beside the lambdas.
template <double DelayStats::*Field>
Cell MsField(const PairResult &pair)
{
    // With no delays counted the statistics mean nothing, so the cell is empty instead of showing
    // a misleading 0.
    return pair.stats.count > 0 ? Cell::Ms(pair.stats.*Field) : Cell::None();
}

// A step's index is a position in both burst_numbers and times_ms, so these two must run parallel
// and reach that far. The delays are rounded to three decimals, 12.34567 becoming 12.346.
Json StepsJson(const PairResult &pair)
{
    Json steps = Json::array();
    for (const auto &step : pair.trend.steps) {
        steps.push_back({{"burst", pair.burst_numbers[step.index]},
                         {"at", FormatTimeOfDay(pair.times_ms[step.index])},
                         {"before_ms", Rounded(step.before_ms, 3)},
                         {"after_ms", Rounded(step.after_ms, 3)}});
    }
    return steps;
}

} // namespace

const Columns<PairResult> &PairColumns()
{
    // List order is column order. The delay statistics go blank for a pair without delays, while
    // count, missing and steps still show a number.
    static const Columns<PairResult> kColumns = {
        {"from", Align::kLeft, [](const PairResult &p) { return Cell::Text(p.from.Text()); }},
        {"to", Align::kLeft, [](const PairResult &p) { return Cell::Text(p.to.Text()); }},
        {"count", Align::kRight, [](const PairResult &p) { return Cell::Count(static_cast<int64_t>(p.stats.count)); }},
        {"missing", Align::kRight, [](const PairResult &p) { return Cell::Count(static_cast<int64_t>(p.missing)); }},
        {"mean_ms", Align::kRight, MsField<&DelayStats::mean_ms>},
        {"median_ms", Align::kRight, MsField<&DelayStats::median_ms>},
        {"p95_ms", Align::kRight, MsField<&DelayStats::p95_ms>},
        {"min_ms", Align::kRight, MsField<&DelayStats::min_ms>},
        {"max_ms", Align::kRight, MsField<&DelayStats::max_ms>},
        {"stdev_ms", Align::kRight, MsField<&DelayStats::stdev_ms>},
        {"drift_ppm", Align::kRight,
         [](const PairResult &p) { return p.trend.drift_ppm ? Cell::Number(*p.trend.drift_ppm, 1) : Cell::None(); }},
        // The table and CSV count the steps; JSON lists them.
        {"steps", Align::kRight,
         [](const PairResult &p) { return Cell::Count(static_cast<int64_t>(p.trend.steps.size())); }, StepsJson},
    };
    return kColumns;
}

const Columns<StreamSummary> &StreamColumns()
{
    // The two flags read "yes" or "no" as text but are true booleans in JSON, hence their second
    // function. A stream without a period has an empty cell.
    static const Columns<StreamSummary> kColumns = {
        {"handle", Align::kRight, [](const StreamSummary &s) { return Cell::Count(s.handle); }},
        {"bursts", Align::kRight, [](const StreamSummary &s) { return Cell::Count(static_cast<int64_t>(s.bursts)); }},
        {"period_ms", Align::kRight,
         [](const StreamSummary &s) { return s.period_ms ? Cell::Ms(*s.period_ms) : Cell::None(); }},
        {"period_given", Align::kLeft, [](const StreamSummary &s) { return Cell::Text(s.period_given ? "yes" : "no"); },
         [](const StreamSummary &s) { return Json(s.period_given); }},
        {"paced", Align::kLeft, [](const StreamSummary &s) { return Cell::Text(s.paced ? "yes" : "no"); },
         [](const StreamSummary &s) { return Json(s.paced); }},
    };
    return kColumns;
}

// Takes the stage resolved for the budget when there is one, otherwise the stage as the budget
// states it, so there is a text even for a stage with no match. StrictestPerPair groups budgets by
// this text, so changing it changes which ones count as the same pair.
std::string BudgetFromText(const BudgetResult &result)
{
    return result.budget.from ? result.budget.from->Text() : result.budget.budget.from.Text();
}

std::string BudgetToText(const BudgetResult &result)
{
    return result.budget.to ? result.budget.to->Text() : result.budget.budget.to.Text();
}

const Columns<BudgetResult> &BudgetColumns()
{
    // value_ms is empty when the budget had no value to compare, which is how a "FAILED" for want
    // of delays differs from one for a limit exceeded.
    static const Columns<BudgetResult> kColumns = {
        {"from", Align::kLeft, [](const BudgetResult &b) { return Cell::Text(BudgetFromText(b)); }},
        {"to", Align::kLeft, [](const BudgetResult &b) { return Cell::Text(BudgetToText(b)); }},
        {"limit_ms", Align::kRight, [](const BudgetResult &b) { return Cell::Ms(b.budget.budget.limit_ms); }},
        {"value_ms", Align::kRight, [](const BudgetResult &b) { return b.value_ms ? Cell::Ms(*b.value_ms) : Cell::None(); }},
        {"met", Align::kLeft, [](const BudgetResult &b) { return Cell::Text(b.met ? "met" : "FAILED"); },
         [](const BudgetResult &b) { return Json(b.met); }},
    };
    return kColumns;
}

} // namespace admtool
