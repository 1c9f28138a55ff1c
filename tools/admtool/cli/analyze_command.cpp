#include "cli/analyze_command.h"

#include "analysis/budget.h"
#include "cli/exit_status.h"
#include "output/delay_plot.h"

namespace admtool {
namespace {

const CLI::Validator kStageTag(
    [](const std::string &text) {
        return ParseStageTag(text) ? std::string() : "expected a stage tag such as handle=13:render, got '" + text + "'";
    },
    "");

const CLI::Validator kBudget(
    [](const std::string &text) {
        std::string error;
        return ParseBudget(text, error) ? std::string() : "'" + text + "': " + error;
    },
    "");

const CLI::Validator kInput(
    [](const std::string &path) { return path == "-" ? std::string() : CLI::ExistingFile(path); }, "");

} // namespace

CLI::App *AddAnalyzeCommand(CLI::App &parent, AnalyzeOptions &options)
{
    CLI::App *app = parent.add_subcommand(
        "analyze", "Pair detection lines from logs burst by burst and report stage-to-stage delays.");
    app->footer(std::string("Reads the library's detection lines behind any prefix, from device logs or the host\n"
                            "stand-in. Lines that mention a detection but do not parse are counted, never fatal;\n"
                            "input without any detection fails. ") +
                kExitStatusHelp);
    app->add_option("logs", options.inputs, "Log files read in order as one log; '-' or none: standard input")
        ->type_name("LOG...")
        ->check(kInput);
    app->add_option("--period", options.period_ms,
                    "Burst period in ms (default: the median interval between a stage's detections)")
        ->type_name("MS")
        ->check(CLI::Range(100.0, 3'600'000.0));
    app->add_option("--ref", options.references,
                    "Reference stage of its stream, repeatable, one per io handle (default: the stream's earliest "
                    "stage)")
        ->type_name("handle=N:STAGE")
        ->check(kStageTag)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app->add_option("--budget", options.budgets,
                    "Delay budget checked for CI, repeatable; the exit status is 1 when any is not met or has no "
                    "detection")
        ->type_name("'FROM->TO<=MSms'")
        ->check(kBudget)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app->add_option("--budget-stat", options.budget_statistic, "Statistic compared with the budgets")
        ->check(CLI::IsMember({"max", "p95", "median", "mean"}))
        ->capture_default_str();
    auto *csv = app->add_flag("--csv", options.csv, "Print the pairs as CSV with a header line");
    app->add_flag("--json", options.json, "Print the report as JSON (schema 1)")->excludes(csv);
    app->add_option("--plot", options.plot_path, "Also draw delay per burst over time into an .svg or .png file")
        ->type_name("FILE.svg|FILE.png")
        ->check(CLI::Validator(
            [](const std::string &path) {
                return IsPlotPath(path) ? std::string() : "the plot file must end in .svg or .png";
            },
            ""));
    return app;
}

} // namespace admtool
