#include "floor_baseline.h"

#include <benchmark/benchmark.h>

#include <cstring>

#include "detector/frame_scan.h"

namespace vemo_bench {
namespace {

struct Extremes {
    int16_t highest = INT16_MIN;
    int16_t lowest = INT16_MAX;
};

template <uint32_t Channels>
Extremes FrameExtremesPass(const int16_t *samples, uint32_t frames)
{
    Extremes all;
    for (uint32_t i = 0; i < frames; ++i) {
        int16_t high;
        int16_t low;
        AdmAudioDelayMeasurement::frame_scan_detail::FrameExtremes<Channels>(samples + uint64_t{i} * Channels, high,
                                                                             low);
        all.highest = high > all.highest ? high : all.highest;
        all.lowest = low < all.lowest ? low : all.lowest;
    }
    return all;
}

Extremes FrameExtremesPass(const int16_t *samples, uint32_t frames, uint64_t channels)
{
    switch (channels) {
    case 1:
        return FrameExtremesPass<1>(samples, frames);
    case 2:
        return FrameExtremesPass<2>(samples, frames);
    case 8:
        return FrameExtremesPass<8>(samples, frames);
    default:
        break;
    }
    Extremes all;
    for (uint64_t i = 0; i < uint64_t{frames} * channels; ++i) {
        all.highest = samples[i] > all.highest ? samples[i] : all.highest;
        all.lowest = samples[i] < all.lowest ? samples[i] : all.lowest;
    }
    return all;
}

} // namespace

FloorBaseline::FloorBaseline(const HostBuffer &buffer) : buffer_(buffer), copy_(buffer.bytes.Size())
{
    copy_.PlaceApartFrom(buffer.bytes.Data());
}

void FloorBaseline::Run()
{
    std::memcpy(copy_.Data(), buffer_.bytes.Data(), buffer_.bytes.Size());
    benchmark::ClobberMemory();
    Extremes extremes = FrameExtremesPass(buffer_.samples.data(), buffer_.frames, buffer_.config.channels);
    benchmark::DoNotOptimize(extremes);
}

} // namespace vemo_bench
