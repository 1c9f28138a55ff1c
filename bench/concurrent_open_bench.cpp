// First calls at once: T threads released together, each making the first
// ADMDetect call of a pair of its own, which opens the pair's detector, each
// call timed on its own. A round's slowest first call is what a host that
// starts many streams at once sees at worst. Baseline, in the same run: the
// same threads released the same way for a steady call of the same pairs,
// which shows what the release alone costs a call on this machine. Reports
// the medians over the rounds of the slowest and the median first call, the
// worst round, the slowest first call over the slowest steady one, and the
// heap allocations per open (the over-aligned ones, the pool's index blocks
// and detectors, apart) in the round that made the most.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "pool/adm_pool.h"
#include "allocation_counter.h"
#include "bench_counters.h"
#include "host_buffer.h"
#include "measurement_session.h"

namespace vemo_bench {
namespace {

constexpr int kRounds = 5;
// Pairs of the rounds come after the anchor's: RealisticPair(0).
constexpr uint32_t kFirstPairIndex = 4;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Threads that wait together and are released together, once per phase, by
// a barrier the controlling thread takes part in.
class ReleasedThreads {
public:
    using Phase = void (*)(ReleasedThreads &, int thread);

    explicit ReleasedThreads(int threads) : ns(static_cast<size_t>(threads))
    {
        (void)pthread_barrier_init(&barrier_, nullptr, static_cast<unsigned>(threads + 1));
        for (int i = 0; i < threads; ++i) {
            threads_.emplace_back([this, i] {
                for (;;) {
                    (void)pthread_barrier_wait(&barrier_);
                    const Phase phase = phase_.load(std::memory_order_acquire);
                    if (phase == nullptr) {
                        return;
                    }
                    phase(*this, i);
                    (void)pthread_barrier_wait(&barrier_);
                }
            });
        }
    }
    ~ReleasedThreads()
    {
        phase_.store(nullptr, std::memory_order_release);
        (void)pthread_barrier_wait(&barrier_);
        for (auto &t : threads_) {
            t.join();
        }
        (void)pthread_barrier_destroy(&barrier_);
    }
    ReleasedThreads(const ReleasedThreads &) = delete;
    ReleasedThreads &operator=(const ReleasedThreads &) = delete;

    // Releases every thread into `phase` and waits until all have run it.
    void Run(Phase phase)
    {
        phase_.store(phase, std::memory_order_release);
        (void)pthread_barrier_wait(&barrier_);
        (void)pthread_barrier_wait(&barrier_);
    }

    // What the phases work on, set up before the first.
    std::vector<Pair> pairs;
    const HostBuffer *buffer = nullptr;
    std::vector<double> ns;  // each thread's call in the last timed phase

private:
    pthread_barrier_t barrier_;
    std::atomic<Phase> phase_{nullptr};
    std::vector<std::thread> threads_;
};

void TimedCall(ReleasedThreads &crew, int thread)
{
    const auto start = SteadyClock::now();
    Feed(crew.pairs[static_cast<size_t>(thread)], *crew.buffer);
    crew.ns[static_cast<size_t>(thread)] = std::chrono::duration<double, std::nano>(SteadyClock::now() - start).count();
}

void UntimedCall(ReleasedThreads &crew, int thread) { Feed(crew.pairs[static_cast<size_t>(thread)], *crew.buffer); }

struct RoundFigures {
    double slowestUs;
    double medianUs;
};

RoundFigures FiguresOf(const std::vector<double> &ns)
{
    return {*std::max_element(ns.begin(), ns.end()) / 1000.0, Median(ns) / 1000.0};
}

void ConcurrentFirstCalls(benchmark::State &state)
{
    const int threads = static_cast<int>(state.range(0));
    MeasurementSession session;
    const HostBuffer buffer = MakeHostBuffer(ADM_FORMAT_S16, 2, 480, Content::Quiet);
    // Keeps measurement on while the rounds' handles come and go.
    session.Open(RealisticPair(0), buffer);
    ReleasedThreads crew(threads);
    crew.buffer = &buffer;
    for (int i = 0; i < threads; ++i) {
        crew.pairs.push_back(RealisticPair(kFirstPairIndex + static_cast<uint32_t>(i)));
    }
    std::vector<int32_t> handles;
    for (const Pair &pair : crew.pairs) {
        if (handles.empty() || handles.back() != pair.ioHandle) {
            handles.push_back(pair.ioHandle);
        }
    }

    std::vector<double> firstSlowest, firstMedian, steadySlowest, ratio;
    double worstUs = 0;
    double mostAllocs = 0;
    double mostAligned = 0;
    const auto pool = AdmAudioDelayMeasurement::GetADMPoolInstance();
    for (auto _ : state) {
        const uint64_t statementsBefore = session.StatementsLogged();
        uint64_t allocations = 0;
        uint64_t aligned = 0;
        {
            const vemo_test::AllocationCounter counter;
            crew.Run(TimedCall);
            allocations = counter.Count();
            aligned = counter.AlignedCount();
        }
        const RoundFigures first = FiguresOf(crew.ns);
        const bool openedEach = pool->Count() == threads + 1;
        crew.Run(UntimedCall);  // sets each detector up
        crew.Run(TimedCall);
        const RoundFigures steady = FiguresOf(crew.ns);
        const bool quiet = session.StatementsLogged() == statementsBefore;
        for (const int32_t ioHandle : handles) {
            DisableADMByHandle(ioHandle);
        }
        if (!openedEach || !quiet) {
            state.SkipWithError(!openedEach ? "the first calls did not open one detector each"
                                            : "a statement was logged: the calls did more than open and analyse");
            break;
        }
        state.SetIterationTime(first.slowestUs / 1e6);
        firstSlowest.push_back(first.slowestUs);
        firstMedian.push_back(first.medianUs);
        steadySlowest.push_back(steady.slowestUs);
        ratio.push_back(first.slowestUs / steady.slowestUs);
        worstUs = std::max(worstUs, first.slowestUs);
        mostAllocs = std::max(mostAllocs, static_cast<double>(allocations) / threads);
        mostAligned = std::max(mostAligned, static_cast<double>(aligned) / threads);
    }
    if (state.error_occurred()) {
        return;
    }
    state.counters["first_max_us"] = Median(firstSlowest);
    state.counters["first_max_worst_us"] = worstUs;
    state.counters["first_p50_us"] = Median(firstMedian);
    state.counters["steady_max_us"] = Median(steadySlowest);
    state.counters["first_max_x_steady_max"] = Median(ratio);
    state.counters["allocs_per_open"] = mostAllocs;
    state.counters["aligned_allocs_per_open"] = mostAligned;
}

BENCHMARK(ConcurrentFirstCalls)
    ->ArgName("threads")
    ->Arg(8)
    ->Arg(64)
    ->Arg(512)
    ->Arg(1024)
    ->Iterations(kRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vemo_bench
