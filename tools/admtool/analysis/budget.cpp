/*
 * Turns delay budgets written as text into limits on stage pairs and judges measured pairs against
 * them. ParseBudget checks one text; ResolveBudgets then settles the tags of its stages, from the
 * handle given or from the one stream that has both. CheckBudgets looks each resolved pair up
 * among the pair results and compares the chosen statistic with the limit. A budget whose stages
 * the input lacks is carried through with the reason in words, so that it still gets a result.
 */
#include "analysis/budget.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "log/detection_format.h"

namespace admtool {
namespace {

// Strips spaces only, not tabs. The result is a view of the same characters, so the caller's text
// must outlive it.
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

// Text that starts like a tag must parse as one: a malformed tag is refused, not taken for a plain
// stage name. Empty text gives nullopt.
std::optional<StageName> ParseStageName(std::string_view text)
{
    // substr clamps its length, so a text shorter than the prefix simply compares unequal.
    if (text.substr(0, kTagHandlePrefix.size()) == kTagHandlePrefix) {
        const auto tag = ParseStageTag(text);
        return tag ? std::optional<StageName>(StageName{tag->handle, tag->stage}) : std::nullopt;
    }
    return text.empty() ? std::nullopt : std::optional<StageName>(StageName{std::nullopt, std::string(text)});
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
    // The mean leaves the switch for the final return, which gives the function a value on every
    // path without a default label.
    case BudgetStatistic::kMean:
        break;
    }
    return stats.mean_ms;
}

} // namespace

std::string StageName::Text() const { return handle ? StageTag{*handle, stage}.Text() : stage; }

std::string Budget::Text() const { return fmt::format("{}->{}<={} ms", from.Text(), to.Text(), limit_ms); }

