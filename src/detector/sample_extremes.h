// Highest and lowest of a run of 16-bit samples: eight lanes at a time, with
// vectors that overlap the loop's last ones instead of a scalar tail (an
// extreme seen twice is the same extreme). The plain loop is the reference and the fallback where there is
// no vector unit to use.
#ifndef VEMO_ADM_SAMPLE_EXTREMES_H
#define VEMO_ADM_SAMPLE_EXTREMES_H

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace AdmAudioDelayMeasurement {

struct SampleExtremes {
    int16_t high = INT16_MIN;
    int16_t lowest = INT16_MAX;
};

// INT16_MIN and INT16_MAX for no samples.
inline SampleExtremes SampleExtremesReference(const int16_t *samples, uint64_t count)
{
    SampleExtremes e;
    for (uint64_t i = 0; i < count; ++i) {
        e.high = samples[i] > e.high ? samples[i] : e.high;
        e.lowest = samples[i] < e.lowest ? samples[i] : e.lowest;
    }
    return e;
}

// Same result as SampleExtremesReference; any alignment.
inline SampleExtremes FindSampleExtremes(const int16_t *samples, uint64_t count)
{
    constexpr uint64_t kLanes = 8;
    if (count < kLanes) {
        return SampleExtremesReference(samples, count);
    }
    // The last two vectors (or the only two, overlapping) cover whatever the
    // loop leaves out. Two vectors a step, folded together before the running
    // extremes, so each running extreme waits on one operation per sixteen
    // samples.
#if defined(__SSE2__)
    const auto load = [samples](uint64_t i) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(samples + i));
    };
    const __m128i secondLast = load(count >= 2 * kLanes ? count - 2 * kLanes : 0);
    const __m128i last = load(count - kLanes);
    __m128i high = _mm_max_epi16(secondLast, last);
    __m128i lowest = _mm_min_epi16(secondLast, last);
    for (uint64_t i = 0; i + 2 * kLanes <= count; i += 2 * kLanes) {
        const __m128i a = load(i);
        const __m128i b = load(i + kLanes);
        high = _mm_max_epi16(high, _mm_max_epi16(a, b));
        lowest = _mm_min_epi16(lowest, _mm_min_epi16(a, b));
    }
    high = _mm_max_epi16(high, _mm_shuffle_epi32(high, _MM_SHUFFLE(1, 0, 3, 2)));
    lowest = _mm_min_epi16(lowest, _mm_shuffle_epi32(lowest, _MM_SHUFFLE(1, 0, 3, 2)));
    high = _mm_max_epi16(high, _mm_shuffle_epi32(high, _MM_SHUFFLE(2, 3, 0, 1)));
    lowest = _mm_min_epi16(lowest, _mm_shuffle_epi32(lowest, _MM_SHUFFLE(2, 3, 0, 1)));
    high = _mm_max_epi16(high, _mm_srli_epi32(high, 16));
    lowest = _mm_min_epi16(lowest, _mm_srli_epi32(lowest, 16));
    SampleExtremes e;
    e.high = static_cast<int16_t>(_mm_cvtsi128_si32(high));
    e.lowest = static_cast<int16_t>(_mm_cvtsi128_si32(lowest));
    return e;
#elif defined(__ARM_NEON) && defined(__aarch64__)
    const int16x8_t secondLast = vld1q_s16(samples + (count >= 2 * kLanes ? count - 2 * kLanes : 0));
    const int16x8_t last = vld1q_s16(samples + count - kLanes);
    int16x8_t high = vmaxq_s16(secondLast, last);
    int16x8_t lowest = vminq_s16(secondLast, last);
    for (uint64_t i = 0; i + 2 * kLanes <= count; i += 2 * kLanes) {
        const int16x8_t a = vld1q_s16(samples + i);
        const int16x8_t b = vld1q_s16(samples + i + kLanes);
        high = vmaxq_s16(high, vmaxq_s16(a, b));
        lowest = vminq_s16(lowest, vminq_s16(a, b));
    }
    SampleExtremes e;
    e.high = vmaxvq_s16(high);
    e.lowest = vminvq_s16(lowest);
    return e;
#else
    return SampleExtremesReference(samples, count);
#endif
}

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_SAMPLE_EXTREMES_H
