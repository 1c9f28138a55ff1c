// The lines statements become. The sink picks its destination once per
// process, so every case runs in a forked child of a process that never
// writes a line itself.
#include "hilog.h"

#include <time.h>
#include <unistd.h>

#include <regex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "log_lines.h"
#include "virtual_clock.h"

namespace {

using vemo_test::ChildResult;
using vemo_test::RunInChild;

// 2026-12-22 11:24:07 UTC.
constexpr int64_t kWallSec = 1797938647;

using vemo_test::kLogLineShape;
using vemo_test::SplitLines;

// Logs with a fixed clock and time zone; the lines land on stderr.
ChildResult LogInChild(const char *timeZone, const std::function<void()> &statements)
{
    // The statements' string argument stays unused, because the lines are read back from the
    // child's stderr, which arrives as `errors` in the result.
    return RunInChild({{"TZ", timeZone}}, [&statements](std::string &) {
        // A value inherited from the environment would send the lines to a file and leave stderr
        // empty.
        unsetenv("ADM_LOG_FILE");
        // localtime_r need not look at TZ again by itself, so the new zone is applied before the
        // first statement.
        tzset();
        virtual_host::VirtualClock clock;
        // The nanoseconds show as milliseconds cut off, not rounded up: 123456789 becomes ".123".
        // The clock object has to stay in scope while the statements run.
        clock.Set(kWallSec, 123456789);
        statements();
    });
}

struct LevelCase {
    int level;
    // "?" marks a level that has no letter of its own.
    const char *letter;
};

// GoogleTest finds PrintTo by argument lookup and shows this text in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const LevelCase &c, std::ostream *os) { *os << "level " << c.level; }

class HiLogLineLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(HiLogLineLevel, LineHasTheDocumentedShape)
{
    const LevelCase c = GetParam();
    // The format carries a {public} marker, which must be gone from the finished text:
    // "%{public}s" has to behave like "%s".
    const ChildResult r = LogInChild("UTC", [&c] {
        HiLogPrintDictNew(3, c.level, 0xD002562, "VemoADM", 0, 0, "enable %{public}s", "AudioDelayMeasurement");
    });
    ASSERT_EQ(r.exitCode, 0);
    const auto lines = SplitLines(r.errors);
    // Guards the index below, and also fails when the sink adds a note of its own to stderr.
    ASSERT_EQ(lines.size(), 1u) << r.errors;
    std::smatch m;
    // The match keeps iterators into lines[0], so `lines` has to outlive `m`.
    ASSERT_TRUE(std::regex_match(lines[0], m, kLogLineShape)) << lines[0];
    EXPECT_EQ(m[1], "2026-12-22 11:24:07.123");
    EXPECT_EQ(m[2], std::to_string(r.pid));
    EXPECT_EQ(m[3], std::to_string(r.pid));  // the child's main thread
    EXPECT_EQ(m[4], c.letter);
    // Only the low 24 bits are printed, as six digits: 0xD002562 gives 002562. The D in front of
    // them in the line is a fixed letter, not the top digit of the domain.
    EXPECT_EQ(m[5], "002562");
    EXPECT_EQ(m[6], "VemoADM");
    EXPECT_EQ(m[7], "enable AudioDelayMeasurement");
}

// Levels 3 to 7 map to D, I, W, E and F. The neighbours 2 and 8 and the negative -1 still produce
// a line, with "?" as the letter.
INSTANTIATE_TEST_SUITE_P(Levels, HiLogLineLevel,
                         ::testing::Values(LevelCase{3, "D"}, LevelCase{4, "I"}, LevelCase{5, "W"},
                                           LevelCase{6, "E"}, LevelCase{7, "F"}, LevelCase{2, "?"},
                                           LevelCase{8, "?"}, LevelCase{-1, "?"}),
                         [](const auto &caseInfo) {
                             // Test names may not contain a minus sign, so -1 is spelled
                             // LevelMinus1.
                             const int level = caseInfo.param.level;
                             return (level < 0 ? "LevelMinus" : "Level") + std::to_string(level < 0 ? -level : level);
                         });

struct FieldCase {
    const char *name;
    const char *timeZone;
    unsigned int domain;
    const char *tag;
    const char *message;
    // The time must fill exactly the first 23 characters and be followed by one space, since the
    // test splices the ids in at that position.
    std::string expectedLine;  // without pid and tid
};

void PrintTo(const FieldCase &c, std::ostream *os) { *os << c.name; }

class HiLogLineFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(HiLogLineFields, ExactLine)
{
    const FieldCase &c = GetParam();
    // Level 4 is fixed here, which is why each expected line has the letter I. The message goes in
    // as an argument, so a percent sign in it would not be read as a format.
    const ChildResult r =
        LogInChild(c.timeZone, [&c] { HiLogPrintDictNew(3, 4, c.domain, c.tag, 0, 0, "%s", c.message); });
    ASSERT_EQ(r.exitCode, 0);
    // The child logs from its main thread, whose thread id equals the process id on Linux, so the
    // same number appears twice.
    const std::string ids = " " + std::to_string(r.pid) + " " + std::to_string(r.pid) + " ";
    // "2026-12-22 11:24:07.123" is 23 characters long. Index 23 is the space that `ids` replaces
    // with its own, and the rest starts at 24. Comparing all of stderr also catches a missing
    // newline or an extra line.
    EXPECT_EQ(r.errors, c.expectedLine.substr(0, 23) + ids + c.expectedLine.substr(24) + "\n");
}

// The midnight case moves the date too: 11:24 plus 13 hours is 00:24 on the 23rd. Line breaks in
// tag or message come out as a backslash and a letter, so one statement stays one line.
INSTANTIATE_TEST_SUITE_P(
    Fields, HiLogLineFields,
    ::testing::Values(
        FieldCase{"DomainLow24Bits", "UTC", 0xD002562, "VemoADM", "m", "2026-12-22 11:24:07.123 I D002562/VemoADM: m"},
        FieldCase{"DomainAllBits", "UTC", 0xFFFFFFFF, "T", "m", "2026-12-22 11:24:07.123 I DFFFFFF/T: m"},
        FieldCase{"DomainZero", "UTC", 0, "T", "m", "2026-12-22 11:24:07.123 I D000000/T: m"},
        // POSIX TZ signs are inverted: "UTC-8" is eight hours east of UTC.
        FieldCase{"LocalTimeEast", "UTC-8", 0xD002562, "T", "m", "2026-12-22 19:24:07.123 I D002562/T: m"},
        FieldCase{"LocalTimeAcrossMidnight", "UTC-13", 0xD002562, "T", "m", "2026-12-23 00:24:07.123 I D002562/T: m"},
        FieldCase{"NullTagIsEmpty", "UTC", 0xD002562, nullptr, "m", "2026-12-22 11:24:07.123 I D002562/: m"},
        FieldCase{"LineBreaksEscaped", "UTC", 0xD002562, "a\nb", "one\ntwo\r",
                  "2026-12-22 11:24:07.123 I D002562/a\\nb: one\\ntwo\\r"}),
    [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

TEST(HiLogSinkFile, LinesAreAppendedToAdmLogFile)
{
    const std::string path = vemo_test::TempPath("adm.log");
    // Text that is there before the first run shows whether the sink truncates the file when it
    // opens it.
    vemo_test::WriteFile(path, "earlier line\n");
    // Each message needs a child of its own, because only a new process opens the file again. The
    // second run must keep what the first one wrote.
    for (const char *message : {"first run", "second run"}) {
        const ChildResult r = RunInChild({{"ADM_LOG_FILE", path}}, [message](std::string &) {
            HiLogPrintDictNew(3, 4, 0xD002562, "VemoADM", 0, 0, "%s", message);
        });
        ASSERT_EQ(r.exitCode, 0);
        // While the file can be used, nothing is copied to stderr.
        EXPECT_EQ(r.errors, "");
    }
    const auto lines = SplitLines(vemo_test::ReadFile(path));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "earlier line");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1], m, kLogLineShape)) << lines[1];
    EXPECT_EQ(m[7], "first run");
    ASSERT_TRUE(std::regex_match(lines[2], m, kLogLineShape)) << lines[2];
    EXPECT_EQ(m[7], "second run");
}

