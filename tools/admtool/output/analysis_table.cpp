#include <fmt/format.h>

#include "log/time_of_day.h"
#include "output/analysis_output.h"
#include "output/number_text.h"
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
    TextTable table({{"from", Align::kLeft},
                     {"to", Align::kLeft},
                     {"count", Align::kRight},
                     {"missing", Align::kRight},
                     {"mean_ms", Align::kRight},
                     {"median_ms", Align::kRight},
                     {"p95_ms", Align::kRight},
                     {"min_ms", Align::kRight},
                     {"max_ms", Align::kRight},
                     {"stdev_ms", Align::kRight},
                     {"drift_ppm", Align::kRight},
                     {"steps", Align::kRight}});
    for (const auto &pair : report.pairs) {
        const DelayStats &s = pair.stats;
        if (s.count == 0) {
            table.AddRow({pair.from.Text(), pair.to.Text(), "0", std::to_string(pair.missing), "no detection"});
            continue;
        }
        table.AddRow({pair.from.Text(), pair.to.Text(), std::to_string(s.count), std::to_string(pair.missing),
                      MsText(s.mean_ms), MsText(s.median_ms), MsText(s.p95_ms), MsText(s.min_ms), MsText(s.max_ms),
                      MsText(s.stdev_ms), pair.trend.drift_ppm ? PpmText(*pair.trend.drift_ppm) : "n/a",
                      std::to_string(pair.trend.steps.size())});
    }
    return table.Render();
}

std::string StepLines(const AnalysisReport &report)
{
    std::string out;
    for (const auto &pair : report.pairs) {
        for (const auto &step : pair.trend.steps) {
            if (out.empty()) {
                out = "steps:\n";
            }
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
