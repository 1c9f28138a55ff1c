// A log followed while it is written: growth is read as it comes, a log
// cleared in place or replaced by rotation is read again from its start.
#include "log/followed_input.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace admtool {
namespace {

class FollowedFile : public ::testing::Test {
protected:
    // The temporary stream closes at the end of the statement, so the line is in the file before a
    // test opens it.
    void SetUp() override { std::ofstream(path_) << "first\n"; }
    void TearDown() override { std::remove(path_.c_str()); }

    // Everything readable now, and the note, if any, given on the way; a
    // restart (a new file, or the same one from its start) drops what came before.
    std::string ReadAvailable(FollowedInput &input, std::string *note = nullptr)
    {
        std::string text;
        std::vector<char> buffer(4);  // small reads: growth arrives in pieces
        for (int i = 0; i < 100; ++i) {
            size_t got = 0;
            const auto event = input.Next(buffer, got, 0);
            if (const std::string said = input.TakeNote(); !said.empty() && note != nullptr) {
                *note = said;
            }
            if (event == FollowedInput::Event::kRestart) {
                text.clear();
                continue;
            }
            if (event != FollowedInput::Event::kData && text.size() > 0 && (note == nullptr || !note->empty())) {
                break;
            }
            text.append(buffer.data(), got);
        }
        return text;
    }

    // The process id keeps test processes running at the same time off each other's file.
    const std::string path_ = ::testing::TempDir() + "followed_" + std::to_string(::getpid()) + ".log";
};

TEST_F(FollowedFile, ReadsWhatIsAppendedAsItComes)
{
    auto input = FollowedInput::Open(path_);
    ASSERT_TRUE(input.ok());
    EXPECT_EQ(ReadAvailable(**input), "first\n");
    std::ofstream(path_, std::ios::app) << "second\n";
    EXPECT_EQ(ReadAvailable(**input), "second\n");
}

TEST_F(FollowedFile, ReadsALogClearedInPlaceAgainFromItsStart)
{
    auto input = FollowedInput::Open(path_);
    ASSERT_TRUE(input.ok());
    EXPECT_EQ(ReadAvailable(**input), "first\n");
    // Four bytes where six were read, so the size alone gives the change away.
    std::ofstream(path_, std::ios::trunc) << "new\n";  // shorter than what was read
    std::string note;
    EXPECT_EQ(ReadAvailable(**input, &note), "new\n");
    EXPECT_NE(note.find("truncated"), std::string::npos) << note;
}

// Cleared and written past its old length between two reads: its size
// alone would not show it, the bytes before the place read up to do.
TEST_F(FollowedFile, ReadsALogClearedAndRefilledPastItsOldLengthAgainFromItsStart)
{
    auto input = FollowedInput::Open(path_);
    ASSERT_TRUE(input.ok());
    EXPECT_EQ(ReadAvailable(**input), "first\n");
    std::ofstream(path_, std::ios::trunc) << "a new line, longer than the first\n";
    std::string note;
    EXPECT_EQ(ReadAvailable(**input, &note), "a new line, longer than the first\n");
    EXPECT_NE(note.find("truncated"), std::string::npos) << note;
}

TEST_F(FollowedFile, ReadsTheNewFileWhenTheLogIsRotated)
{
    auto input = FollowedInput::Open(path_);
    ASSERT_TRUE(input.ok());
    EXPECT_EQ(ReadAvailable(**input), "first\n");
    const std::string rotated = path_ + ".new";
    // Longer than the old log, so its size would look like growth; reading on from byte 6 would
    // lose the start of the line.
    std::ofstream(rotated) << "after rotation, a longer first line\n";
    // The rename puts another file under the path while the input still has the old one open.
    ASSERT_EQ(std::rename(rotated.c_str(), path_.c_str()), 0);
    std::string note;
    EXPECT_EQ(ReadAvailable(**input, &note), "after rotation, a longer first line\n");
    EXPECT_NE(note.find("replaced"), std::string::npos) << note;
}

// As `tail -F` does: a log that is not there yet is waited for.
TEST_F(FollowedFile, WaitsForALogThatDoesNotExistYet)
{
    std::remove(path_.c_str());
    auto input = FollowedInput::Open(path_);
    ASSERT_TRUE(input.ok()) << input.error().message;
    std::vector<char> buffer(64);
    size_t got = 0;
    EXPECT_EQ((*input)->Next(buffer, got, 0), FollowedInput::Event::kIdle);
    EXPECT_NE((*input)->TakeNote().find("does not exist yet"), std::string::npos);
    std::ofstream(path_) << "at last\n";
    std::string note;
    EXPECT_EQ(ReadAvailable(**input, &note), "at last\n");
    EXPECT_NE(note.find("appeared"), std::string::npos) << note;
}

TEST(FollowedInput, RefusesWhatCannotBeReadAsAnInputError)
{
    const std::string path = ::testing::TempDir();
    const auto input = FollowedInput::Open(path);
    ASSERT_FALSE(input.ok()) << path;
    EXPECT_EQ(input.error().kind, ErrorKind::kInput);
    EXPECT_NE(input.error().message.find("cannot read " + path), std::string::npos) << input.error().message;
}

} // namespace
} // namespace admtool
