#include "float_to_s16.h"

#include "sample_decode.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vemo_platform {
namespace {

constexpr FloatToS16Form Plain = ConvertToS16<DecodeFloat, 4>;

#if defined(__x86_64__)
// Per vector: NaN lanes zeroed (an ordered self-comparison is false only
// for NaN), the top clamped, then converted in the default rounding mode
// (to nearest, ties to even, as lrintf) and packed with saturation, which
// takes care of the bottom: a float below the 32-bit range converts to
// INT32_MIN, which saturates to -32768 as it should.
void Sse2(uint8_t *out, const uint8_t *in, uint32_t count)
{
    const __m128 scale = _mm_set1_ps(32768.0f);
    const __m128 top = _mm_set1_ps(32767.0f);
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128 a = _mm_mul_ps(_mm_loadu_ps(reinterpret_cast<const float *>(in + size_t{i} * 4)), scale);
        __m128 b = _mm_mul_ps(_mm_loadu_ps(reinterpret_cast<const float *>(in + size_t{i} * 4 + 16)), scale);
        a = _mm_min_ps(_mm_and_ps(a, _mm_cmpord_ps(a, a)), top);
        b = _mm_min_ps(_mm_and_ps(b, _mm_cmpord_ps(b, b)), top);
        const __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + size_t{i} * 2), packed);
    }
    Plain(out + size_t{i} * 2, in + size_t{i} * 4, count - i);
}

__attribute__((target("avx2"))) void Avx2(uint8_t *out, const uint8_t *in, uint32_t count)
{
    const __m256 scale = _mm256_set1_ps(32768.0f);
    const __m256 top = _mm256_set1_ps(32767.0f);
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m256 a = _mm256_mul_ps(_mm256_loadu_ps(reinterpret_cast<const float *>(in + size_t{i} * 4)), scale);
        __m256 b = _mm256_mul_ps(_mm256_loadu_ps(reinterpret_cast<const float *>(in + size_t{i} * 4 + 32)), scale);
        a = _mm256_min_ps(_mm256_and_ps(a, _mm256_cmp_ps(a, a, _CMP_ORD_Q)), top);
        b = _mm256_min_ps(_mm256_and_ps(b, _mm256_cmp_ps(b, b, _CMP_ORD_Q)), top);
        // The pack works within 128-bit lanes: put its quarters back in order.
        const __m256i packed = _mm256_packs_epi32(_mm256_cvtps_epi32(a), _mm256_cvtps_epi32(b));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + size_t{i} * 2),
                            _mm256_permute4x64_epi64(packed, 0xD8));
    }
    Sse2(out + size_t{i} * 2, in + size_t{i} * 4, count - i);
}
#endif

} // namespace

FloatToS16Forms FloatToS16FormsHere()
{
#if defined(__x86_64__)
    return FloatToS16Forms{Plain, Sse2, __builtin_cpu_supports("avx2") ? Avx2 : nullptr};
#else
    return FloatToS16Forms{Plain, nullptr, nullptr};
#endif
}

void ConvertFloatToS16(uint8_t *out, const uint8_t *in, uint32_t count)
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) {
        Avx2(out, in, count);
        return;
    }
    Sse2(out, in, count);
#else
    Plain(out, in, count);
#endif
}

} // namespace vemo_platform
