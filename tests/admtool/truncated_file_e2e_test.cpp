// A WAV or FLAC cut short: scan lists the bursts in the frames present,
// says how many of the header's frames are missing and fails.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "admtool_runner.h"

namespace admtool_test {
namespace {

class TruncatedFile : public ::testing::TestWithParam<std::string> {};

TEST_P(TruncatedFile, ScanReportsTheMissingFramesAndFails)
{
    const std::string path = TempPath("truncated." + GetParam());
    int status = -1;
    RunAdmtoolJson({"signal", path, "--json", "--bursts", "10"}, status);
    ASSERT_EQ(status, 0);
    struct stat whole {};
    ASSERT_EQ(stat(path.c_str(), &whole), 0);
    ASSERT_EQ(truncate(path.c_str(), whole.st_size / 2), 0);

    const auto scanned = RunAdmtoolJson({"scan", path, "--json"}, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(scanned["declared_frames"], 480000);  // 10 s of 48 kHz
    EXPECT_LT(scanned["frames"].get<int64_t>(), 480000);
    EXPECT_GT(scanned["bursts"].size(), 0u);
    EXPECT_LT(scanned["bursts"].size(), 10u);

    // The complete file passes.
    const auto complete = RunAdmtoolJson({"signal", path, "--json", "--bursts", "10"}, status);
    ASSERT_EQ(status, 0);
    const auto rescanned = RunAdmtoolJson({"scan", path, "--json"}, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rescanned["frames"], rescanned["declared_frames"]);
    EXPECT_EQ(rescanned["bursts"].size(), 10u);
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Containers, TruncatedFile, ::testing::Values("wav", "flac"));

} // namespace
} // namespace admtool_test
