// What a picture's path may name. Only a regular file is replaced (drawn
// beside it, renamed into place, with the user's umask for a new one); a
// FIFO, a character device or a symlink is written into as it is; an input
// of the run is refused before anything is read.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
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

mode_t KindAt(const std::string &path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

std::string CopyOfNormalLog(const std::string &name)
{
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << ReadFile(FixturePath("normal.log"));
    return path;
}

TEST(PictureFile, ThatIsAnInputOfTheRunIsRefusedAndTheInputKept)
{
    const std::string log = CopyOfNormalLog("input.log");
    const std::string log_named_svg = CopyOfNormalLog("input_named.svg");
    const std::string link = TempPath("link_to_input.dot");
    ASSERT_EQ(symlink(log.c_str(), link.c_str()), 0);
    const struct {
        const char *option;
        std::string picture;
        std::string input;
    } cases[] = {
        {"--diagram", log, log},
        {"--plot", log_named_svg, log_named_svg},
        {"--diagram", link, log},  // the same file under another name
    };
    const std::string original = ReadFile(log);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.picture);
        const ToolRun run = RunAdmtool({"analyze", c.input, c.option, c.picture});
        EXPECT_EQ(run.exit_status, 2) << run.err;
        EXPECT_NE(run.err.find(std::string(c.option) + " " + c.picture + ": is the input " + c.input), std::string::npos)
            << run.err;
        EXPECT_TRUE(ReadFile(c.input) == original) << "the input was overwritten";
    }
    EXPECT_EQ(KindAt(link), static_cast<mode_t>(S_IFLNK));
    for (const std::string &path : {log, log_named_svg, link}) {
        std::remove(path.c_str());
    }
}

TEST(PictureFile, ThatIsAFifoIsWrittenIntoAndStaysAFifo)
{
    for (const char *picture : {"fifo.dot", "fifo.svg"}) {
        SCOPED_TRACE(picture);
        const std::string fifo = TempPath(picture);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Held open for reading and writing, so admtool's open does not wait and what it writes stays in the pipe.
        const int reader = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        const ToolRun run = RunAdmtool({"analyze", FixturePath("normal.log"), "--diagram", fifo});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        std::string text;
        char chunk[4096];
        for (ssize_t got = 0; (got = read(reader, chunk, sizeof chunk)) > 0;) {
            text.append(chunk, static_cast<size_t>(got));
        }
        close(reader);
        EXPECT_NE(text.find(std::string(picture).find(".dot") != std::string::npos ? "digraph" : "<svg"),
                  std::string::npos);
        EXPECT_EQ(KindAt(fifo), static_cast<mode_t>(S_IFIFO));
        std::remove(fifo.c_str());
    }
}

TEST(PictureFile, ThatIsASymlinkIsWrittenThroughAndStaysALink)
{
    const std::string target = TempPath("link_target.dot");
    const std::string link = TempPath("link.dot");
    std::ofstream(target) << "old";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const ToolRun run = RunAdmtool({"analyze", FixturePath("normal.log"), "--diagram", link});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(KindAt(link), static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(ReadFile(target).substr(0, 7), "digraph");
    std::remove(link.c_str());
    std::remove(target.c_str());
}

// A node made here, not the machine's own /dev/full: a tool that renamed
// over it would break the device for every program.
TEST(PictureFile, ThatIsACharacterDeviceIsWrittenIntoAndStaysADevice)
{
    const struct {
        const char *name;
        unsigned minor;  // of the memory devices, major 1
        int exit_status;
        const char *err;
    } cases[] = {{"null", 3, 0, ""}, {"full", 7, 1, "No space left on device"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string node = TempPath(std::string("device_") + c.name);
        if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, c.minor)) != 0) {
            GTEST_SKIP() << "cannot make a device node here (needs CAP_MKNOD)";
        }
        for (const char *option : {"--plot", "--diagram"}) {
            SCOPED_TRACE(option);
            // --plot takes .svg or .png names only: a link of that name leads to the node.
            const std::string svg = node + ".svg";
            ASSERT_EQ(symlink(node.c_str(), svg.c_str()), 0);
            const ToolRun run = RunAdmtool({"analyze", FixturePath("normal.log"), option, svg});
            EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
            EXPECT_EQ(KindAt(node), static_cast<mode_t>(S_IFCHR));
            EXPECT_EQ(KindAt(svg), static_cast<mode_t>(S_IFLNK));
            std::remove(svg.c_str());
        }
        std::remove(node.c_str());
    }
}

TEST(PictureFile, TakesTheUmaskWhenNewAndKeepsTheModeOfTheFileItReplaces)
{
    const std::string picture = TempPath("mode.dot");
    const struct {
        mode_t umask;
        std::optional<mode_t> existing;  // the mode of a file already there
        mode_t expected;
    } cases[] = {{077, std::nullopt, 0600}, {022, std::nullopt, 0644}, {077, 0664, 0664}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        std::remove(picture.c_str());
        if (c.existing) {
            std::ofstream(picture) << "old";
            ASSERT_EQ(chmod(picture.c_str(), *c.existing), 0);
        }
        const mode_t previous = umask(c.umask);  // inherited by admtool
        const ToolRun run = RunAdmtool({"analyze", FixturePath("normal.log"), "--diagram", picture});
        umask(previous);
        EXPECT_EQ(run.exit_status, 0) << run.err;
        struct stat info {};
        ASSERT_EQ(stat(picture.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.expected);
        EXPECT_EQ(ReadFile(picture).substr(0, 7), "digraph");
    }
    std::remove(picture.c_str());
}

} // namespace
} // namespace admtool_test