struct UnopenableCase {
    const char *name;
    // A function rather than a string, so that the path, and the FIFO with it, is made when the
    // test runs and not when the cases are registered.
    std::string (*makePath)();
};

void PrintTo(const UnopenableCase &c, std::ostream *os) { *os << c.name; }

class HiLogSinkUnopenable : public ::testing::TestWithParam<UnopenableCase> {};

TEST_P(HiLogSinkUnopenable, IsReportedOnceAndLinesGoToStderr)
{
    const std::string path = GetParam().makePath();
    // Two statements tell a note given once from a note given for each line: one note plus two
    // lines makes three.
    const ChildResult r = RunInChild({{"ADM_LOG_FILE", path}}, [](std::string &) {
        HiLogPrintDictNew(3, 4, 0xD002562, "VemoADM", 0, 0, "one");
        HiLogPrintDictNew(3, 4, 0xD002562, "VemoADM", 0, 0, "two");
    });
    // Removed ahead of the assertions, since a failing ASSERT returns at once and would leave the
    // FIFO behind.
    unlink(path.c_str());
    ASSERT_EQ(r.exitCode, 0) << (r.hung ? "hung" : "failed");
    const auto lines = SplitLines(r.errors);
    ASSERT_EQ(lines.size(), 3u) << r.errors;
    // The note comes before the first line and names the path that could not be used.
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], kLogLineShape)) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], kLogLineShape)) << lines[2];
}

