// The timed loop shared by the single-thread benchmarks: steady-state calls
// of ADMDetect for one pair, checked to be steady and counted for heap
// allocations.
#ifndef VEMO_BENCH_STEADY_CALLS_H
#define VEMO_BENCH_STEADY_CALLS_H

#include <benchmark/benchmark.h>

#include <cstdint>

#include "host_buffer.h"
#include "measurement_session.h"

namespace vemo_bench {

// Runs the benchmark loop of `state` over ADMDetect(pair, buffer) and sets
// "allocs_per_call". Returns nanoseconds per call; when the calls were not
// steady-state calls (something was logged, or the pool no longer holds
// `detectors` detectors) it marks the run as failed and returns a negative value.
double TimeSteadyCalls(benchmark::State &state, const MeasurementSession &session, const Pair &pair,
                       const HostBuffer &buffer, int32_t detectors);

enum class Placement {
    ApartFromWorkingBuffer,  // the figures: copies clear of 4 KiB aliasing
    JustBehindWorkingBuffer, // 16 bytes behind it modulo 4 KiB: the slow copy
};

// A whole steady-state benchmark: opens the pair's detector for `buffer`,
// places the buffer's bytes relative to the detector's working buffer, and
// times the steady calls against both floors of `buffer` in paired rounds
// (each benchmark iteration is one round). False when the run failed.
bool TimeSteadyStateAgainstFloor(benchmark::State &state, const Pair &pair, HostBuffer &buffer,
                                 Placement placement = Placement::ApartFromWorkingBuffer);

// Marks the run as failed and returns true when `session` saw a log
// statement or the pool holds another number of detectors than `detectors`.
bool FailedSteadyState(benchmark::State &state, const MeasurementSession &session, int32_t detectors);

} // namespace vemo_bench

#endif
