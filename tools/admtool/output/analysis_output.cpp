/*
 * Renders one analysis report as a text table, CSV or JSON. The text joins an input summary, a
 * line per stream, the pair table, the steps and the budgets, each section built on its own; CSV
 * carries the pairs alone, and JSON has the counts, streams, pairs and budgets but no steps list
 * at its top level. All three take their pair columns from PairColumns, so a change there reaches
 * each of them.
 */
#include "output/analysis_output.h"

#include <fmt/format.h>

#include "analysis/log_report.h"
#include "log/time_of_day.h"
#include "output/json_schema.h"
#include "output/number_text.h"
#include "output/pair_columns.h"

namespace admtool {
namespace {

std::string InputLine(const AnalysisReport &report)
{
    const InputCounts &in = report.input;
    return fmt::format("input: {}, {}, {} unparsed, {}, {} extra; {} in {}\n", CountText(in.lines, "line"),
                       CountText(in.detections, "detection"), in.unparsed,
                       CountText(report.grouping.duplicates, "duplicate"), report.grouping.extra,
                       CountText(report.bursts, "burst"), CountText(report.streams.size(), "stream"));
}

std::string StreamLines(const AnalysisReport &report)
{
    std::string out;
    for (const auto &stream : report.streams) {
        const std::string period = stream.period_ms
                                       ? fmt::format("period {} ms ({})", MsText(*stream.period_ms),
                                                     stream.period_given ? "given" : "inferred")
                                       : std::string("period unknown (fewer than two bursts)");
        const std::string dropped =
            stream.dropped_bursts > 0 ? fmt::format(" ({} earlier dropped)", stream.dropped_bursts) : "";
        // An unpaced stream keeps its line and gives the reason, so that its missing delays are
        // explained.
        const std::string unpaced =
            stream.paced ? "" : fmt::format("; not paced ({}), its delays not reported", UnpacedText(stream));
        out += fmt::format("handle {}: {}{}, {}{}\n", stream.handle, CountText(stream.bursts, "burst"), dropped, period,
                           unpaced);
    }
    return out;
}

std::string StepLines(const AnalysisReport &report)
{
    std::string out;
    for (const auto &pair : report.pairs) {
        for (const auto &step : pair.trend.steps) {
            // The heading is written with the first step found, so a report without steps yields
            // an empty string and no heading.
            if (out.empty()) {
                out = "steps:\n";
            }
            // step.index must be a valid position in both burst_numbers and times_ms, as neither
            // access is checked. The time lies on the continuous line and is printed modulo one
            // day: 90,000,000 ms, or 25 hours, shows as 01:00:00.000.
            out += fmt::format("  {}->{}: burst {} at {}: {} ms -> {} ms\n", pair.from.Text(), pair.to.Text(),
                               pair.burst_numbers[step.index], FormatTimeOfDay(pair.times_ms[step.index]),
                               MsText(step.before_ms), MsText(step.after_ms));
        }
    }
    return out;
}

std::string BudgetLines(const AnalysisReport &report)
{
    if (report.budgets.empty()) {
        return {};
    }
    std::string out = fmt::format("budgets ({}):\n", NameOf(BudgetStatisticNames(), report.budget_statistic));
    for (const auto &result : report.budgets) {
        // A budget without a value still gets its line; met or FAILED is taken from the report and
        // not worked out again here.
        const std::string value = result.value_ms ? MsText(*result.value_ms) + " ms" : std::string("no detection");
        out += fmt::format("  {}->{}<={} ms: {}, {}\n", BudgetFromText(result), BudgetToText(result),
                           MsText(result.budget.budget.limit_ms), value, result.met ? "met" : "FAILED");
    }
    return out;
}

// Handed to TableStyle beside "n/a" to pick out the pairs that hold no measured delay.
bool NoDelay(const PairResult &pair) { return pair.stats.count == 0; }

} // namespace

std::string AnalysisTable(const AnalysisReport &report)
{
    return InputLine(report) + StreamLines(report) +
           TableOf(PairColumns(), RowsOf(report.pairs), TableStyle<PairResult>{"n/a", NoDelay}) + StepLines(report) +
           BudgetLines(report);
}

std::string AnalysisCsv(const AnalysisReport &report) { return CsvOf(PairColumns(), RowsOf(report.pairs)); }

Json AnalysisJsonObject(const AnalysisReport &report)
{
    // The budget statistic is written even when there are no budgets, whereas the text output then
    // leaves the whole section out.
    return Json{{"schema", kJsonSchema},
                {"lines", report.input.lines},
                {"detections", report.input.detections},
                {"unparsed", report.input.unparsed},
                {"duplicates", report.grouping.duplicates},
                {"extra", report.grouping.extra},
                {"bursts", report.bursts},
                {"streams", JsonOf(StreamColumns(), RowsOf(report.streams))},
                {"pairs", JsonOf(PairColumns(), RowsOf(report.pairs))},
                {"budget_statistic", NameOf(BudgetStatisticNames(), report.budget_statistic)},
                {"budgets", JsonOf(BudgetColumns(), RowsOf(report.budgets))}};
}

std::string AnalysisJson(const AnalysisReport &report) { return JsonDocument(AnalysisJsonObject(report), 2); }

} // namespace admtool
