/*
 * Turns schedule options into onset times, and times into frames. A finite schedule adds up
 * intervals from the same generator that an endless source draws from, so equal options give equal
 * bursts. Onsets stay in ms, so frame rounding does not build up.
 */
#include "burst_schedule.h"

#include <algorithm>
#include <cmath>

namespace vemo_signal {
namespace {

// Whole ms, as the modulo in NextMs needs; a negative spread counts as 0.
uint32_t SpreadMs(const ScheduleOptions &options)
{
    return static_cast<uint32_t>(std::max(0.0, std::round(options.spread_ms)));
}

} // namespace

double ShortestIntervalMs(const ScheduleOptions &options)
{
    return options.period_ms - (options.pattern_seed.has_value() ? SpreadMs(options) : 0.0);
}

BurstIntervals::BurstIntervals(const ScheduleOptions &options)
    : period_ms_(options.period_ms),
      patterned_(options.pattern_seed.has_value()),
      spread_ms_(SpreadMs(options)),
      draws_(options.pattern_seed.value_or(0))
{
}

double BurstIntervals::NextMs()
{
    if (!patterned_) {
        return period_ms_;
    }
    // With a spread of 100 the remainder runs from 0 to 200, giving period - 100 to period + 100.
    return period_ms_ + static_cast<double>(draws_() % (2 * spread_ms_ + 1)) - static_cast<double>(spread_ms_);
}

BurstSchedule MakeBurstSchedule(const ScheduleOptions &options)
{
    const double margin_ms = std::max(250.0, options.period_ms / 2.0);
    BurstSchedule schedule;
    BurstIntervals intervals(options);
    double at_ms = margin_ms;
    for (size_t i = 0; i < options.bursts; ++i) {
        schedule.onset_ms.push_back(at_ms);
        at_ms += intervals.NextMs();
    }
    schedule.length_ms = (schedule.onset_ms.empty() ? 0.0 : schedule.onset_ms.back()) + margin_ms;
    return schedule;
}

int64_t MsToFrame(double ms, double rate_hz) { return std::llround(ms * rate_hz / 1000.0); }

} // namespace vemo_signal
