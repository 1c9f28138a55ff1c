#include "output/analysis_output.h"

#include <fmt/format.h>

#include "analysis/log_report.h"
#include "log/time_of_day.h"
#include "output/declared_columns.h"
#include "output/json_text.h"
#include "output/json_schema.h"
#include "output/number_text.h"
#include "output/pair_columns.h"
#include "vemoadm/vemo_adm.h"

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
        // The period is the median interval of a stage's detections; bursts closer than the report delay are none.
        const std::string unknown =
            stream.bursts < 2 ? std::string("period unknown (fewer than two bursts)")
                              : fmt::format("period unknown (no stage reported two bursts at least {} ms apart)",
                                            ADM_REPORT_DELAY_MS);
        const std::string period = stream.period_ms ? fmt::format("period {} ms ({})", MsText(*stream.period_ms),
                                                                  stream.period_given ? "given" : "inferred")
                                                    : unknown;
        const std::string dropped =
            stream.dropped_bursts > 0 ? fmt::format(" ({} earlier dropped)", stream.dropped_bursts) : "";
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
            if (out.empty()) {
                out = "steps:\n";
            }
            out += fmt::format("  {}->{}: burst {} at {}: {} ms -> {} ms\n", ShownText(pair.from.Text()),
                               ShownText(pair.to.Text()),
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
        const std::string value = result.value_ms           ? MsText(*result.value_ms) + " ms"
                                  : result.budget.missing.empty() ? std::string("no detection")
                                                                  : ShownText(result.budget.missing);
        out += fmt::format("  {}->{}<={} ms: {}, {}\n", ShownText(BudgetFromText(result)), ShownText(BudgetToText(result)),
                           MsText(result.budget.budget.limit_ms), value, result.met ? "met" : "FAILED");
    }
    return out;
}

bool NoDelay(const PairResult &pair) { return pair.stats.count == 0; }

// Where a PipeWire tap's lines were read, the latency its graph declares
// stands beside each pair's delay, after the usual columns.
Columns<PairResult> PairColumnsOf(const AnalysisReport &report)
{
    Columns<PairResult> columns = PairColumns();
    if (!report.taps.empty()) {
        columns.insert(columns.end(), DeclaredPairColumns().begin(), DeclaredPairColumns().end());
    }
    return columns;
}

std::string TapLines(const AnalysisReport &report)
{
    if (report.taps.empty()) {
        return {};
    }
    return "PipeWire taps (latency declared at each port, in ms at the quantum and rate the tap ran at):\n" +
           TableOf(TapStageColumns(), RowsOf(report.taps), TableStyle<TapRecordLine>{"none"});
}

} // namespace

std::string AnalysisTable(const AnalysisReport &report)
{
    return InputLine(report) + StreamLines(report) +
           TableOf(PairColumnsOf(report), RowsOf(report.pairs), TableStyle<PairResult>{"n/a", NoDelay}) +
           StepLines(report) + BudgetLines(report) + TapLines(report);
}

std::string AnalysisCsv(const AnalysisReport &report) { return CsvOf(PairColumnsOf(report), RowsOf(report.pairs)); }

Json AnalysisJsonObject(const AnalysisReport &report)
{
    Json out{{"schema", kJsonSchema},
                {"lines", report.input.lines},
                {"detections", report.input.detections},
                {"unparsed", report.input.unparsed},
                {"duplicates", report.grouping.duplicates},
                {"extra", report.grouping.extra},
                {"bursts", report.bursts},
                {"streams", JsonOf(StreamColumns(), RowsOf(report.streams))},
                {"pairs", JsonOf(PairColumnsOf(report), RowsOf(report.pairs))},
                {"budget_statistic", NameOf(BudgetStatisticNames(), report.budget_statistic)},
                {"budgets", JsonOf(BudgetColumns(), RowsOf(report.budgets))}};
    if (!report.taps.empty()) {
        out["pipewire_taps"] = JsonOf(TapStageColumns(), RowsOf(report.taps));
    }
    return out;
}

std::string AnalysisJson(const AnalysisReport &report) { return JsonDocument(AnalysisJsonObject(report), 2); }

} // namespace admtool
