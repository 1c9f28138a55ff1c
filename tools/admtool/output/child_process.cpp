#include "output/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "output/write_all.h"

extern char **environ;

namespace admtool {
namespace {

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
    ~IgnoredSigpipe() { sigaction(SIGPIPE, &previous_, nullptr); }
    IgnoredSigpipe(const IgnoredSigpipe &) = delete;
    IgnoredSigpipe &operator=(const IgnoredSigpipe &) = delete;

private:
    struct sigaction previous_ {};
};

} // namespace

Status RunProgram(const std::vector<std::string> &argv, const std::string &input, const std::string &package,
                  int output_fd)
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
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    for (const auto &arg : argv) {
        args.push_back(const_cast<char *>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[0]);
    if (spawned != 0) {
        close(pipe_fds[1]);
        return spawned == ENOENT ? InputError(fmt::format("{} not found on PATH (Debian package {})", program, package))
                                 : InputError(fmt::format("cannot start {}: {}", program,
                                                          std::generic_category().message(spawned)));
    }
    bool written = false;
    {
        const IgnoredSigpipe ignored;
        written = WriteAll(pipe_fds[1], input);
    }
    close(pipe_fds[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!written || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return InputError(WIFEXITED(status) ? fmt::format("{} failed (exit status {})", program, WEXITSTATUS(status))
                                            : fmt::format("{} failed", program));
    }
    return Done{};
}

} // namespace admtool
