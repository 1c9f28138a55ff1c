/*
 * Runs an analysis from the named inputs to a report and puts its outcome into words. AnalyseLogs
 * feeds the inputs to a single LogAnalysis, finishes it and hands it to ReportOf, which summarises
 * the streams, checks the references, resolves the budgets, measures the pairs and holds the
 * budgets against them. The first error ends the run without a report. WhyNoDelay and Passed work
 * from the finished report alone.
 */
#include "analysis/log_report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "log/detection_format.h"
#include "vemoadm/vemo_adm.h"
#include "output/number_text.h"

namespace admtool {
namespace {

// An error message lists this many streams and stages of each at most.
constexpr size_t kListedStreams = 20;
constexpr size_t kListedStages = 10;

// With 23 names and a limit of 20 this gives the first 20 and then "and 3 more". The early return
// also keeps the unsigned subtraction from wrapping when there are fewer names than the limit.
std::string Listed(const std::vector<std::string> &names, size_t most)
{
    if (names.size() <= most) {
        return fmt::format("{}", fmt::join(names, ", "));
    }
    return fmt::format("{}, and {} more", fmt::join(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(most), ", "),
                       names.size() - most);
}

Status ReadInput(const std::string &name, LogAnalysis &analysis)
{
    // Standard input is passed on directly, without the owning pointer below, so it is not closed
    // here.
    if (name == "-") {
        return analysis.Read(stdin, "<stdin>");
    }
    // The pointer closes the file on every way out of the function, and does not call fclose when
    // the open failed.
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(name.c_str(), "rb"), &std::fclose);
    if (!file) {
        return InputError(fmt::format("cannot read {}: {}", name, std::generic_category().message(errno)));
    }
    return analysis.Read(file.get(), name);
}

} // namespace

Result<AnalysisReport> AnalyseLogs(const std::vector<std::string> &inputs, const AnalysisRequest &request)
{
    LogAnalysis analysis(GroupingOptions{request.period_ms});
    // No inputs means standard input. The conditional yields a vector by value, which the loop
    // keeps alive until it ends.
    for (const auto &name : inputs.empty() ? std::vector<std::string>{"-"} : inputs) {
        if (Status read = ReadInput(name, analysis); !read) {
            return read.error();
        }
    }
    // Must come before the report: detections held back for want of a period, and those of stages
    // not yet locked, are placed in bursts only here. A short log could otherwise report no bursts
    // at all.
    analysis.Finish();
    return ReportOf(analysis, request);
}

Result<AnalysisReport> ReportOf(const LogAnalysis &analysis, const AnalysisRequest &request)
{
    AnalysisReport report;
    report.input = analysis.Counts();
    report.grouping = analysis.Grouper().Counts();
    const auto streams = analysis.Grouper().Streams();
    // Every stream is summarised in the report, but only the paced ones collected here go on to
    // the pair analysis.
    std::vector<const StreamBursts *> paced;
    for (const auto *stream : streams) {
        report.streams.push_back(StreamSummary{stream->handle, stream->bursts.size(), stream->dropped_bursts,
                                               stream->stages, analysis.Grouper().PeriodMs(stream->handle),
                                               request.period_ms.has_value(), stream->Paced(), stream->intervals,
                                               stream->short_intervals});
        report.bursts += stream->bursts.size();
        if (stream->Paced()) {
            paced.push_back(stream);
        }
    }
    // References are looked up among all streams, paced or not. One that names a stage of an
    // unpaced stream is therefore accepted here, although no pair is measured from it.
    for (const auto &reference : request.references) {
        const auto seen = std::find_if(streams.begin(), streams.end(), [&](const StreamBursts *stream) {
            return stream->handle == reference.handle && stream->FindStage(reference.stage);
        });
        if (seen == streams.end()) {
            return InputError("--ref " + reference.Text() + ": no detection of that stage in the input");
        }
    }
    // Resolved before the pairs are measured, because a budget can ask for a pair that does not
    // start at its stream's reference.
    auto budgets = ResolveBudgets(request.budgets, streams);
    if (!budgets) {
        return budgets.error();
    }
    PairRequest pairs{request.references, {}};
    for (const auto &budget : *budgets) {
        // A budget that names its two stages adds them as an extra pair, so that there is a result
        // to check it against. One without `from` adds nothing.
        if (budget.from) {
            pairs.extra_pairs.emplace_back(*budget.from, *budget.to);
        }
    }
    // The times of an unpaced stream's stages measure no delay: its pairs would show about 0 ms.
    report.pairs = AnalysePairs(paced, pairs);
    // Set before the check, which reads the statistic back from the report, as it does the pairs.
    report.budget_statistic = request.budget_statistic;
    report.budgets = CheckBudgets(*budgets, report.budget_statistic, report.pairs);
    return report;
}

