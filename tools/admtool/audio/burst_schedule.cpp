/*
 * Lays burst onsets along a timeline in milliseconds, with the same margin before the first onset
 * and after the last; without a pattern seed the spacing is exactly the period.
 */
#include "audio/burst_schedule.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace admtool {

BurstSchedule MakeBurstSchedule(const ScheduleOptions &options)
{
    const double margin_ms = std::max(250.0, options.period_ms / 2.0);
    BurstSchedule schedule;
    std::mt19937 draws(options.pattern_seed.value_or(0));
    const auto spread = static_cast<uint32_t>(std::max(0.0, std::round(options.spread_ms)));
    double at_ms = margin_ms;
    for (size_t i = 0; i < options.bursts; ++i) {
        schedule.onset_ms.push_back(at_ms);
        double interval_ms = options.period_ms;
        if (options.pattern_seed) {
            // A spread of 20 draws from 0 to 40 and subtracts 20, giving whole offsets from -20 to
            // 20 ms.
            interval_ms += static_cast<double>(draws() % (2 * spread + 1)) - static_cast<double>(spread);
        }
        at_ms += interval_ms;
    }
    schedule.length_ms = (schedule.onset_ms.empty() ? 0.0 : schedule.onset_ms.back()) + margin_ms;
    return schedule;
}

} // namespace admtool
