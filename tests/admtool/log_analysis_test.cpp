// Detection lines behind prefixes of any length are counted and grouped.
#include "analysis/log_analysis.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "log/line_reader.h"

namespace admtool {
namespace {

// A whole detection line with its newline, so that two in a row make two lines.
constexpr const char *kLine =
    "CheckAudioData: find latency measurement signal in handle=13:render, Time=10:00:00.491+8.35\n";

// The parameter is the number of filler bytes before the first detection.
class LongPrefix : public ::testing::TestWithParam<size_t> {};

TEST_P(LongPrefix, StillFindsTheDetection)
{
    std::FILE *file = std::tmpfile();
    // The filler puts the first detection at the very end of a long line, where a reader keeping
    // only the start of the line would lose it. The second line has no filler, so at most one line
    // is cut.
    const std::string text = std::string(GetParam(), 'x') + kLine + kLine;
    std::fwrite(text.data(), 1, text.size(), file);
    // Back to the start, as the analysis reads from the file's current position.
    std::rewind(file);
    LogAnalysis analysis(GroupingOptions{});
    EXPECT_TRUE(analysis.Read(file, "long.log").ok());
    std::fclose(file);
    EXPECT_EQ(analysis.Counts().lines, 2u);
    EXPECT_EQ(analysis.Counts().detections, 2u);
    // Cutting a line is counted but loses neither the line nor its detection. The expected count
    // follows from kMaxLineBytes, not from a list of sizes.
    EXPECT_EQ(analysis.Counts().cut, GetParam() + 93 > kMaxLineBytes ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Bytes, LongPrefix, ::testing::Values(size_t{0}, size_t{64 * 1024}, size_t{70 * 1024},
                                                              size_t{3 * 1024 * 1024}));

// The library's "enable AudioDelayMeasurement" tells a log of a run with
// measurement on, in which the signal was not found, from one without it.
TEST(LogAnalysis, CountsTheLinesThatSwitchMeasurementOn)
{
    struct Case {
        const char *line;
        uint64_t enables;
    };
    // The phrase counts behind any of these prefixes but has to end the line, with only spaces or
    // a carriage return after it. So a trailing "later" or a longer word such as
    // AudioDelayMeasurementX does not count.
    const Case cases[] = {
        {"enable AudioDelayMeasurement", 1},
        {"2026-01-01 09:59:59.981 3746 3746 I D002562/VemoADM: enable AudioDelayMeasurement", 1},
        {"01-01 09:59:59.981  3746  3746 I VemoADM: enable AudioDelayMeasurement\r", 1},
        {"I VemoADM: enable AudioDelayMeasurement  ", 1},
        {"I VemoADM: disable AudioDelayMeasurement", 0},
        {"I VemoADM: disable AudioDelayMeasurement in io_handle=13;count=4", 0},
        {"I other: would enable AudioDelayMeasurement later", 0},
        {"enable AudioDelayMeasurementX", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh analysis for each row, so the counts start from zero and belong to this line
        // alone.
        LogAnalysis analysis(GroupingOptions{});
        analysis.BeginInput("case.log");
        analysis.ReadLine(c.line);
        EXPECT_EQ(analysis.Counts().enables, c.enables);
        EXPECT_EQ(analysis.Counts().detections, 0u);
    }
}

} // namespace
} // namespace admtool
