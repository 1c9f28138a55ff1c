/*
 * Runs one analysis of finished logs from reading to exit status. The inputs are fed in order into
 * a single LogAnalysis, whose streams are paired and checked against the budgets to fill an
 * AnalysisReport. The report goes to stdout and messages go to stderr. Unreadable input, input
 * without detections, pairing errors, a failed plot and an unmet budget all give the failed
 * status.
 */
#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "analysis/analysis_report.h"
#include "analysis/log_analysis.h"
#include "cli/analyze_command.h"
#include "cli/exit_status.h"
#include "output/analysis_output.h"
#include "output/delay_plot.h"
#include "output/number_text.h"

namespace admtool {
namespace {

// Feeds the inputs into the same analysis, so several files count as one log in the order given.
// The first one that cannot be read stops the run, after its message is printed.
bool ReadInputs(const std::vector<std::string> &inputs, LogAnalysis &analysis)
{
    const std::vector<std::string> names = inputs.empty() ? std::vector<std::string>{"-"} : inputs;
    for (const auto &name : names) {
        // Standard input is passed on directly and not closed here, unlike the named files, which
        // the unique_ptr closes at the end of each turn.
        if (name == "-") {
            if (!analysis.Read(stdin, "<stdin>")) {
                fmt::print(stderr, "analyze: error reading standard input\n");
                return false;
            }
            continue;
        }
        const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(name.c_str(), "rb"), &std::fclose);
        // The null test comes first, so Read is not called with a file that did not open.
        if (!file || !analysis.Read(file.get(), name)) {
            fmt::print(stderr, "analyze: cannot read {}\n", name);
            return false;
        }
    }
    return true;
}

// Builds the pair request and also fills `budgets`, which the caller needs again for CheckBudgets.
// The references must be valid tags already, because the parse result is dereferenced untested.
PairRequest RequestFor(const AnalyzeOptions &options, std::vector<Budget> &budgets)
{
    PairRequest request;
    for (const auto &text : options.references) {
        request.references.push_back(*ParseStageTag(text));
    }
    for (const auto &text : options.budgets) {
        std::string error;
        budgets.push_back(*ParseBudget(text, error));  // validated while parsing the options
        // Each budget's two ends are requested as a pair of their own, to have a measured delay
        // for the budget check.
        request.extra_pairs.emplace_back(budgets.back().from, budgets.back().to);
    }
    return request;
}

} // namespace

int RunAnalyze(const AnalyzeOptions &options)
{
    // Zero or a negative period stands for "not given" and becomes nullopt; 500 would be passed on
    // as the hint.
    const std::optional<double> period_hint_ms =
        options.period_ms > 0.0 ? std::optional<double>(options.period_ms) : std::nullopt;
    LogAnalysis analysis(period_hint_ms);
    if (!ReadInputs(options.inputs, analysis)) {
        return kExitFailed;
    }
    // Must follow the last input and precede the use of the counts and streams below.
    analysis.Finish();

    AnalysisReport report;
    report.input = analysis.Counts();
    // Comes before the test for no detections, so a log whose detection lines all failed to parse
    // shows the first of them as a clue.
    if (report.input.unparsed > 0) {
        fmt::print(stderr, "analyze: {} mentioning a detection did not parse; the first: {}\n",
                   CountText(report.input.unparsed, "line"), report.input.first_unparsed);
    }
    if (report.input.detections == 0) {
        fmt::print(stderr, "analyze: no detection line in the input ({} read)\n", CountText(report.input.lines, "line"));
        return kExitFailed;
    }
    report.grouping = analysis.Grouper().Counts();
    const auto streams = analysis.Grouper().Streams();
    for (const auto *stream : streams) {
        report.streams.push_back(StreamSummary{stream->handle, stream->bursts.size(),
                                               analysis.Grouper().PeriodMs(stream->handle),
                                               period_hint_ms.has_value()});
        // The total runs over all streams: two with 120 and 80 bursts give 200.
        report.bursts += stream->bursts.size();
    }

    std::vector<Budget> budgets;
    // RequestFor fills `budgets` while the arguments are evaluated, so the vector has to be
    // declared before this call and is ready for CheckBudgets after it.
    PairAnalysis pairs = AnalysePairs(streams, RequestFor(options, budgets));
    // Prints every pairing error before giving up, so that they can be corrected in one go.
    for (const auto &error : pairs.errors) {
        fmt::print(stderr, "analyze: {}\n", error);
    }
    if (!pairs.errors.empty()) {
        return kExitFailed;
    }
    report.pairs = std::move(pairs.pairs);
    // Dereferenced untested, so the option must hold a name that ParseBudgetStatistic accepts.
    report.budget_statistic = *ParseBudgetStatistic(options.budget_statistic);
    report.budgets = CheckBudgets(budgets, report.budget_statistic, report.pairs);

    const std::string text = options.json  ? AnalysisJson(report)
                             : options.csv ? AnalysisCsv(report)
                                           : AnalysisTable(report);
    std::fwrite(text.data(), 1, text.size(), stdout);

    // Drawn after the report is written: a plot that fails changes the exit status but does not
    // cost the user the figures.
    if (!options.plot_path.empty()) {
        std::string error;
        if (!WriteDelayPlot(report.pairs, options.plot_path, error)) {
            fmt::print(stderr, "analyze: --plot: {}\n", error);
            return kExitFailed;
        }
    }
    // One unmet budget is enough for the failed status; with no budgets the loop does nothing and
    // the run succeeds.
    for (const auto &budget : report.budgets) {
        if (!budget.met) {
            return kExitFailed;
        }
    }
    return kExitSuccess;
}

} // namespace admtool
