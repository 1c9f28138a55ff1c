// `admtool analyze`: options, and the run from logs to report.
#ifndef ADMTOOL_CLI_ANALYZE_COMMAND_H
#define ADMTOOL_CLI_ANALYZE_COMMAND_H

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace admtool {

struct AnalyzeOptions {
    std::vector<std::string> inputs;  // "-" or none: standard input
    double period_ms = 0.0;           // 0: infer
    std::vector<std::string> references;
    std::vector<std::string> budgets;
    std::string budget_statistic = "max";
    bool csv = false;
    bool json = false;
    std::string plot_path;
};

CLI::App *AddAnalyzeCommand(CLI::App &parent, AnalyzeOptions &options);
int RunAnalyze(const AnalyzeOptions &options);

} // namespace admtool

#endif
