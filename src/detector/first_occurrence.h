// The first sample of a run that holds a given value: compare eight samples
// at once and take the lowest set bit of the mask; the last vector overlaps
// the one before it instead of a scalar tail. The plain loop is the
// reference and the fallback where there is no vector unit to use.
#ifndef VEMO_ADM_FIRST_OCCURRENCE_H
#define VEMO_ADM_FIRST_OCCURRENCE_H

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace AdmAudioDelayMeasurement {

// Index of the first of `count` samples equal to `value`; `count` when none is.
inline uint64_t FirstOccurrenceReference(const int16_t *samples, uint64_t count, int16_t value)
{
    for (uint64_t i = 0; i < count; ++i) {
        if (samples[i] == value) {
            return i;
        }
    }
    return count;
}

// Same result as FirstOccurrenceReference; any alignment.
inline uint64_t FirstOccurrence(const int16_t *samples, uint64_t count, int16_t value)
{
    constexpr uint64_t kLanes = 8;
    if (count < kLanes) {
        return FirstOccurrenceReference(samples, count, value);
    }
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(value);
    // Two mask bits per 16-bit lane.
    const auto match = [samples, wanted](uint64_t i) {
        const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(samples + i));
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(lanes, wanted)));
    };
    const auto lane = [](uint32_t mask) { return static_cast<uint32_t>(__builtin_ctz(mask)) / 2; };
#elif defined(__ARM_NEON)
    const int16x8_t wanted = vdupq_n_s16(value);
    // Narrowed to eight mask bits per 16-bit lane.
    const auto match = [samples, wanted](uint64_t i) {
        const uint16x8_t equal = vceqq_s16(vld1q_s16(samples + i), wanted);
        return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(equal, 4)), 0);
    };
    const auto lane = [](uint64_t mask) { return static_cast<uint32_t>(__builtin_ctzll(mask)) / 8; };
#else
    return FirstOccurrenceReference(samples, count, value);
#endif
#if defined(__SSE2__) || defined(__ARM_NEON)
    uint64_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        if (const auto mask = match(i)) {
            return i + lane(mask);
        }
    }
    // The last vector overlaps samples already searched, which held no match.
    if (i < count) {
        if (const auto mask = match(count - kLanes)) {
            return count - kLanes + lane(mask);
        }
    }
    return count;
#endif
}

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_FIRST_OCCURRENCE_H
