/*
 * Times warmed-up detection calls in two ways: a plain loop over ADMDetect, or rounds that
 * alternate the call with two floors. Both wrap only the loop in an allocation counter, then ask
 * FailedSteadyState whether the session's log count and the process-wide pool still fit a steady
 * state. Allocation and byte counters are set only when that check passes.
 */
#include "steady_calls.h"

#include "pool/adm_pool.h"
#include "allocation_counter.h"
#include "bench_counters.h"
#include "floor_baseline.h"
#include "paired_rounds.h"

namespace vemo_bench {
namespace {

using Entry = void (*)(int32_t, const char *, const ADMAudioConfig *, const void *, uint64_t);

// The entry is a template argument: a call through a pointer would cost
// the timed calls what a host's direct call does not.
template <Entry entry>
void RunRounds(benchmark::State &state, PairedRounds &rounds, FloorBaseline &floor, const Pair &pair,
               const HostBuffer &buffer)
{
    // Pointers and size are fetched before the loop, so the timed lambda holds nothing but the
    // entry call. The buffer must not be moved while the rounds run.
    const char *stage = pair.stage.c_str();
    const void *data = buffer.bytes.Data();
    const uint64_t size = buffer.bytes.Size();
    for (auto _ : state) {
        rounds.Round([&] { entry(pair.ioHandle, stage, &buffer.config, data, size); }, [&floor] { floor.RunFlat(); },
                     [&floor] { floor.Run(); });
    }
}

} // namespace

// The log count restarts at each Open, so this belongs after the timed loop, with no Open in
// between.
bool FailedSteadyState(benchmark::State &state, const MeasurementSession &session, int32_t detectors)
{
    if (session.StatementsLogged() != 0) {
        state.SkipWithError("a statement was logged: not a steady state");
        return true;
    }
    if (AdmAudioDelayMeasurement::GetADMPoolInstance()->Count() != detectors) {
        state.SkipWithError("the pool gained or lost detectors: not a steady state");
        return true;
    }
    return false;
}

double TimeSteadyCalls(benchmark::State &state, const MeasurementSession &session, const Pair &pair,
                       const HostBuffer &buffer, int32_t detectors)
{
    const char *stage = pair.stage.c_str();
    const void *data = buffer.bytes.Data();
    const uint64_t size = buffer.bytes.Size();
    double nsPerCall = 0;
    uint64_t allocations = 0;
    {
        const vemo_test::AllocationCounter counter;
        const auto start = SteadyClock::now();
        for (auto _ : state) {
            // The entry is fixed here, without asking NeedsAnyLength, so the buffer must be short
            // enough for ADMDetect.
            ADMDetect(pair.ioHandle, stage, &buffer.config, data, size);
        }
        // The elapsed time is taken before the allocation count is read, which keeps that read out
        // of the figure.
        nsPerCall = NsPerCallSince(start, state.iterations());
        allocations = counter.Count();
    }
    if (FailedSteadyState(state, session, detectors)) {
        return -1;
    }
    state.counters["allocs_per_call"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    return nsPerCall;
}

bool TimeSteadyStateAgainstFloor(benchmark::State &state, const Pair &pair, HostBuffer &buffer, Placement placement)
{
    constexpr size_t kSlowCopyDistanceBytes = 16;
    constexpr size_t kMostRounds = 1 << 17;
    MeasurementSession session;
    // Open has to come before the placement: without a detector, WorkingBufferOf returns null and
    // there is nothing to place against.
    session.Open(pair, buffer);
    if (placement == Placement::ApartFromWorkingBuffer) {
        buffer.bytes.PlaceApartFrom(WorkingBufferOf(pair));
    } else {
        buffer.bytes.PlaceBehind(WorkingBufferOf(pair), kSlowCopyDistanceBytes);
    }
    FloorBaseline floor(buffer);
    // Built before the allocation counter starts, so reserving room for 131072 rounds is not
    // counted as an allocation of the calls.
    PairedRounds rounds(kMostRounds);
    const uint64_t size = buffer.bytes.Size();
    uint64_t allocations = 0;
    {
        const vemo_test::AllocationCounter counter;
        if (NeedsAnyLength(buffer)) {
            RunRounds<ADMDetectAnyLength>(state, rounds, floor, pair, buffer);
        } else {
            RunRounds<ADMDetect>(state, rounds, floor, pair, buffer);
        }
        allocations = counter.Count();
    }
    if (FailedSteadyState(state, session, 1)) {
        return false;
    }
    // One iteration is a round of 32 entry calls, so 1000 iterations make 32000 calls; dividing by
    // iterations alone would overstate allocations per call 32 times.
    const auto calls = static_cast<uint64_t>(state.iterations()) * PairedRounds::kCallsPerRound;
    state.counters["allocs_per_call"] = static_cast<double>(allocations) / static_cast<double>(calls);
    state.SetBytesProcessed(static_cast<int64_t>(calls * size));
    rounds.Report(state);
    return true;
}

} // namespace vemo_bench
