// Where a steady-state call's time goes, for 16-bit stereo 480 frames: each
// step of ADMDetect alone, against the same floor as the steady-state grid.
// The steps add up to roughly the whole call; the table in README.md reads
// the gap between ADMDetect and its floor from them.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "pool/adm_pool.h"
#include "audio_format_convert.h"
#include "bench_counters.h"
#include "detector/frame_scan.h"
#include "detector/accepted_formats.h"
#include "floor_baseline.h"
#include "host_buffer.h"
#include "measurement_session.h"

namespace vemo_bench {
namespace {

using AdmAudioDelayMeasurement::AudioDelayMeasurement;
using AdmAudioDelayMeasurement::GetADMPoolInstance;
using AdmAudioDelayMeasurement::PairTag;
using Pool = AdmAudioDelayMeasurement::ADMPool<AudioDelayMeasurement>;

constexpr int16_t kDefaultThreshold = 1;

HostBuffer StereoBuffer() { return MakeHostBuffer(ADM_FORMAT_S16, 2, 480, Content::Quiet); }

// Times the benchmark loop over `step` and reports it against the floor of `buffer`.
template <typename Step>
void TimeStep(benchmark::State &state, const HostBuffer &buffer, Step &&step)
{
    const auto start = SteadyClock::now();
    for (auto _ : state) {
        step();
    }
    const double nsPerCall = NsPerCallSince(start, state.iterations());
    FloorBaseline floor(buffer);
    ReportAgainstBaseline(state, nsPerCall, NsPerCall(state.iterations(), [&floor] { floor.Run(); }));
}

void ClockRead(benchmark::State &state)
{
    TimeStep(state, StereoBuffer(), [] {
        struct timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        benchmark::DoNotOptimize(now);
    });
}

void Conversion(benchmark::State &state)
{
    HostBuffer buffer = StereoBuffer();
    std::vector<int16_t> cache(buffer.samples.size());
    buffer.bytes.PlaceApartFrom(cache.data());
    TimeStep(state, buffer, [&] {
        memcpy_by_audio_format(cache.data(), static_cast<uint32_t>(cache.size() * sizeof(int16_t)),
                               AdmAudioDelayMeasurement::kFormatPcm16, buffer.bytes.Data(), buffer.config.format,
                               static_cast<uint32_t>(buffer.samples.size()));
        benchmark::ClobberMemory();
    });
}

void Scan(benchmark::State &state)
{
    const HostBuffer buffer = StereoBuffer();
    TimeStep(state, buffer, [&] {
        benchmark::DoNotOptimize(AdmAudioDelayMeasurement::ScanFrames(buffer.samples.data(), buffer.frames,
                                                                      buffer.config.channels, kDefaultThreshold));
    });
}

void Analysis(benchmark::State &state)
{
    HostBuffer buffer = StereoBuffer();
    AudioDelayMeasurement detector(Pool::GetFullTag(RealisticPair(0).ioHandle, RealisticPair(0).stage));
    detector.CheckMockedPcmData(buffer.config, buffer.bytes.Data(), buffer.bytes.Size());
    buffer.bytes.PlaceApartFrom(detector.GetCache().data());
    TimeStep(state, buffer,
             [&] { detector.CheckMockedPcmData(buffer.config, buffer.bytes.Data(), buffer.bytes.Size()); });
}

// What a call does to keep the pool and what it finds alive: count itself
// in and out on the pool's readers, which are the library's calls' own.
void ReadHold(benchmark::State &state)
{
    const std::shared_ptr<Pool> pool = GetADMPoolInstance();
    TimeStep(state, StereoBuffer(), [&] {
        const AdmAudioDelayMeasurement::PoolReadHold reading(pool->Readers());
        benchmark::ClobberMemory();
    });
}

void TagAndLookup(benchmark::State &state)
{
    const HostBuffer buffer = StereoBuffer();
    const Pair pair = RealisticPair(0);
    MeasurementSession session;
    session.Open(pair, buffer);
    const std::shared_ptr<Pool> pool = GetADMPoolInstance();
    const char *stage = pair.stage.c_str();
    const AdmAudioDelayMeasurement::PoolReadHold reading(pool->Readers());  // counted in once, outside the step
    TimeStep(state, buffer, [&] {
        pool->Readers().AssertReading();
        const PairTag tag(pair.ioHandle, stage);
        benchmark::DoNotOptimize(pool->GetActivePtr(tag));
    });
}

void WholeCall(benchmark::State &state)
{
    HostBuffer buffer = StereoBuffer();
    const Pair pair = RealisticPair(0);
    MeasurementSession session;
    session.Open(pair, buffer);
    buffer.bytes.PlaceApartFrom(WorkingBufferOf(pair));
    const char *stage = pair.stage.c_str();
    TimeStep(state, buffer,
             [&] { ADMDetect(pair.ioHandle, stage, &buffer.config, buffer.bytes.Data(), buffer.bytes.Size()); });
}

BENCHMARK(ClockRead)->Name("CostBreakdown/clock_gettime");
BENCHMARK(Conversion)->Name("CostBreakdown/memcpy_by_audio_format");
BENCHMARK(Scan)->Name("CostBreakdown/ScanFrames");
BENCHMARK(Analysis)->Name("CostBreakdown/CheckMockedPcmData");
BENCHMARK(ReadHold)->Name("CostBreakdown/read_hold");
BENCHMARK(TagAndLookup)->Name("CostBreakdown/PairTag+GetActivePtr");
BENCHMARK(WholeCall)->Name("CostBreakdown/ADMDetect");

} // namespace
} // namespace vemo_bench
