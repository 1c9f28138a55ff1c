/*
 * Pins the process to one CPU and runs bodies on threads that first set their own scheduling. The
 * constructor waits for the new thread to report whether its policy took hold, so Started() is
 * settled when it returns. Destroying one object raises the caller's stop flag for every body that
 * watches it.
 */
#include "realtime_thread.h"

#include <pthread.h>
#include <sched.h>

#include <cstring>
#include <future>
#include <utility>

namespace vemo_bench {

bool PinProcessTo(int cpu, std::string &error)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    // Pid 0 means the calling thread; threads it creates afterwards inherit the mask, so pinning
    // comes first.
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
        error = std::string("sched_setaffinity(cpu ") + std::to_string(cpu) + "): " + std::strerror(errno);
        return false;
    }
    return true;
}

int FirstAllowedCpu()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set)) {
                return cpu;
            }
        }
    }
    return 0;
}

RealtimeThread::RealtimeThread(Scheduling scheduling, std::atomic<bool> &stop, std::function<void()> body)
    : stop_(stop)
{
    std::promise<std::string> outcome;
    std::future<std::string> started = outcome.get_future();
    thread_ = std::thread([scheduling, &outcome, body = std::move(body)] {
        sched_param param{};
        param.sched_priority = scheduling.priority;
        // The error number is the return value here, not errno.
        const int result = pthread_setschedparam(pthread_self(), scheduling.policy, &param);
        if (result != 0) {
            outcome.set_value(std::string("pthread_setschedparam(") +
                              (scheduling.policy == SCHED_FIFO ? "SCHED_FIFO " : "SCHED_OTHER ") +
                              std::to_string(scheduling.priority) + "): " + std::strerror(result));
            return;
        }
        // An empty string means success; it is sent before the body runs, or the constructor would
        // wait for the body to finish.
        outcome.set_value({});
        body();
    });
    error_ = started.get();
    if (!error_.empty()) {
        thread_.join();
    }
}

RealtimeThread::~RealtimeThread()
{
    stop_.store(true);
    Join();
}

void RealtimeThread::Join()
{
    // Lets the destructor follow an explicit Join or a failed start, which was already joined.
    if (thread_.joinable()) {
        thread_.join();
    }
}

} // namespace vemo_bench