INSTANTIATE_TEST_SUITE_P(
    Targets, HiLogSinkUnopenable,
    ::testing::Values(UnopenableCase{"MissingDirectory", [] { return vemo_test::TempPath("no_such_dir") + "/adm.log"; }},
                      // Opening it for writing would wait for a reader.
                      UnopenableCase{"FifoWithoutReader",
                                     [] { return vemo_test::TempFifo("adm.fifo"); }}),
    [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

// Long messages make a line that is written piecewise interleave visibly.
TEST(HiLogSinkFile, ConcurrentWritersProduceOnlyWholeLines)
{
    constexpr int kThreads = 8;
    constexpr int kStatementsEach = 400;
    const std::string padding(700, '.');
    const std::string path = vemo_test::TempPath("concurrent.log");
    // Capturing the padding by reference works because the threads are joined before the
    // statements return.
    const ChildResult r = RunInChild({{"ADM_LOG_FILE", path}}, [&padding](std::string &) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The loop changes `t`, so each thread takes its own copy.
            threads.emplace_back([t, &padding] {
                for (int i = 0; i < kStatementsEach; ++i) {
                    HiLogPrintDictNew(3, 4, 0xD002562, "VemoADM", 0, 0, "writer %d statement %d %s", t, i,
                                      padding.c_str());
                }
            });
        }
        for (auto &thread : threads) {
            thread.join();
        }
    });
    ASSERT_EQ(r.exitCode, 0);

    const std::regex message(R"(writer (\d+) statement (\d+) (\.*))");
    std::vector<int> nextStatement(kThreads, 0);
    const auto lines = SplitLines(vemo_test::ReadFile(path));
    // 8 threads with 400 statements make 3200 lines. A lost line or a stray line break changes the
    // count.
    ASSERT_EQ(lines.size(), size_t{kThreads} * kStatementsEach);
    for (const auto &line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, kLogLineShape)) << line;
        // A named copy is needed: `parts` points into the searched string, and regex_match does
        // not accept a temporary one.
        const std::string text = m[7];
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(text, parts, message)) << text;
        // The pattern takes a run of dots of any length, so a shortened message is caught only
        // here.
        ASSERT_EQ(parts[3].length(), static_cast<long>(padding.size()));
        const int writer = std::stoi(parts[1]);
        // Checked before the number is used as an index into nextStatement.
        ASSERT_LT(writer, kThreads);
        // Each writer's statements arrive whole and in its own order.
        ASSERT_EQ(std::stoi(parts[2]), nextStatement[writer]++) << line;
    }
}

