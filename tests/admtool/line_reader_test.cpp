#include "log/line_reader.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace admtool {
namespace {

std::vector<std::string> Lines(const std::string &text, size_t max_line_bytes)
{
    std::FILE *file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    std::vector<std::string> lines;
    EXPECT_TRUE(ForEachLine(file, [&](std::string_view line) { lines.emplace_back(line); }, max_line_bytes));
    std::fclose(file);
    return lines;
}

TEST(ForEachLine, SplitsAtNewlinesWhereverTheReadBufferEnds)
{
    struct Case {
        const char *name;
        std::string text;
        std::vector<std::string> lines;
    };
    // The reader fills 1 MiB at a time; these straddle that boundary.
    const std::string long_a(1024 * 1024 - 3, 'a');
    const std::string long_b(1024 * 1024 + 10, 'b');
    const Case cases[] = {
        {"empty", "", {}},
        {"one line without newline", "x", {"x"}},
        {"empty lines kept", "\n\nx\n", {"", "", "x"}},
        {"crlf left to the parser", "a\r\nb\r\n", {"a\r", "b\r"}},
        {"line ends across the read boundary", long_a + "\nnext\n", {long_a, "next"}},
        {"line longer than a read", "s\n" + long_b + "\nt", {"s", long_b, "t"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lines(c.text, 4 * 1024 * 1024), c.lines);
    }
}

TEST(ForEachLine, CutsOverlongLinesAndKeepsTheNextOne)
{
    const std::string junk(3 * 1024 * 1024, 'j');
    const auto lines = Lines("first\n" + junk + "\nlast\n", 100);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], std::string(100, 'j'));
    EXPECT_EQ(lines[2], "last");
}

TEST(ForEachLine, KeepsTheEndOfAnOverlongLineAndCountsIt)
{
    std::FILE *file = std::tmpfile();
    const std::string text = "short\n" + std::string(3000, 'p') + "tail\n" + std::string(100, 'q') + "\n";
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    std::vector<std::string> lines;
    uint64_t cut = 0;
    EXPECT_TRUE(ForEachLine(file, [&](std::string_view line) { lines.emplace_back(line); }, 100, &cut));
    std::fclose(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], std::string(96, 'p') + "tail");
    EXPECT_EQ(lines[2], std::string(100, 'q'));  // exactly the bound: whole
    EXPECT_EQ(cut, 1u);
}

TEST(ForEachLine, CutsAnOverlongLastLineWithoutNewline)
{
    const auto lines = Lines(std::string(5000, 'z'), 64);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(64, 'z'));
}

} // namespace
} // namespace admtool
