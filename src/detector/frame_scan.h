// One pass over interleaved 16-bit frames: which frames hold signal, and
// which signal frame has the highest sample.
#ifndef VEMO_ADM_FRAME_SCAN_H
#define VEMO_ADM_FRAME_SCAN_H

#include <cstdint>

namespace AdmAudioDelayMeasurement {

struct FrameScan {
    bool hasSignal = false;  // some frame has a sample outside [-threshold, threshold]
    int16_t peak = INT16_MIN; // highest sample of the signal frames
    uint32_t peakFrame = 0;  // earliest signal frame holding `peak`; 0 when none beat INT16_MIN
};

// A frame is quiet when every sample lies in [-threshold, threshold]. The
// peak is the highest signed value, not the largest magnitude; among equal
// highs the earliest frame wins.
inline FrameScan ScanFrames(const int16_t *samples, uint32_t frames, uint64_t channels, int16_t threshold)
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

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_FRAME_SCAN_H
