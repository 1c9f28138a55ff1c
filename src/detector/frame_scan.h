// One pass over interleaved 16-bit frames: which frames hold signal, and
// which signal frame has the highest sample.
#ifndef VEMO_ADM_FRAME_SCAN_H
#define VEMO_ADM_FRAME_SCAN_H

#include <cstdint>

namespace AdmAudioDelayMeasurement {

struct FrameScan {
    bool hasSignal = false;   // some frame has a sample outside [-threshold, threshold]
    int16_t peak = INT16_MIN; // highest sample of the signal frames
    uint32_t peakFrame = 0;   // earliest signal frame holding `peak`; 0 when none beat INT16_MIN
};

// A frame is quiet when every sample lies in [-threshold, threshold]. The
// peak is the highest signed value, not the largest magnitude; among equal
// highs the earliest frame wins. Plain form: the reference the fast scan is
// tested against, and the path for unusual channel counts.
inline FrameScan ScanFramesReference(const int16_t *samples, uint32_t frames, uint64_t channels, int16_t threshold)
{
    FrameScan scan;
    const int32_t low = -static_cast<int32_t>(threshold);
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t *frame = samples + static_cast<uint64_t>(i) * channels;
        int16_t high = INT16_MIN;
        int16_t lowest = INT16_MAX;
        for (uint64_t c = 0; c < channels; ++c) {
            high = frame[c] > high ? frame[c] : high;
            lowest = frame[c] < lowest ? frame[c] : lowest;
        }
        const bool quiet = high <= threshold && high >= low && lowest <= threshold && lowest >= low;
        if (!quiet) {
            scan.hasSignal = true;
            if (high > scan.peak) {
                scan.peak = high;
                scan.peakFrame = i;
            }
        }
    }
    return scan;
}

namespace frame_scan_detail {

// Frames per block. A whole block has a trip count the vectoriser can cover
// without a scalar epilogue, which -O2's cost model insists on.
constexpr uint32_t kBlockFrames = 64;

struct Extremes {
    int16_t high;
    int16_t lowest;
};

// Highest and lowest of `count` samples. A flat pass that ignores frame
// boundaries, so it vectorises for any channel count.
inline Extremes SampleExtremes(const int16_t *samples, uint32_t count)
{
    Extremes e{INT16_MIN, INT16_MAX};
    for (uint32_t i = 0; i < count; ++i) {
        e.high = samples[i] > e.high ? samples[i] : e.high;
        e.lowest = samples[i] < e.lowest ? samples[i] : e.lowest;
    }
    return e;
}

template <uint32_t Channels>
inline Extremes FrameExtremes(const int16_t *frame)
{
    Extremes e{frame[0], frame[0]};
    for (uint32_t c = 1; c < Channels; ++c) {
        e.high = frame[c] > e.high ? frame[c] : e.high;
        e.lowest = frame[c] < e.lowest ? frame[c] : e.lowest;
    }
    return e;
}

// Highest sample among the block's signal frames. Only needed for a block
// whose signal lies wholly below the band, where the block's highest sample
// may belong to a quiet frame; rare, so it may stay scalar.
template <uint32_t Channels>
inline int16_t NegativeSignalPeak(const int16_t *samples, uint32_t frames, int16_t threshold)
{
    int16_t peak = INT16_MIN;
    for (uint32_t i = 0; i < frames; ++i) {
        const Extremes e = FrameExtremes<Channels>(samples + static_cast<uint64_t>(i) * Channels);
        if (e.lowest < -threshold && e.high > peak) {
            peak = e.high;
        }
    }
    return peak;
}

// Runs once per buffer with signal, over the one block that holds its peak.
template <uint32_t Channels>
inline uint32_t FirstFrameWithHigh(const int16_t *samples, uint32_t frames, int16_t threshold, int16_t peak)
{
    for (uint32_t i = 0; i < frames; ++i) {
        const Extremes e = FrameExtremes<Channels>(samples + static_cast<uint64_t>(i) * Channels);
        if (e.high == peak && (e.high > threshold || e.lowest < -threshold)) {
            return i;
        }
    }
    return 0;
}

// Per block, one flat pass decides almost everything: all samples in the band
// means a quiet block, and a highest sample above the band is that block's
// peak, since the frame holding it is a signal frame. Frame-by-frame work is
// left for the block that holds the buffer's peak and for blocks whose signal
// is only negative.
template <uint32_t Channels>
inline FrameScan ScanBlocks(const int16_t *samples, uint32_t frames, int16_t threshold)
{
    FrameScan scan;
    uint32_t peakBlockFirst = 0;  // first frame of the earliest block holding the peak
    uint32_t peakBlockFrames = 0;
    for (uint32_t first = 0; first < frames; first += kBlockFrames) {
        const int16_t *block = samples + static_cast<uint64_t>(first) * Channels;
        const uint32_t count = frames - first < kBlockFrames ? frames - first : kBlockFrames;
        const Extremes e = count == kBlockFrames ? SampleExtremes(block, kBlockFrames * Channels)
                                                 : SampleExtremes(block, count * Channels);
        if (e.high <= threshold && e.lowest >= -threshold) {
            continue;
        }
        scan.hasSignal = true;
        const int16_t blockPeak = e.high > threshold ? e.high : NegativeSignalPeak<Channels>(block, count, threshold);
        if (blockPeak > scan.peak) {
            scan.peak = blockPeak;
            peakBlockFirst = first;
            peakBlockFrames = count;
        }
    }
    if (peakBlockFrames != 0) {
        scan.peakFrame = peakBlockFirst + FirstFrameWithHigh<Channels>(samples + static_cast<uint64_t>(peakBlockFirst) *
                                                                                     Channels,
                                                                         peakBlockFrames, threshold, scan.peak);
    }
    return scan;
}

} // namespace frame_scan_detail

// Same result as ScanFramesReference, vectorised for the common channel counts.
inline FrameScan ScanFrames(const int16_t *samples, uint32_t frames, uint64_t channels, int16_t threshold)
{
    using namespace frame_scan_detail;
    switch (channels) {
    case 1:
        return ScanBlocks<1>(samples, frames, threshold);
    case 2:
        return ScanBlocks<2>(samples, frames, threshold);
    case 4:
        return ScanBlocks<4>(samples, frames, threshold);
    case 6:
        return ScanBlocks<6>(samples, frames, threshold);
    case 8:
        return ScanBlocks<8>(samples, frames, threshold);
    default:
        return ScanFramesReference(samples, frames, channels, threshold);
    }
}

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_FRAME_SCAN_H
