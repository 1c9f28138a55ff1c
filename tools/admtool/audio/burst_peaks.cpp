/*
 * Renders each burst of a test signal and passes every sample through the format's encode and then
 * to_s16, so a peak carries the same rounding and clipping as a written sample.
 */
#include "audio/burst_peaks.h"

#include <cstdint>

namespace admtool {

std::vector<BurstPeak> FindBurstPeaks(const vemo_signal::TestSignal &signal, const vemo_signal::SampleFormat &format)
{
    std::vector<BurstPeak> peaks;
    std::vector<double> burst(static_cast<size_t>(signal.BurstFrames()));
    uint8_t sample[4];
    for (const int64_t onset : signal.OnsetFrames()) {
        signal.Render(onset, burst.data(), burst.size());
        BurstPeak peak{onset, INT16_MIN};
        for (size_t i = 0; i < burst.size(); ++i) {
            format.encode(burst[i], sample);
            const int16_t value = format.to_s16(sample);
            // Strictly greater, so the earliest of several equal samples stays the peak.
            if (value > peak.value) {
                peak = BurstPeak{onset + static_cast<int64_t>(i), value};
            }
        }
        peaks.push_back(peak);
    }
    return peaks;
}

} // namespace admtool
