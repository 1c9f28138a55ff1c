// Threads: 1, 2, 4, 8 and 16 threads, each feeding its own pair of a pool of
// 64 detectors (16-bit stereo 480 frames, quiet), throughput against one
// thread of the same variant. Beside the real call, variants that leave out
// what the threads share show where scaling is lost:
//   ADMDetect             the real call on the process's pool
//   LockNoReference       shared lock, lookup and analysis on the process's
//                         pool, reached through a plain pointer: no use-count
//                         traffic on the pool's reference
//   ReferenceNoLock       the per-call pool reference, then analysis of the
//                         thread's detector found up front: no lock traffic
//   CopyNoLock            as ReferenceNoLock, the reference copied from a
//                         shared pointer instead of locked from the library's
//                         weak observer: one increment, no compare-and-swap loop
//   PoolDetectorOnly      analysis of the thread's detector in the process's
//                         pool, found up front: neither lock nor reference
//   PerThreadPool         every step of ADMDetect on a pool of the thread's
//                         own: the same work with nothing shared
//   AnalysisOnly          CheckMockedPcmData on the thread's own detector:
//                         what the machine itself allows
// The variants without the lock or reference are safe here only because
// nothing erases a detector while they run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>

#include "vemoadm/adm_pool.h"
#include "bench_counters.h"
#include "host_buffer.h"
#include "measurement_session.h"

namespace vemo_bench {
namespace {

using AdmAudioDelayMeasurement::AudioDelayMeasurement;
using AdmAudioDelayMeasurement::GetADMPoolInstance;
using Pool = AdmAudioDelayMeasurement::ADMPool<AudioDelayMeasurement>;

constexpr int32_t kPoolDetectors = 64;

enum class Variant {
    ADMDetect,
    LockNoReference,
    ReferenceNoLock,
    CopyNoLock,
    PoolDetectorOnly,
    PerThreadPool,
    AnalysisOnly,
};
constexpr int kVariants = 7;

RecordedBaseline g_oneThreadCallsPerSecond[kVariants];

// ADMDetect's lookup, as the entry point does it.
AudioDelayMeasurement *Lookup(const Pool &pool, const Pair &pair)
{
    return pool.GetActivePtr(AdmAudioDelayMeasurement::PairTag(pair.ioHandle, pair.stage));
}

// ADMDetect's steps once the switch is on and the pool reference is held.
void AnalyseUnderSharedLock(Pool &pool, const Pair &pair, const HostBuffer &buffer)
{
    std::shared_lock<std::shared_mutex> shared(pool.Lock());
    if (AudioDelayMeasurement *detector = Lookup(pool, pair)) {
        detector->CheckMockedPcmData(buffer.config, buffer.bytes.Data(), buffer.bytes.Size());
    }
}

// What one thread needs for its calls; built before its benchmark loop.
struct ThreadCalls {
    ThreadCalls(Pair p, HostBuffer b) : pair(std::move(p)), buffer(std::move(b)) {}