struct SinkCase {
    const char *name;
    bool installCapture;
    // Matters only with a capture installed: zero keeps statements from the sink, and any other
    // value lets them through as well.
    int keepSink;
    bool expectLine;
    bool expectRecord;
};

void PrintTo(const SinkCase &c, std::ostream *os) { *os << c.name; }

class HiLogCaptureSink : public ::testing::TestWithParam<SinkCase> {};

TEST_P(HiLogCaptureSink, KeepSinkDecidesWhetherLinesAreWritten)
{
    const SinkCase &c = GetParam();
    const ChildResult r = RunInChild({}, [&c](std::string &out) {
        unsetenv("ADM_LOG_FILE");
        if (c.installCapture) {
            // The callback has no captures, so its only way to the output string is the user
            // pointer.
            HiLogSetCapture([](const HiLogRecord *record, void *user) { *static_cast<std::string *>(user) += record->message; },
                            &out, c.keepSink);
        }
        HiLogPrintDictNew(3, 4, 0xD002562, "VemoADM", 0, 0, "statement");
        // Removal is also called in the case that installed nothing, and there it must change
        // nothing.
        HiLogSetCapture(nullptr, nullptr, 0);
        HiLogPrintDictNew(3, 4, 0xD002562, "VemoADM", 0, 0, "after removal");
    });
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, c.expectRecord ? "statement" : "");
    const auto lines = SplitLines(r.errors);
    // The statement after the removal always writes a line. The first one adds another only if the
    // sink was kept, hence 2 or 1.
    ASSERT_EQ(lines.size(), c.expectLine ? 2u : 1u) << r.errors;
    EXPECT_NE(lines.back().find(": after removal"), std::string::npos);
    if (c.expectLine) {
        EXPECT_NE(lines[0].find(": statement"), std::string::npos);
    }
}

// The value 7 shows that keepSink is tested for being non-zero, not for being 1.
INSTANTIATE_TEST_SUITE_P(Modes, HiLogCaptureSink,
                         ::testing::Values(SinkCase{"NoCapture", false, 0, true, false},
                                           SinkCase{"CaptureOnly", true, 0, false, true},
                                           SinkCase{"CaptureAndSink", true, 1, true, true},
                                           SinkCase{"AnyNonZeroKeepsSink", true, 7, true, true}),
                         [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

// A callback that logs must not wait on the capture it runs under: its own
// statement goes to the sink only.
TEST(HiLogCaptureReentry, CallbackThatLogsWritesALineAndReturns)
{
    const ChildResult r = RunInChild({}, [](std::string &out) {
        unsetenv("ADM_LOG_FILE");
        HiLogSetCapture(
            [](const HiLogRecord *record, void *user) {
                *static_cast<std::string *>(user) += std::string(record->message) + ";";
                // This statement must not reach the callback again, or it would recurse and its
                // text would appear in the output.
                HiLogPrintDictNew(3, 6, 0xD002562, "VemoADM", 0, 0, "logged inside the callback");
                HiLogSetCapture(nullptr, nullptr, 0);  // refused: it would wait on itself
            },
            &out, 0);
        HiLogPrintDictNew(3, 4, 0xD002562, "VemoADM", 0, 0, "outer one");
        // Reaches the callback only if the removal tried during the first statement was really
        // refused, so "outer two;" in the output proves the refusal.
        HiLogPrintDictNew(3, 4, 0xD002562, "VemoADM", 0, 0, "outer two");
        HiLogSetCapture(nullptr, nullptr, 0);
    });
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "outer one;outer two;");
    const auto lines = SplitLines(r.errors);
    // The outer statements write no lines, as keepSink is 0. Each run of the callback leaves two,
    // its own statement and the note on the refused call, so two runs make four.
    ASSERT_EQ(lines.size(), 4u) << r.errors;
    EXPECT_NE(lines[0].find(": logged inside the callback"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("HiLogSetCapture"), std::string::npos) << lines[1];
}

} // namespace
