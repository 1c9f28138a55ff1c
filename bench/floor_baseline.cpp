/*
 * Copies a host buffer's encoded bytes, then scans its 16-bit samples for the highest and lowest,
 * as a cost to measure against. Run picks a per-frame pass by channel count, while RunFlat scans
 * all samples as one run. Both reuse the copy area allocated at construction, and barriers keep
 * the compiler from dropping work whose results are never used.
 */
#include "floor_baseline.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

// The floor is the same machine code at every optimisation level: GCC at -O2
// leaves this pass scalar, and a slower floor would flatter the -O2 ratios.
#if defined(__GNUC__) && !defined(__clang__)
#define VEMO_FLOOR_CODE __attribute__((optimize("O3")))
#else
#define VEMO_FLOOR_CODE
#endif

namespace vemo_bench {
namespace {

struct Extremes {
    int16_t high;
    int16_t lowest;
};

// Channels must be at least 1, since channel 0 seeds each frame. Stereo frames {3, -5} and {7, 2}
// merge to a high of 7 and a lowest of -5.
template <uint32_t Channels>
VEMO_FLOOR_CODE Extremes FrameExtremesPass(const int16_t *samples, uint32_t frames)
{
    // Starting inverted lets the first frame replace both ends; with no frames the inverted pair
    // comes back.
    Extremes all{INT16_MIN, INT16_MAX};
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t *frame = samples + uint64_t{i} * Channels;
        Extremes e{frame[0], frame[0]};
        for (uint32_t c = 1; c < Channels; ++c) {
            e.high = frame[c] > e.high ? frame[c] : e.high;
            e.lowest = frame[c] < e.lowest ? frame[c] : e.lowest;
        }
        all.high = e.high > all.high ? e.high : all.high;
        all.lowest = e.lowest < all.lowest ? e.lowest : all.lowest;
    }
    return all;
}

// One flat pass over the samples: the flat floor, and the per-frame floor
// of other channel counts.
VEMO_FLOOR_CODE Extremes SampleExtremesPass(const int16_t *samples, uint64_t count)
{
    Extremes all{INT16_MIN, INT16_MAX};
    for (uint64_t i = 0; i < count; ++i) {
        all.high = samples[i] > all.high ? samples[i] : all.high;
        all.lowest = samples[i] < all.lowest ? samples[i] : all.lowest;
    }
    return all;
}

Extremes FrameExtremesPass(const int16_t *samples, uint32_t frames, uint64_t channels)
{
    // A channel count fixed at compile time lets the inner loop unroll; other counts take the flat
    // pass, which finds the same extremes.
    switch (channels) {
    case 1:
        return FrameExtremesPass<1>(samples, frames);
    case 2:
        return FrameExtremesPass<2>(samples, frames);
    case 8:
        return FrameExtremesPass<8>(samples, frames);
    default:
        return SampleExtremesPass(samples, frames * channels);
    }
}

} // namespace

// Keeps a reference, so the buffer must outlive this object.
FloorBaseline::FloorBaseline(const HostBuffer &buffer) : buffer_(buffer), copy_(buffer.bytes.Size())
{
    copy_.PlaceApartFrom(buffer.bytes.Data());
}

void FloorBaseline::Run()
{
    std::memcpy(copy_.Data(), buffer_.bytes.Data(), buffer_.bytes.Size());
    // Makes the compiler assume the copied bytes are read, or it could drop the memcpy.
    benchmark::ClobberMemory();
    Extremes extremes = FrameExtremesPass(buffer_.samples.data(), buffer_.frames, buffer_.config.channels);
    benchmark::DoNotOptimize(extremes);
}

void FloorBaseline::RunFlat()
{
    std::memcpy(copy_.Data(), buffer_.bytes.Data(), buffer_.bytes.Size());
    benchmark::ClobberMemory();
    Extremes extremes = SampleExtremesPass(buffer_.samples.data(), buffer_.samples.size());
    benchmark::DoNotOptimize(extremes);
}

} // namespace vemo_bench
