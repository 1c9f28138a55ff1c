// The values each option of the test signal takes, for every maker of it:
// admtool's signal and simulate options, and the GStreamer source's
// properties (through its C bridge).
#ifndef VEMO_SIGNAL_SIGNAL_OPTION_RANGES_H
#define VEMO_SIGNAL_SIGNAL_OPTION_RANGES_H

#include "burst_schedule.h"

namespace vemo_signal {

struct OptionRange {
    double lowest;
    double highest;
};

constexpr OptionRange kPeriodRangeMs{kShortestIntervalMs, 60'000.0};
constexpr OptionRange kSpreadRangeMs{0.0, 10'000.0};  // half-width of a pattern's intervals
constexpr OptionRange kLevelRangeDbfs{-90.0, 0.0};
constexpr OptionRange kLengthRangeMs{0.1, 1000.0};
constexpr OptionRange kToneRangeHz{1.0, 96'000.0};

} // namespace vemo_signal

#endif
