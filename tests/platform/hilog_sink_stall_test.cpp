// Targets that stop taking lines: a pipe nobody reads, a full device, a
// reader that went away. A log call never waits for them: what cannot be
// written is dropped and counted, and the count is written as a line of its
// own once the target takes lines again, or at exit. Each case runs in a
// forked child, since the sink settles its target once per process.
#include "hilog.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "child_process.h"
#include "log_lines.h"
#include "sanitizer_build.h"

namespace {

using vemo_test::ChildExit;
using vemo_test::ChildResult;
using vemo_test::EnvironmentList;
using vemo_test::Occurrences;
using vemo_test::RunInChild;

constexpr unsigned int kDomain = 0xD002562;
// Far more than a pipe holds (64 KiB) with any of the paddings below.
constexpr int kStatements = 200;

void LogStatement(int index, const std::string &padding)
{
    HiLogPrintDictNew(3, 4, kDomain, "VemoADM", 0, 0, "statement %d %s", index, padding.c_str());
}

enum class Target { kAdmLogFileFifo, kStderrPipe };

// A pipe the test reads at its own pace (its read end non-blocking), which
// the sink reaches as ADM_LOG_FILE (a FIFO) or as the child's stderr.
class StalledPipe {
public:
    explicit StalledPipe(Target target)
    {
        int fds[2] = {-1, -1};
        if (target == Target::kAdmLogFileFifo) {
            fifoPath_ = vemo_test::TempFifo("adm.fifo");
            if (!fifoPath_.empty()) {
                fds[0] = open(fifoPath_.c_str(), O_RDONLY | O_NONBLOCK);  // a reader, so the sink's open succeeds
            }
            environment_ = {{"ADM_LOG_FILE", fifoPath_}};
        } else if (pipe(fds) == 0) {
            (void)fcntl(fds[0], F_SETFL, O_NONBLOCK);
        }
        readFd_ = fds[0];
        stderrFd_ = fds[1];
    }
    ~StalledPipe()
    {
        for (const int fd : {readFd_, stderrFd_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        if (!fifoPath_.empty()) {
            unlink(fifoPath_.c_str());
        }
    }
    StalledPipe(const StalledPipe &) = delete;
    StalledPipe &operator=(const StalledPipe &) = delete;

    bool Ready() const { return readFd_ >= 0; }
    const EnvironmentList &Environment() const { return environment_; }
    // In the child, before its first line.
    void Attach() const
    {
        if (stderrFd_ >= 0) {
            dup2(stderrFd_, STDERR_FILENO);
        }
    }
    std::string Drain() const { return vemo_test::ReadAvailable(readFd_); }

private:
    std::string fifoPath_;
    EnvironmentList environment_;
    int readFd_ = -1;
    int stderrFd_ = -1;  // stderr pipe only: the child puts it on descriptor 2
};

// What the test read from the pipe, checked line by line: numbered
// statements in order, each whole, and wherever statements are missing,
// counts of dropped lines that add up to them before the next statement
// written (or the end); then the statement "after drain" if there was one.
struct StreamCount {
    int written = 0;
    int dropped = 0;
    bool afterDrain = false;
    std::string fault;  // empty when the stream had that shape
};

StreamCount ReadStream(const std::string &stream, size_t paddingBytes, int statements)
{
    static const std::regex kStatement(R"(statement (\d+) (\.*))");
    static const std::regex kDropped(R"(lines dropped: (\d+))");
    StreamCount count;
    if (!stream.empty() && stream.back() != '\n') {
        count.fault = "the stream ends inside a line";
        return count;
    }
    int last = -1;
    int countedSinceLast = 0;
    // Statements up to `next` are accounted for: written, or counted.
    auto accounted = [&](int next) { return next - last - 1 == countedSinceLast; };
    for (const std::string &line : vemo_test::SplitLines(stream)) {
        const auto parsed = vemo_test::ParseLogLine(line);
        std::smatch m;
        if (!parsed || count.afterDrain) {
            count.fault = "unexpected line: " + line.substr(0, 200);
        } else if (parsed->tag == "hilog") {
            if (parsed->level != "W" || parsed->domain != "000000" || !std::regex_match(parsed->message, m, kDropped)) {
                count.fault = "unexpected count line: " + line;
            } else {
                countedSinceLast += std::stoi(m[1]);
                count.dropped += std::stoi(m[1]);
            }
        } else if (parsed->message == "after drain") {
            count.afterDrain = true;
            if (!accounted(statements)) {
                count.fault = "dropped statements not counted before: " + line;
            }
        } else if (!std::regex_match(parsed->message, m, kStatement) ||
                   m[2].length() != static_cast<long>(paddingBytes) || !accounted(std::stoi(m[1]))) {
            count.fault = "statement out of place, cut or after a wrong count: " + line.substr(0, 200);
        } else {
            last = std::stoi(m[1]);
            countedSinceLast = 0;
            ++count.written;
        }
        if (!count.fault.empty()) {
            return count;
        }
    }
    if (!count.afterDrain && !accounted(statements)) {
        count.fault = "the last dropped statements were not counted";
    }
    return count;
}

enum class Resume { kNextLine, kExit };

struct StallCase {
    const char *name;
    Target target;
    size_t paddingBytes;  // above PIPE_BUF (4096) a line can be taken in part
    Resume resume;
};

void PrintTo(const StallCase &c, std::ostream *os) { *os << c.name; }

class HiLogSinkStall : public ::testing::TestWithParam<StallCase> {};

TEST_P(HiLogSinkStall, DropsWhatDoesNotFitAndCountsItOnceTheTargetTakesLines)
{
    const StallCase &c = GetParam();
    const StalledPipe pipe(c.target);
    ASSERT_TRUE(pipe.Ready());
    const std::string padding(c.paddingBytes, '.');
    const ChildResult r = RunInChild(
        pipe.Environment(),
        [&](std::string &out) {
            pipe.Attach();
            for (int i = 0; i < kStatements; ++i) {
                LogStatement(i, padding);
            }
            out += pipe.Drain();
            if (c.resume == Resume::kNextLine) {
                HiLogPrintDictNew(3, 4, kDomain, "VemoADM", 0, 0, "after drain");
                out += pipe.Drain();
            }
        },
        c.resume == Resume::kExit ? ChildExit::kRunExitHandlers : ChildExit::kImmediate);
    ASSERT_EQ(r.exitCode, 0) << (r.hung ? "hung" : "failed") << "\n" << r.errors;

    // At exit the count goes into the pipe after the child's last drain.
    const StreamCount count = ReadStream(r.output + pipe.Drain(), c.paddingBytes, kStatements);
    ASSERT_EQ(count.fault, "");
    EXPECT_GT(count.written, 0);
    EXPECT_GT(count.dropped, 0);
    EXPECT_EQ(count.afterDrain, c.resume == Resume::kNextLine);
    // A file target that stalls is noted on stderr once; stderr itself has
    // nowhere to be noted.
    EXPECT_EQ(Occurrences(r.errors, "cannot write to ADM_LOG_FILE"), c.target == Target::kAdmLogFileFifo ? 1u : 0u)
        << r.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Targets, HiLogSinkStall,
    ::testing::Values(StallCase{"FifoShortLines", Target::kAdmLogFileFifo, 600, Resume::kNextLine},
                      StallCase{"FifoLinesAbovePipeBuf", Target::kAdmLogFileFifo, 4000, Resume::kNextLine},
                      StallCase{"FifoCountWrittenAtExit", Target::kAdmLogFileFifo, 600, Resume::kExit},
                      StallCase{"StderrPipeShortLines", Target::kStderrPipe, 600, Resume::kNextLine},
                      StallCase{"StderrPipeLinesAbovePipeBuf", Target::kStderrPipe, 4000, Resume::kNextLine},
                      StallCase{"StderrPipeCountWrittenAtExit", Target::kStderrPipe, 4000, Resume::kExit}),
    [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

// Several threads log into a pipe that is read slowly: every line arrives
// whole, each thread's in its order, and the counts add up.
TEST(HiLogSinkStallConcurrent, DroppedAndWrittenAddUpAcrossThreads)
{
    constexpr int kThreads = 8;
    constexpr int kStatementsEach = 150;
    const StalledPipe pipe(Target::kAdmLogFileFifo);
    ASSERT_TRUE(pipe.Ready());
    const std::string padding(700, '.');
    const ChildResult r = RunInChild(
        pipe.Environment(),
        [&](std::string &out) {
            std::atomic<int> running{kThreads};
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                threads.emplace_back([t, &padding, &running] {
                    for (int i = 0; i < kStatementsEach; ++i) {
                        HiLogPrintDictNew(3, 4, kDomain, "VemoADM", 0, 0, "writer %d statement %d %s", t, i,
                                          padding.c_str());
                    }
                    running.fetch_sub(1);
                });
            }
            while (running.load() > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                out += pipe.Drain();
            }
            for (auto &thread : threads) {
                thread.join();
            }
            out += pipe.Drain();
        },
        ChildExit::kRunExitHandlers);
    ASSERT_EQ(r.exitCode, 0) << (r.hung ? "hung" : "failed") << "\n" << r.errors;

    const std::string stream = r.output + pipe.Drain();
    ASSERT_FALSE(stream.empty());
    ASSERT_EQ(stream.back(), '\n');
    const std::regex statement(R"(writer (\d+) statement (\d+) (\.*))");
    const std::regex dropped(R"(lines dropped: (\d+))");
    std::vector<int> lastStatement(kThreads, -1);
    int written = 0;
    int droppedTotal = 0;
    for (const std::string &line : vemo_test::SplitLines(stream)) {
        const auto parsed = vemo_test::ParseLogLine(line);
        ASSERT_TRUE(parsed) << line.substr(0, 200);
        std::smatch m;
        if (std::regex_match(parsed->message, m, dropped)) {
            droppedTotal += std::stoi(m[1]);
            continue;
        }
        ASSERT_TRUE(std::regex_match(parsed->message, m, statement)) << line.substr(0, 200);
        ASSERT_EQ(m[3].length(), static_cast<long>(padding.size()));
        const int writer = std::stoi(m[1]);
        ASSERT_LT(writer, kThreads);
        const int index = std::stoi(m[2]);
        ASSERT_GT(index, lastStatement[writer]) << line.substr(0, 200);
        lastStatement[writer] = index;
        ++written;
    }
    EXPECT_EQ(written + droppedTotal, kThreads * kStatementsEach);
}

// Targets that fail rather than fill: one note on stderr when the first line
// fails, and one at exit with the count that could not be written.
struct FailureCase {
    const char *name;
    std::string (*makePath)();
    void (*statements)(const std::string &path);
    int lost;
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

class HiLogSinkFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(HiLogSinkFailure, IsNotedOnceAndTheLossCountedAtExit)
{
    const FailureCase &c = GetParam();
    const std::string path = c.makePath();
    const ChildResult r = RunInChild(
        {{"ADM_LOG_FILE", path}}, [&c, &path](std::string &) { c.statements(path); }, ChildExit::kRunExitHandlers);
    if (path != "/dev/full") {
        unlink(path.c_str());
    }
    ASSERT_EQ(r.exitCode, 0) << (r.hung ? "hung" : "failed (killed by SIGPIPE?)") << "\n" << r.errors;
    EXPECT_EQ(Occurrences(r.errors, "cannot write to ADM_LOG_FILE " + path), 1u) << r.errors;
    EXPECT_EQ(Occurrences(r.errors, "hilog: " + std::to_string(c.lost) + " lines dropped"), 1u) << r.errors;
    EXPECT_EQ(Occurrences(r.errors, "\n"), 2u) << r.errors;
}

void ThreeStatements()
{
    for (int i = 0; i < 3; ++i) {
        LogStatement(i, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, HiLogSinkFailure,
    ::testing::Values(FailureCase{"DevFull", [] { return std::string("/dev/full"); },
                                  [](const std::string &) { ThreeStatements(); }, 3},
                      // Writing to a pipe without a reader raises SIGPIPE, which
                      // ends a process that does not handle it.
                      FailureCase{"FifoReaderGone",
                                  [] { return vemo_test::TempFifo("adm.fifo"); },
                                  [](const std::string &path) {
                                      const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
                                      LogStatement(-1, "");  // opens the sink while there is a reader
                                      close(reader);
                                      ThreeStatements();
                                  },
                                  3}),
    [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

// A signal handler that logs while its thread is inside the sink would wait
// for itself: it gives up after a bounded time, its line counted as
// dropped, and the thread goes on.
void LogFromTheHandler(int) { HiLogPrintDictNew(3, 4, kDomain, "VemoADM", 0, 0, "from the handler"); }

TEST(HiLogSinkReentry, ASignalHandlerLoggingOverItsThreadsLineDropsItsLine)
{
#if defined(VEMO_TEST_THREAD_SANITIZER)
    GTEST_SKIP() << "ThreadSanitizer reports the handler's logging itself: it is not async-signal-safe";
#endif
    const std::string path = vemo_test::TempPath("adm.log");
    const ChildResult r = RunInChild(
        {{"ADM_LOG_FILE", path}},
        [](std::string &) {
            struct sigaction action = {};
            action.sa_handler = LogFromTheHandler;
            sigemptyset(&action.sa_mask);
            (void)sigaction(SIGUSR1, &action, nullptr);
            const pthread_t logger = pthread_self();
            std::atomic<bool> sending{true};
            std::atomic<int> logged{0};
            // A signal each time the thread has written another line, so that
            // however slow the handler (under an emulator, say) the thread goes on.
            std::thread sender([&sending, &logged, logger] {
                const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
                for (int signalled = -1; std::chrono::steady_clock::now() < end;) {
                    if (const int now = logged.load(); now != signalled) {
                        signalled = now;
                        (void)pthread_kill(logger, SIGUSR1);
                    }
                    std::this_thread::sleep_for(std::chrono::microseconds(20));
                }
                sending.store(false);
            });
            for (int i = 0; sending.load(); ++i) {
                LogStatement(i, "");
                logged.store(i + 1);
            }
            sender.join();
        },
        ChildExit::kRunExitHandlers);
    const std::string log = vemo_test::ReadFile(path);
    unlink(path.c_str());
    ASSERT_EQ(r.exitCode, 0) << (r.hung ? "hung" : "failed") << "\n" << r.errors;
    const std::regex dropped(R"(lines dropped: (\d+))");
    int droppedTotal = 0;
    for (const std::string &line : vemo_test::SplitLines(log)) {
        const auto parsed = vemo_test::ParseLogLine(line);
        ASSERT_TRUE(parsed) << line;
        std::smatch m;
        if (std::regex_match(parsed->message, m, dropped)) {
            droppedTotal += std::stoi(m[1]);
        }
    }
    // Signals are taken as a thread leaves the kernel, so handlers meet their
    // thread inside the sink, in the middle of its write: they lost their
    // own lines, and the thread went on with its own.
    EXPECT_GT(droppedTotal, 0) << log.substr(0, 2000);
    EXPECT_GT(Occurrences(log, "statement "), 1u) << log.substr(0, 2000);
}

// Stderr is made non-blocking through a description of the sink's own: the
// flag on the process's descriptor 2 would reach every process sharing it.
TEST(HiLogSinkStderr, LeavesTheProcessStderrBlocking)
{
    const StalledPipe pipe(Target::kStderrPipe);
    ASSERT_TRUE(pipe.Ready());
    const ChildResult r = RunInChild({}, [&pipe](std::string &out) {
        unsetenv("ADM_LOG_FILE");
        pipe.Attach();
        LogStatement(0, "");
        out = (fcntl(STDERR_FILENO, F_GETFL) & O_NONBLOCK) != 0 ? "non-blocking" : "blocking";
    });
    ASSERT_EQ(r.exitCode, 0) << (r.hung ? "hung" : "failed");
    EXPECT_EQ(r.output, "blocking");
    EXPECT_EQ(ReadStream(pipe.Drain(), 0, 1).written, 1);
}

struct AllocationCase {
    const char *name;
    bool stalled;  // into a pipe nobody reads: most lines are dropped
};

void PrintTo(const AllocationCase &c, std::ostream *os) { *os << c.name; }

class HiLogSinkAllocation : public ::testing::TestWithParam<AllocationCase> {};

TEST_P(HiLogSinkAllocation, LinesAllocateNothing)
{
    constexpr int kLines = 100;
    const std::string file = vemo_test::TempPath("adm.log");
    const StalledPipe pipe(Target::kAdmLogFileFifo);
    ASSERT_TRUE(pipe.Ready());
    const EnvironmentList environment = GetParam().stalled ? pipe.Environment() : EnvironmentList{{"ADM_LOG_FILE", file}};
    const std::string padding(1000, '.');
    const ChildResult r = RunInChild(environment, [&padding](std::string &out) {
        uint64_t allocations = 0;
        {
            const vemo_test::AllocationCounter counter;
            for (int i = 0; i < kLines; ++i) {
                LogStatement(i, padding);
            }
            allocations = counter.Count();
        }
        out = std::to_string(allocations);
    });
    ASSERT_EQ(r.exitCode, 0) << (r.hung ? "hung" : "failed");
    EXPECT_EQ(r.output, "0");
    if (!GetParam().stalled) {
        const std::string written = vemo_test::ReadFile(file);
        EXPECT_EQ(vemo_test::SplitLines(written).size(), size_t{kLines}) << written.substr(0, 4000);
        unlink(file.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, HiLogSinkAllocation,
                         ::testing::Values(AllocationCase{"RegularFile", false}, AllocationCase{"StalledFifo", true}),
                         [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

} // namespace
