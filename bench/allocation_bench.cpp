// Heap allocations per steady-state ADMDetect call, by stage length: from a
// tag that fits the small-string buffer to ones far beyond it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "pool/adm_pool.h"
#include "host_buffer.h"
#include "steady_calls.h"

namespace vemo_bench {
namespace {

void Allocations(benchmark::State &state)
{
    HostBuffer buffer = MakeHostBuffer(ADM_FORMAT_S16, 2, 480, Content::Quiet);
    const Pair pair{1000, std::string(static_cast<size_t>(state.range(0)), 's')};
    if (TimeSteadyStateAgainstFloor(state, pair, buffer)) {
        const AdmAudioDelayMeasurement::PairTag tag(pair.ioHandle, pair.stage);
        state.counters["tag_bytes"] = static_cast<double>(tag.ToString().size());
    }
}

// Stage lengths: a tag of 13 bytes fits the small-string buffer, 32 is a
// typical tag, then 200 and 4000.
BENCHMARK(Allocations)->ArgName("stage_chars")->Arg(1)->Arg(20)->Arg(188)->Arg(3988);

} // namespace
} // namespace vemo_bench
