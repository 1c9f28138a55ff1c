// A wall clock the tests set by hand. While set, every CLOCK_REALTIME read in
// the process (the library's included) returns it; otherwise reads go to libc.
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
    // Makes reads leave the timespec untouched, as a failing read would.
    void SetWritesNothing(bool on);
    uint64_t Reads() const;  // CLOCK_REALTIME reads since installation
};

} // namespace vemo_test

#endif
