// Disabled: ADMDetect while measurement is off, against a call of an empty
// function of the same shape in another shared object.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "pool/adm_pool.h"
#include "bench_counters.h"
#include "empty_entry.h"
#include "host_buffer.h"

namespace vemo_bench {
namespace {

void Disabled(benchmark::State &state)
{
    const HostBuffer buffer = MakeHostBuffer(ADM_FORMAT_S16, 2, 480, Content::Quiet);
    const Pair pair = RealisticPair(0);
    const char *stage = pair.stage.c_str();
    const void *data = buffer.bytes.Data();
    const uint64_t size = buffer.bytes.Size();
    const auto start = SteadyClock::now();
    for (auto _ : state) {
        ADMDetect(pair.ioHandle, stage, &buffer.config, data, size);
    }
    const double nsPerCall = NsPerCallSince(start, state.iterations());
    // A switch left on would have opened a detector for the pair.
    if (AdmAudioDelayMeasurement::GetADMPoolInstance()->Count() != 0) {
        state.SkipWithError("measurement was on");
        return;
    }
    const double emptyNs = NsPerCall(state.iterations(), [&] {
        AdmBenchEmptyEntry(pair.ioHandle, stage, &buffer.config, data, size);
    });
    ReportAgainstBaseline(state, nsPerCall, emptyNs);
    state.counters["ns_above_empty"] = nsPerCall - emptyNs;
}

BENCHMARK(Disabled);

} // namespace
} // namespace vemo_bench
