#include "floor_baseline.h"

#include <benchmark/benchmark.h>

#include <cstring>

#include "detector/frame_scan.h"

namespace vemo_bench {
namespace {

using AdmAudioDelayMeasurement::frame_scan_detail::Extremes;

template <uint32_t Channels>
Extremes FrameExtremesPass(const int16_t *samples, uint32_t frames)
{
    Extremes all{INT16_MIN, INT16_MAX};
    for (uint32_t i = 0; i < frames; ++i) {
        const Extremes frame =
            AdmAudioDelayMeasurement::frame_scan_detail::FrameExtremes<Channels>(samples + uint64_t{i} * Channels);
        all.high = frame.high > all.high ? frame.high : all.high;
        all.lowest = frame.lowest < all.lowest ? frame.lowest : all.lowest;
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
    return AdmAudioDelayMeasurement::frame_scan_detail::SampleExtremes(samples,
                                                                       static_cast<uint32_t>(frames * channels));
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
