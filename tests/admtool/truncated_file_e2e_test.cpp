// A WAV or FLAC cut short: scan lists the bursts in the frames present,
// says how many of the header's frames are missing and fails.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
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

std::string Little(uint64_t value, size_t bytes)
{
    std::string out;
    for (size_t i = 0; i < bytes; ++i) {
        out += static_cast<char>(value >> (8 * i));
    }
    return out;
}

// A header of 8-bit mono (one byte a frame) that declares `declared` bytes of
// samples, and 1 s of them holding one click, which a whole file would pass with.
std::string Header(bool rf64, uint64_t declared)
{
    const std::string format = "fmt " + Little(16, 4) + Little(1, 2) + Little(1, 2) + Little(48000, 4) +
                               Little(48000, 4) + Little(1, 2) + Little(8, 2);
    std::string samples(48000, '\x80');
    samples[12000] = '\xff';
    if (!rf64) {
        return "RIFF" + Little(0xFFFFFFFF, 4) + "WAVE" + format + "data" + Little(declared, 4) + samples;
    }
    const std::string ds64 = "ds64" + Little(28, 4) + Little(~uint64_t{0}, 8) + Little(declared, 8) + Little(declared, 8) +
                             Little(0, 4);
    return "RF64" + Little(0xFFFFFFFF, 4) + "WAVE" + ds64 + format + "data" + Little(0xFFFFFFFF, 4) + samples;
}

// However large the size a header declares, a file that holds less is cut short.
TEST(TruncatedWav, DeclaringMoreThanAnyFileHoldsIsCutShort)
{
    const struct {
        const char *name;
        bool rf64;
        uint64_t declared;
    } cases[] = {{"riff", false, 0xFFFFFFF0}, {"rf64", true, ~uint64_t{0}}, {"rf64 2^63", true, uint64_t{1} << 63}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath("declares_too_much.wav");
        std::ofstream(path, std::ios::binary) << Header(c.rf64, c.declared);
        int status = -1;
        const auto scanned = RunAdmtoolJson({"scan", path, "--json"}, status);
        std::remove(path.c_str());
        EXPECT_EQ(status, 1);
        EXPECT_EQ(scanned["declared_frames"].dump(), std::to_string(c.declared));  // JSON's own == wraps to signed
        EXPECT_EQ(scanned["frames"], 48000);
        EXPECT_EQ(scanned["bursts"].size(), 1u);
    }
}

} // namespace
} // namespace admtool_test
