/*
 * Builds one JSON document from an analysis report: streams, pairs and budgets are gathered as
 * arrays, then moved into an object beside the input counts. Keys keep the order in which they are
 * inserted. An absent period or budget value is written as null, not left out, so the entries of
 * streams and budgets have the same keys in every report.
 */
#include <nlohmann/json.hpp>

#include "log/time_of_day.h"
#include "output/analysis_output.h"
#include "output/number_text.h"
#include "output/pair_columns.h"

namespace admtool {
namespace {

using json = nlohmann::ordered_json;

json Ms(double ms) { return Rounded(ms, 3); }

json PairJson(const PairResult &pair)
{
    json out = json::object();
    for (const auto &column : PairColumns()) {
        // Keys are taken from the column list, so its order is the order of the keys.
        out[column.name] = column.json(pair);
    }
    return out;
}

} // namespace

std::string AnalysisJson(const AnalysisReport &report)
{
    json streams = json::array();
    for (const auto &stream : report.streams) {
        // Each inner list starts with a string, which makes nlohmann read the braces as an object
        // and not as an array.
        streams.push_back({{"handle", stream.handle},
                           {"bursts", stream.bursts},
                           {"period_ms", stream.period_ms ? Ms(*stream.period_ms) : json()},
                           {"period_given", stream.period_given}});
    }
    json pairs = json::array();
    for (const auto &pair : report.pairs) {
        pairs.push_back(PairJson(pair));
    }
    json budgets = json::array();
    for (const auto &result : report.budgets) {
        // The verdict is copied from the report, not derived from the two rounded numbers beside
        // it.
        budgets.push_back({{"from", result.budget.from.Text()},
                           {"to", result.budget.to.Text()},
                           {"limit_ms", Ms(result.budget.limit_ms)},
                           {"value_ms", result.value_ms ? Ms(*result.value_ms) : json()},
                           {"met", result.met}});
    }
    const json out = {{"schema", kJsonSchema},
                      {"lines", report.input.lines},
                      {"detections", report.input.detections},
                      {"unparsed", report.input.unparsed},
                      {"duplicates", report.grouping.duplicates},
                      {"extra", report.grouping.extra},
                      {"bursts", report.bursts},
                      {"streams", std::move(streams)},
                      {"pairs", std::move(pairs)},
                      {"budget_statistic", NameOf(BudgetStatisticNames(), report.budget_statistic)},
                      {"budgets", std::move(budgets)}};
    return out.dump(2) + "\n";
}

} // namespace admtool
