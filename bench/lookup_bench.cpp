// Lookup: steady-state ADMDetect for one pair among 1, 16, 64 and 256
// detectors, 16-bit stereo 480 frames. The active pair is the last one
// opened; the baseline is the same call with one detector in the pool.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_counters.h"
#include "host_buffer.h"
#include "measurement_session.h"
#include "steady_calls.h"

namespace vemo_bench {
namespace {

RecordedBaseline g_oneDetectorNs;

void Lookup(benchmark::State &state)
{
    const auto detectors = static_cast<int32_t>(state.range(0));
    HostBuffer buffer = MakeHostBuffer(ADM_FORMAT_S16, 2, 480, Content::Quiet);
    MeasurementSession session;
    for (int32_t i = 0; i < detectors; ++i) {
        session.Open(RealisticPair(static_cast<uint32_t>(i)), buffer);
    }
    const Pair active = RealisticPair(static_cast<uint32_t>(detectors - 1));
    buffer.bytes.PlaceApartFrom(WorkingBufferOf(active));
    const double nsPerCall = TimeSteadyCalls(state, session, active, buffer, detectors);
    if (nsPerCall < 0) {
        return;
    }
    if (detectors == 1) {
        g_oneDetectorNs.Record(nsPerCall, static_cast<uint64_t>(state.iterations()));
    }
    double oneDetectorNs = 0;
    if (g_oneDetectorNs.Median(oneDetectorNs)) {
        ReportAgainstBaseline(state, nsPerCall, oneDetectorNs);
    }
}

BENCHMARK(Lookup)->ArgName("detectors")->Arg(1)->Arg(16)->Arg(64)->Arg(256);

} // namespace
} // namespace vemo_bench
