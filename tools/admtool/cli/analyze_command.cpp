#include "cli/analyze_command.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "analysis/analysis_report.h"
#include "analysis/log_analysis.h"
#include "cli/command_error.h"
#include "cli/exit_status.h"
#include "cli/name_choice.h"
#include "cli/print_results.h"
#include "output/analysis_output.h"
#include "output/delay_plot.h"
#include "log/line_reader.h"
#include "output/number_text.h"

namespace admtool {
namespace {

void AddReference(std::vector<StageTag> &references, const std::string &text)
{
    const auto tag = ParseStageTag(text);
    if (!tag) {
        throw CLI::ValidationError("--ref", "expected a stage tag such as handle=13:render, got '" + text + "'");
    }
    for (const auto &known : references) {
        if (known.handle == tag->handle) {
            throw CLI::ValidationError("--ref", fmt::format("io handle {} has two references, {} and {}; give one",
                                                            tag->handle, known.Text(), tag->Text()));
        }
    }
    references.push_back(*tag);
}

void ReadInputs(const std::vector<std::string> &inputs, LogAnalysis &analysis)
{
    const std::vector<std::string> names = inputs.empty() ? std::vector<std::string>{"-"} : inputs;
    for (const auto &name : names) {
        if (name == "-") {
            if (isatty(STDIN_FILENO) != 0) {
                fmt::print(stderr, "analyze: reading the log from standard input (end it with Ctrl-D)\n");
            }
            if (!analysis.Read(stdin, "<stdin>")) {
                throw Failure("error reading standard input");
            }
            continue;
        }
        const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(name.c_str(), "rb"), &std::fclose);
        if (!file) {
            throw Failure(fmt::format("cannot read {}: {}", name, std::generic_category().message(errno)));
        }
        if (!analysis.Read(file.get(), name)) {
            throw Failure("error reading " + name);
        }
    }
}

PairRequest RequestFor(const AnalyzeOptions &options)
{
    PairRequest request;
    request.references = options.references;
    for (const auto &budget : options.budgets) {
        request.extra_pairs.emplace_back(budget.from, budget.to);
    }
    return request;
}

// Why no stage pair has a delay: the stages each io handle reported.
std::string StagesSeen(const std::vector<const StreamBursts *> &streams)
{
    std::string out;
    for (const auto *stream : streams) {
        out += fmt::format("\n  handle {}: {}", stream->handle, fmt::join(stream->stages, ", "));
    }
    return out;
}

} // namespace

CLI::App *AddAnalyzeCommand(CLI::App &parent, AnalyzeOptions &options)
{
    CLI::App *app = parent.add_subcommand(
        "analyze", "Pair detection lines from logs burst by burst and report stage-to-stage delays.");
    app->footer(std::string("Reads the library's detection lines behind any prefix, from device logs or the host\n"
                            "stand-in. Lines that mention a detection but do not parse are counted, never fatal;\n"
                            "input without any detection, or without two stages of one io handle, fails. ") +
                kExitStatusHelp);
    app->add_option("logs", options.inputs, "Log files read in order as one log; '-' or none: standard input")
        ->type_name("LOG...");
    app->add_option_function<double>(
           "--period", [&options](double period_ms) { options.period_ms = period_ms; },
           "Burst period in ms (default: the median interval between a stage's detections)")
        ->type_name("MS")
        ->check(CLI::Range(100.0, 3'600'000.0));
    app->add_option_function<std::vector<std::string>>(
           "--ref",
           [&options](const std::vector<std::string> &texts) {
               for (const auto &text : texts) {
                   AddReference(options.references, text);
               }
           },
           "Reference stage of its stream, repeatable, one per io handle (default: the stream's earliest stage)")
        ->type_name("handle=N:STAGE")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app->add_option_function<std::vector<std::string>>(
           "--budget",
           [&options](const std::vector<std::string> &texts) {
               for (const auto &text : texts) {
                   std::string error;
                   const auto budget = ParseBudget(text, error);
                   if (!budget) {
                       throw CLI::ValidationError("--budget", fmt::format("'{}': {}", text, error));
                   }
                   options.budgets.push_back(*budget);
               }
           },
           "Delay budget checked for CI, repeatable; the exit status is 1 when any is not met or has no detection")
        ->type_name("'FROM->TO<=MSms'")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app->add_option("--budget-stat", options.budget_statistic, "Statistic compared with the budgets")
        ->transform(NameChoice(BudgetStatisticNames()))
        ->default_str(NameOf(BudgetStatisticNames(), options.budget_statistic));
    auto *csv = app->add_flag("--csv", options.csv, "Print the pairs as CSV with a header line");
    app->add_flag("--json", options.json, fmt::format("Print the report as JSON (schema {})", kJsonSchema))
        ->excludes(csv);
    app->add_option("--plot", options.plot_path, "Also draw delay per burst over time into an .svg or .png file")
        ->type_name("FILE.svg|FILE.png")
        ->check(CLI::Validator(
            [](const std::string &path) {
                return IsPlotPath(path) ? std::string() : "the plot file must end in .svg or .png";
            },
            ""));
    return app;
}

int RunAnalyze(const AnalyzeOptions &options)
{
    LogAnalysis analysis(options.period_ms);
    ReadInputs(options.inputs, analysis);
    analysis.Finish();

    AnalysisReport report;
    report.input = analysis.Counts();
    if (report.input.unparsed > 0) {
        fmt::print(stderr, "analyze: {} mentioning a detection did not parse; the first: {}\n",
                   CountText(report.input.unparsed, "line"), report.input.first_unparsed);
    }
    if (report.input.cut > 0) {
        fmt::print(stderr, "analyze: {} longer than {} bytes searched in their last {} bytes only\n",
                   CountText(report.input.cut, "line"), kMaxLineBytes, kMaxLineBytes);
    }
    if (report.input.detections == 0) {
        throw Failure(fmt::format("no detection line in the input ({} read)", CountText(report.input.lines, "line")));
    }
    report.grouping = analysis.Grouper().Counts();
    const auto streams = analysis.Grouper().Streams();
    for (const auto *stream : streams) {
        report.streams.push_back(StreamSummary{stream->handle, stream->bursts.size(),
                                               analysis.Grouper().PeriodMs(stream->handle),
                                               options.period_ms.has_value()});
        report.bursts += stream->bursts.size();
    }

    PairAnalysis pairs = AnalysePairs(streams, RequestFor(options));
    if (!pairs.errors.empty()) {
        throw Failure(fmt::format("{}", fmt::join(pairs.errors, "\n")));
    }
    report.pairs = std::move(pairs.pairs);
    report.budget_statistic = options.budget_statistic;
    report.budgets = CheckBudgets(options.budgets, report.budget_statistic, report.pairs);

    const std::string text = options.json  ? AnalysisJson(report)
                             : options.csv ? AnalysisCsv(report)
                                           : AnalysisTable(report);
    PrintResults(text);

    const bool any_delay = std::any_of(report.pairs.begin(), report.pairs.end(),
                                       [](const PairResult &pair) { return pair.stats.count > 0; });
    if (!any_delay) {
        throw Failure("no burst was seen at two stages of one io handle, so no delay can be measured; stages seen:" +
                      StagesSeen(streams));
    }
    if (!options.plot_path.empty()) {
        std::string error;
        if (!WriteDelayPlot(report.pairs, options.plot_path, error)) {
            throw Failure("--plot: " + error);
        }
    }
    const bool all_met = std::all_of(report.budgets.begin(), report.budgets.end(),
                                     [](const BudgetResult &budget) { return budget.met; });
    return all_met ? kExitSuccess : kExitFailed;
}

} // namespace admtool
