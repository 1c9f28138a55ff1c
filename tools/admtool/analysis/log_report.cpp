#include "analysis/log_report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "output/json_text.h"

namespace admtool {
namespace {

// An error message lists this many streams and stages of each at most.
constexpr size_t kListedStreams = 20;
constexpr size_t kListedStages = 10;

// Names from the log, shown as the terminal should print them.
std::string Listed(const std::vector<std::string> &names, size_t most)
{
    std::vector<std::string> shown;
    for (size_t i = 0; i < names.size() && i < most; ++i) {
        shown.push_back(ShownText(names[i]));
    }
    if (names.size() <= most) {
        return fmt::format("{}", fmt::join(shown, ", "));
    }
    return fmt::format("{}, and {} more", fmt::join(shown, ", "), names.size() - most);
}

Status ReadInput(const std::string &name, LogAnalysis &analysis)
{
    if (name == "-") {
        return analysis.Read(stdin, "<stdin>");
    }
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
    for (const auto &name : inputs.empty() ? std::vector<std::string>{"-"} : inputs) {
        if (Status read = ReadInput(name, analysis); !read) {
            return read.error();
        }
    }
    analysis.Finish();
    return ReportOf(analysis, request);
}

Result<AnalysisReport> ReportOf(const LogAnalysis &analysis, const AnalysisRequest &request)
{
    AnalysisReport report;
    report.input = analysis.Counts();
    report.grouping = analysis.Grouper().Counts();
    const auto streams = analysis.Grouper().Streams();
    report.dropped_streams = analysis.Grouper().DroppedStreams();
    for (const auto *stream : streams) {
        report.streams.push_back(StreamSummary{stream->handle, stream->bursts.size(), stream->dropped_bursts,
                                               stream->dropped_stages, stream->stages,
                                               analysis.Grouper().PeriodMs(stream->handle),
                                               request.period_ms.has_value()});
        report.bursts += stream->bursts.size();
    }
    for (const auto &reference : request.references) {
        const StreamBursts *stream = FindStream(streams, reference.handle);
        if (stream == nullptr || !stream->FindStage(reference.stage)) {
            return InputError("--ref " + reference.Text() + ": no detection of that stage in the input");
        }
    }
    auto budgets = ResolveBudgets(request.budgets, streams);
    if (!budgets) {
        return budgets.error();
    }
    PairRequest pairs{request.references, {}};
    for (const auto &budget : *budgets) {
        if (budget.from) {
            pairs.extra_pairs.emplace_back(*budget.from, *budget.to);
        }
    }
    report.pairs = AnalysePairs(streams, pairs);
    report.budget_statistic = request.budget_statistic;
    report.budgets = CheckBudgets(*budgets, report.budget_statistic, report.pairs);
    return report;
}

std::optional<std::string> WhyNoDelay(const AnalysisReport &report)
{
    if (report.input.detections == 0) {
        return fmt::format("no detection line in the input ({} read). The library logs detections only while "
                           "measurement is on: check that the system parameter audio.latencymeas.debug is 1 when "
                           "the audio service starts its streams",
                           report.input.lines == 1 ? std::string("1 line") : fmt::format("{} lines", report.input.lines));
    }
    const bool any_delay = std::any_of(report.pairs.begin(), report.pairs.end(),
                                       [](const PairResult &pair) { return pair.stats.count > 0; });
    if (any_delay) {
        return std::nullopt;
    }
    std::string seen;
    for (size_t i = 0; i < report.streams.size() && i < kListedStreams; ++i) {
        seen += fmt::format("\n  handle {}: {}", report.streams[i].handle, Listed(report.streams[i].stages, kListedStages));
    }
    if (report.streams.size() > kListedStreams) {
        seen += fmt::format("\n  and {} more io handles", report.streams.size() - kListedStreams);
    }
    return "no burst was seen at two stages of one io handle, so no delay can be measured; stages seen:" + seen;
}

bool Passed(const AnalysisReport &report, const std::optional<std::string> &why_no_delay)
{
    return !why_no_delay && std::all_of(report.budgets.begin(), report.budgets.end(),
                                        [](const BudgetResult &budget) { return budget.met; });
}

} // namespace admtool
