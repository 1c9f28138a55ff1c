/*
 * Runs a program under the timeout program in a process group of its own, with its output going to
 * files, and collects its exit status. The constructor starts it; then Wait blocks until it ends,
 * or Stop terminates it. Whichever reaps the child sets pid_ to -1, so later calls signal nothing
 * and Wait returns the stored status. Signals go to -pid_, the whole group, to reach the program's
 * own children too.
 */
#include "bounded_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

extern char **environ;

namespace vemo_test {
namespace {

// The key keeps its '=', so an override "A=1" replaces "A=0" but leaves "AB=0" alone.
std::vector<std::string> MergedEnvironment(const std::vector<std::string> &overrides)
{
    std::vector<std::string> merged;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string key = text.substr(0, text.find('=') + 1);
        bool overridden = false;
        for (const auto &o : overrides) {
            overridden = overridden || o.compare(0, key.size(), key) == 0;
        }
        if (!overridden) {
            merged.push_back(text);
        }
    }
    merged.insert(merged.end(), overrides.begin(), overrides.end());
    return merged;
}

// The pointers lead into the strings of `texts`, which must stay alive and unchanged until exec;
// execve needs the closing null.
std::vector<char *> Pointers(std::vector<std::string> &texts)
{
    std::vector<char *> pointers;
    for (auto &text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

} // namespace

BoundedProcess::BoundedProcess(const ProcessOptions &options)
{
    // Everything that allocates happens before fork, since another thread may hold the heap lock
    // at that moment and the child would wait for it forever.
    std::vector<std::string> argv = {TIMEOUT_PROGRAM, "--kill-after=2", std::to_string(options.limitSeconds)};
    argv.insert(argv.end(), options.argv.begin(), options.argv.end());
    std::vector<std::string> env = MergedEnvironment(options.environment);
    std::vector<char *> argvPointers = Pointers(argv);
    std::vector<char *> envPointers = Pointers(env);
    const pid_t parent = getpid();

    pid_ = fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls from here to exec.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent pid reveals that.
        if (getppid() != parent) {
            _exit(127);
        }
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(options.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Sharing one descriptor shares the file offset, so the two streams don't overwrite each
        // other.
        const int err = options.errorPath.empty() ? out
                                                  : open(options.errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
            _exit(127);
        }
        execve(argvPointers[0], argvPointers.data(), envPointers.data());
        _exit(127);
    }
    // After a failed fork pid_ is -1, and Wait and Stop leave it alone.
    if (pid_ > 0) {
        setpgid(pid_, pid_);  // either side may get there first
    }
}

int BoundedProcess::Wait()
{
    if (pid_ > 0) {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        status_ = ExitStatus(status);
        kill(-pid_, SIGKILL);  // whatever the program left running in its group
        pid_ = -1;
    }
    return status_;
}

void BoundedProcess::Stop()
{
    if (pid_ <= 0) {
        return;
    }
    kill(-pid_, SIGTERM);
    int status = 0;
    // 300 polls of 10 ms make about 3 s, longer than the 2 s of --kill-after.
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = ExitStatus(status);
            kill(-pid_, SIGKILL);
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-pid_, SIGKILL);
    Wait();
}

int RunToEnd(const ProcessOptions &options)
{
    BoundedProcess process(options);
    return process.Wait();
}

std::string ReadFile(const std::string &path)
{
    // A file that can't be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

} // namespace vemo_test
