/*
 * Checks that log text is split into the same lines however its bytes arrive, and that lines over
 * a byte limit are shortened without harm to their neighbours. ForEachLine is run over temporary
 * files, while LineSplitter is fed pieces directly and needs Finish to hand over a last line that
 * has no newline. Where a line is cut its end is kept, and the cut is counted once for that line.
 */
#include "log/line_reader.h"
#include "log/line_splitter.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace admtool {
namespace {

// Puts the text in a temporary file and rewinds it, as reading would otherwise start at the end.
// The callback copies each view into a string, so the result does not depend on the reader's
// buffer.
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
    // long_a is 3 bytes short of 1 MiB, so its newline and "ne" fill the first read and "xt" opens
    // the second. long_b is 10 bytes more than a whole read, so it has to be pieced together.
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
        // The 4 MiB limit is above the longest line here, so nothing is cut and only the splitting
        // is tested.
        EXPECT_EQ(Lines(c.text, 4 * 1024 * 1024), c.lines);
    }
}

TEST(ForEachLine, CutsOverlongLinesAndKeepsTheNextOne)
{
    // 3 MiB of one line takes several reads, nearly all of it past the limit of 100, and the line
    // after it must still come out whole.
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
    // The middle line has 3004 bytes. With a limit of 100 its last 100 stay: 96 times p and then
    // "tail".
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
    // With no newline the line ends at the end of the file, and the limit must hold there too.
    const auto lines = Lines(std::string(5000, 'z'), 64);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(64, 'z'));
}

// A followed log arrives in reads of any size: the lines must not depend on them.
TEST(LineSplitter, GivesTheSameLinesWhateverPiecesTheBytesComeIn)
{
    const std::string text = "first\r\n\nsecond line\n" + std::string(150, 'x') + "tail\nlast without newline";
    std::vector<std::string> whole;
    LineSplitter once(100);
    // One Feed of the whole text gives the reference that the piecewise runs are compared with.
    once.Feed(text.data(), text.size(), [&](std::string_view line) { whole.emplace_back(line); });
    once.Finish([&](std::string_view line) { whole.emplace_back(line); });
    ASSERT_EQ(whole.size(), 5u);
    EXPECT_EQ(whole[3], std::string(96, 'x') + "tail");
    // Size 1 puts a break between all neighbouring bytes, also between \r and \n. Size 101 is one
    // more than the line limit, so a single piece can exceed it.
    for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, size_t{101}}) {
        SCOPED_TRACE(piece);
        std::vector<std::string> lines;
        LineSplitter splitter(100);
        for (size_t at = 0; at < text.size(); at += piece) {
            // The minimum trims the last piece: the text has 195 bytes, so pieces of 64 end with
            // one of 3.
            splitter.Feed(text.data() + at, std::min(piece, text.size() - at),
                          [&](std::string_view line) { lines.emplace_back(line); });
        }
        EXPECT_TRUE(splitter.HasPartialLine());  // the last line waits for its newline
        splitter.Finish([&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(lines, whole);
        EXPECT_EQ(splitter.CutLines(), 1u);
    }
}

} // namespace
} // namespace admtool
