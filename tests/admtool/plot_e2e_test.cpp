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
#include <string>

#include <gtest/gtest.h>

#include "admtool_runner.h"
#include "live_admtool.h"

namespace admtool_test {
namespace {

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(AnalyzePlot, WritesPngAndSvgNamingEveryPair)
{
    const std::string png = TempPath("delays.png");
    const std::string svg = TempPath("delays.svg");
    ASSERT_EQ(RunAdmtool({"analyze", FixturePath("normal.log"), "--plot", png}).exit_status, 0);
    ASSERT_EQ(RunAdmtool({"analyze", FixturePath("normal.log"), "--plot", svg}).exit_status, 0);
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
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    const ToolRun run = RunAdmtool({"analyze", FixturePath("normal.log"), "--diagram", svg});
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.err.find("analyze: --diagram: dot not found on PATH (Debian package graphviz)"), std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("handle=13:render"), std::string::npos);  // the results stand
    EXPECT_FALSE(std::ifstream(svg).good());
}

} // namespace
} // namespace admtool_test
