// Whole-bitmap filters and the shared channel helpers Brighten and Contrast.
#include "core/bitmap32.h"
#include "core/blend.h"
#include "core/error.h"
#include "core/fastpaths.h"
#include "core/parallel.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <immintrin.h>

namespace kv {

namespace {

enum class PixelOp { Gray, IntensityAlpha, AlphaGray, Invert };

inline TColor32 ApplyOp(PixelOp op, TColor32 s, TColor32 d) {
    switch (op) {
    case PixelOp::Gray:
        return Gray32(Intensity(s), 255);
    case PixelOp::IntensityAlpha:
        return SetAlpha(d, Intensity(s));
    case PixelOp::AlphaGray:
        return Gray32(AlphaComponent(s), 255);
    case PixelOp::Invert:
        break;
    }
    return s ^ 0x00FFFFFFu;
}

// One loop per operation, so that each is vectorised on its own. Separate bitmaps never overlap.
#define KV_ROW_LOOP(OP, S)                                                                                   \
    case PixelOp::OP:                                                                                        \
        for (std::size_t i = 0; i < n; ++i)                                                                  \
            d[i] = ApplyOp(PixelOp::OP, S[i], d[i]);                                                         \
        break;

KV_CLONES void RowApart(PixelOp op, const TColor32* __restrict s, TColor32* __restrict d, std::size_t n) {
    switch (op) {
        KV_ROW_LOOP(Gray, s)
        KV_ROW_LOOP(IntensityAlpha, s)
        KV_ROW_LOOP(AlphaGray, s)
        KV_ROW_LOOP(Invert, s)
    }
}

KV_CLONES void RowInPlace(PixelOp op, TColor32* d, std::size_t n) {
    switch (op) {
        KV_ROW_LOOP(Gray, d)
        KV_ROW_LOOP(IntensityAlpha, d)
        KV_ROW_LOOP(AlphaGray, d)
        KV_ROW_LOOP(Invert, d)
    }
}
#undef KV_ROW_LOOP

// Checks the arguments, gives dst the source's size and applies op to every pixel. dst keeps its
// pixels when the size already matches (intensity to alpha keeps the destination's colours).
void MapPixels(TBitmap32* dst, const TBitmap32* src, PixelOp op) {
    if (!src) throw Error("The source is nil");
    if (!dst) throw Error("Destination is nil");
    if (dst != src &&
        (dst->Width() != src->Width() || dst->Height() != src->Height() || dst->Empty() != src->Empty()))
        dst->SetSize(src->Width(), src->Height());
    if (src->Empty()) return;
    const TColor32* s = src->Bits();
    TColor32* d = dst->Bits();
    const std::size_t w = std::size_t(src->Width());
    ParallelRows(
        src->Height(), w,
        [&](int b, int e) {
            const std::size_t from = std::size_t(b) * w, n = std::size_t(e - b) * w;
            if (s == d)
                RowInPlace(op, d + from, n);
            else
                RowApart(op, s + from, d + from, n);
        },
        kParallelPixels);
    dst->Changed();
}

// ---- Brighten and Contrast ----------------------------------------------------------------------
// The reference is a byte table per amount. The vector kernels give the same bits for |a| <= 255:
// with u <= 65535, u div 255 = (u * 0x8081) >> 23, and (x * a) div 255 = sign(a) * (x * |a| div 255)
// for x >= 0. The products (v * 255, |127 - v| * 255) stay below 65536, so 16-bit lanes hold them,
// and the final pack limits to 0..255 like the clamp. Alpha bytes are put back unchanged.

using ChannelTable = std::array<std::uint8_t, 256>;

void TableRow(TColor32* p, std::size_t n, const ChannelTable& t) {
    for (std::size_t i = 0; i < n; ++i) {
        const TColor32 c = p[i];
        p[i] = (c & 0xFF000000u) | (TColor32(t[(c >> 16) & 255]) << 16) | (TColor32(t[(c >> 8) & 255]) << 8) |
               TColor32(t[c & 255]);
    }
}

template <bool IsContrast> inline __m128i Channels4(__m128i v, __m128i amount, __m128i negative) {
    const __m128i z = _mm_setzero_si128(), k127 = _mm_set1_epi16(127), magic = _mm_set1_epi16(short(0x8081));
    __m128i x = v, up;
    if constexpr (IsContrast) {
        const __m128i d = _mm_sub_epi16(v, k127);
        x = _mm_max_epi16(d, _mm_sub_epi16(z, d));
        up = _mm_xor_si128(_mm_cmpgt_epi16(v, k127), negative); // v > 127 moves up unless a < 0
    } else {
        up = _mm_xor_si128(negative, _mm_set1_epi32(-1));
    }
    const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(x, amount), magic), 7);
    return _mm_or_si128(_mm_and_si128(up, _mm_add_epi16(v, q)), _mm_andnot_si128(up, _mm_sub_epi16(v, q)));
}

