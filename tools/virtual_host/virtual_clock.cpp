/*
 * Keeps one process-wide wall clock in atomics, which VirtualClock sets and the clock_gettime
 * below reads. The class has no state of its own, so only one should live at a time: a second
 * constructor resets the time and the count, and either destructor switches the clock off.
 */
#include "virtual_clock.h"

#include <dlfcn.h>
#include <time.h>

#include <atomic>

namespace {

std::atomic<bool> g_active{false};
std::atomic<bool> g_writesNothing{false};
std::atomic<int64_t> g_sec{0};
std::atomic<int64_t> g_nsec{0};
std::atomic<uint64_t> g_reads{0};

using ClockGettimeFn = int (*)(clockid_t, struct timespec *);

ClockGettimeFn RealClockGettime()
{
    static const auto real = reinterpret_cast<ClockGettimeFn>(dlsym(RTLD_NEXT, "clock_gettime"));
    return real;
}

} // namespace

// Interposes libc's clock_gettime for every object in the process.
extern "C" int clock_gettime(clockid_t id, struct timespec *ts)
{
    if (id == CLOCK_REALTIME && g_active.load()) {
        // Counted even when nothing is written; the read reports success in that case too.
        g_reads.fetch_add(1);
        if (!g_writesNothing.load()) {
            ts->tv_sec = static_cast<time_t>(g_sec.load());
            ts->tv_nsec = static_cast<long>(g_nsec.load());
        }
        return 0;
    }
    return RealClockGettime()(id, ts);
}

namespace virtual_host {

VirtualClock::VirtualClock()
{
    Set(0, 0);
    g_writesNothing.store(false);
    g_reads.store(0);
    // Switched on last, so a read cannot pick up the time or mode an earlier clock left behind.
    g_active.store(true);
}

VirtualClock::~VirtualClock() { g_active.store(false); }

void VirtualClock::Set(int64_t sec, int64_t nsec)
{
    g_sec.store(sec);
    g_nsec.store(nsec);
}

void VirtualClock::SetWritesNothing(bool on) { g_writesNothing.store(on); }

uint64_t VirtualClock::Reads() const { return g_reads.load(); }

int64_t WallClockNs()
{
    if (g_active.load() && !g_writesNothing.load()) {
        return g_sec.load() * 1'000'000'000 + g_nsec.load();
    }
    struct timespec now {};
    // Goes straight to libc, so Reads() does not rise. With SetWritesNothing on, this gives the
    // real time.
    RealClockGettime()(CLOCK_REALTIME, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

} // namespace virtual_host
