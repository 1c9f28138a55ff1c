// Output files written whole or not at all: what stands at the path is
// replaced only when it is a regular file, and a new file takes the
// process's umask like any other file it creates.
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

// Each test works in a folder of its own, made in SetUp and removed with its contents in TearDown,
// so Listing can be compared with the exact set of names expected there.
class ReplacedFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "replaced_file_XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and `pattern` names
        // the folder only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { (void)std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string Path(const std::string &name) const { return dir_ + "/" + name; }

    // The writer the tests hand to ReplaceFile. The stream is a temporary object, so the text is
    // flushed and the file closed before Done is returned.
    static Status WriteText(const std::string &temporary, const std::string &text)
    {
        std::ofstream(temporary) << text;
        return Done{};
    }

    // The names in the folder, sorted, as `ls` lists them.
    std::string Listing() const
    {
        // -A includes names that start with a dot, so a leftover temporary file shows up even if
        // it is a hidden one.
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
    ASSERT_TRUE(ReplaceFile(path, [](const std::string &t) { return WriteText(t, "new\n"); }));
    EXPECT_EQ(ContentOf(path), "new\n");
    EXPECT_EQ(Listing(), "out.prom\n");
}

TEST_F(ReplacedFileTest, RefusesToReplaceWhatIsNotARegularFile)
{
    const std::string target = Path("target");
    std::ofstream(target) << "kept";
    struct Case {
        const char *name;
        bool (*make)(const std::string &path, const std::string &target);
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
    // Only the symlink uses the target.
    const Case cases[] = {
        {"fifo", [](const std::string &path, const std::string &) { return mkfifo(path.c_str(), 0600) == 0; }},
        {"directory", [](const std::string &path, const std::string &) { return mkdir(path.c_str(), 0700) == 0; }},
        {"symlink", [](const std::string &path, const std::string &t) { return symlink(t.c_str(), path.c_str()) == 0; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name);
        ASSERT_TRUE(c.make(path, target));
        struct stat before {};
        // lstat describes the link itself. stat would follow it to the regular file `target` and
        // miss a link that had been replaced.
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        bool wrote = false;
        const Status replaced = ReplaceFile(path, [&wrote](const std::string &t) {
            wrote = true;
            return WriteText(t, "new\n");
        });
        ASSERT_FALSE(replaced);
        EXPECT_NE(replaced.error().message.find(path + " is not a regular file"), std::string::npos)
            << replaced.error().message;
        EXPECT_FALSE(wrote);  // refused before any work
        struct stat after {};
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        // Same type and same inode: the object itself was left alone, not swapped for another of
        // its kind.
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    // Shows that nothing was written through the symlink either.
    EXPECT_EQ(ContentOf(target), "kept");
    EXPECT_EQ(Listing(), "directory\nfifo\nsymlink\ntarget\n");  // no temporary file left
}

TEST_F(ReplacedFileTest, NewFileTakesTheUmask)
{
    struct Case {
        mode_t umask;
        mode_t mode;
    };
    // The expected mode is 0666 with the umask's bits cleared: 027 gives 0666 & ~027 = 0640.
    for (const Case c : {Case{022, 0644}, Case{027, 0640}, Case{077, 0600}, Case{002, 0664}}) {
        SCOPED_TRACE(c.umask);
        // to_string writes decimal, so 022 becomes "out18". The names differ, so each case creates
        // a file instead of replacing the last one.
        const std::string path = Path("out" + std::to_string(c.umask));
        const mode_t previous = umask(c.umask);
        const Status replaced = ReplaceFile(path, [](const std::string &t) { return WriteText(t, "x\n"); });
        // The umask belongs to the whole process. It is restored before the first ASSERT, which
        // could leave the test early and pass the changed mask on to later tests.
        umask(previous);
        ASSERT_TRUE(replaced);
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.mode);
    }
}

} // namespace
} // namespace admtool
