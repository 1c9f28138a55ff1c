// A wall clock set by hand, for the tests and for admtool's virtual clock.
// While a FakeClock lives, every CLOCK_REALTIME read in the process (the
// library's included) returns its time; otherwise reads go to libc. Set it
// from the thread that reads it, or between reads: seconds and nanoseconds
// are stored apart.
#ifndef VEMO_TESTS_FAKE_CLOCK_H
#define VEMO_TESTS_FAKE_CLOCK_H

#include <cstdint>

namespace vemo_test {

class FakeClock {
public:
    FakeClock();   // installs a clock reading 0 s
    ~FakeClock();  // goes back to the real clock
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    void Set(int64_t sec, int64_t nsec);
    void SetNs(int64_t ns_since_epoch) { Set(ns_since_epoch / 1'000'000'000, ns_since_epoch % 1'000'000'000); }
    // Makes reads leave the timespec untouched, as a failing read would.
    void SetWritesNothing(bool on);
    uint64_t Reads() const;  // CLOCK_REALTIME reads since installation
};

// What a CLOCK_REALTIME read gives now, the fake clock's time while one is
// installed; not counted in Reads().
int64_t WallClockNs();

} // namespace vemo_test

#endif
