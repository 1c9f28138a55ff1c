// Delay budgets for CI: "handle=13:render->handle=13:hal<=40ms", or
// "render->hal<=40ms" when one stream alone has both stages.
#ifndef ADMTOOL_ANALYSIS_BUDGET_H
#define ADMTOOL_ANALYSIS_BUDGET_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/burst_grouper.h"
#include "analysis/pair_analysis.h"
#include "log/stage_tag.h"
#include "name_table.h"
#include "result.h"

namespace admtool {

enum class BudgetStatistic { kMax, kP95, kMedian, kMean };

// A stage as a budget names it: a tag, or a stage name without its io handle.
struct StageName {
    std::optional<int32_t> handle;
    std::string stage;

    std::string Text() const;
};

struct Budget {
    StageName from;
    StageName to;
    double limit_ms = 0.0;

    std::string Text() const;  // "FROM->TO<=LIMIT ms" as it names them
};

// A budget with its stages' tags, where the log names them.
struct ResolvedBudget {
    Budget budget;
    std::optional<StageTag> from;  // nullopt: no stream has both stages
    std::optional<StageTag> to;
    std::string missing;  // what the input lacks to measure it, in words; empty when it has both stages
};

struct BudgetResult {
    ResolvedBudget budget;
    std::optional<double> value_ms;  // nullopt: the pair has no delay to judge ("no detection")
    bool met = false;
};

// Parses "FROM->TO<=LIMIT" with LIMIT in ms (an "ms" suffix is allowed); a
// stage without "handle=N:" takes the other one's handle, or, when neither
// has one, the one stream that has both stages.
Result<Budget> ParseBudget(std::string_view text);

const NameTable<BudgetStatistic> &BudgetStatisticNames();

// The tags of each budget's stages; a usage error when the stages of one
// lie in several streams.
Result<std::vector<ResolvedBudget>> ResolveBudgets(const std::vector<Budget> &budgets,
                                                   const std::vector<const StreamBursts *> &streams);

std::vector<BudgetResult> CheckBudgets(const std::vector<ResolvedBudget> &budgets, BudgetStatistic statistic,
                                       const std::vector<PairResult> &pairs);

} // namespace admtool

#endif
