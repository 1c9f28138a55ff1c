/*
 * Runs a test body in a forked child and brings its findings back through two temporary files, one
 * for what the body reports and one for its stderr. The parent polls for the child's end, kills it
 * when the time is up, then reads both files and removes them. The small file, FIFO and text
 * helpers serve this and the tests themselves.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace vemo_test {

std::string TempPath(const std::string &stem)
{
    static std::atomic<unsigned> serial{0};
    return ProcessTempDir() + std::to_string(serial++) + "_" + stem;
}

std::string TempFifo(const std::string &stem)
{
    const std::string path = TempPath(stem);
    return mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadAvailable(int fd)
{
    std::string text;
    char chunk[4096];
    for (;;) {
        // End of file, an empty non-blocking pipe and a read error all end the loop with what was
        // read so far; only an interrupted read is tried again. A blocking descriptor would wait
        // here until its writers close.
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) {
            text.append(chunk, static_cast<size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return text;
        }
    }
}

size_t Occurrences(const std::string &text, const std::string &part)
{
    size_t count = 0;
    // Moves on by one character, so overlapping matches count: "aa" occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

namespace {

// Waits for the child, killing it once it has run kChildTimeoutSeconds.
int WaitBounded(pid_t pid, bool &hung)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kChildTimeoutSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            hung = true;
            kill(pid, SIGKILL);
            // Collects the killed child so that it does not stay a zombie. The status then tells
            // of a signal, which RunInChild turns into exit code -1.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

} // namespace

ChildResult RunInChild(const EnvironmentList &environment, const std::function<void(std::string &output)> &body,
                       ChildExit how)
{
    // Both names are chosen before the fork, so parent and child agree on them.
    const std::string outputPath = TempPath("child.out");
    const std::string errorsPath = TempPath("child.err");
    ChildResult result;
    result.pid = fork();
    if (result.pid == 0) {
        const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errors < 0 || dup2(errors, STDERR_FILENO) < 0) {
            _exit(125);
        }
        for (const auto &[name, value] : environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        std::string output;
        body(output);
        // The child's string is its own copy, so the text must travel by file. It is written once
        // the body returns: after a crash the parent finds no output, though stderr up to that
        // point is kept.
        WriteFile(outputPath, output);
        if (how == ChildExit::kRunExitHandlers) {
            std::exit(0);
        }
        _exit(0);  // no gtest or static teardown in the child
    }
    if (result.pid < 0) {
        ADD_FAILURE() << "fork failed";
        return result;
    }
    const int status = WaitBounded(result.pid, result.hung);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = ReadFile(outputPath);
    result.errors = ReadFile(errorsPath);
    unlink(outputPath.c_str());
    unlink(errorsPath.c_str());
    return result;
}

} // namespace vemo_test
