// Row kernels on 24-bit rows (blue, green, red bytes per pixel): the effects' byte loops, sharpen,
// and the conversions to and from 32-bit pixels. Plain loops that the compiler vectorises are built
// for the baseline and for AVX2; the explicit vector forms give the generic loop's bits.
#include "core/grey.h"
#include "core/kernels.h"
#include "core/round.h"

#include <algorithm>
#include <array>
#include <immintrin.h>

namespace kv {

namespace {

inline std::uint8_t* Out(const RowArgs& a) {
    return static_cast<std::uint8_t*>(a.out);
}
inline const std::uint8_t* In(const RowArgs& a, int k) {
    return static_cast<const std::uint8_t*>(a.in[k]);
}

// ---- Invert, emboss, blur -----------------------------------------------------------------------

KV_INLINE void InvertLoop(std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        p[i] = std::uint8_t(255 - p[i]);
}
KV_INLINE void InvertBody(const RowArgs& a) {
    InvertLoop(Out(a), 3 * a.n);
}
KV_PLAIN_LOOP(Invert, InvertBody)

KV_INLINE void EmbossLoop(std::uint8_t* __restrict cur, const std::uint8_t* __restrict next, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        cur[i] = std::uint8_t((cur[i] + 255 - next[i + 9]) >> 1);
}
KV_INLINE void EmbossBody(const RowArgs& a) {
    EmbossLoop(Out(a), In(a, 0), 3 * a.n);
}
KV_PLAIN_LOOP(Emboss, EmbossBody)

// The upper and lower rows are other rows than the output: nothing read is written.
KV_INLINE void BlurLoop(std::uint8_t* __restrict out, const std::uint8_t* __restrict up,
                        const std::uint8_t* __restrict lo, std::size_t n, std::size_t off) {
    // The left neighbours are read through their own row pointers: an index below zero would wrap.
    const std::uint8_t* __restrict upl = up - off;
    const std::uint8_t* __restrict lol = lo - off;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = std::uint8_t(Mean4(unsigned(upl[i]) + lol[i] + up[i + off] + lo[i + off]));
}
KV_INLINE void BlurBody(const RowArgs& a) {
    BlurLoop(Out(a), In(a, 0), In(a, 1), 3 * a.n, 3 * std::size_t(a.p[0]));
}
KV_PLAIN_LOOP(Blur, BlurBody)

// ---- Greyscale ----------------------------------------------------------------------------------

KV_INLINE void GreyLoop(std::uint8_t* p, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i) {
        const auto v = std::uint8_t(GreyLevel(p[3 * i + 2], p[3 * i + 1], p[3 * i]));
        p[3 * i] = v;
        p[3 * i + 1] = v;
        p[3 * i + 2] = v;
    }
}

// Two groups of four 3-byte pixels, one in each 128-bit half: each group is spread to 32-bit lanes,
// takes the multiply-add grey of core/grey.h, and its twelve grey bytes are packed back.
KV_AVX2 inline __m256i GreyGroups(__m256i raw) {
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1,
                                            3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i gather = _mm256_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1, 0, 0, 0, 4,
                                            4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1);
    const __m256i c = _mm256_shuffle_epi8(raw, spread);
    return _mm256_shuffle_epi8(GreyLevels32(c), gather);
}

// Sixteen 3-byte pixels (48 bytes) per step, read as three vectors before anything is stored.
KV_AVX2 void GreyAVX2(const RowArgs& args) {
    std::uint8_t* p = Out(args);
    const std::size_t pixels = args.n;
    std::size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        __m128i* a = reinterpret_cast<__m128i*>(p + 3 * i);
        PrefetchAhead(a, kPrefetchAhead);
        const __m128i l0 = _mm_loadu_si128(a), l1 = _mm_loadu_si128(a + 1), l2 = _mm_loadu_si128(a + 2);
        const __m256i g01 = GreyGroups(_mm256_set_m128i(_mm_alignr_epi8(l1, l0, 12), l0));
        const __m256i g23 = GreyGroups(_mm256_set_m128i(_mm_srli_si128(l2, 4), _mm_alignr_epi8(l2, l1, 8)));
        const __m128i g0 = _mm256_castsi256_si128(g01), g1 = _mm256_extracti128_si256(g01, 1);
        const __m128i g2 = _mm256_castsi256_si128(g23), g3 = _mm256_extracti128_si256(g23, 1);
        _mm_storeu_si128(a, _mm_or_si128(g0, _mm_slli_si128(g1, 12)));
        _mm_storeu_si128(a + 1, _mm_or_si128(_mm_srli_si128(g1, 4), _mm_slli_si128(g2, 8)));
        _mm_storeu_si128(a + 2, _mm_or_si128(_mm_srli_si128(g2, 8), _mm_slli_si128(g3, 4)));
    }
    GreyLoop(p + 3 * i, pixels - i);
}

