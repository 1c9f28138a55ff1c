/*
 * Spawns a program found through PATH, waits for it and returns the elapsed wall-clock time,
 * turning a failed start or an unsuccessful exit into an exception.
 */
#include "program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

extern char **environ;

namespace admtool_bench {

double RunSeconds(const std::vector<std::string> &argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    for (const auto &arg : argv) {
        // The pointers borrow from argv, which outlives the spawn; the cast only satisfies the
        // char * signature.
        args.push_back(const_cast<char *>(arg.c_str()));
    }
    args.push_back(nullptr);
    // Started before the spawn, so process creation counts towards the result.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + argv[0]);
    }
    int status = 0;
    // A signal can interrupt the wait, which is then simply resumed.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // Death by a signal counts as failure too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(argv[0] + " failed");
    }
    return elapsed.count();
}

} // namespace admtool_bench
