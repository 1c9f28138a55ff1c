// `analyze --plot` and `--diagram` write real pictures through gnuplot and
// Graphviz, and say so clearly when the program is missing.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "admtool_runner.h"
#include "live_admtool.h"

namespace admtool_test {
namespace {

// Binary mode keeps the bytes of a PNG as they are. A file that cannot be opened reads as empty,
// so the checks on its content fail.
std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The labels of the delay axis as the picture shows them: gnuplot's SVG
// sets each right-aligned beside its tick, the legend's titles without a tspan.
std::vector<std::string> DelayAxisLabels(const std::string &svg)
{
    static const std::regex kLabel(R"re(text-anchor="end">\s*<text><tspan[^>]*> ?([^<]*)</tspan>)re");
    std::vector<std::string> labels;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kLabel); it != std::sregex_iterator(); ++it) {
        labels.push_back((*it)[1]);
    }
    return labels;
}

// The corners of the line drawn for the plot titled `title`: its path
// starts with the legend's sample, a segment of its own.
std::vector<std::pair<std::string, std::string>> DrawnLine(const std::string &svg, const std::string &title)
{
    const size_t plot = svg.find("<title>" + title + "</title>");
    const size_t from = svg.find(" d='", plot);
    if (plot == std::string::npos || from == std::string::npos) {
        return {};
    }
    const std::string path = svg.substr(from + 4, svg.find('\'', from + 4) - from - 4);
    static const std::regex kCorner(R"re([ML]([0-9.]+),([0-9.]+))re");
    std::vector<std::pair<std::string, std::string>> corners;
    for (auto it = std::sregex_iterator(path.begin(), path.end(), kCorner); it != std::sregex_iterator(); ++it) {
        corners.emplace_back((*it)[1], (*it)[2]);
    }
    return corners.size() > 2 ? decltype(corners)(corners.begin() + 2, corners.end()) : decltype(corners){};
}

struct AxisCase {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::string> labels;
};

