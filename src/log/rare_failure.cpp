#include "log/rare_failure.h"

#include <atomic>
#include <cstddef>

namespace AdmAudioDelayMeasurement {
namespace {

// Constant-initialised and trivially destructible: valid in calls made
// during exit too.
std::atomic<uint64_t> g_counts[2] = {};

} // namespace

uint32_t CountRareFailure(RareFailure kind) noexcept
{
    const uint64_t nth = g_counts[static_cast<size_t>(kind)].fetch_add(1, std::memory_order_relaxed) + 1;
    // Beyond 2^31 the next power of two does not fit the line's count: none is logged.
    return (nth & (nth - 1)) == 0 && nth <= UINT32_MAX ? static_cast<uint32_t>(nth) : 0;
}

} // namespace AdmAudioDelayMeasurement
