// Threads of the inversion scenario: each runs under a scheduling policy and
// priority of its own, all on one CPU.
#ifndef VEMO_BENCH_REALTIME_THREAD_H
#define VEMO_BENCH_REALTIME_THREAD_H

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace vemo_bench {

// Keeps the calling process (and the threads it starts later) on `cpu`.
// False, with the reason in `error`, when the CPU cannot be chosen.
bool PinProcessTo(int cpu, std::string &error);

// The lowest CPU the process may run on.
int FirstAllowedCpu();

struct Scheduling {
    int policy;    // SCHED_FIFO or SCHED_OTHER
    int priority;  // 1 to 99 for SCHED_FIFO, 0 for SCHED_OTHER
};

// A thread that sets its own policy before it runs `body`, which returns
// once `stop` is raised. Started() is false, with the reason in Error(),
// when the policy could not be set; the body then never runs. Destruction
// raises `stop` and joins.
class RealtimeThread {
public:
    RealtimeThread(Scheduling scheduling, std::atomic<bool> &stop, std::function<void()> body);
    ~RealtimeThread();
    RealtimeThread(const RealtimeThread &) = delete;
    RealtimeThread &operator=(const RealtimeThread &) = delete;

    bool Started() const { return error_.empty(); }
    const std::string &Error() const { return error_; }
    void Join();

private:
    std::atomic<bool> &stop_;
    std::string error_;
    std::thread thread_;
};

} // namespace vemo_bench

#endif