// For example, "handle=13:render->hal<=40ms" gives from {13, render}, to {no handle, hal} and the
// limit 40; hal then takes handle 13.
Result<Budget> ParseBudget(std::string_view text)
{
    const size_t arrow = text.find("->");
    const size_t le = text.find("<=");
    // With the arrow first, "<=" starts at least two characters after it, so the length le - arrow
    // - 2 below cannot wrap around.
    if (arrow == std::string_view::npos || le == std::string_view::npos || le < arrow) {
        return UsageError("expected FROM->TO<=LIMITms");
    }
    auto from = ParseStageName(Trim(text.substr(0, arrow)));
    auto to = ParseStageName(Trim(text.substr(arrow + 2, le - arrow - 2)));
    if (!from || !to) {
        return UsageError("FROM and TO are stages, as tags such as handle=13:render or as names such as render");
    }
    // After these two steps either both stages have a handle or neither has. ResolveBudgets relies
    // on this: it tests only from.handle before it reads both.
    if (!from->handle) {
        from->handle = to->handle;
    }
    if (!to->handle) {
        to->handle = from->handle;
    }
    if (from->handle != to->handle) {
        return UsageError("FROM and TO must be stages of one io handle");
    }
    // The handles are equal by now, so comparing the stage names is enough.
    if (from->stage == to->stage) {
        return UsageError("FROM and TO are the same stage: its delay to itself is always 0");
    }
    std::string_view limit = Trim(text.substr(le + 2));
    // A bare "ms" keeps its letters and is then refused as a number.
    if (limit.size() > 2 && limit.substr(limit.size() - 2) == "ms") {
        limit.remove_suffix(2);
    }
    Budget budget{*from, *to, 0.0};
    // from_chars stops at the first character that is no part of the number, so `end` has to reach
    // the end of the text: "40x" stops at the x and is refused.
    const auto [end, status] = std::from_chars(limit.data(), limit.data() + limit.size(), budget.limit_ms);
    // "nan" could never be met, "inf" always: neither is a limit.
    if (status != std::errc() || end != limit.data() + limit.size() || limit.empty() ||
        !std::isfinite(budget.limit_ms)) {
        return UsageError("LIMIT is a number of milliseconds, such as 40ms");
    }
    // A limit of 0 is allowed.
    if (budget.limit_ms < 0.0) {
        return UsageError("LIMIT is negative: no delay from FROM to a later TO can meet it");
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

namespace {

// Which of a budget's tagged stages the input lacks, in words; empty when it has both.
std::string Missing(const StageTag &from, const StageTag &to, const std::vector<const StreamBursts *> &streams)
{
    // Without the stream both stages are lacking, so the handle alone is named.
    const StreamBursts *stream = FindStream(streams, from.handle);
    if (stream == nullptr) {
        return fmt::format("no io handle {} in the input", from.handle);
    }
    // Holds at most the two tags, FROM before TO, so the indexing below stays in range.
    std::vector<std::string> lacking;
    for (const StageTag *tag : {&from, &to}) {
        if (!stream->FindStage(tag->stage)) {
            lacking.push_back(tag->Text());
        }
    }
    return lacking.empty()       ? std::string()
           : lacking.size() == 1 ? fmt::format("no stage {} in the input", lacking.front())
                                 : fmt::format("no stages {} and {} in the input", lacking[0], lacking[1]);
}

} // namespace

// Results keep the order of the budgets, but one ambiguous budget fails the whole call. The
// streams must be sorted by io handle, because Missing finds them through a binary search.
Result<std::vector<ResolvedBudget>> ResolveBudgets(const std::vector<Budget> &budgets,
                                                   const std::vector<const StreamBursts *> &streams)
{
    std::vector<ResolvedBudget> resolved;
    for (const auto &budget : budgets) {
        ResolvedBudget r{budget, std::nullopt, std::nullopt, {}};
        // The tags are set even when the input lacks them; `missing` then says which.
        if (budget.from.handle) {
            r.from = StageTag{*budget.from.handle, budget.from.stage};
            r.to = StageTag{*budget.to.handle, budget.to.stage};
            r.missing = Missing(*r.from, *r.to, streams);
            resolved.push_back(std::move(r));
            continue;
        }
        std::vector<int32_t> candidates;
        for (const auto *stream : streams) {
            if (stream->FindStage(budget.from.stage) && stream->FindStage(budget.to.stage)) {
                candidates.push_back(stream->handle);
            }
        }
        // If streams 13 and 21 both have render and hal, "render->hal" could mean either, so the
        // error lists both pairs as tags to choose from.
        if (candidates.size() > 1) {
            std::vector<std::string> tags;
            tags.reserve(candidates.size());
            for (const int32_t handle : candidates) {
                tags.push_back(fmt::format("{}->{}", StageTag{handle, budget.from.stage}.Text(),
                                           StageTag{handle, budget.to.stage}.Text()));
            }
            return UsageError(fmt::format("--budget {}: {} io handles have both stages; name one: {}", budget.Text(),
                                          candidates.size(), fmt::join(tags, ", ")));
        }
        if (candidates.size() == 1) {
            r.from = StageTag{candidates.front(), budget.from.stage};
            r.to = StageTag{candidates.front(), budget.to.stage};
        } else {
            // from and to stay nullopt here, which CheckBudgets tests before it reads them.
            r.missing = fmt::format("no io handle has both {} and {}", budget.from.stage, budget.to.stage);
        }
        resolved.push_back(std::move(r));
    }
    return resolved;
}

// A budget without a matching pair keeps value_ms empty and met false, so an unmeasured budget
// never counts as met. With a limit of 40, a maximum of 41.2 and a p95 of 38, the budget fails on
// kMax and passes on kP95.
std::vector<BudgetResult> CheckBudgets(const std::vector<ResolvedBudget> &budgets, BudgetStatistic statistic,
                                       const std::vector<PairResult> &pairs)
{
    std::vector<BudgetResult> results;
    for (const auto &budget : budgets) {
        BudgetResult result{budget, std::nullopt, false};
        for (const auto &pair : pairs) {
            // The direction matters: a pair measured from TO to FROM does not match.
            // ResolveBudgets sets from and to together, so testing from covers both.
            if (budget.from && pair.from == *budget.from && pair.to == *budget.to && pair.stats.count > 0) {
                result.value_ms = Statistic(pair.stats, statistic);
                result.met = *result.value_ms <= budget.budget.limit_ms;
            }
        }
        results.push_back(std::move(result));
    }
    return results;
}

} // namespace admtool
