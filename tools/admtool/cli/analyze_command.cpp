/*
 * Declares the analyze subcommand and carries it from parsed arguments to an exit outcome. Option
 * callbacks fill the caller's AnalyzeOptions and throw CLI::ValidationError on bad values, so
 * those fail before a log is opened. RunAnalyze then either hands over to FollowLog or analyses
 * finished logs and passes the report to FinishAnalysis, which prints, writes the requested files
 * and decides the verdict. Failures at that stage come back as error results, not exceptions.
 */
#include "cli/analyze_command.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "cli/analyze_follow.h"
#include "cli/name_choice.h"
#include "cli/number_options.h"
#include "cli/print_results.h"
#include "output/analysis_output.h"
#include "output/delay_plot.h"
#include "output/json_schema.h"
#include "output/number_text.h"
#include "output/openmetrics_file.h"
#include "output/stage_diagram.h"
#include "log/line_splitter.h"

namespace admtool {
namespace {

// Keeps at most one reference per io handle, whatever the stage: giving handle=13:render twice is
// refused just as two different stages of handle 13 are. The check comes before the push, so a
// refused tag leaves the list as it was.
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

// Says what the figures leave out or cover only in part. It all goes to standard error, so that
// CSV, JSON or metrics on standard output stay parseable, and a count of zero prints nothing.
void PrintNotes(const AnalysisReport &report)
{
    if (report.input.unparsed > 0) {
        fmt::print(stderr, "analyze: {} mentioning a detection did not parse; the first: {}\n",
                   CountText(report.input.unparsed, "line"), report.input.first_unparsed);
    }
    if (report.input.cut > 0) {
        fmt::print(stderr, "analyze: {} longer than {} bytes searched in their last {} bytes only\n",
                   CountText(report.input.cut, "line"), kMaxLineBytes, kMaxLineBytes);
    }
    if (report.grouping.late > 0) {
        fmt::print(stderr, "analyze: {} came after their burst was printed and are not counted\n",
                   CountText(report.grouping.late, "detection"));
    }
    for (const auto &stream : report.streams) {
        if (stream.dropped_bursts > 0) {
            fmt::print(stderr, "analyze: handle {}: the report covers its last {} bursts; {} earlier ones were dropped\n",
                       stream.handle, stream.bursts, stream.dropped_bursts);
        }
    }
}

} // namespace

// The callbacks keep a reference to `options`, so it must outlive parsing. The returned subcommand
// belongs to `parent`.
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
    app->add_flag("--follow", options.follow,
                  "Read one log as it is written (a file that grows, or standard input) and print each burst's "
                  "delays once the burst is complete; the report follows at the end of the input, SIGINT or SIGTERM");
    // A callback rather than a bound variable, so that the period stays unset when the option is
    // absent and the analysis infers it. The upper bound is one hour.
    app->add_option_function<double>(
           "--period", [&options](double period_ms) { options.request.period_ms = period_ms; },
           "Burst period in ms (default: inferred, the median interval between a stage's detections)")
        ->type_name("MS")
        ->check(FiniteRange(100.0, 3'600'000.0));
    // Each occurrence takes exactly one value. Without allow_extra_args(false) a vector option
    // would swallow what follows, so in `--ref handle=13:render a.log` the log name would be read
    // as a second reference. TakeAll then passes the values of all occurrences to the callback
    // together.
    app->add_option_function<std::vector<std::string>>(
           "--ref",
           [&options](const std::vector<std::string> &texts) {
               for (const auto &text : texts) {
                   AddReference(options.request.references, text);
               }
           },
           "Reference stage of its stream, repeatable, one per io handle (default: the stream's earliest stage)")
        ->type_name("handle=N:STAGE")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // Budgets are kept in the order given, and the first that doesn't parse ends the run with the
    // parser's own message. The form holds '>' and '<', which a shell takes as redirections, hence
    // the quotes in the type name.
    app->add_option_function<std::vector<std::string>>(
           "--budget",
           [&options](const std::vector<std::string> &texts) {
               for (const auto &text : texts) {
                   auto budget = ParseBudget(text);
                   if (!budget) {
                       throw CLI::ValidationError("--budget", fmt::format("'{}': {}", text, budget.error().message));
                   }
                   options.request.budgets.push_back(*budget);
               }
           },
           "Delay budget in ms checked for CI, repeatable; FROM and TO are tags, or stage names when one io "
           "handle has both; the exit status is 1 when any is not met or has no detection (default: none)")
        ->type_name("'FROM->TO<=MSms'")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // The help text gets its default from the value already in `options`, so the two can't drift
    // apart.
    app->add_option("--budget-stat", options.request.budget_statistic, "Statistic compared with the budgets")
        ->transform(NameChoice(BudgetStatisticNames()))
        ->default_str(NameOf(BudgetStatisticNames(), options.request.budget_statistic));
    // The option is kept in `csv` so that --json can exclude it; the exclusion works whichever of
    // the two comes first.
    auto *csv = app->add_flag("--csv", options.csv, "Print the pairs as CSV with a header line");
    app->add_flag("--json", options.json,
                  fmt::format("Print the report as JSON (schema {}); with --follow one object per line", kJsonSchema))
        ->excludes(csv);
    // The ending is checked while parsing, so a wrong one is reported before a long log is read. A
    // validator returns an empty string to accept.
    app->add_option_function<std::string>(
           "--plot", [&options](const std::string &path) { options.plot_path = path; },
           "Also draw delay per burst over time into an .svg or .png file, with gnuplot (default: none)")
        ->type_name("FILE.svg|FILE.png")
        ->check(CLI::Validator(
            [](const std::string &path) {
                return IsPlotPath(path) ? std::string() : "the plot file must end in .svg or .png";
            },
            ""));
    // Has no check on the ending, since any name other than .svg or .png is a valid request for
    // DOT text.
    app->add_option_function<std::string>(
           "--diagram", [&options](const std::string &path) { options.diagram_path = path; },
           "Also draw each stream's stages with their median and p95 delays in ms: .svg or .png with Graphviz's "
           "dot, any other name as DOT text (default: none)")
        ->type_name("FILE.svg|.png|.dot");
    app->add_option_function<std::string>(
           "--openmetrics", [&options](const std::string &path) { options.openmetrics_path = path; },
           "Also write the delays, missing bursts, drift and budgets as OpenMetrics text, for Prometheus (node_exporter's "
           "textfile collector), whole or not at all; '-': to standard output in place of the results (default: none)")
        ->type_name("FILE|-");
    // ParseMetricLabel is given the labels taken so far, so each one has to be pushed before the
    // next is parsed.
    app->add_option_function<std::vector<std::string>>(
           "--metrics-label",
           [&options](const std::vector<std::string> &texts) {
               for (const auto &text : texts) {
                   auto label = ParseMetricLabel(text, options.metric_labels);
                   if (!label) {
                       throw CLI::ValidationError("--metrics-label", label.error().message);
                   }
                   options.metric_labels.push_back(*label);
               }
           },
           "A label put on every metric, such as a device or a build, repeatable (default: none)")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app->add_option_function<std::string>(
           "--metrics-listen",
           [&options](const std::string &text) {
               auto listen = ParseListenAddress(text);
               if (!listen) {
                   throw CLI::ValidationError("--metrics-listen", listen.error().message);
               }
               options.metrics_listen = *listen;
           },
           "With --follow, serve the metrics for Prometheus at http://ADDRESS:PORT/metrics, updated as each burst "
           "completes; ADDRESS defaults to 127.0.0.1, PORT 0 takes a free one (default: none)")
        ->type_name("[ADDRESS:]PORT");
    // Rules that span several options wait until the whole subcommand is parsed; inside a single
    // option's callback the others may not have been read yet, and the result would depend on
    // their order.
    app->parse_complete_callback([app, &options] {
        if (options.metrics_listen && !options.follow) {
            throw CLI::ValidationError("--metrics-listen", "serves the metrics while following a log; give --follow, "
                                                           "or --openmetrics for a finished log");
        }
        // Either metrics output is enough to give the labels a use; with neither they would be
        // dropped silently, so that is an error.
        if (!options.metric_labels.empty() && !options.openmetrics_path && !options.metrics_listen) {
            throw CLI::ValidationError("--metrics-label", "labels the metrics of --openmetrics or --metrics-listen");
        }
        // Standard output carries one document at a time. Only '-' clashes: a metrics file can be
        // combined with --json, --csv or --follow.
        if (options.openmetrics_path == "-" && (options.json || app->count("--csv") > 0 || options.follow)) {
            throw CLI::ValidationError("--openmetrics", "'-' puts the metrics on standard output in place of the "
                                                        "results; with --json, --csv or --follow name a file");
        }
        // No input at all passes here, as it stands for standard input; two or more names are
        // refused.
        if (options.follow && options.inputs.size() > 1) {
            throw CLI::ValidationError("--follow", "follows one log; give one file or '-'");
        }
        if (options.follow && app->count("--csv") > 0) {
            throw CLI::ValidationError("--follow", "prints a table or, with --json, JSON lines; CSV is for finished logs");
        }
    });
    return app;
}

