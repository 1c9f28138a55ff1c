// Output files written whole or not at all: a regular file is replaced
// whole, leaving no temporary file behind, a directory is refused before any
// work, and a new file takes the process's umask like any other file it
// creates. (FIFOs, devices and links: picture_file_e2e_test.cpp.)
#include "output/replaced_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace admtool {
namespace {

class ReplacedFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "replaced_file_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { (void)std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string Path(const std::string &name) const { return dir_ + "/" + name; }

    static Status WriteText(int fd, const std::string &text)
    {
        return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? Status(Done{})
                                                                                        : Status(InputError("short"));
    }

    // The names in the folder, sorted, as `ls` lists them.
    std::string Listing() const
    {
        const std::string command = "ls -A '" + dir_ + "'";
        std::FILE *ls = popen(command.c_str(), "r");
        std::string out;
        char buffer[256];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, ls)) > 0) {
            out.append(buffer, got);
        }
        pclose(ls);
        return out;
    }

    std::string dir_;
};

std::string ContentOf(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(ReplacedFileTest, ReplacesARegularFileWhole)
{
    const std::string path = Path("out.prom");
    std::ofstream(path) << "old";
    ASSERT_TRUE(ReplaceFile(path, [](int fd) { return WriteText(fd, "new\n"); }));
    EXPECT_EQ(ContentOf(path), "new\n");
    EXPECT_EQ(Listing(), "out.prom\n");
}

TEST_F(ReplacedFileTest, RefusesADirectoryBeforeAnyWork)
{
    const std::string path = Path("directory");
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    bool wrote = false;
    const Status replaced = ReplaceFile(path, [&wrote](int fd) {
        wrote = true;
        return WriteText(fd, "new\n");
    });
    ASSERT_FALSE(replaced);
    EXPECT_FALSE(wrote);
    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_TRUE(S_ISDIR(after.st_mode));
    EXPECT_EQ(Listing(), "directory\n");  // no temporary file left
}

TEST_F(ReplacedFileTest, NewFileTakesTheUmask)
{
    struct Case {
        mode_t umask;
        mode_t mode;
    };
    for (const Case c : {Case{022, 0644}, Case{027, 0640}, Case{077, 0600}, Case{002, 0664}}) {
        SCOPED_TRACE(c.umask);
        const std::string path = Path("out" + std::to_string(c.umask));
        const mode_t previous = umask(c.umask);
        const Status replaced = ReplaceFile(path, [](int fd) { return WriteText(fd, "x\n"); });
        umask(previous);
        ASSERT_TRUE(replaced);
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.mode);
    }
}

} // namespace
} // namespace admtool
