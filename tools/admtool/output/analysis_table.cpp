/*
 * Renders an analysis report as plain text for a reader at a terminal. The input counts come
 * first, then a line per stream, the table of pairs, the steps and the budgets, each made by its
 * own helper as a string that ends its own lines, so they can simply be joined. The step and
 * budget helpers return nothing when they have no entries, and their headings disappear with them.
 */
#include <fmt/format.h>

#include "log/time_of_day.h"
#include "output/analysis_output.h"
#include "output/number_text.h"
#include "output/pair_columns.h"
#include "output/text_table.h"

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
        // Three outcomes: a period that was given, one inferred from the bursts, or none, in which
        // case the optional must not be read.
        const std::string period = stream.period_ms
                                       ? fmt::format("period {} ms ({})", MsText(*stream.period_ms),
                                                     stream.period_given ? "given" : "inferred")
                                       : std::string("period unknown (fewer than two bursts)");
        out += fmt::format("handle {}: {}, {}\n", stream.handle, CountText(stream.bursts, "burst"), period);
    }
    return out;
}

std::string PairTable(const AnalysisReport &report)
{
    // Titles and cells are both drawn from PairColumns() in order, which keeps each value under
    // its title.
    std::vector<TextTable::Column> titles;
    for (const auto &column : PairColumns()) {
        titles.push_back({column.name, column.align});
    }
    TextTable table(std::move(titles));
    for (const auto &pair : report.pairs) {
        std::vector<std::string> row;
        for (const auto &column : PairColumns()) {
            const auto text = column.text(pair);
            // Only a pair with no measured delays ends its row early; the cells before the first
            // missing one are kept. With at least one delay, a missing value shows as "n/a" and
            // the row goes on to its last column.
            if (!text && pair.stats.count == 0) {
                row.emplace_back("no detection");  // in place of all the numbers
                break;
            }
            row.push_back(text.value_or("n/a"));
        }
        table.AddRow(std::move(row));
    }
    return table.Render();
}

std::string StepLines(const AnalysisReport &report)
{
    std::string out;
    for (const auto &pair : report.pairs) {
        for (const auto &step : pair.trend.steps) {
            // Empty text doubles as the sign that no step has been written yet, so the heading
            // appears once, however many pairs have steps.
            if (out.empty()) {
                out = "steps:\n";
            }
            // The step's index picks the burst number and the time from two parallel lists, which
            // must both reach that far.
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
        const Budget &b = result.budget;
        // The value is tested first because a budget's pair may have none; the met or FAILED
        // verdict is taken from the report as it stands.
        const std::string value = result.value_ms ? MsText(*result.value_ms) + " ms" : std::string("no detection");
        out += fmt::format("  {}->{}<={} ms: {}, {}\n", b.from.Text(), b.to.Text(), MsText(b.limit_ms), value,
                           result.met ? "met" : "FAILED");
    }
    return out;
}

} // namespace

std::string AnalysisTable(const AnalysisReport &report)
{
    return InputLine(report) + StreamLines(report) + PairTable(report) + StepLines(report) + BudgetLines(report);
}

} // namespace admtool