    Pair pair;
    HostBuffer buffer;
    Pool *processPool = nullptr;                    // LockNoReference
    AudioDelayMeasurement *processDetector = nullptr;  // ReferenceNoLock, CopyNoLock, PoolDetectorOnly
    std::shared_ptr<Pool> processReference;            // CopyNoLock
    std::shared_ptr<Pool> ownPool;                     // PerThreadPool
    std::optional<AudioDelayMeasurement> ownDetector;  // AnalysisOnly
};

void Call(Variant variant, ThreadCalls &t)
{
    const HostBuffer &b = t.buffer;
    switch (variant) {
    case Variant::ADMDetect:
        ADMDetect(t.pair.ioHandle, t.pair.stage.c_str(), &b.config, b.bytes.Data(), b.bytes.Size());
        break;
    case Variant::LockNoReference:
        AnalyseUnderSharedLock(*t.processPool, t.pair, b);
        break;
    case Variant::ReferenceNoLock: {
        const std::shared_ptr<Pool> reference = GetADMPoolInstance();
        benchmark::DoNotOptimize(reference.get());
        t.processDetector->CheckMockedPcmData(b.config, b.bytes.Data(), b.bytes.Size());
        break;
    }
    case Variant::CopyNoLock: {
        const std::shared_ptr<Pool> reference = t.processReference;
        benchmark::DoNotOptimize(reference.get());
        t.processDetector->CheckMockedPcmData(b.config, b.bytes.Data(), b.bytes.Size());
        break;
    }
    case Variant::PoolDetectorOnly:
        t.processDetector->CheckMockedPcmData(b.config, b.bytes.Data(), b.bytes.Size());
        break;
    case Variant::PerThreadPool: {
        const std::shared_ptr<Pool> reference = t.ownPool;
        AnalyseUnderSharedLock(*reference, t.pair, b);
        break;
    }
    case Variant::AnalysisOnly:
        t.ownDetector->CheckMockedPcmData(b.config, b.bytes.Data(), b.bytes.Size());
        break;
    }
}

// The working buffer the thread's calls convert into.
const void *WorkingBuffer(Variant variant, const ThreadCalls &t)
{
    switch (variant) {
    case Variant::ADMDetect:
    case Variant::LockNoReference:
        return WorkingBufferOf(t.pair);
    case Variant::ReferenceNoLock:
    case Variant::CopyNoLock:
    case Variant::PoolDetectorOnly:
        return t.processDetector->GetCache().data();
    case Variant::PerThreadPool:
        return Lookup(*t.ownPool, t.pair)->GetCache().data();
    case Variant::AnalysisOnly:
        return t.ownDetector->GetCache().data();
    }
    return nullptr;
}

ThreadCalls PrepareThread(Variant variant, int threadIndex)
{
    ThreadCalls t(RealisticPair(static_cast<uint32_t>(threadIndex)), MakeHostBuffer(1, 2, 480, Content::Quiet));
    switch (variant) {
    case Variant::ADMDetect:
        break;
    case Variant::LockNoReference:
        t.processPool = GetADMPoolInstance().get();  // the session keeps it alive
        break;
    case Variant::ReferenceNoLock:
    case Variant::PoolDetectorOnly:
        t.processDetector = Lookup(*GetADMPoolInstance(), t.pair);
        break;
    case Variant::CopyNoLock:
        t.processReference = GetADMPoolInstance();
        t.processDetector = Lookup(*t.processReference, t.pair);
        break;
    case Variant::PerThreadPool:
        t.ownPool = std::make_shared<Pool>();
        t.ownPool->Open(t.pair.ioHandle, t.pair.stage);
        break;
    case Variant::AnalysisOnly:
        t.ownDetector.emplace(Pool::GetFullTag(t.pair.ioHandle, t.pair.stage));
        break;
    }
    Call(variant, t);  // sets the detector up for the buffer
    t.buffer.bytes.PlaceApartFrom(WorkingBuffer(variant, t));
    return t;
}

void ThreadScaling(benchmark::State &state, Variant variant)
{
    // Thread 0 fills the process's pool; the others wait for it at the start
    // of the loop, and it clears the pool once all have left the loop.
    std::optional<MeasurementSession> session;
    if (state.thread_index() == 0) {
        session.emplace();
        const HostBuffer buffer = MakeHostBuffer(1, 2, 480, Content::Quiet);
        for (int32_t i = 0; i < kPoolDetectors; ++i) {
            session->Open(RealisticPair(static_cast<uint32_t>(i)), buffer);
        }
    }
    std::optional<ThreadCalls> calls;
    auto start = SteadyClock::now();
    for (auto _ : state) {
        if (!calls) {
            // Here, past the start barrier, the pool is full.
            calls.emplace(PrepareThread(variant, state.thread_index()));
            start = SteadyClock::now();
        }
        Call(variant, *calls);
    }
    const double nsPerCall = NsPerCallSince(start, state.iterations());
    RecordedBaseline &oneThread = g_oneThreadCallsPerSecond[static_cast<int>(variant)];
    const double callsPerSecond = 1e9 / nsPerCall;
    if (state.threads() == 1) {
        oneThread.Record(callsPerSecond, static_cast<uint64_t>(state.iterations()));
    }
    state.counters["ns_per_call"] = benchmark::Counter(nsPerCall, benchmark::Counter::kAvgThreads);
    double oneThreadCallsPerSecond = 0;
    if (oneThread.Median(oneThreadCallsPerSecond)) {
        // Summed over the threads: total throughput over one thread's.
        state.counters["x_one_thread"] = callsPerSecond / oneThreadCallsPerSecond;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

const bool registered = [] {
    const std::pair<Variant, const char *> variants[] = {
        {Variant::ADMDetect, "ADMDetect"},
        {Variant::LockNoReference, "LockNoReference"},
        {Variant::ReferenceNoLock, "ReferenceNoLock"},
        {Variant::CopyNoLock, "CopyNoLock"},
        {Variant::PoolDetectorOnly, "PoolDetectorOnly"},
        {Variant::PerThreadPool, "PerThreadPool"},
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
