// Where the detector will find each burst's peak in a written signal: the
// earliest frame holding the highest 16-bit value the host's conversion
// makes of the written samples.
#ifndef ADMTOOL_AUDIO_BURST_PEAKS_H
#define ADMTOOL_AUDIO_BURST_PEAKS_H

#include <cstdint>
#include <vector>

#include "sample_format.h"
#include "test_signal.h"

namespace admtool {

struct BurstPeak {
    int64_t frame = 0;
    int16_t value = 0;  // as the detector sees it
};

std::vector<BurstPeak> FindBurstPeaks(const vemo_signal::TestSignal &signal, const vemo_signal::SampleFormat &format);

} // namespace admtool

#endif
