// `admtool analyze`: pairs detection lines from logs and reports delays.
#ifndef ADMTOOL_CLI_ANALYZE_COMMAND_H
#define ADMTOOL_CLI_ANALYZE_COMMAND_H

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "analysis/budget.h"
#include "log/stage_tag.h"

namespace admtool {

struct AnalyzeOptions {
    std::vector<std::string> inputs;  // "-" or none: standard input
    std::optional<double> period_ms;  // none: inferred
    std::vector<StageTag> references;  // at most one per io handle
    std::vector<Budget> budgets;
    BudgetStatistic budget_statistic = BudgetStatistic::kMax;
    bool csv = false;
    bool json = false;
    std::string plot_path;
};

CLI::App *AddAnalyzeCommand(CLI::App &parent, AnalyzeOptions &options);
// The exit status; throws CommandError.
int RunAnalyze(const AnalyzeOptions &options);

} // namespace admtool

#endif
