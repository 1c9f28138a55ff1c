// Runs a piece of a test in a forked child, for behaviour a process settles
// once (the property store's seeding, the log sink's destination): each child
// starts from the parent's untouched state with its own environment.
#ifndef VEMO_TESTS_CHILD_PROCESS_H
#define VEMO_TESTS_CHILD_PROCESS_H

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vemo_test {

struct ChildResult {
    pid_t pid = -1;
    int exitCode = -1;    // -1 when the child did not exit normally (crashed, or killed when it hung)
    bool hung = false;    // killed after kChildTimeoutSeconds
    std::string output;   // what the body reported
    std::string errors;   // everything the child wrote to stderr
};

using EnvironmentList = std::vector<std::pair<std::string, std::string>>;

// A child still running after this long is taken to hang and is killed.
constexpr int kChildTimeoutSeconds = 20;

enum class ChildExit {
    kImmediate,         // _exit: no static destructors or atexit handlers
    kRunExitHandlers,   // exit: the libraries' teardown runs
};

// The body runs with `environment` set and stderr captured, and appends its
// findings to `output`; gtest assertions inside it would be lost.
ChildResult RunInChild(const EnvironmentList &environment, const std::function<void(std::string &output)> &body,
                       ChildExit how = ChildExit::kImmediate);

// A fresh path under the test's temporary directory.
std::string TempPath(const std::string &stem);
// A FIFO made at a fresh TempPath; empty when it cannot be made.
std::string TempFifo(const std::string &stem);
std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &text);
// What a non-blocking descriptor (a pipe's read end) holds now.
std::string ReadAvailable(int fd);
size_t Occurrences(const std::string &text, const std::string &part);

} // namespace vemo_test

#endif
