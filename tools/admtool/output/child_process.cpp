#include "output/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "output/termination_watch.h"

extern char **environ;

namespace admtool {
namespace {

using Clock = std::chrono::steady_clock;

// How long one wait lasts at most: where the kernel has no process
// descriptors, a program's end is seen within it.
constexpr int kPollMs = 10;

// A program that dies early must fail the write, not kill admtool.
class IgnoredSigpipe {
public:
    IgnoredSigpipe()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &previous_);
    }
    // The earlier handling returns on every way out of the scope, so the change lasts only as long
    // as the write.
    ~IgnoredSigpipe() { sigaction(SIGPIPE, &previous_, nullptr); }
    IgnoredSigpipe(const IgnoredSigpipe &) = delete;
    IgnoredSigpipe &operator=(const IgnoredSigpipe &) = delete;

private:
    struct sigaction previous_ {};
};

int WaitMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, kPollMs));
}

// Hands `input` to the program and waits for its end, until `deadline` or a
// signal to end (`watch`, when there is one); false when it was stopped.
class Conversation {
public:
    Conversation(pid_t pid, int input_fd, const std::string &input, TerminationWatch *watch)
        : pid_(pid),
          ended_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))),
          fd_(input_fd),
          input_(input),
          watch_(watch)
    {
        (void)fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
        if (input_.empty()) {
            CloseInput();
        }
    }
    ~Conversation()
    {
        CloseInput();
        if (ended_ >= 0) {
            close(ended_);
        }
    }
    Conversation(const Conversation &) = delete;
    Conversation &operator=(const Conversation &) = delete;

    bool Run(Clock::time_point deadline)
    {
        while ((watch_ == nullptr || watch_->Signal() == 0) && Clock::now() < deadline) {
            const pid_t done = waitpid(pid_, &status_, WNOHANG);
            if (done == pid_) {
                return true;
            }
            // A negative descriptor is passed over.
            struct pollfd ready[3] = {{ended_, POLLIN, 0}, {fd_, POLLOUT, 0}, {watch_ ? watch_->Fd() : -1, POLLIN, 0}};
            if (poll(ready, 3, WaitMs(deadline)) > 0 && (ready[1].revents & (POLLOUT | POLLERR)) != 0) {
                Write();
            }
        }
        // Its whole process group, so that nothing it started draws on.
        (void)kill(-pid_, SIGKILL);
        while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        return false;
    }

    int Status() const { return status_; }
    // False when the program stopped reading before it had all of its input.
    bool AllWritten() const { return written_ == input_.size(); }

private:
    void Write()
    {
        const ssize_t n = write(fd_, input_.data() + written_, input_.size() - written_);
        if (n > 0) {
            written_ += static_cast<size_t>(n);
        }
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || written_ == input_.size()) {
            CloseInput();  // all of it, or the reader went away
        }
    }

    void CloseInput()
    {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

    pid_t pid_;
    int ended_;  // readable once the program has ended; -1 where the kernel has none
    int fd_;
    const std::string &input_;
    TerminationWatch *watch_;
    size_t written_ = 0;
    int status_ = 0;
};

} // namespace

Status RunProgram(const std::vector<std::string> &argv, const std::string &input, const std::string &package,
                  int output_fd, std::chrono::milliseconds timeout)
{
    const std::string &program = argv.front();
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return InputError(fmt::format("cannot start {}: {}", program, std::generic_category().message(errno)));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    if (output_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, output_fd, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // A process group of its own, so that stopping it stops whatever it
    // started; none of the signals admtool blocks or ignores while it waits.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    for (const auto &arg : argv) {
        args.push_back(const_cast<char *>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[0]);
    if (spawned != 0) {
        close(pipe_fds[1]);
        return spawned == ENOENT ? InputError(fmt::format("{} not found on PATH (Debian package {})", program, package))
                                 : InputError(fmt::format("cannot start {}: {}", program,
                                                          std::generic_category().message(spawned)));
    }
    const IgnoredSigpipe ignored;
    TerminationWatch *watch = TerminationWatch::Active();
    Conversation conversation(pid, pipe_fds[1], input, watch);
    if (!conversation.Run(Clock::now() + timeout)) {
        if (const int signal = watch != nullptr ? watch->Signal() : 0; signal != 0) {
            return InputError(fmt::format("{} was stopped: admtool was asked to end ({})", program, SignalName(signal)));
        }
        return InputError(fmt::format("{} took longer than {:g} s and was stopped", program,
                                      static_cast<double>(timeout.count()) / 1000.0));
    }
    const int status = conversation.Status();
    if (!conversation.AllWritten() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return InputError(WIFEXITED(status) ? fmt::format("{} failed (exit status {})", program, WEXITSTATUS(status))
                                            : fmt::format("{} failed", program));
    }
    return Done{};
}

} // namespace admtool
