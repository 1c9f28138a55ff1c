/*
 * Starts admtool with its standard input and output on two pipes and keeps the parent's ends, so
 * that a test can write, read and signal while it runs. Output gathers in pending_ until a whole
 * line is there. pid_ is above zero only while there is a child not yet reaped, and Signal and
 * Wait do nothing to a process otherwise. A test that wants the child to see the end of its input
 * calls CloseInput before it waits.
 */
#include "live_admtool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

extern char **environ;

namespace admtool_test {

LiveAdmtool::LiveAdmtool(const std::vector<std::string> &args)
{
    int in[2];
    int out[2];
    // Close-on-exec keeps the child from inheriting the pipe ends themselves. A child holding
    // in[1] would never see its input end. The copies dup2 makes on 0 and 1 do not carry the flag.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipes";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> argv{ADMTOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> pointers;
    // The pointers are taken once argv is complete, since growing the vector could move the
    // strings.
    for (auto &arg : argv) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    if (posix_spawn(&pid_, ADMTOOL_PATH, &actions, nullptr, pointers.data(), environ) != 0) {
        ADD_FAILURE() << "cannot start " << ADMTOOL_PATH;
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends. With out[1] still open here, read would never report
    // the end of the output.
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
}

LiveAdmtool::~LiveAdmtool()
{
    // Closing the input first lets a child that reads to the end finish by itself; Wait kills it
    // if it has not within two seconds.
    CloseInput();
    if (pid_ > 0) {
        Wait(std::chrono::milliseconds(2000));
    }
    close(output_);
}

void LiveAdmtool::WriteInput(const std::string &text)
{
    ASSERT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

void LiveAdmtool::CloseInput()
{
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
}

std::optional<std::string> LiveAdmtool::ReadLine(std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const size_t newline = pending_.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return line;
        }
        // The time left is worked out anew each round, so output arriving in pieces does not
        // stretch the deadline. It must be positive for poll, which takes a negative timeout as no
        // limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        struct pollfd ready {
            output_, POLLIN, 0
        };
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        char chunk[4096];
        const ssize_t got = read(output_, chunk, sizeof chunk);
        if (got <= 0) {
            return std::nullopt;
        }
        pending_.append(chunk, static_cast<size_t>(got));
    }
}

void LiveAdmtool::Signal(int signal)
{
    if (pid_ > 0) {
        kill(pid_, signal);
    }
}

int LiveAdmtool::Wait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (pid_ > 0) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            // A child ended by SIGTERM, signal 15, gives 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

} // namespace admtool_test
