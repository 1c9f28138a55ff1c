// Runs a piece of a test in a forked child, for behaviour a process settles
// once (the property store's seeding, the log sink's destination): each child
// starts from the parent's untouched state with its own environment.
#ifndef VEMO_TESTS_CHILD_PROCESS_H
#define VEMO_TESTS_CHILD_PROCESS_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vemo_test {

struct ChildResult {
    pid_t pid = -1;
    int exitCode = -1;    // -1 when the child did not exit normally (e.g. crashed)
    std::string output;   // what the body reported
    std::string errors;   // everything the child wrote to stderr
};

using EnvironmentList = std::vector<std::pair<std::string, std::string>>;

// The body runs with `environment` set and stderr captured, and appends its
// findings to `output`; gtest assertions inside it would be lost.
ChildResult RunInChild(const EnvironmentList &environment, const std::function<void(std::string &output)> &body);

// A fresh path under the test's temporary directory.
std::string TempPath(const std::string &stem);
std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &text);

} // namespace vemo_test

#endif
