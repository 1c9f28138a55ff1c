/*
 * Answers CLOCK_REALTIME reads from a stored time while switched on, and passes other reads to
 * libc. Setter and readers share only two atomics, the time and the switch.
 */
#include "sim/virtual_clock.h"

#include <dlfcn.h>
#include <time.h>

#include <atomic>

namespace {

std::atomic<bool> g_on{false};
std::atomic<int64_t> g_ns{0};

using ClockGettime = int (*)(clockid_t, struct timespec *);

ClockGettime LibcClockGettime()
{
    // RTLD_NEXT looks past this object, so the call cannot come back to the definition below.
    static const auto libc = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    return libc;
}

} // namespace

extern "C" int clock_gettime(clockid_t id, struct timespec *ts)
{
    if (id == CLOCK_REALTIME && g_on.load(std::memory_order_acquire)) {
        const int64_t ns = g_ns.load(std::memory_order_relaxed);
        ts->tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        ts->tv_nsec = static_cast<long>(ns % 1'000'000'000);
        return 0;
    }
    return LibcClockGettime()(id, ts);
}

namespace admtool {

void SetVirtualClockNs(int64_t ns_since_epoch)
{
    g_ns.store(ns_since_epoch, std::memory_order_relaxed);
    // Release, after the time is stored: a reader that sees this flag sees that time or one set
    // later.
    g_on.store(true, std::memory_order_release);
}

void StopVirtualClock() { g_on.store(false, std::memory_order_release); }

} // namespace admtool
