// What the pictures are drawn from: gnuplot's script and Graphviz's DOT.
#include <string>

#include <gtest/gtest.h>

#include "analysis/log_report.h"
#include "output/delay_plot.h"
#include "output/stage_diagram.h"

namespace admtool {
namespace {

AnalysisReport Report(const char *log, std::vector<Budget> budgets = {})
{
    AnalysisRequest request;
    request.budgets = std::move(budgets);
    auto report = AnalyseLogs({std::string(FIXTURES_DIR) + "/" + log}, request);
    EXPECT_TRUE(report.ok());
    return *report;
}

TEST(DelayPlotScript, DrawsStepsAndBudgetsOnWholeMilliseconds)
{
    // handle 13's delays are constant to the hundredth of a ms: the axis must not magnify that.
    const std::string script =
        DelayPlotScript(Report("normal.log", {*ParseBudget("handle=13:render->handle=13:hal<=40ms")}), true);
    EXPECT_NE(script.find("using 1:2 with steps"), std::string::npos);
    EXPECT_EQ(script.find("linespoints"), std::string::npos);
    EXPECT_NE(script.find("set yrange [19:44]"), std::string::npos) << script;  // 20.65 .. 42.52, and the budget's 40
    EXPECT_NE(script.find("set ytics 5"), std::string::npos) << script;
    EXPECT_NE(script.find("40 with lines dashtype 2"), std::string::npos);
    EXPECT_NE(script.find("budget handle=13:render->handle=13:hal <= 40 ms"), std::string::npos);
}

TEST(DelayPlotScript, NeverTicksFinerThanAMillisecond)
{
    const std::string script = DelayPlotScript(Report("one_stage_per_handle.log"), false);
    // No delay at all: still whole ms.
    EXPECT_NE(script.find("set ytics 1\n"), std::string::npos) << script;
}

TEST(StageDiagramDot, ChainsEachStreamsStagesWithTheirDelays)
{
    const std::string dot = StageDiagramDot(Report("normal.log"));
    for (const char *part : {"label=\"handle 13\"", "s0_0 [label=\"render\\nreference\"]",
                             "s0_1 [label=\"mixer\\nmedian 20.650 ms\\np95 20.650 ms (8 bursts)\"]",
                             "s0_2 [label=\"hal\\nmedian 35.270 ms\\np95 35.270 ms (8 bursts)\"]",
                             "s0_0 -> s0_1 [label=\"+20.650 ms\"]", "s0_1 -> s0_2 [label=\"+14.620 ms\"]",
                             "label=\"handle 21\"", "s1_0 -> s1_1 [label=\"+42.355 ms\"]"}) {
        EXPECT_NE(dot.find(part), std::string::npos) << part << "\n" << dot;
    }
}

} // namespace
} // namespace admtool
