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

struct BlockSummary {
    int16_t peak;   // highest sample of the block's signal frames, INT16_MIN if none
    bool hasSignal;
};

// Highest and lowest sample of one frame.
template <uint32_t Channels>
inline void FrameExtremes(const int16_t *frame, int16_t &high, int16_t &lowest)
{
    high = frame[0];
    lowest = frame[0];
    for (uint32_t c = 1; c < Channels; ++c) {
        high = frame[c] > high ? frame[c] : high;
        lowest = frame[c] < lowest ? frame[c] : lowest;
    }
}

// Branch-free over the samples: compares, masks and max/or reductions only,
// all in 16-bit lanes (the band is symmetric, so -threshold fits). Written
// with masks rather than a select because that is the form GCC vectorises.
template <uint32_t Channels>
inline BlockSummary SummariseBlock(const int16_t *samples, uint32_t frames, int16_t threshold)
{
    const auto negThreshold = static_cast<int16_t>(-threshold);
    int16_t peak = INT16_MIN;
    uint16_t anySignal = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        int16_t high;
        int16_t lowest;
        FrameExtremes<Channels>(samples + static_cast<uint64_t>(i) * Channels, high, lowest);
        // All ones for a signal frame, zero for a quiet one.
        const auto mask = static_cast<uint16_t>(-static_cast<uint16_t>((high > threshold) | (lowest < negThreshold)));
        const auto signalHigh = static_cast<int16_t>((static_cast<uint16_t>(high) & mask) |
                                                     (static_cast<uint16_t>(0x8000) & static_cast<uint16_t>(~mask)));
        peak = signalHigh > peak ? signalHigh : peak;
        anySignal = static_cast<uint16_t>(anySignal | mask);
    }
    return BlockSummary{peak, anySignal != 0};
}

// Runs once per buffer with signal, over the one block that holds its peak.
template <uint32_t Channels>
inline uint32_t FirstFrameWithHigh(const int16_t *samples, uint32_t frames, int16_t threshold, int16_t peak)
{
    for (uint32_t i = 0; i < frames; ++i) {
        int16_t high;
        int16_t lowest;
        FrameExtremes<Channels>(samples + static_cast<uint64_t>(i) * Channels, high, lowest);
        if (high == peak && (high > threshold || lowest < -threshold)) {
            return i;
        }
    }
    return 0;
}

// True when every sample of `count` lies in the band. A flat pass that
// ignores frame boundaries, so it vectorises for any channel count.
inline bool AllInBand(const int16_t *samples, uint32_t count, int16_t threshold)
{
    int16_t high = INT16_MIN;
    int16_t lowest = INT16_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        high = samples[i] > high ? samples[i] : high;
        lowest = samples[i] < lowest ? samples[i] : lowest;
    }
    return high <= threshold && lowest >= -threshold;
}

template <uint32_t Channels>
inline FrameScan ScanBlocks(const int16_t *samples, uint32_t frames, int16_t threshold)
{
    FrameScan scan;
    uint32_t peakBlockFirst = 0;  // first frame of the earliest block holding the peak
    uint32_t peakBlockFrames = 0;
    for (uint32_t first = 0; first < frames; first += kBlockFrames) {
        const int16_t *block = samples + static_cast<uint64_t>(first) * Channels;
        const uint32_t count = frames - first < kBlockFrames ? frames - first : kBlockFrames;
        // Most blocks of a test signal are silence: settle those with the
        // cheaper flat pass and do frame-by-frame work only where signal is.
        if (count == kBlockFrames && AllInBand(block, kBlockFrames * Channels, threshold)) {
            continue;
        }
        const BlockSummary summary = count == kBlockFrames ? SummariseBlock<Channels>(block, kBlockFrames, threshold)
                                                           : SummariseBlock<Channels>(block, count, threshold);
        scan.hasSignal |= summary.hasSignal;
        if (summary.peak > scan.peak) {
            scan.peak = summary.peak;
            peakBlockFirst = first;
            peakBlockFrames = count;
        }
    }
    // The peak's frame is looked for once, in its block only.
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
