// One pass over interleaved 16-bit frames: which frames hold signal, and
// which signal frame has the highest sample.
#ifndef VEMO_ADM_FRAME_SCAN_H
#define VEMO_ADM_FRAME_SCAN_H

#include <cstdint>

#include "detector/first_occurrence.h"
#include "detector/sample_extremes.h"

namespace AdmAudioDelayMeasurement {

struct FrameScan {
    bool hasSignal = false;   // some frame has a sample outside [-threshold, threshold]
    int16_t peak = INT16_MIN; // highest sample of the signal frames
    uint32_t peakFrame = 0;   // earliest signal frame holding `peak`; 0 when none beat INT16_MIN
};

// A frame is quiet when every sample lies in [-threshold, threshold]. The
// peak is the highest signed value, not the largest magnitude; among equal
// highs the earliest frame wins. Plain form: the reference the fast scan is
// tested against, and its path for signal wholly below the band.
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

// Same result as ScanFramesReference, from one vectorised pass over the
// samples that ignores frame boundaries, so any channel count takes it.
// A highest sample above the band is the peak: the frame holding it is a
// signal frame and no frame's highest sample exceeds it; its frame is the one
// holding its first occurrence. Every sample in the band means no signal.
// Otherwise the signal lies wholly below the band (rare: a burst swings both
// ways), and the plain scan finds the frame with the highest sample among it.
inline FrameScan ScanFrames(const int16_t *samples, uint32_t frames, uint64_t channels, int16_t threshold)
{
    // With no channels every frame is signal with nothing in it, as the plain
    // scan has it (only the class interface can ask for that).
    if (channels == 0) {
        return ScanFramesReference(samples, frames, channels, threshold);
    }
    const uint64_t count = uint64_t{frames} * channels;
    const SampleExtremes e = FindSampleExtremes(samples, count);
    FrameScan scan;
    if (e.high > threshold) {
        scan.hasSignal = true;
        scan.peak = e.high;
        scan.peakFrame = static_cast<uint32_t>(FirstOccurrence(samples, count, e.high) / channels);
        return scan;
    }
    if (e.lowest >= -static_cast<int32_t>(threshold)) {
        return scan;
    }
    return ScanFramesReference(samples, frames, channels, threshold);
}

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_FRAME_SCAN_H
