// `admtool analyze`: pairs detection lines from logs and reports delays,
// from finished logs or (--follow) from one as it is written.
#ifndef ADMTOOL_CLI_ANALYZE_COMMAND_H
#define ADMTOOL_CLI_ANALYZE_COMMAND_H

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "analysis/analysis_report.h"
#include "analysis/log_report.h"
#include "cli/exit_status.h"
#include "output/listen_address.h"
#include "output/metric_labels.h"
#include "result.h"

namespace admtool {

struct AnalyzeOptions {
    std::vector<std::string> inputs;  // "-" or none: standard input
    AnalysisRequest request;
    bool csv = false;
    bool json = false;
    bool follow = false;
    std::optional<std::string> plot_path;
    std::optional<std::string> diagram_path;
    std::optional<std::string> openmetrics_path;  // "-": standard output, in place of the results
    MetricLabels metric_labels;                   // on every metric, file and endpoint alike
    std::optional<ListenAddress> metrics_listen;  // --follow: serve /metrics there
};

CLI::App *AddAnalyzeCommand(CLI::App &parent, AnalyzeOptions &options);
Result<Outcome> RunAnalyze(const AnalyzeOptions &options);

// What every run ends with, live or not: the report printed (`one_line`:
// JSON on one line, after a live run's lines), the pictures drawn, the verdict.
Result<Outcome> FinishAnalysis(const AnalysisReport &report, const AnalyzeOptions &options, bool one_line);

} // namespace admtool

#endif
