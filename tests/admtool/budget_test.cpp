#include "analysis/budget.h"

#include <gtest/gtest.h>

namespace admtool {
namespace {

TEST(ParseBudget, ReadsPairAndLimit)
{
    struct Case {
        const char *text;
        bool ok;
        double limit_ms;
        const char *error;
    };
    const Case cases[] = {
        {"handle=13:render->handle=13:hal<=40ms", true, 40.0, ""},
        {" handle=13:render -> handle=13:hal <= 12.5 ", true, 12.5, ""},
        {"handle=13:render->handle=13:hal<=40", true, 40.0, ""},
        {"handle=13:render->handle=13:hal<40ms", false, 0, "expected FROM->TO<=LIMITms"},
        {"handle=13:render<=40ms->handle=13:hal", false, 0, "expected FROM->TO<=LIMITms"},
        {"render->hal<=40ms", false, 0, "stage tags"},
        {"handle=13:render->handle=14:hal<=40ms", false, 0, "one io handle"},
        {"handle=13:render->handle=13:hal<=ms", false, 0, "number of milliseconds"},
        {"handle=13:render->handle=13:hal<=4O", false, 0, "number of milliseconds"},
        {"handle=13:render->handle=13:hal<=-5ms", false, 0, "negative"},
        {"handle=13:render->handle=13:hal<=0ms", true, 0.0, ""},
        {"handle=13:render->handle=13:hal<=nanms", false, 0, "number of milliseconds"},
        {"handle=13:render->handle=13:hal<=infms", false, 0, "number of milliseconds"},
        {"handle=13:render->handle=13:render<=5ms", false, 0, "the same stage"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto budget = ParseBudget(c.text, error);
        ASSERT_EQ(budget.has_value(), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(budget->from.Text(), "handle=13:render");
            EXPECT_EQ(budget->to.Text(), "handle=13:hal");
            EXPECT_DOUBLE_EQ(budget->limit_ms, c.limit_ms);
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST(CheckBudgets, ComparesTheChosenStatisticAndFailsWithoutDetection)
{
    PairResult pair;
    pair.from = StageTag{13, "render"};
    pair.to = StageTag{13, "hal"};
    pair.stats.count = 3;
    pair.stats.max_ms = 41.0;
    pair.stats.p95_ms = 39.0;
    pair.stats.mean_ms = 35.0;
    pair.stats.median_ms = 34.0;
    const Budget on_pair{pair.from, pair.to, 40.0};
    const Budget elsewhere{pair.from, StageTag{13, "dsp"}, 40.0};
    struct Case {
        BudgetStatistic statistic;
        bool met;
        double value_ms;
    };
    for (const auto &c : {Case{BudgetStatistic::kMax, false, 41.0}, Case{BudgetStatistic::kP95, true, 39.0},
                          Case{BudgetStatistic::kMean, true, 35.0}, Case{BudgetStatistic::kMedian, true, 34.0}}) {
        SCOPED_TRACE(NameOf(BudgetStatisticNames(), c.statistic));
        const auto results = CheckBudgets({on_pair, elsewhere}, c.statistic, {pair});
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].met, c.met);
        EXPECT_DOUBLE_EQ(*results[0].value_ms, c.value_ms);
        EXPECT_FALSE(results[1].met);
        EXPECT_FALSE(results[1].value_ms.has_value());
    }
}

} // namespace
} // namespace admtool
