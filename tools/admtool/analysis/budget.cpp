#include "analysis/budget.h"

#include <charconv>
#include <cmath>

namespace admtool {
namespace {

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    return s;
}

double Statistic(const DelayStats &stats, BudgetStatistic statistic)
{
    switch (statistic) {
    case BudgetStatistic::kMax:
        return stats.max_ms;
    case BudgetStatistic::kP95:
        return stats.p95_ms;
    case BudgetStatistic::kMedian:
        return stats.median_ms;
    case BudgetStatistic::kMean:
        break;
    }
    return stats.mean_ms;
}

} // namespace

std::optional<Budget> ParseBudget(std::string_view text, std::string &error)
{
    const size_t arrow = text.find("->");
    const size_t le = text.find("<=");
    if (arrow == std::string_view::npos || le == std::string_view::npos || le < arrow) {
        error = "expected FROM->TO<=LIMITms";
        return std::nullopt;
    }
    const auto from = ParseStageTag(Trim(text.substr(0, arrow)));
    const auto to = ParseStageTag(Trim(text.substr(arrow + 2, le - arrow - 2)));
    if (!from || !to) {
        error = "FROM and TO are stage tags such as handle=13:render";
        return std::nullopt;
    }
    if (from->handle != to->handle) {
        error = "FROM and TO must be stages of one io handle";
        return std::nullopt;
    }
    if (from->stage == to->stage) {
        error = "FROM and TO are the same stage: its delay to itself is always 0";
        return std::nullopt;
    }
    std::string_view limit = Trim(text.substr(le + 2));
    if (limit.size() > 2 && limit.substr(limit.size() - 2) == "ms") {
        limit.remove_suffix(2);
    }
    Budget budget{*from, *to, 0.0};
    const auto [end, status] = std::from_chars(limit.data(), limit.data() + limit.size(), budget.limit_ms);
    // "nan" could never be met, "inf" always: neither is a limit.
    if (status != std::errc() || end != limit.data() + limit.size() || limit.empty() ||
        !std::isfinite(budget.limit_ms)) {
        error = "LIMIT is a number of milliseconds, such as 40ms";
        return std::nullopt;
    }
    if (budget.limit_ms < 0.0) {
        error = "LIMIT is negative: no delay from FROM to a later TO can meet it";
        return std::nullopt;
    }
    return budget;
}

const NameTable<BudgetStatistic> &BudgetStatisticNames()
{
    static const NameTable<BudgetStatistic> kNames = {{"max", BudgetStatistic::kMax},
                                                      {"p95", BudgetStatistic::kP95},
                                                      {"median", BudgetStatistic::kMedian},
                                                      {"mean", BudgetStatistic::kMean}};
    return kNames;
}

std::vector<BudgetResult> CheckBudgets(const std::vector<Budget> &budgets, BudgetStatistic statistic,
                                       const std::vector<PairResult> &pairs)
{
    std::vector<BudgetResult> results;
    for (const auto &budget : budgets) {
        BudgetResult result{budget, std::nullopt, false};
        for (const auto &pair : pairs) {
            if (pair.from == budget.from && pair.to == budget.to && pair.stats.count > 0) {
                result.value_ms = Statistic(pair.stats, statistic);
                result.met = *result.value_ms <= budget.limit_ms;
            }
        }
        results.push_back(std::move(result));
    }
    return results;
}

} // namespace admtool
