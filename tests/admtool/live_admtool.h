// Runs the built admtool as a child that the test talks to while it runs:
// standard input and output are pipes, lines are read with a deadline, and
// the test can send it a signal.
#ifndef ADMTOOL_TESTS_LIVE_ADMTOOL_H
#define ADMTOOL_TESTS_LIVE_ADMTOOL_H

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace admtool_test {

class LiveAdmtool {
public:
    explicit LiveAdmtool(const std::vector<std::string> &args);
    ~LiveAdmtool();
    LiveAdmtool(const LiveAdmtool &) = delete;
    LiveAdmtool &operator=(const LiveAdmtool &) = delete;

    void WriteInput(const std::string &text);
    void CloseInput();
    // The next line of standard output without its '\n', or nullopt when
    // none comes by `deadline` or the output ends.
    std::optional<std::string> ReadLine(std::chrono::steady_clock::time_point deadline);
    void Signal(int signal);
    // The exit status (128 + the signal that ended it, as a shell gives),
    // waiting up to `timeout`; -1 when it did not exit (it is then killed).
    int Wait(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
};

} // namespace admtool_test

#endif
