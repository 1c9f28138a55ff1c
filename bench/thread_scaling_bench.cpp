// Threads: 1, 2, 4, 8 and 16 threads, each feeding its own pair (16-bit
// stereo 480 frames, quiet), throughput against one thread of the same
// variant:
//   ADMDetect          the real call; each thread sets its pair up itself
//                      with its first two calls, as a host's stream does
//   ADMDetectOneSetUp  the real call on pairs that one thread set up, 64 of
//                      them: the detectors' memory comes from that thread
//   AnalysisOnly       CheckMockedPcmData on a detector of the thread's own,
//                      outside any pool: what the machine itself allows
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "pool/adm_pool.h"
#include "bench_counters.h"
#include "host_buffer.h"
#include "measurement_session.h"

namespace vemo_bench {
namespace {

using AdmAudioDelayMeasurement::AudioDelayMeasurement;

constexpr int32_t kOneSetUpDetectors = 64;

enum class Variant {
    ADMDetect,
    ADMDetectOneSetUp,
    AnalysisOnly,
};

// What one thread needs for its calls; built before its benchmark loop.
struct ThreadCalls {
    ThreadCalls(Pair p, HostBuffer b) : pair(std::move(p)), buffer(std::move(b)) {}

    Pair pair;
    HostBuffer buffer;
    std::optional<AudioDelayMeasurement> ownDetector;  // AnalysisOnly
};

void Call(Variant variant, ThreadCalls &t)
{
    const HostBuffer &b = t.buffer;
    if (variant == Variant::AnalysisOnly) {
        t.ownDetector->CheckMockedPcmData(b.config, b.bytes.Data(), b.bytes.Size());
        return;
    }
    Feed(t.pair, b);
}

ThreadCalls PrepareThread(Variant variant, int threadIndex)
{
    ThreadCalls t(RealisticPair(static_cast<uint32_t>(threadIndex)),
                  MakeHostBuffer(ADM_FORMAT_S16, 2, 480, Content::Quiet));
    if (variant == Variant::AnalysisOnly) {
        t.ownDetector.emplace(AdmAudioDelayMeasurement::ADMPool<AudioDelayMeasurement>::GetFullTag(
            t.pair.ioHandle, t.pair.stage));
    }
    if (variant == Variant::ADMDetect) {
        Call(variant, t);  // opens the pair's detector
    }
    Call(variant, t);  // sets the detector up for the buffer
    const void *workingBuffer =
        variant == Variant::AnalysisOnly ? t.ownDetector->GetCache().data() : WorkingBufferOf(t.pair);
    t.buffer.bytes.PlaceApartFrom(workingBuffer);
    return t;
}

void ThreadScaling(benchmark::State &state, Variant variant)
{
    // Thread 0 switches measurement on (and for ADMDetectOneSetUp fills the
    // pool); the others wait for it at the start of the loop. The loop's end
    // is a barrier too, after which thread 0 removes every detector.
    std::optional<MeasurementSession> session;
    if (state.thread_index() == 0) {
        session.emplace();
        if (variant == Variant::ADMDetectOneSetUp) {
            const HostBuffer buffer = MakeHostBuffer(ADM_FORMAT_S16, 2, 480, Content::Quiet);
            for (int32_t i = 0; i < kOneSetUpDetectors; ++i) {
                session->Open(RealisticPair(static_cast<uint32_t>(i)), buffer);
            }
        }
    }
    std::optional<ThreadCalls> calls;
    auto start = SteadyClock::now();
    for (auto _ : state) {
        if (!calls) {
            calls.emplace(PrepareThread(variant, state.thread_index()));
            start = SteadyClock::now();
        }
        Call(variant, *calls);
    }
    const double nsPerCall = NsPerCallSince(start, state.iterations());
    if (session && variant == Variant::ADMDetect) {
        for (int i = 0; i < state.threads(); ++i) {
            DisableADMByHandle(RealisticPair(static_cast<uint32_t>(i)).ioHandle);
        }
    }
    // The scaling is read from the total throughput (items per second) by
    // bench/results_table.py, against the one-thread run of the same file:
    // with the repetitions interleaved, no one-thread figure comes first.
    state.counters["ns_per_call"] = benchmark::Counter(nsPerCall, benchmark::Counter::kAvgThreads);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

const bool registered = [] {
    const std::pair<Variant, const char *> variants[] = {
        {Variant::ADMDetect, "ADMDetect"},
        {Variant::ADMDetectOneSetUp, "ADMDetectOneSetUp"},
        {Variant::AnalysisOnly, "AnalysisOnly"},
    };
    for (const auto &[variant, name] : variants) {
        benchmark::RegisterBenchmark((std::string("ThreadScaling/") + name).c_str(), ThreadScaling, variant)
            ->Threads(1)
            ->Threads(2)
            ->Threads(4)
            ->Threads(8)
            ->Threads(16)
            ->UseRealTime();
    }
    return true;
}();

} // namespace
} // namespace vemo_bench