void GreyGeneric(const RowArgs& a) {
    GreyLoop(Out(a), a.n);
}

// ---- Tint ---------------------------------------------------------------------------------------

void TintLoop(std::uint8_t* p, std::size_t pixels, const TColor32* table) {
    for (std::size_t i = 0; i < pixels; ++i, p += 3) {
        const TColor32 t = table[std::size_t(p[0] + p[1] + p[2])];
        p[0] = std::uint8_t(t);
        p[1] = std::uint8_t(t >> 8);
        p[2] = std::uint8_t(t >> 16);
    }
}

// Two groups of four 3-byte pixels, one per 128-bit half: spread to 32-bit lanes, sum, gather the
// packed blue-green-red of the table, and pack the twelve bytes of each half back.
KV_AVX2 inline __m256i TintGroups(__m256i raw, const int* t) {
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1,
                                            3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4,
                                          5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i byte = _mm256_set1_epi32(255);
    const __m256i c = _mm256_shuffle_epi8(raw, spread);
    const __m256i s = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_and_si256(c, byte), _mm256_and_si256(_mm256_srli_epi32(c, 8), byte)),
        _mm256_srli_epi32(c, 16));
    return _mm256_shuffle_epi8(_mm256_i32gather_epi32(t, s, 4), pack);
}

// Sixteen 3-byte pixels per step, read as three vectors before anything is stored.
KV_AVX2 std::size_t TintBytesAVX2(std::uint8_t* p, std::size_t pixels, const TColor32* table) {
    const int* t = reinterpret_cast<const int*>(table);
    std::size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        __m128i* a = reinterpret_cast<__m128i*>(p + 3 * i);
        PrefetchAhead(a, kPrefetchAhead);
        const __m128i l0 = _mm_loadu_si128(a), l1 = _mm_loadu_si128(a + 1), l2 = _mm_loadu_si128(a + 2);
        const __m256i g01 = TintGroups(_mm256_set_m128i(_mm_alignr_epi8(l1, l0, 12), l0), t);
        const __m256i g23 =
            TintGroups(_mm256_set_m128i(_mm_srli_si128(l2, 4), _mm_alignr_epi8(l2, l1, 8)), t);
        const __m128i g0 = _mm256_castsi256_si128(g01), g1 = _mm256_extracti128_si256(g01, 1);
        const __m128i g2 = _mm256_castsi256_si128(g23), g3 = _mm256_extracti128_si256(g23, 1);
        _mm_storeu_si128(a, _mm_or_si128(g0, _mm_slli_si128(g1, 12)));
        _mm_storeu_si128(a + 1, _mm_or_si128(_mm_srli_si128(g1, 4), _mm_slli_si128(g2, 8)));
        _mm_storeu_si128(a + 2, _mm_or_si128(_mm_srli_si128(g2, 8), _mm_slli_si128(g3, 4)));
    }
    return i;
}

void TintGeneric(const RowArgs& a) {
    std::array<TColor32, 766> table;
    TintTable(a.p[0], a.p[1], a.p[2], 0, table.data());
    TintLoop(Out(a), a.n, table.data());
}
void TintAVX2(const RowArgs& a) {
    std::array<TColor32, 766> table;
    TintTable(a.p[0], a.p[1], a.p[2], 0, table.data());
    const std::size_t done = TintBytesAVX2(Out(a), a.n, table.data());
    TintLoop(Out(a) + 3 * done, a.n - done, table.data());
}

// ---- Posterize ----------------------------------------------------------------------------------

