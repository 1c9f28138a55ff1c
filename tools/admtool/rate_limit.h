// The sample rates of the whole tool, so that what one command writes or
// simulates another takes: signal files, scanned files, simulated stages.
#ifndef ADMTOOL_RATE_LIMIT_H
#define ADMTOOL_RATE_LIMIT_H

#include <cstdint>

namespace admtool {

constexpr int kMinRateHz = 1000;
constexpr int kMaxRateHz = 768'000;

constexpr bool IsToolRate(int64_t rate_hz) { return rate_hz >= kMinRateHz && rate_hz <= kMaxRateHz; }

} // namespace admtool

#endif
