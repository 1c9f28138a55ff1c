// Writers: one Open and one Erase of the process's pool, each timed on its
// own, while 0 or 8 threads make steady ADMDetect calls on pairs they set up
// themselves. Open is what ADMDetect does at a new pair's first buffer (on
// an audio thread), Erase what DisableADMByHandle does. Reports the median,
// p99 and p99.9 of each in microseconds, and the medians against those with
// no reader in the same run.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "pool/adm_pool.h"
#include "bench_counters.h"
#include "host_buffer.h"
#include "latency_samples.h"
#include "measurement_session.h"

namespace vemo_bench {
namespace {

constexpr int32_t kWriterHandle = 7777;
constexpr int kOps = 20000;

RecordedBaseline g_openP50NoReaders;
RecordedBaseline g_eraseP50NoReaders;

// Threads that each set their own pair up, as a host's stream does, then
// call ADMDetect steadily until stopped.
class SteadyReaders {
public:
    explicit SteadyReaders(int readers)
    {
        for (int i = 0; i < readers; ++i) {
            threads_.emplace_back([this, i] {
                const Pair pair = RealisticPair(static_cast<uint32_t>(i));
                HostBuffer buffer = MakeHostBuffer(ADM_FORMAT_S16, 2, 480, Content::Quiet);
                Feed(pair, buffer);  // opens
                Feed(pair, buffer);  // sets up
                buffer.bytes.PlaceApartFrom(WorkingBufferOf(pair));
                ready_.fetch_add(1);
                while (!stop_.load(std::memory_order_relaxed)) {
                    Feed(pair, buffer);
                }
                DisableADMByHandle(pair.ioHandle);
            });
        }
        while (ready_.load() < readers) {
            std::this_thread::yield();
        }
    }
    ~SteadyReaders()
    {
        stop_.store(true);
        for (auto &t : threads_) {
            t.join();
        }
    }
    SteadyReaders(const SteadyReaders &) = delete;
    SteadyReaders &operator=(const SteadyReaders &) = delete;

private:
    std::atomic<int> ready_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// A writer waits for every reader counted in, so readers that outnumber
// the CPUs beside the writer's would time the scheduler's preemption of a
// reader inside its call (minutes for the 20,000 pairs of operations on two
// CPUs), not the pool: at most one reader a spare CPU.
int ReadersBesideWriter(int wanted)
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    return std::clamp(usable - 1, 0, wanted);
}

void ReportAgainst(benchmark::State &state, RecordedBaseline &noReaders, const char *name, double p50Us,
                   bool isBaseline)
{
    if (isBaseline) {
        noReaders.Record(p50Us, static_cast<uint64_t>(state.iterations()));
    }
    double baselineUs = 0;
    if (noReaders.Median(baselineUs) && baselineUs > 0) {
        state.counters[std::string(name) + "_p50_x_no_readers"] = p50Us / baselineUs;
    }
}

void WriterLatency(benchmark::State &state)
{
    const int readers = ReadersBesideWriter(static_cast<int>(state.range(0)));
    MeasurementSession session;
    const std::shared_ptr<AdmAudioDelayMeasurement::ADMPool<AdmAudioDelayMeasurement::AudioDelayMeasurement>> pool =
        AdmAudioDelayMeasurement::GetADMPoolInstance();
    const std::string stage = "writer_latency";
    LatencySamples open(kOps);
    LatencySamples erase(kOps);
    {
        const SteadyReaders steady(readers);
        for (auto _ : state) {
            open.Time([&] { pool->Open(kWriterHandle, stage); });
            erase.Time([&] { benchmark::DoNotOptimize(pool->Erase(kWriterHandle)); });
        }
    }
    state.counters["readers"] = readers;
    open.Report(state, "open");
    erase.Report(state, "erase");
    ReportAgainst(state, g_openP50NoReaders, "open", open.QuantileUs(0.5), readers == 0);
    ReportAgainst(state, g_eraseP50NoReaders, "erase", erase.QuantileUs(0.5), readers == 0);
}

BENCHMARK(WriterLatency)->ArgName("readers")->Arg(0)->Arg(8)->Iterations(kOps)->UseRealTime();

} // namespace
} // namespace vemo_bench