template <bool IsContrast> std::size_t RowSSE2(TColor32* p, std::size_t n, int a) {
    const __m128i z = _mm_setzero_si128(), amount = _mm_set1_epi16(short(std::abs(a)));
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u)), negative = a < 0 ? _mm_set1_epi32(-1) : z;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i r = _mm_packus_epi16(Channels4<IsContrast>(_mm_unpacklo_epi8(c, z), amount, negative),
                                           Channels4<IsContrast>(_mm_unpackhi_epi8(c, z), amount, negative));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i),
                         _mm_or_si128(_mm_and_si128(c, alpha), _mm_andnot_si128(alpha, r)));
    }
    return i;
}

template <bool IsContrast> KV_AVX2 inline __m256i Channels8(__m256i v, __m256i amount, __m256i negative) {
    const __m256i z = _mm256_setzero_si256(), k127 = _mm256_set1_epi16(127),
                  magic = _mm256_set1_epi16(short(0x8081));
    __m256i x = v, up;
    if constexpr (IsContrast) {
        const __m256i d = _mm256_sub_epi16(v, k127);
        x = _mm256_max_epi16(d, _mm256_sub_epi16(z, d));
        up = _mm256_xor_si256(_mm256_cmpgt_epi16(v, k127), negative);
    } else {
        up = _mm256_xor_si256(negative, _mm256_set1_epi32(-1));
    }
    const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(x, amount), magic), 7);
    return _mm256_blendv_epi8(_mm256_sub_epi16(v, q), _mm256_add_epi16(v, q), up);
}

template <bool IsContrast> KV_AVX2 std::size_t RowAVX2(TColor32* p, std::size_t n, int a) {
    const __m256i z = _mm256_setzero_si256(), amount = _mm256_set1_epi16(short(std::abs(a)));
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u)), negative = a < 0 ? _mm256_set1_epi32(-1) : z;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i r =
            _mm256_packus_epi16(Channels8<IsContrast>(_mm256_unpacklo_epi8(c, z), amount, negative),
                                Channels8<IsContrast>(_mm256_unpackhi_epi8(c, z), amount, negative));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), _mm256_blendv_epi8(r, c, alpha));
    }
    return i + RowSSE2<IsContrast>(p + i, n - i, a);
}

template <bool IsContrast> void ApplyChannels(TBitmap32& picture, const ChannelTable& t, int a) {
    TColor32* p = picture.Bits();
    const std::size_t w = std::size_t(picture.Width());
    // The vector kernels follow the level chosen for the blend rows (tests run each level).
    const BlendPath level = (a >= -255 && a <= 255) ? ActiveBlendPath() : BlendPath::Scalar;
    ParallelRows(
        picture.Height(), w,
        [&](int b, int e) {
            TColor32* row = p + std::size_t(b) * w;
            const std::size_t n = std::size_t(e - b) * w;
            std::size_t done = 0;
            if (level == BlendPath::AVX2)
                done = RowAVX2<IsContrast>(row, n, a);
            else if (level == BlendPath::SSE2)
                done = RowSSE2<IsContrast>(row, n, a);
            TableRow(row + done, n - done, t);
        },
        kParallelPixels);
    picture.Changed();
}

std::uint8_t ClampWide(long long v) {
    return std::uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

} // namespace

void ColorToGrayscale(TBitmap32* dst, const TBitmap32* src) {
    MapPixels(dst, src, PixelOp::Gray);
}
void IntensityToAlpha(TBitmap32* dst, const TBitmap32* src) {
    MapPixels(dst, src, PixelOp::IntensityAlpha);
}
void AlphaToGrayscale(TBitmap32* dst, const TBitmap32* src) {
    MapPixels(dst, src, PixelOp::AlphaGray);
}
void InvertRGB(TBitmap32* dst, const TBitmap32* src) {
    MapPixels(dst, src, PixelOp::Invert);
}

void Brighten(TBitmap32& picture, int a) {
    if (a == 0 || picture.Empty()) return;
    ChannelTable t;
    for (int v = 0; v < 256; ++v)
        t[v] = ClampWide(v + (long long)v * a / 255); // division truncates, like div
    // Below -255 every channel becomes 0, as it does at -255.
    ApplyChannels<false>(picture, t, a < -255 ? -255 : a);
}

void Contrast(TBitmap32& picture, int a) {
    if (a == 0 || picture.Empty()) return;
    ChannelTable t;
    for (int v = 0; v < 256; ++v) {
        const long long d = (long long)std::abs(127 - v) * a / 255; // truncates toward zero, also for a < 0
        t[v] = ClampWide(v > 127 ? v + d : v - d);
    }
    ApplyChannels<true>(picture, t, a);
}

} // namespace kv
