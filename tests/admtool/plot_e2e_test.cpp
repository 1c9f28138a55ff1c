// `analyze --plot` writes a real SVG or PNG through gnuplot.
#include <cstdio>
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

} // namespace
} // namespace admtool_test
