// What the pictures are drawn from: gnuplot's script and Graphviz's DOT.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "analysis/log_report.h"
#include "output/delay_plot.h"
#include "output/stage_diagram.h"

namespace admtool {
namespace {

// Turns logs into reports with AnalyseLogs and checks the text made from them: gnuplot's script
// from DelayPlotScript and DOT from StageDiagramDot. Report reads a log from the fixtures, with
// budgets if a test gives them, while ManyStagesReport writes its own log, large enough to pass
// the diagram's limits. The checks look for parts of that text, so they need no drawn picture.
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
    // The delays lie between the whole milliseconds 20 and 43, and the axis reaches one further
    // each way; the budget's 40 falls inside and does not widen it.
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
    // Node names give the stream, then the stage: s0 is handle 13, s1 is handle 21. An arrow's
    // label is the step from the stage before, 35.270 - 20.650 = 14.620 ms, while a node's figures
    // count from the reference.
    for (const char *part : {"label=\"handle 13\"", "s0_0 [label=\"render\\nreference\"]",
                             "s0_1 [label=\"mixer\\nmedian 20.650 ms\\np95 20.650 ms (8 bursts)\"]",
                             "s0_2 [label=\"hal\\nmedian 35.270 ms\\np95 35.270 ms (8 bursts)\"]",
                             "s0_0 -> s0_1 [label=\"+20.650 ms\"]", "s0_1 -> s0_2 [label=\"+14.620 ms\"]",
                             "label=\"handle 21\"", "s1_0 -> s1_1 [label=\"+42.355 ms\"]"}) {
        EXPECT_NE(dot.find(part), std::string::npos) << part << "\n" << dot;
    }
}

// A log of `handles` streams, the first with `first_stages` stages, the others with two, ten bursts each.
AnalysisReport ManyStagesReport(int handles, int first_stages)
{
    const std::string path = ::testing::TempDir() + "many_stages_" + std::to_string(getpid()) + ".log";
    {
        // The inner block closes the stream, so that all lines are in the file before AnalyseLogs
        // reads it.
        std::ofstream log(path);
        for (int b = 0; b < 10; ++b) {
            for (int handle = 1; handle <= handles; ++handle) {
                for (int s = 0; s < (handle == 1 ? first_stages : 2); ++s) {
                    // 36'000'000 ms is 10:00:00; bursts are 1 s apart and stages 1 ms, so stage 2
                    // of b = 3 reads 10:00:03.002. From stage 1000 on, a stage would run into the
                    // next burst's time.
                    const int ms = 36'000'000 + b * 1000 + s;
                    log << fmt::format("CheckAudioData: find latency measurement signal in handle={}:stage{}, "
                                       "Time={:02}:{:02}:{:02}.{:03}+0.00\n",
                                       handle, s, ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
                }
            }
        }
    }
    auto report = AnalyseLogs({path}, {});
    std::remove(path.c_str());
    EXPECT_TRUE(report.ok());
    return *report;
}

size_t Count(const std::string &text, const std::string &what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// dot takes seconds for thousands of nodes and minutes for tens of
// thousands: what is drawn is bounded, and the diagram says what is not.
TEST(StageDiagramDot, DrawsABoundedNumberOfStagesAndStreamsAndSaysWhatItLeftOut)
{
    // Both limits are passed by known amounts, 5 handles and 30 stages of handle 1, the numbers
    // the notes below must state.
    const AnalysisReport report = ManyStagesReport(kDiagramStreams + 5, kDiagramStages + 30);
    const std::string dot = StageDiagramDot(report);
    EXPECT_EQ(Count(dot, "subgraph cluster_"), kDiagramStreams);
    // This text opens the labels of arrows as well as of stages, so both count towards the bound.
    EXPECT_LE(Count(dot, " [label="), kDiagramStreams * (kDiagramStages + 1));
    EXPECT_NE(dot.find("s0_0 [label=\"stage0\\nreference\"]"), std::string::npos);
    EXPECT_NE(dot.find("30 more stages, not drawn"), std::string::npos);
    EXPECT_NE(dot.find("5 more io handles, not drawn"), std::string::npos);
    EXPECT_EQ(DiagramLeftOut(report), fmt::format("drew {} of {} io handles; handle 1: {} of {} stages",
                                                  kDiagramStreams, kDiagramStreams + 5, kDiagramStages,
                                                  kDiagramStages + 30));
    // A log within both limits leaves nothing out, so the message is empty.
    EXPECT_EQ(DiagramLeftOut(Report("normal.log")), "");
}

} // namespace
} // namespace admtool