// The order matters: notes, results and metrics come before the check for a missing delay, plot
// and diagram after it. A log whose detections all come from one stage thus still prints its table
// and updates the metrics file, then ends in an error without a drawing. `one_line` affects only
// the JSON form, where an indent of -1 puts the document on one line.
Result<Outcome> FinishAnalysis(const AnalysisReport &report, const AnalyzeOptions &options, bool one_line)
{
    PrintNotes(report);
    const std::optional<std::string> why = WhyNoDelay(report);
    // Metrics are written whatever the verdict, so that a collector never
    // shows a previous run's figures for this one.
    const bool metrics_out = options.openmetrics_path == "-";
    // With no detections nothing goes to standard output, unless the metrics were sent there;
    // those are still written so that the reader sees this run.
    if (report.input.detections > 0 || metrics_out) {
        // The first match wins: metrics, then JSON, then CSV, with the table as the fallback.
        const std::string text = metrics_out    ? ReportOpenMetrics(report, options.metric_labels)
                                 : options.json ? (one_line ? JsonDocument(AnalysisJsonObject(report), -1) : AnalysisJson(report))
                                 : options.csv  ? AnalysisCsv(report)
                                                : AnalysisTable(report);
        // A failed print ends the run at once, so no metrics file, plot or diagram is written
        // after it.
        if (Status printed = PrintResults(text); !printed) {
            return printed.error();
        }
    }
    if (options.openmetrics_path && !metrics_out) {
        if (Status written = WriteOpenMetrics(report, options.metric_labels, *options.openmetrics_path); !written) {
            return InputError("--openmetrics: " + written.error().message);
        }
    }
    // A report without delays is an input error, not a failed verdict, so it stays distinct from a
    // budget that wasn't met.
    if (why) {
        return InputError(*why);
    }
    // The plot comes before the diagram and a failure returns at once, so a plot that can't be
    // written also means no diagram. The option name is put in front of the message to show which
    // output failed.
    if (options.plot_path) {
        if (Status plotted = WriteDelayPlot(report, *options.plot_path); !plotted) {
            return InputError("--plot: " + plotted.error().message);
        }
    }
    if (options.diagram_path) {
        if (Status drawn = WriteStageDiagram(report, *options.diagram_path); !drawn) {
            return InputError("--diagram: " + drawn.error().message);
        }
    }
    // `why` is empty by now, since a reason would have returned above, so what is left to decide
    // is whether the report passes.
    return Passed(report, why) ? Outcome::kPassed : Outcome::kFailed;
}

// Following comes first and takes the whole run, its final report included; the code below handles
// finished logs only.
Result<Outcome> RunAnalyze(const AnalyzeOptions &options)
{
    if (options.follow) {
        return FollowLog(options);
    }
    // A '-' anywhere in the list counts, so `a.log -` reads standard input too.
    const bool from_stdin = options.inputs.empty() ||
                            std::find(options.inputs.begin(), options.inputs.end(), "-") != options.inputs.end();
    // The hint appears only when standard input is a terminal, where waiting for typed input would
    // look like a hang; piped or redirected input stays quiet.
    if (from_stdin && isatty(STDIN_FILENO) != 0) {
        fmt::print(stderr, "analyze: reading the log from standard input (end it with Ctrl-D)\n");
    }
    const Result<AnalysisReport> report = AnalyseLogs(options.inputs, options.request);
    if (!report) {
        return report.error();
    }
    return FinishAnalysis(*report, options, false);
}

} // namespace admtool