// Tries the causes in a fixed order: nothing detected, then streams that were not paced, then no
// stage pair sharing a burst. Each later text relies on the earlier causes having been ruled out.
std::optional<std::string> WhyNoDelay(const AnalysisReport &report)
{
    if (report.input.detections == 0) {
        const std::string read = fmt::format("no detection line in the input ({} read)", CountText(report.input.lines, "line"));
        if (report.input.enables == 0) {
            return fmt::format("{}, and no line says measurement was switched on (\"{}\"): measurement was off, or "
                               "the log starts after it was switched on. The library measures only from its host's "
                               "EnableADM call made while the system parameter audio.latencymeas.debug is 1 (on a "
                               "development host: a line audio.latencymeas.debug=1 in the file named by "
                               "ADM_PROPERTY_FILE)",
                               read, kEnableMessage);
        }
        return fmt::format("{}, though measurement was switched on ({} \"{}\"): the test signal did not reach the "
                           "probes, or it stayed within the zero threshold, the system parameter "
                           "audio.latencymeas.zerothreshold (samples at most that far from zero count as silence)",
                           read, CountText(report.input.enables, "line"), kEnableMessage);
    }
    // One pair with one delay is enough. An unpaced stream beside a measured one is therefore not
    // given as a reason here.
    const bool any_delay = std::any_of(report.pairs.begin(), report.pairs.end(),
                                       [](const PairResult &pair) { return pair.stats.count > 0; });
    if (any_delay) {
        return std::nullopt;
    }
    std::vector<std::string> unpaced;
    for (const auto &stream : report.streams) {
        if (!stream.paced) {
            unpaced.push_back(fmt::format("handle {}: {}", stream.handle, UnpacedText(stream)));
        }
    }
    // A single unpaced stream selects this explanation, even when other streams were paced but had
    // no burst at two stages.
    if (!unpaced.empty()) {
        return fmt::format("no delay can be measured: the audio was not paced in real time, so every burst passed the "
                           "stages at once ({}). A sink that takes the audio as fast as it is written, such as ALSA's "
                           "null device or a file, does that; measure through one that plays in real time, a sound "
                           "card or a sound server's dummy or null output",
                           Listed(unpaced, kListedStreams));
    }
    std::string seen;
    // Both lists are cut: with 25 streams, 20 get a line of their own and the last line says "and
    // 5 more io handles".
    for (size_t i = 0; i < report.streams.size() && i < kListedStreams; ++i) {
        seen += fmt::format("\n  handle {}: {}", report.streams[i].handle, Listed(report.streams[i].stages, kListedStages));
    }
    if (report.streams.size() > kListedStreams) {
        seen += fmt::format("\n  and {} more io handles", report.streams.size() - kListedStreams);
    }
    return "no burst was seen at two stages of one io handle, so no delay can be measured; stages seen:" + seen;
}

std::string UnpacedText(const StreamSummary &stream)
{
    return fmt::format("{} of {} intervals between one stage's detections shorter than {} ms", stream.short_intervals,
                       stream.intervals, ADM_REPORT_DELAY_MS);
}

bool Passed(const AnalysisReport &report, const std::optional<std::string> &why_no_delay)
{
    // all_of is true for an empty list, so a run without budgets passes as soon as some delay was
    // measured.
    return !why_no_delay && std::all_of(report.budgets.begin(), report.budgets.end(),
                                        [](const BudgetResult &budget) { return budget.met; });
}

} // namespace admtool
