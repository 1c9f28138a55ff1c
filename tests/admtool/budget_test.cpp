/*
 * Follows a latency budget from its text to its verdict. Parsing turns FROM->TO<=LIMIT into two
 * stage names and a limit; resolving ties those names to a stream of the input, or says what the
 * input lacks; checking compares a chosen statistic of the measured pair with the limit. The cases
 * are tables, and SCOPED_TRACE names the failing row. Later tests dereference ParseBudget's result
 * unchecked, so the budget texts they use must be valid.
 */
#include "analysis/budget.h"

#include <utility>

#include <gtest/gtest.h>

namespace admtool {
namespace {

TEST(ParseBudget, ReadsPairAndLimit)
{
    struct Case {
        const char *text;
        const char *from;  // as the budget names it; empty: refused
        const char *to;
        double limit_ms;
        const char *error;
    };
    // The accepted rows show that spaces and the "ms" unit are optional, that a zero limit is
    // allowed and that names may stay without a handle. Among the refused ones, "4O" ends in a
    // letter, so a number followed by leftovers is not cut down to 4, and nan and inf are refused
    // although common number parsers take them. Two different handles are refused, as a delay is
    // measured within one stream.
    const Case cases[] = {
        {"handle=13:render->handle=13:hal<=40ms", "handle=13:render", "handle=13:hal", 40.0, ""},
        {" handle=13:render -> handle=13:hal <= 12.5 ", "handle=13:render", "handle=13:hal", 12.5, ""},
        {"handle=13:render->handle=13:hal<=40", "handle=13:render", "handle=13:hal", 40.0, ""},
        {"render->hal<=40ms", "render", "hal", 40.0, ""},
        // One side's handle serves the other.
        {"handle=13:render->hal<=40ms", "handle=13:render", "handle=13:hal", 40.0, ""},
        {"render->handle=21:hal<=40ms", "handle=21:render", "handle=21:hal", 40.0, ""},
        {"handle=13:render->handle=13:hal<=0ms", "handle=13:render", "handle=13:hal", 0.0, ""},
        {"handle=13:render->handle=13:hal<40ms", "", "", 0, "expected FROM->TO<=LIMITms"},
        {"handle=13:render<=40ms->handle=13:hal", "", "", 0, "expected FROM->TO<=LIMITms"},
        {"->hal<=40ms", "", "", 0, "FROM and TO are stages"},
        {"handle=x:render->hal<=40ms", "", "", 0, "FROM and TO are stages"},
        {"handle=13:render->handle=14:hal<=40ms", "", "", 0, "one io handle"},
        {"handle=13:render->handle=13:hal<=ms", "", "", 0, "number of milliseconds"},
        {"handle=13:render->handle=13:hal<=4O", "", "", 0, "number of milliseconds"},
        {"handle=13:render->handle=13:hal<=-5ms", "", "", 0, "negative"},
        {"handle=13:render->handle=13:hal<=nanms", "", "", 0, "number of milliseconds"},
        {"handle=13:render->handle=13:hal<=infms", "", "", 0, "number of milliseconds"},
        {"handle=13:render->handle=13:render<=5ms", "", "", 0, "the same stage"},
        {"render->render<=5ms", "", "", 0, "the same stage"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto budget = ParseBudget(c.text);
        // Success is expected exactly when the row has no error text; the message is streamed only
        // if there is an error to read.
        ASSERT_EQ(budget.ok(), std::string(c.error).empty()) << (budget ? "" : budget.error().message);
        if (budget) {
            EXPECT_EQ(budget->from.Text(), c.from);
            EXPECT_EQ(budget->to.Text(), c.to);
            EXPECT_DOUBLE_EQ(budget->limit_ms, c.limit_ms);
        } else {
            // A refusal must be a usage error, whatever its reason, and its message need only
            // contain the row's text, so the wording around it may change.
            EXPECT_EQ(budget.error().kind, ErrorKind::kUsage);
            EXPECT_NE(budget.error().message.find(c.error), std::string::npos) << budget.error().message;
        }
    }
}

// A stream with a handle and stage names but no bursts, which is enough for resolving: it goes by
// the stages a stream has.
StreamBursts Stream(int32_t handle, std::vector<std::string> stages)
{
    StreamBursts stream;
    stream.handle = handle;
    stream.stages = std::move(stages);
    return stream;
}

TEST(ResolveBudgets, NamesWithoutHandleTakeTheOneStreamThatHasBothStages)
{
    // The stage sets overlap on purpose: render and mixer are together in a alone, capture and
    // mixer in d alone, render and hal in both a and b, and render and capture in none.
    const StreamBursts a = Stream(13, {"render", "mixer", "hal"});
    const StreamBursts b = Stream(21, {"render", "hal"});
    const StreamBursts d = Stream(34, {"capture", "mixer"});
    const std::vector<const StreamBursts *> streams{&a, &b, &d};
    struct Case {
        const char *budget;
        const char *from;  // the tag it resolves to; empty: none
        const char *error;
    };
    // A budget that names its handle keeps it even when no stream has that handle, as with 99.
    // Without one, a single matching stream supplies the handle, no match leaves the tags empty,
    // and two matches are an error whose message spells out the budgets to choose from.
    const Case cases[] = {
        {"render->mixer<=5ms", "handle=13:render", ""},
        {"capture->mixer<=5ms", "handle=34:capture", ""},
        {"handle=21:render->hal<=5ms", "handle=21:render", ""},
        // No stream has both: nothing to judge, which fails the budget.
        {"render->capture<=5ms", "", ""},
        {"handle=99:render->hal<=5ms", "handle=99:render", ""},
        {"render->hal<=5ms", "", "2 io handles have both stages; name one: handle=13:render->handle=13:hal, "
                                  "handle=21:render->handle=21:hal"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.budget);
        const auto resolved = ResolveBudgets({*ParseBudget(c.budget)}, streams);
        ASSERT_EQ(resolved.ok(), std::string(c.error).empty());
        if (!resolved) {
            EXPECT_EQ(resolved.error().kind, ErrorKind::kUsage);
            EXPECT_NE(resolved.error().message.find(c.error), std::string::npos) << resolved.error().message;
            continue;
        }
        const ResolvedBudget &r = resolved->front();
        EXPECT_EQ(r.from ? r.from->Text() : "", c.from);
        // The two ends resolve together or not at all; a half-resolved budget would name no pair
        // to look up.
        EXPECT_EQ(r.from.has_value(), r.to.has_value());
    }
}

// A budget the input cannot measure says which stage it lacks, not just that nothing was detected.
TEST(ResolveBudgets, NamesTheStagesTheInputLacks)
{
    const StreamBursts a = Stream(13, {"render", "mixer", "hal"});
    const StreamBursts d = Stream(34, {"capture", "mixer"});
    const std::vector<const StreamBursts *> streams{&a, &d};
    // The text names as little as explains the failure: the one absent stage, both stages if
    // neither is there, or the handle itself when the input has no such stream. It is empty when
    // the pair can be measured.
    const struct {
        const char *budget;
        const char *missing;
    } cases[] = {
        {"render->mixer<=5ms", ""},
        {"handle=13:render->dsp<=5ms", "no stage handle=13:dsp in the input"},
        {"handle=13:x->y<=5ms", "no stages handle=13:x and handle=13:y in the input"},
        {"handle=99:render->hal<=5ms", "no io handle 99 in the input"},
        {"render->capture<=5ms", "no io handle has both render and capture"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.budget);
        const auto resolved = ResolveBudgets({*ParseBudget(c.budget)}, streams);
        // A budget the input cannot measure is still a successful resolution; it fails later, when
        // budgets are checked.
        ASSERT_TRUE(resolved.ok());
        EXPECT_EQ(resolved->front().missing, c.missing);
    }
}

TEST(CheckBudgets, ComparesTheChosenStatisticAndFailsWithoutDetection)
{
    PairResult pair;
    pair.from = StageTag{13, "render"};
    pair.to = StageTag{13, "hal"};
    // The four statistics differ and lie on both sides of the limit of 40, so reading the wrong
    // one changes the value and, for the maximum of 41, the verdict as well.
    pair.stats.count = 3;
    pair.stats.max_ms = 41.0;
    pair.stats.p95_ms = 39.0;
    pair.stats.mean_ms = 35.0;
    pair.stats.median_ms = 34.0;
    // Three budgets for one measured pair: the first names that pair, the second a pair with no
    // result, the third has no tags at all.
    const ResolvedBudget on_pair{*ParseBudget("render->hal<=40"), pair.from, pair.to, {}};
    const ResolvedBudget elsewhere{*ParseBudget("render->dsp<=40"), pair.from, StageTag{13, "dsp"}, {}};
    const ResolvedBudget nowhere{*ParseBudget("capture->hal<=40"), std::nullopt, std::nullopt, {}};
    struct Case {
        BudgetStatistic statistic;
        bool met;
        double value_ms;
    };
    for (const auto &c : {Case{BudgetStatistic::kMax, false, 41.0}, Case{BudgetStatistic::kP95, true, 39.0},
                          Case{BudgetStatistic::kMean, true, 35.0}, Case{BudgetStatistic::kMedian, true, 34.0}}) {
        SCOPED_TRACE(NameOf(BudgetStatisticNames(), c.statistic));
        const auto results = CheckBudgets({on_pair, elsewhere, nowhere}, c.statistic, {pair});
        ASSERT_EQ(results.size(), 3u);
        EXPECT_EQ(results[0].met, c.met);
        EXPECT_DOUBLE_EQ(*results[0].value_ms, c.value_ms);
        // Results come in the order of the budgets. The two without a measurement must fail and
        // carry no value, so that a stage missing from the log cannot pass as fast enough.
        for (size_t i : {1, 2}) {
            EXPECT_FALSE(results[i].met);
            EXPECT_FALSE(results[i].value_ms.has_value());
        }
    }
}

// The limit itself meets the budget: "<= LIMIT" as written.
TEST(CheckBudgets, AStatisticAtTheLimitMeetsIt)
{
    PairResult pair;
    pair.from = StageTag{13, "render"};
    pair.to = StageTag{13, "hal"};
    pair.stats.count = 1;
    const ResolvedBudget budget{*ParseBudget("render->hal<=36.5ms"), pair.from, pair.to, {}};
    // 36.5 has an exact binary form, so the parsed limit and the statistic are the same number and
    // the middle case tests equality itself, not rounding.
    for (const auto &[max_ms, met] : {std::pair{36.49, true}, std::pair{36.5, true}, std::pair{36.51, false}}) {
        SCOPED_TRACE(max_ms);
        pair.stats.max_ms = max_ms;
        EXPECT_EQ(CheckBudgets({budget}, BudgetStatistic::kMax, {pair}).front().met, met);
    }
}

} // namespace
} // namespace admtool
