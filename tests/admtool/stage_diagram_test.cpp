// How much of a log the stage diagram draws; what the pictures show is
// checked in the drawn pictures themselves (plot_e2e_test.cpp).
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "analysis/log_report.h"
#include "output/stage_diagram.h"

namespace admtool {
namespace {

AnalysisReport Report(const char *log)
{
    auto report = AnalyseLogs({std::string(FIXTURES_DIR) + "/" + log}, {});
    EXPECT_TRUE(report.ok());
    return *report;
}

// A log of `handles` streams, the first with `first_stages` stages, the others with two, ten bursts each.
AnalysisReport ManyStagesReport(int handles, int first_stages)
{
    const std::string path = ::testing::TempDir() + "many_stages_" + std::to_string(getpid()) + ".log";
    {
        std::ofstream log(path);
        for (int b = 0; b < 10; ++b) {
            for (int handle = 1; handle <= handles; ++handle) {
                for (int s = 0; s < (handle == 1 ? first_stages : 2); ++s) {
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
    const AnalysisReport report = ManyStagesReport(kDiagramStreams + 5, kDiagramStages + 30);
    const std::string dot = StageDiagramDot(report);
    EXPECT_EQ(Count(dot, "subgraph cluster_"), kDiagramStreams);
    EXPECT_LE(Count(dot, " [label="), kDiagramStreams * (kDiagramStages + 1));
    EXPECT_NE(dot.find("s0_0 [label=\"stage0\\nreference\"]"), std::string::npos);
    EXPECT_NE(dot.find("30 more stages, not drawn"), std::string::npos);
    EXPECT_NE(dot.find("5 more io handles, not drawn"), std::string::npos);
    EXPECT_EQ(DiagramLeftOut(report), fmt::format("drew {} of {} io handles; handle 1: {} of {} stages",
                                                  kDiagramStreams, kDiagramStreams + 5, kDiagramStages,
                                                  kDiagramStages + 30));
    EXPECT_EQ(DiagramLeftOut(Report("normal.log")), "");
}

} // namespace
} // namespace admtool
