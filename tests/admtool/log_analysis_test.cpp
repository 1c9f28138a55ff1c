// Detection lines behind prefixes of any length are counted and grouped.
#include "analysis/log_analysis.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "log/line_reader.h"

namespace admtool {
namespace {

constexpr const char *kLine =
    "CheckAudioData: find latency measurement signal in handle=13:render, Time=10:00:00.491+8.35\n";

class LongPrefix : public ::testing::TestWithParam<size_t> {};

// Only the first of the two lines carries the prefix, so the second detection also shows that
// reading recovers after a long line.
TEST_P(LongPrefix, StillFindsTheDetection)
{
    std::FILE *file = std::tmpfile();
    const std::string text = std::string(GetParam(), 'x') + kLine + kLine;
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    LogAnalysis analysis(GroupingOptions{});
    EXPECT_TRUE(analysis.Read(file, "long.log").ok());
    std::fclose(file);
    EXPECT_EQ(analysis.Counts().lines, 2u);
    EXPECT_EQ(analysis.Counts().detections, 2u);
    // The detection stands at the end of the prefixed line, so it survives a cut that keeps the
    // line's tail. A cut is expected just for prefixes that push the line over kMaxLineBytes.
    EXPECT_EQ(analysis.Counts().cut, GetParam() + 93 > kMaxLineBytes ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Bytes, LongPrefix, ::testing::Values(size_t{0}, size_t{64 * 1024}, size_t{70 * 1024},
                                                              size_t{3 * 1024 * 1024}));

} // namespace
} // namespace admtool
