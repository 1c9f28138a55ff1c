// Readers behind writers: one steady ADMDetect call at a time, each timed on
// its own, for one pair among 1,000 detectors, while another thread opens
// and erases a pair again and again (churn:1) or nothing else runs
// (churn:0, the baseline of the same run). Reports the median, p99, p99.9
// and the worst call in microseconds, p99.9 against the baseline's, and how
// many open-and-erase cycles ran meanwhile.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

#include "pool/adm_pool.h"
#include "bench_counters.h"
#include "host_buffer.h"
#include "latency_samples.h"
#include "measurement_session.h"

namespace vemo_bench {
namespace {

constexpr int32_t kDetectors = 1000;
constexpr int32_t kChurnHandle = 8888;
constexpr int kCalls = 200000;

RecordedBaseline g_p999NoChurnUs;

// Opens and erases one pair of its own until stopped.
class Churn {
public:
    Churn()
        : thread_([this] {
              const auto pool = AdmAudioDelayMeasurement::GetADMPoolInstance();
              while (!stop_.load(std::memory_order_relaxed)) {
                  pool->Open(kChurnHandle, "churn");
                  pool->Erase(kChurnHandle);
                  ++cycles_;
              }
          })
    {
    }
    ~Churn() { Stop(); }
    Churn(const Churn &) = delete;
    Churn &operator=(const Churn &) = delete;

    // Open-and-erase cycles run.
    uint64_t Stop()
    {
        stop_.store(true);
        if (thread_.joinable()) {
            thread_.join();
        }
        return cycles_;
    }

private:
    std::atomic<bool> stop_{false};
    uint64_t cycles_ = 0;
    std::thread thread_;
};

void ReaderLatency(benchmark::State &state)
{
    const bool churn = state.range(0) != 0;
    HostBuffer buffer = MakeHostBuffer(ADM_FORMAT_S16, 2, 480, Content::Quiet);
    MeasurementSession session;
    for (int32_t i = 0; i < kDetectors; ++i) {
        session.Open(RealisticPair(static_cast<uint32_t>(i)), buffer);
    }
    const Pair active = RealisticPair(static_cast<uint32_t>(kDetectors / 2));
    buffer.bytes.PlaceApartFrom(WorkingBufferOf(active));
    LatencySamples calls(kCalls);
    std::optional<Churn> writer;
    if (churn) {
        writer.emplace();
    }
    for (auto _ : state) {
        calls.Time([&] { Feed(active, buffer); });
    }
    state.counters["churn_cycles"] = writer ? static_cast<double>(writer->Stop()) : 0.0;
    calls.Report(state, "call");
    const double p999Us = calls.QuantileUs(0.999);
    if (!churn) {
        g_p999NoChurnUs.Record(p999Us, static_cast<uint64_t>(state.iterations()));
    }
    double baselineUs = 0;
    if (g_p999NoChurnUs.Median(baselineUs) && baselineUs > 0) {
        state.counters["p999_x_no_churn"] = p999Us / baselineUs;
    }
}

BENCHMARK(ReaderLatency)->ArgName("churn")->Arg(0)->Arg(1)->Iterations(kCalls)->UseRealTime();

} // namespace
} // namespace vemo_bench
