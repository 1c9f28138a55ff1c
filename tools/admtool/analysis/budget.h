// Delay budgets for CI: "handle=13:render->handle=13:hal<=40ms".
#ifndef ADMTOOL_ANALYSIS_BUDGET_H
#define ADMTOOL_ANALYSIS_BUDGET_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/pair_analysis.h"
#include "log/stage_tag.h"
#include "name_table.h"

namespace admtool {

enum class BudgetStatistic { kMax, kP95, kMedian, kMean };

struct Budget {
    StageTag from;
    StageTag to;
    double limit_ms = 0.0;
};

struct BudgetResult {
    Budget budget;
    std::optional<double> value_ms;  // nullopt: the pair has no delay to judge ("no detection")
    bool met = false;
};

// Parses "FROM->TO<=LIMIT" with LIMIT in ms (an "ms" suffix is allowed);
// on failure returns nullopt and says what is wrong in `error`.
std::optional<Budget> ParseBudget(std::string_view text, std::string &error);

const NameTable<BudgetStatistic> &BudgetStatisticNames();

std::vector<BudgetResult> CheckBudgets(const std::vector<Budget> &budgets, BudgetStatistic statistic,
                                       const std::vector<PairResult> &pairs);

} // namespace admtool

#endif
