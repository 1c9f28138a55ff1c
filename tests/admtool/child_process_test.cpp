// A drawing program is waited for a bounded time: one that takes longer is
// stopped, with whatever it started, and the run fails saying so.
#include "output/child_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace admtool {
namespace {

TEST(RunProgram, StopsAProgramThatTakesLongerThanItsTimeWithWhatItStarted)
{
    const std::string marker = ::testing::TempDir() + "late_program_" + std::to_string(getpid());
    // The shell's own child would write the marker a second later.
    const Status run = RunProgram({"sh", "-c", "(sleep 1; touch " + marker + ") & wait"}, "", "dash", -1,
                                  std::chrono::milliseconds(100));
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().kind, ErrorKind::kInput);
    EXPECT_NE(run.error().message.find("sh took longer than 0.1 s and was stopped"), std::string::npos)
        << run.error().message;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    struct stat info {};
    EXPECT_NE(stat(marker.c_str(), &info), 0) << "the program ran on";
    std::remove(marker.c_str());
}

TEST(RunProgram, HandsTheProgramItsInputAndTakesItsOutput)
{
    const std::string out = ::testing::TempDir() + "program_output_" + std::to_string(getpid());
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string input(size_t{1} << 20, 'x');  // more than a pipe holds
    const Status run = RunProgram({"wc", "-c"}, input, "coreutils", fd);
    close(fd);
    EXPECT_TRUE(run.ok()) << run.error().message;
    std::ifstream written(out);
    size_t count = 0;
    written >> count;
    EXPECT_EQ(count, input.size());
    std::remove(out.c_str());
}

} // namespace
} // namespace admtool