// a * Round(v / a) limited to 255.
std::array<std::uint8_t, 256> PosterizeTable(int a) {
    std::array<std::uint8_t, 256> table;
    for (int v = 0; v < 256; ++v)
        table[std::size_t(v)] = std::uint8_t(std::min<long long>(255, a * RoundRatio(v, a)));
    return table;
}

void TableBytes(const std::uint8_t* s, std::uint8_t* d, std::size_t n, const std::uint8_t* __restrict t) {
    for (std::size_t i = 0; i < n; ++i)
        d[i] = t[s[i]];
}

void PosterizeGeneric(const RowArgs& a) {
    const auto table = PosterizeTable(a.p[0]);
    TableBytes(In(a, 0), Out(a), 3 * a.n, table.data());
}

// Sixteen bytes at a time: q = v div a is (v * magic) >> 16 for every byte v (where that holds),
// then one more when the remainder passes half of a, or is exactly half with q odd; the pack
// limits to 255. Where no 16-bit multiplier divides every byte exactly, the table does it.
void PosterizeSSE2(const RowArgs& args) {
    const int a = args.p[0];
    const auto table = PosterizeTable(a);
    const int magic = a >= 2 ? 65536 / a + 1 : 0;
    bool exact = a >= 2 && a <= 255;
    for (int v = 0; exact && v < 256; ++v)
        exact = (v * magic) >> 16 == v / a;
    const std::uint8_t* s = In(args, 0);
    std::uint8_t* d = Out(args);
    const std::size_t n = 3 * args.n;
    std::size_t i = 0;
    if (exact) {
        const __m128i z = _mm_setzero_si128(), vm = _mm_set1_epi16(short(magic)),
                      va = _mm_set1_epi16(short(a)), one = _mm_set1_epi16(1);
        auto half = [&](__m128i v) {
            const __m128i q = _mm_mulhi_epu16(v, vm);
            const __m128i r2 = _mm_slli_epi16(_mm_sub_epi16(v, _mm_mullo_epi16(q, va)), 1);
            const __m128i up = _mm_or_si128(
                _mm_cmpgt_epi16(r2, va),
                _mm_and_si128(_mm_cmpeq_epi16(r2, va), _mm_cmpeq_epi16(_mm_and_si128(q, one), one)));
            return _mm_mullo_epi16(_mm_sub_epi16(q, up), va);
        };
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                             _mm_packus_epi16(half(_mm_unpacklo_epi8(v, z)), half(_mm_unpackhi_epi8(v, z))));
        }
    }
    TableBytes(s + i, d + i, n - i, table.data());
}

// ---- Sharpen ------------------------------------------------------------------------------------

// Products stay below 2^31 for the amounts of 1 < alpha < 6, so 32-bit lanes hold them.
KV_INLINE void SharpenLoop(const std::uint8_t* __restrict up, const std::uint8_t* __restrict cur,
                           const std::uint8_t* __restrict lo, std::uint8_t* __restrict out, std::size_t n,
                           int A, int B) {
    const std::uint8_t* __restrict left = cur - 3;
    for (std::size_t i = 0; i < n; ++i) {
        const int c = cur[i];
        const int s = up[i] + left[i] + c + cur[i + 3] + lo[i];
        const int v = ((c * A + 32767) >> 16) - ((s * B + 32767) >> 16);
        out[i] = std::uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}
KV_INLINE void SharpenBody(const RowArgs& a) {
    SharpenLoop(In(a, 0), In(a, 1), In(a, 2), Out(a), 3 * a.n, a.p[0], a.p[1]);
}
KV_PLAIN_LOOP(Sharpen, SharpenBody)

// ---- 24-bit and 32-bit rows ---------------------------------------------------------------------

KV_INLINE void To24Loop(const TColor32* __restrict s, std::uint8_t* __restrict d, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const TColor32 c = s[i];
        d[3 * i] = std::uint8_t(c);
        d[3 * i + 1] = std::uint8_t(c >> 8);
        d[3 * i + 2] = std::uint8_t(c >> 16);
    }
}
KV_INLINE void To24Body(const RowArgs& a) {
    To24Loop(static_cast<const TColor32*>(a.in[0]), Out(a), a.n);
}
KV_PLAIN_LOOP(To24, To24Body)

