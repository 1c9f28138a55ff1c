#include "detector/zero_threshold.h"

#include <cstdint>

namespace AdmAudioDelayMeasurement {
namespace {

constexpr int64_t kMinThreshold = 1;
constexpr int64_t kMaxThreshold = INT16_MAX;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

} // namespace

int16_t ZeroThresholdFromText(const char *text)
{
    const char *p = text;
    while (IsSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulating past the clamp bound changes nothing, so stop growing there
    // and the value can never overflow, whatever the digit count.
    int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (magnitude <= kMaxThreshold) {
            magnitude = magnitude * 10 + (*p - '0');
        }
    }
    if (negative || magnitude < kMinThreshold) {
        return static_cast<int16_t>(kMinThreshold);
    }
    return static_cast<int16_t>(magnitude > kMaxThreshold ? kMaxThreshold : magnitude);
}

} // namespace AdmAudioDelayMeasurement
