// Measurement switched on through the C interface for one benchmark run, as
// a host would: debug parameter, EnableADM, one detector per pair.
#ifndef VEMO_BENCH_MEASUREMENT_SESSION_H
#define VEMO_BENCH_MEASUREMENT_SESSION_H

#include <atomic>
#include <cstdint>
#include <vector>

#include "host_buffer.h"

namespace vemo_bench {

class MeasurementSession {
public:
    // Captures the log (statements are counted, not written), sets the debug
    // parameter and calls EnableADM.
    MeasurementSession();
    // Removes every detector the session opened, which switches measurement
    // off again, and restores logging.
    ~MeasurementSession();
    MeasurementSession(const MeasurementSession &) = delete;
    MeasurementSession &operator=(const MeasurementSession &) = delete;

    // Opens the pair's detector and sets it up for `buffer`: the host's first
    // two calls. Every further call with that buffer is a steady-state call.
    void Open(const Pair &pair, const HostBuffer &buffer);

    // Log statements since the last Open: a steady state writes none.
    uint64_t StatementsLogged() const { return statements_.load(std::memory_order_relaxed); }

private:
    std::vector<int32_t> ioHandles_;
    std::atomic<uint64_t> statements_{0};
};

// The host's call with this pair and buffer: ADMDetect, or ADMDetectAnyLength
// for a buffer longer than ADMDetect takes.
void Feed(const Pair &pair, const HostBuffer &buffer);

// The working buffer of the pair's detector in the process's pool, which
// each call's conversion writes; null when the pair has none.
const void *WorkingBufferOf(const Pair &pair);

} // namespace vemo_bench

#endif
