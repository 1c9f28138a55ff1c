// The table and the JSON (schema 1) of `signal`: where each burst's peak
// lies in the written file; the JSON layout is in tools/admtool/README.md.
#ifndef ADMTOOL_OUTPUT_SIGNAL_OUTPUT_H
#define ADMTOOL_OUTPUT_SIGNAL_OUTPUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "audio/burst_peaks.h"

namespace admtool {

struct SignalFacts {
    std::string path;
    std::string container;
    std::string format;
    int rate_hz = 0;
    int channels = 0;
    int64_t length_frames = 0;
    std::string shape;
};

std::string SignalTable(const SignalFacts &facts, const std::vector<BurstPeak> &peaks);
std::string SignalJson(const SignalFacts &facts, const std::vector<BurstPeak> &peaks);

} // namespace admtool

#endif
