// A wall clock set by hand: admtool's virtual clock, and the tests'.
// While a VirtualClock lives, every CLOCK_REALTIME read in the process (the
// library's included) returns its time; otherwise reads go to libc. Set it
// from the thread that reads it, or between reads: seconds and nanoseconds
// are stored apart.
#ifndef VEMO_VIRTUAL_HOST_VIRTUAL_CLOCK_H
#define VEMO_VIRTUAL_HOST_VIRTUAL_CLOCK_H

#include <cstdint>

namespace virtual_host {

class VirtualClock {
public:
    VirtualClock();   // installs a clock reading 0 s
    ~VirtualClock();  // goes back to the real clock
    VirtualClock(const VirtualClock &) = delete;
    VirtualClock &operator=(const VirtualClock &) = delete;

    void Set(int64_t sec, int64_t nsec);
    void SetNs(int64_t ns_since_epoch) { Set(ns_since_epoch / 1'000'000'000, ns_since_epoch % 1'000'000'000); }
    // Makes reads leave the timespec untouched, as a failing read would.
    void SetWritesNothing(bool on);
    uint64_t Reads() const;  // CLOCK_REALTIME reads since installation
};

// What a CLOCK_REALTIME read gives now, the virtual clock's time while one is
// installed; not counted in Reads().
int64_t WallClockNs();

} // namespace virtual_host

#endif
