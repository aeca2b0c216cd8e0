#pragma once
// The greyscale level shared by the 24-bit effects and the 32-bit black-and-white adjustment:
// Round((30 R + 59 G + 11 B) / 100) with halves to even. For t <= 25500, t div 100 is
// (t * 5243) >> 19, plus one when the remainder is above 50, or exactly 50 with the quotient odd.
// The vector forms do the same in 16-bit lanes.
#include <cstdint>
#include <immintrin.h>

namespace kv {

inline unsigned GreyLevel(unsigned r, unsigned g, unsigned b) {
    const unsigned t = 30 * r + 59 * g + 11 * b;
    const unsigned q = (t * 5243u) >> 19, m = t - q * 100;
    return q + ((m > 50) | ((m == 50) & (q & 1)));
}

// Four B,G,R,x pixels to their grey levels in 16-bit lanes 0-3 (lanes 4-7 repeat them).
inline __m128i GreyLevels8(__m128i bgrx) {
    const __m128i z = _mm_setzero_si128(), weights = _mm_set_epi16(0, 30, 59, 11, 0, 30, 59, 11);
    const __m128i magic = _mm_set1_epi16(5243), hundred = _mm_set1_epi16(100), fifty = _mm_set1_epi16(50),
                  one = _mm_set1_epi16(1);
    // Per pixel (11 b + 59 g) and (30 r) as two 32-bit lanes, then their sums in the even lanes.
    __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(bgrx, z), weights);
    __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(bgrx, z), weights);
    lo = _mm_add_epi32(lo, _mm_srli_epi64(lo, 32));
    hi = _mm_add_epi32(hi, _mm_srli_epi64(hi, 32));
    const __m128i t32 = _mm_unpacklo_epi64(_mm_shuffle_epi32(lo, _MM_SHUFFLE(2, 0, 2, 0)),
                                           _mm_shuffle_epi32(hi, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i t = _mm_packs_epi32(t32, t32); // t <= 25500 fits a signed 16-bit lane
    const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(t, magic), 3);
    const __m128i m = _mm_sub_epi16(t, _mm_mullo_epi16(q, hundred));
    const __m128i up =
        _mm_or_si128(_mm_cmpgt_epi16(m, fifty),
                     _mm_and_si128(_mm_cmpeq_epi16(m, fifty), _mm_cmpeq_epi16(_mm_and_si128(q, one), one)));
    return _mm_sub_epi16(q, up);
}

// Eight B,G,R,x pixels to their grey levels, one per 32-bit lane (the upper 16 bits 0). Two
// multiply-adds give t = 30 R + 59 G + 11 B in each pixel's own lane, so no lane moves; then the
// division of GreyLevel in the lower 16 bits (t <= 25500; the upper halves are 0 and stay 0).
// Rounding up when m > 50, or m == 50 with q odd, is m + (q & 1) > 50.
__attribute__((target("avx2"))) inline __m256i GreyLevels32(__m256i bgrx) {
    const __m256i weights = _mm256_set1_epi32(0x001E3B0B); // bytes 11, 59, 30, 0
    const __m256i t = _mm256_madd_epi16(_mm256_maddubs_epi16(bgrx, weights), _mm256_set1_epi16(1));
    const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(t, _mm256_set1_epi16(5243)), 3);
    const __m256i m = _mm256_sub_epi16(t, _mm256_mullo_epi16(q, _mm256_set1_epi16(100)));
    const __m256i up = _mm256_cmpgt_epi16(_mm256_add_epi16(m, _mm256_and_si256(q, _mm256_set1_epi16(1))),
                                          _mm256_set1_epi16(50));
    return _mm256_sub_epi16(q, up);
}

} // namespace kv
