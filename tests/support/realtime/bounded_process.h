// A program started by a test with a bounded life: it runs under
// timeout(1) in a process group of its own, dies with the test process, and
// its whole group is ended when the object goes, however the test ends.
#ifndef VEMO_TESTS_REALTIME_BOUNDED_PROCESS_H
#define VEMO_TESTS_REALTIME_BOUNDED_PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace vemo_test {

struct ProcessOptions {
    std::vector<std::string> argv;         // argv[0] with its path
    std::vector<std::string> environment;  // "KEY=VALUE", over the test's own
    std::string outputPath;                // standard output
    std::string errorPath;                 // standard error; empty: with the output
    int limitSeconds = 30;                 // then TERM, and KILL 2 s later
};

class BoundedProcess {
public:
    explicit BoundedProcess(const ProcessOptions &options);
    ~BoundedProcess() { Stop(); }
    BoundedProcess(const BoundedProcess &) = delete;
    BoundedProcess &operator=(const BoundedProcess &) = delete;

    // The program's exit status once it has ended (124 when its time ran
    // out, as timeout(1) reports it); -1 when it could not start or died of
    // a signal.
    int Wait();
    // TERM to the group, KILL if it is still there 3 s later.
    void Stop();

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// Runs a program to its end; its exit status as Wait() gives it.
int RunToEnd(const ProcessOptions &options);

std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &text);

} // namespace vemo_test

#endif
