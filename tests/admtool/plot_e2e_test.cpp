// `analyze --plot` and `--diagram` write real pictures through gnuplot and
// Graphviz, and say so clearly when the program is missing.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "admtool_runner.h"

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