KV_INLINE void From24Loop(const std::uint8_t* __restrict s, TColor32* __restrict d, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        d[i] =
            0xFF000000u | (TColor32(s[3 * i + 2]) << 16) | (TColor32(s[3 * i + 1]) << 8) | TColor32(s[3 * i]);
}
KV_INLINE void From24Body(const RowArgs& a) {
    From24Loop(In(a, 0), static_cast<TColor32*>(a.out), a.n);
}
KV_PLAIN_LOOP(From24, From24Body)

// The alpha row may be the output row itself.
KV_INLINE void From24AlphaLoop(const std::uint8_t* __restrict s, TColor32* d, const TColor32* alpha,
                               std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        d[i] = (alpha[i] & 0xFF000000u) | (TColor32(s[3 * i + 2]) << 16) | (TColor32(s[3 * i + 1]) << 8) |
               TColor32(s[3 * i]);
}
KV_INLINE void From24AlphaBody(const RowArgs& a) {
    From24AlphaLoop(In(a, 0), static_cast<TColor32*>(a.out), static_cast<const TColor32*>(a.in[1]), a.n);
}
KV_PLAIN_LOOP(From24Alpha, From24AlphaBody)

} // namespace

namespace kernels {
void RegisterByteRows(std::vector<FastPath>& t) {
    using L = SimdLevel;
    const RowLayout inPlace{.outBytes = 3}, apart{.inBytes = {3}, .outBytes = 3};
    const RowLayout emboss{.inBytes = {3}, .outBytes = 3, .after = 3};
    const RowLayout blur{.inBytes = {3, 3}, .outBytes = 3, .marginParam = 0};
    const RowLayout sharpen{.inBytes = {3, 3, 3}, .outBytes = 3, .before = 1, .after = 1};
    const RowLayout to24{.inBytes = {4}, .outBytes = 3}, from24{.inBytes = {3}, .outBytes = 4};
    const RowLayout from24Alpha{.inBytes = {3, 4}, .outBytes = 4};
    const ParamRange channel{0, 255}, step{1, 400}, offset{1, 9};
    // Sharpen's fixed-point amounts for 1 < alpha < 6: A = alpha * 65536, B = (alpha - 1) / 5 * 65536.
    const ParamRange sharpenA{65537, 393215}, sharpenB{0, 65536};
    t.push_back({"InvertBytes", L::Generic, InvertGeneric, inPlace, {}});
    t.push_back({"InvertBytes", L::AVX2, InvertAVX2, inPlace, {}});
    t.push_back({"EmbossRow", L::Generic, EmbossGeneric, emboss, {}});
    t.push_back({"EmbossRow", L::AVX2, EmbossAVX2, emboss, {}});
    t.push_back({"BlurSpan", L::Generic, BlurGeneric, blur, {offset}});
    t.push_back({"BlurSpan", L::AVX2, BlurAVX2, blur, {offset}});
    t.push_back({"GreyBytes", L::Generic, GreyGeneric, inPlace, {}});
    t.push_back({"GreyBytes", L::AVX2, GreyAVX2, inPlace, {}});
    t.push_back({"TintBytes", L::Generic, TintGeneric, inPlace, {channel, channel, channel}});
    t.push_back({"TintBytes", L::AVX2, TintAVX2, inPlace, {channel, channel, channel}});
    t.push_back({"PosterizeBytes", L::Generic, PosterizeGeneric, apart, {step}});
    t.push_back({"PosterizeBytes", L::SSE2, PosterizeSSE2, apart, {step}});
    t.push_back({"SharpenRow", L::Generic, SharpenGeneric, sharpen, {sharpenA, sharpenB}});
    t.push_back({"SharpenRow", L::AVX2, SharpenAVX2, sharpen, {sharpenA, sharpenB}});
    t.push_back({"RowTo24", L::Generic, To24Generic, to24, {}});
    t.push_back({"RowTo24", L::AVX2, To24AVX2, to24, {}});
    t.push_back({"RowFrom24", L::Generic, From24Generic, from24, {}});
    t.push_back({"RowFrom24", L::AVX2, From24AVX2, from24, {}});
    t.push_back({"RowFrom24Alpha", L::Generic, From24AlphaGeneric, from24Alpha, {}});
    t.push_back({"RowFrom24Alpha", L::AVX2, From24AlphaAVX2, from24Alpha, {}});
}
} // namespace kernels

} // namespace kv
