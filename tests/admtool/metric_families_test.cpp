// A live run's metrics: its own totals, with what only the report of the
// lines read so far knows (drift, budgets, which streams were paced).
#include "output/metric_families.h"

#include <gtest/gtest.h>

namespace admtool {
namespace {

// Two bursts through render and hal of each io handle.
LiveMetrics TwoStreams()
{
    LiveMetrics live;
    for (const int32_t handle : {7, 13}) {
        StreamBursts stream;
        stream.handle = handle;
        stream.stages = {"render", "hal"};
        LiveDelays delays({});
        for (uint64_t number = 1; number <= 2; ++number) {
            Burst burst;
            burst.members = {{0, 1000.0 * static_cast<double>(number)}, {1, 1000.0 * static_cast<double>(number) + 35}};
            const CompletedBurst completed{&stream, &burst, number};
            live.Add(completed, delays.Of(completed));
        }
    }
    return live;
}

TEST(RunMetricsOfALiveRun, TakesDriftAndBudgetsFromTheReportAndLeavesUnpacedStreamsOut)
{
    const LiveMetrics live = TwoStreams();
    AnalysisReport report;
    report.streams = {StreamSummary{7, 2, 0, {"render", "hal"}, 1000.0, false, false, 2, 2},
                      StreamSummary{13, 2, 0, {"render", "hal"}, 1000.0, false, true, 2, 0}};
    PairResult reported;
    reported.from = StageTag{13, "render"};
    reported.to = StageTag{13, "hal"};
    reported.trend.drift_ppm = 12.5;
    report.pairs = {reported};
    const Budget budget{StageName{13, "render"}, StageName{13, "hal"}, 40.0};
    report.budgets = {BudgetResult{ResolvedBudget{budget, reported.from, reported.to}, 35.0, true}};

    const RunMetrics run = RunMetricsOf(live, &report, BudgetStatistic::kP95);
    ASSERT_EQ(run.pairs.size(), 1u);  // handle 7 was not paced
    EXPECT_EQ(run.pairs[0].from.Text(), "handle=13:render");
    EXPECT_EQ(run.pairs[0].delays.Count(), 2u);
    EXPECT_EQ(run.pairs[0].drift_ratio, 1.25e-5);
    ASSERT_EQ(run.budgets.size(), 1u);
    EXPECT_EQ(run.budget_statistic, BudgetStatistic::kP95);

    // No report yet (a --ref not seen): the totals alone.
    const RunMetrics early = RunMetricsOf(live, nullptr, BudgetStatistic::kP95);
    ASSERT_EQ(early.pairs.size(), 2u);
    EXPECT_FALSE(early.pairs[0].drift_ratio.has_value());
    EXPECT_TRUE(early.budgets.empty());
}

} // namespace
} // namespace admtool