// The delay axis counts whole milliseconds, the log's own resolution, over
// the delays and the budgets drawn: a constant delay is a flat line, not
// noise magnified.
TEST(AnalyzePlot, DelayAxisShowsWholeMillisecondsAroundDelaysAndBudgets)
{
    const AxisCase cases[] = {
        {"delays 20.65 to 42.52 ms", {"normal.log"}, {"20", "25", "30", "35", "40"}},
        {"and a budget of 60 ms", {"normal.log", "--budget", "handle=13:render->handle=13:hal<=60ms"},
         {"20", "30", "40", "50", "60"}},
        {"a constant 35.65 ms", {"route_change_1.log"}, {"34", "35", "36", "37"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string svg = TempPath("axis.svg");
        std::vector<std::string> args = {"analyze", "--plot", svg};
        for (const auto &arg : c.args) {
            args.push_back(arg.find(".log") != std::string::npos ? FixturePath(arg) : arg);
        }
        const ToolRun run = RunAdmtool(args);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(DelayAxisLabels(ReadFile(svg)), c.labels);
        std::remove(svg.c_str());
    }
}

// A delay holds from its burst to the next: drawn as steps, each segment
// level or upright, never a slope between two bursts; a budget as its own
// titled line.
TEST(AnalyzePlot, DrawsDelaysAsStepsAndNamesTheBudget)
{
    const std::string svg = TempPath("steps.svg");
    ASSERT_EQ(RunAdmtool({"analyze", FixturePath("normal.log"), "--budget", "handle=13:render->handle=13:hal<=40ms",
                          "--plot", svg})
                  .exit_status,
              0);
    const std::string text = ReadFile(svg);
    const auto corners = DrawnLine(text, "handle=21:render -> handle=21:hal");
    ASSERT_EQ(corners.size(), 15u) << "eight bursts: one corner at the first, two at each later one";
    size_t upright = 0;
    for (size_t i = 1; i < corners.size(); ++i) {
        const bool level = corners[i].second == corners[i - 1].second;
        const bool vertical = corners[i].first == corners[i - 1].first;
        EXPECT_NE(level, vertical) << "segment " << i;
        upright += vertical ? 1 : 0;
    }
    EXPECT_GT(upright, 0u) << "handle 21's delay changes between bursts";
    EXPECT_NE(text.find("<title>budget handle=13:render->handle=13:hal &lt;= 40 ms</title>"), std::string::npos);
    std::remove(svg.c_str());
}

// --diagram x.dot writes the diagram's DOT itself: every stream's stages
// in order with their delays from the reference and from the stage before.
TEST(AnalyzeDiagram, WritesTheDotOfEveryStreamsStages)
{
    const std::string dot = TempPath("stages.dot");
    const ToolRun run = RunAdmtool({"analyze", FixturePath("normal.log"), "--diagram", dot});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(ReadFile(dot), ReadFile(FixturePath("expected/normal.dot")));
    std::remove(dot.c_str());
}

// The two runs differ only in the path, so its extension must be what selects PNG or SVG.
TEST(AnalyzePlot, WritesPngAndSvgNamingEveryPair)
{
    const std::string png = TempPath("delays.png");
    const std::string svg = TempPath("delays.svg");
    ASSERT_EQ(RunAdmtool({"analyze", FixturePath("normal.log"), "--plot", png}).exit_status, 0);
    ASSERT_EQ(RunAdmtool({"analyze", FixturePath("normal.log"), "--plot", svg}).exit_status, 0);
    // These eight bytes are the PNG signature. substr also accepts a shorter file, which then
    // simply compares unequal.
    EXPECT_EQ(ReadFile(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    const std::string text = ReadFile(svg);
    EXPECT_NE(text.find("<svg"), std::string::npos);
    for (const char *pair : {"handle=13:render -> handle=13:mixer", "handle=13:render -> handle=13:hal",
                             "handle=21:render -> handle=21:hal"}) {
        EXPECT_NE(text.find(pair), std::string::npos) << pair;
    }
    std::remove(png.c_str());
    std::remove(svg.c_str());
}

// An SVG keeps its labels as text, so they can be searched. The brackets in >render< match the
// whole content of an element and not a part of a longer label.
TEST(AnalyzeDiagram, DrawsEveryStageWithItsDelayThroughGraphviz)
{
    const std::string svg = TempPath("stages.svg");
    const ToolRun run = RunAdmtool({"analyze", FixturePath("normal.log"), "--diagram", svg});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string text = ReadFile(svg);
    EXPECT_NE(text.find("<svg"), std::string::npos);
    for (const char *label : {">render<", ">mixer<", ">hal<", "median 20.650 ms", "median 35.270 ms",
                              "+14.620 ms", "handle 21", "median 42.355 ms"}) {
        EXPECT_NE(text.find(label), std::string::npos) << label;
    }
    std::remove(svg.c_str());
}

// An extension names the picture's kind in either case, as file managers read it.
TEST(AnalyzePictures, TakeTheirKindFromTheExtensionInAnyCase)
{
    const std::string png_magic("\x89PNG\r\n\x1a\n", 8);
    const struct {
        const char *option;
        const char *name;
        const char *starts;  // what the picture starts with, or holds for SVG
    } cases[] = {{"--diagram", "upper.PNG", "png"}, {"--diagram", "mixed.Svg", "svg"},
                 {"--plot", "upper.PNG", "png"},    {"--plot", "upper.SVG", "svg"},
                 {"--diagram", "upper.DOT", "dot"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.name);
        const std::string path = TempPath(c.name);
        const ToolRun run = RunAdmtool({"analyze", FixturePath("normal.log"), c.option, path});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        const std::string text = ReadFile(path);
        const std::string kind = c.starts;
        if (kind == "png") {
            EXPECT_EQ(text.substr(0, 8), png_magic);
        } else if (kind == "svg") {
            EXPECT_NE(text.find("<svg"), std::string::npos);
        } else {
            EXPECT_EQ(text.substr(0, 7), "digraph");
        }
        std::remove(path.c_str());
    }
}

// A picture's path is the user's to choose, with any bytes: none of them may
// reach the drawing program as a command.
TEST(AnalyzePictures, RunNoByteOfTheirPathAsACommand)
{
    for (const char *option : {"--plot", "--diagram"}) {
        SCOPED_TRACE(option);
        // Relative, as a '/' would put the path in a folder that does not exist; the programs run here.
        const std::string marker = "admtool_ran_a_command_" + std::to_string(getpid());
        const std::string path = TempPath("x\nsystem \"touch " + marker + "\"\n!touch " + marker + "\n.svg");
        const ToolRun run = RunAdmtool({"analyze", FixturePath("normal.log"), option, path});
        struct stat info {};
        EXPECT_NE(stat(marker.c_str(), &info), 0) << "the path ran a command";
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_NE(ReadFile(path).find("<svg"), std::string::npos);
        std::remove(marker.c_str());
        std::remove(path.c_str());
    }
}

// A signal to end while dot draws: dot is ended too, no temporary file
// stays, and admtool ends as the signal asks.
TEST(AnalyzeDiagram, EndsTheDrawingProgramAndLeavesNoFileWhenAskedToEnd)
{
    const std::string bin = TempPath("slow_dot");
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    const std::string pid_file = bin + "/pid";
    std::ofstream(bin + "/dot") << "#!/bin/sh\necho $$ > " << pid_file << ".new\nmv " << pid_file << ".new "
                                << pid_file << "\nexec sleep 30\n";
    ASSERT_EQ(chmod((bin + "/dot").c_str(), 0700), 0);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    LiveAdmtool admtool({"analyze", FixturePath("normal.log"), "--diagram", bin + "/stages.svg"});
    setenv("PATH", path.c_str(), 1);
    pid_t dot = 0;
    for (int i = 0; i < 1000 && dot == 0; ++i) {
        std::ifstream(pid_file) >> dot;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(dot, 0) << "the stand-in for dot did not start";
    admtool.Signal(SIGTERM);
    EXPECT_EQ(admtool.Wait(std::chrono::seconds(5)), 128 + SIGTERM);
    EXPECT_NE(kill(dot, 0), 0) << "dot runs on";
    (void)kill(dot, SIGKILL);
    std::vector<std::string> left;
    DIR *dir = opendir(bin.c_str());
    ASSERT_NE(dir, nullptr);
    for (const dirent *entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
        left.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".", "..", "dot", "pid"}));
    for (const char *name : {"/dot", "/pid"}) {
        std::remove((bin + name).c_str());
    }
    rmdir(bin.c_str());
}

TEST(AnalyzeDiagram, SaysWhichPackageHasDotWhenItIsMissing)
{
    const std::string svg = TempPath("no_dot.svg");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    const ToolRun run = RunAdmtool({"analyze", FixturePath("normal.log"), "--diagram", svg});
    // PATH is put back before any check, so later tests in this process find their programs again.
    setenv("PATH", path.c_str(), 1);
    // A missing program fails the run, yet the analysis is still printed and no picture file
    // appears.
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.err.find("analyze: --diagram: dot not found on PATH (Debian package graphviz)"), std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("handle=13:render"), std::string::npos);  // the results stand
    EXPECT_FALSE(std::ifstream(svg).good());
}

} // namespace
} // namespace admtool_test
