// Seeding from ADM_PROPERTY_FILE. The store seeds once per process, so every
// case runs in a forked child of a process that never reads a property.
#include "property.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "sanitizer_build.h"

namespace {

using vemo_test::ChildResult;
using vemo_test::Occurrences;
using vemo_test::RunInChild;

constexpr char kUnset[] = "<unset>";

// Reads each key in a child seeded from the file at `path`; one "key=value" line per
// key in the output, the value kUnset when the key is not there.
ChildResult ReadSeeded(const std::string &path, const std::vector<std::string> &keys)
{
    return RunInChild({{"ADM_PROPERTY_FILE", path}}, [&keys](std::string &out) {
        for (const auto &key : keys) {
            char value[PROPERTY_VALUE_MAX];
            property_get(key.c_str(), value, kUnset);
            out += key + "=" + value + "\n";
        }
    });
}

// A stand-in that read a device to its end would take the machine's memory
// before the child's time ran out. Sanitizers reserve far more address
// space than this, so their builds go without.
void CapAddressSpace()
{
#if !defined(VEMO_TEST_ADDRESS_SANITIZER) && !defined(VEMO_TEST_THREAD_SANITIZER)
    const struct rlimit limit {size_t{4} << 30, size_t{4} << 30};
    setrlimit(RLIMIT_AS, &limit);
#endif
}

struct SeedCase {
    const char *name;
    std::string fileText;
    std::vector<std::pair<std::string, std::string>> expected;  // key, value or kUnset
    std::vector<int> malformedLines;                           // reported as file:line
};

void PrintTo(const SeedCase &c, std::ostream *os) { *os << c.name; }

class PropertySeed : public ::testing::TestWithParam<SeedCase> {};

TEST_P(PropertySeed, ReadsTheFileOnce)
{
    const SeedCase &c = GetParam();
    const std::string path = vemo_test::TempPath("seed.properties");
    vemo_test::WriteFile(path, c.fileText);
    std::vector<std::string> keys;
    std::string expectedOutput;
    for (const auto &[key, value] : c.expected) {
        keys.push_back(key);
        expectedOutput += key + "=" + value + "\n";
    }
    // Read every key twice: a second read must neither reseed nor re-report.
    std::vector<std::string> twice = keys;
    twice.insert(twice.end(), keys.begin(), keys.end());

    const ChildResult r = ReadSeeded(path, twice);

    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.output, expectedOutput + expectedOutput);
    for (const int line : c.malformedLines) {
        EXPECT_EQ(Occurrences(r.errors, path + ":" + std::to_string(line) + ":"), 1u) << r.errors;
    }
    EXPECT_EQ(Occurrences(r.errors, "\n"), c.malformedLines.size()) << r.errors;
}

const std::string kLong(200, 'L');

INSTANTIATE_TEST_SUITE_P(
    Files, PropertySeed,
    ::testing::Values(
        SeedCase{"GoodLines",
                 "audio.latencymeas.debug=1\naudio.latencymeas.zerothreshold=12\n",
                 {{"audio.latencymeas.debug", "1"}, {"audio.latencymeas.zerothreshold", "12"}, {"other", kUnset}},
                 {}},
        SeedCase{"BlanksAroundKeyAndValueTrimmed",
                 "  spaced.key \t=  1 \nlast.line.without.newline=x y",
                 {{"spaced.key", "1"}, {"last.line.without.newline", "x y"}},
                 {}},
        SeedCase{"CommentsAndBlankLinesSkipped",
                 "# a comment\n\n   \n  # indented=comment\nkey=1\n",
                 {{"key", "1"}, {"# a comment", kUnset}, {"# indented", kUnset}},
                 {}},
        SeedCase{"MalformedLinesReportedAndSkipped",
                 "first=1\nno equals sign\n=no key\nlast=2\n",
                 {{"first", "1"}, {"last", "2"}, {"no equals sign", kUnset}, {"", kUnset}},
                 {2, 3}},
        SeedCase{"CrLfLineEnds", "key=1\r\nnext=2\r\n", {{"key", "1"}, {"next", "2"}}, {}},
        SeedCase{"EqualsInsideTheValue", "url=a=b\nempty=\n", {{"url", "a=b"}, {"empty", ""}}, {}},
        SeedCase{"RepeatedKeyKeepsTheLastValue", "key=1\nkey=2\n", {{"key", "2"}}, {}},
        SeedCase{"LongValueIsCutOnRead", "long=" + kLong + "\n", {{"long", kLong.substr(0, 91)}}, {}},
        SeedCase{"LineAtTheLengthLimitIsRead",
                 "a=1\nk=" + std::string(1022, 'v') + "\nb=2\n",
                 {{"a", "1"}, {"k", std::string(91, 'v')}, {"b", "2"}},
                 {}},
        SeedCase{"OverlongLineReportedAndSkipped",
                 "a=1\nk=" + std::string(1023, 'v') + "\nb=2\n",
                 {{"a", "1"}, {"k", kUnset}, {"b", "2"}},
                 {2}}),
    [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

TEST(PropertySeedFile, UnreadableFileIsReportedOnceAndLeavesTheStoreEmpty)
{
    const std::string missing = vemo_test::TempPath("no_such_dir") + "/seed.properties";
    const ChildResult r = ReadSeeded(missing, {"key", "key"});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.output, std::string("key=") + kUnset + "\nkey=" + kUnset + "\n");
    EXPECT_EQ(Occurrences(r.errors, missing), 1u) << r.errors;
}

// Files that are not read at all: one note, an empty store, and no wait
// (a FIFO without a writer) or endless read (a device).
struct RefusedCase {
    const char *name;
    std::string (*makePath)();
};

void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.name; }

class PropertySeedRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PropertySeedRefused, IsReportedOnceAndLeavesTheStoreEmpty)
{
    const std::string path = GetParam().makePath();
    const ChildResult r = RunInChild({{"ADM_PROPERTY_FILE", path}}, [](std::string &out) {
        CapAddressSpace();
        char value[PROPERTY_VALUE_MAX];
        property_get("key", value, kUnset);
        out = value;
    });
    if (path.rfind(::testing::TempDir(), 0) == 0) {
        unlink(path.c_str());
    }
    ASSERT_EQ(r.exitCode, 0) << (r.hung ? "hung" : "failed") << "\n" << r.errors;
    EXPECT_EQ(r.output, kUnset);
    EXPECT_EQ(Occurrences(r.errors, "property: cannot read ADM_PROPERTY_FILE " + path + ": "), 1u) << r.errors;
    EXPECT_EQ(Occurrences(r.errors, "\n"), 1u) << r.errors;
}

// "key=1" and comment lines up to `bytes` in all.
std::string FileOfBytes(size_t bytes)
{
    const std::string path = vemo_test::TempPath("seed.properties");
    std::string text = "key=1\n";
    while (text.size() < bytes) {
        const size_t line = std::min<size_t>(100, bytes - text.size());
        text += std::string(line - 1, '#') + "\n";
    }
    vemo_test::WriteFile(path, text);
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Files, PropertySeedRefused,
    ::testing::Values(RefusedCase{"FifoWithoutWriter",
                                  [] { return vemo_test::TempFifo("seed.fifo"); }},
                      RefusedCase{"EndlessDevice", [] { return std::string("/dev/zero"); }},
                      RefusedCase{"Directory", [] { return ::testing::TempDir(); }},
                      RefusedCase{"LargerThanOneMebibyte", [] { return FileOfBytes((size_t{1} << 20) + 1); }}),
    [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

TEST(PropertySeedFile, FileOfOneMebibyteIsRead)
{
    const std::string path = FileOfBytes(size_t{1} << 20);
    const ChildResult r = ReadSeeded(path, {"key"});
    unlink(path.c_str());
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.output, "key=1\n");
    EXPECT_EQ(r.errors, "");
}

TEST(PropertySeedFile, NoVariableMeansAnEmptyStoreAndNoMessages)
{
    const ChildResult r = RunInChild({}, [](std::string &out) {
        unsetenv("ADM_PROPERTY_FILE");
        char value[PROPERTY_VALUE_MAX];
        property_get("audio.latencymeas.debug", value, "0");
        out = value;
    });
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "0");
    EXPECT_EQ(r.errors, "");
}

// Changes to the file after the first read do not reach the store, and a
// set value wins over the seeded one.
TEST(PropertySeedFile, SeedsAtFirstUseOnly)
{
    const std::string path = vemo_test::TempPath("seed.properties");
    vemo_test::WriteFile(path, "key=seeded\nother=seeded\n");
    const ChildResult r = RunInChild({{"ADM_PROPERTY_FILE", path}}, [&path](std::string &out) {
        char value[PROPERTY_VALUE_MAX];
        property_get("key", value, kUnset);
        out += std::string(value) + "\n";
        vemo_test::WriteFile(path, "key=rewritten\nother=rewritten\n");
        property_set("key", "set");
        property_get("key", value, kUnset);
        out += std::string(value) + "\n";
        property_get("other", value, kUnset);
        out += std::string(value) + "\n";
    });
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.output, "seeded\nset\nseeded\n");
}

} // namespace
