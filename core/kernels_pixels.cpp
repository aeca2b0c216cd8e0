// Row kernels on 32-bit pixels: the whole-bitmap filters, Brighten and Contrast, and the colour
// adjustments. Plain loops that the compiler vectorises are built for the baseline and for AVX2;
// the explicit vector forms give the generic loop's bits.
#include "core/grey.h"
#include "core/kernels.h"

#include <array>
#include <cstdlib>
#include <immintrin.h>

namespace kv {

namespace {

// ---- Per-pixel maps of the filters --------------------------------------------------------------

KV_INLINE TColor32 ApplyMap(PixelMap op, TColor32 s, TColor32 d) {
    // s is the source pixel and d the destination pixel it lands on. Only IntensityAlpha reads d:
    // it keeps d's colour and sets d's alpha to s's intensity. Gray and AlphaGray both give an
    // opaque grey, from s's intensity or from s's alpha respectively.
    switch (op) {
    case PixelMap::Gray:
        return Gray32(Intensity(s), 255);
    case PixelMap::IntensityAlpha:
        return SetAlpha(d, Intensity(s));
    case PixelMap::AlphaGray:
        return Gray32(AlphaComponent(s), 255);
    case PixelMap::Invert:
        break;
    }
    // Invert arrives here through the break, as does any value outside the enum. XOR with
    // 0x00FFFFFF gives 255 - v for blue, green and red and leaves alpha alone, e.g. 0x80102030
    // becomes 0x80EFDFCF.
    return s ^ 0x00FFFFFFu;
}

// One loop per map, so that each is vectorised on its own. Separate rows never overlap.
#define KV_MAP_LOOP(OP, S)                                                                                   \
    case PixelMap::OP:                                                                                       \
        for (std::size_t i = 0; i < n; ++i)                                                                  \
            d[i] = ApplyMap(PixelMap::OP, S[i], d[i]);                                                       \
        break;

// The switch sits outside the loop, so each map gets its own loop body. The __restrict on s and d
// holds because the source and destination rows are distinct.
KV_INLINE void MapApart(PixelMap op, const TColor32* __restrict s, TColor32* __restrict d, std::size_t n) {
    switch (op) {
        KV_MAP_LOOP(Gray, s)
        KV_MAP_LOOP(IntensityAlpha, s)
        KV_MAP_LOOP(AlphaGray, s)
        KV_MAP_LOOP(Invert, s)
    }
}

// Passes d as the source too, so every pixel is read as both s and d. That is why there is no
// __restrict here.
KV_INLINE void MapInPlace(PixelMap op, TColor32* d, std::size_t n) {
    switch (op) {
        KV_MAP_LOOP(Gray, d)
        KV_MAP_LOOP(IntensityAlpha, d)
        KV_MAP_LOOP(AlphaGray, d)
        KV_MAP_LOOP(Invert, d)
    }
}
#undef KV_MAP_LOOP

// p[0] is cast straight to PixelMap; the registration below limits it to 0..3.
KV_INLINE void MapApartRow(const RowArgs& a) {
    MapApart(PixelMap(a.p[0]), static_cast<const TColor32*>(a.in[0]), static_cast<TColor32*>(a.out), a.n);
}
KV_INLINE void MapInPlaceRow(const RowArgs& a) {
    MapInPlace(PixelMap(a.p[0]), static_cast<TColor32*>(a.out), a.n);
}
// Builds the MapApartGeneric and MapApartAVX2 entries registered below from the same row body; the
// next line does the same for the in-place form.
KV_PLAIN_LOOP(MapApart, MapApartRow)
KV_PLAIN_LOOP(MapInPlace, MapInPlaceRow)

// ---- Brighten and Contrast ----------------------------------------------------------------------
// The reference is a byte table per amount. The vector kernels give the same bits for |a| <= 255:
// with u <= 65535, u div 255 = (u * 0x8081) >> 23, and (x * a) div 255 = sign(a) * (x * |a| div 255)
// for x >= 0. The products (v * 255, |127 - v| * 255) stay below 65536, so 16-bit lanes hold them,
// and the final pack limits to 0..255 like the clamp. Alpha bytes are put back unchanged.

inline std::uint8_t ClampWide(long long v) {
    // Takes long long so that the amount products in Channel cannot overflow before the clamp.
    return std::uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The reference value of one channel. Contrast moves v away from 127 by |127 - v| * a / 255: v =
// 200, a = 100 gives 73 * 100 / 255 = 28, so 228. Brighten adds v * a / 255: v = 200, a = 100
// gives 278, clamped to 255; a = -100 gives 122.
template <bool IsContrast> std::uint8_t Channel(int v, int a) {
    if constexpr (IsContrast) {
        // With a limited to -255..255, |d| never exceeds |127 - v|, so a negative amount pulls v
        // toward 127 without crossing it. v = 127 never moves.
        const long long d = (long long)std::abs(127 - v) * a / 255; // truncates toward zero, also for a < 0
        return ClampWide(v > 127 ? v + d : v - d);
    } else {
        return ClampWide(v + (long long)v * a / 255); // division truncates, like div
    }
}

// Maps red, green and blue through their own 256-entry tables and copies the alpha byte unchanged.
inline void TableRow(TColor32* p, std::size_t n, const std::uint8_t* tr, const std::uint8_t* tg,
                     const std::uint8_t* tb) {
    for (std::size_t i = 0; i < n; ++i) {
        const TColor32 c = p[i];
        p[i] = (c & 0xFF000000u) | (TColor32(tr[(c >> 16) & 255]) << 16) |
               (TColor32(tg[(c >> 8) & 255]) << 8) | TColor32(tb[c & 255]);
    }
}

// Builds one table per row call and uses it for all three channels, since Brighten and Contrast
// treat red, green and blue alike.
template <bool IsContrast> void ChannelsGeneric(const RowArgs& a) {
    std::array<std::uint8_t, 256> t;
    for (int v = 0; v < 256; ++v)
        t[std::size_t(v)] = Channel<IsContrast>(v, a.p[0]);
    TableRow(static_cast<TColor32*>(a.out), a.n, t.data(), t.data(), t.data());
}

// The last few pixels of the vector forms.
template <bool IsContrast> void ChannelsTail(TColor32* p, std::size_t n, int a) {
    // Computes each channel through Channel directly rather than through a table, because only the
    // pixels left over from the vector loop pass through here.
    for (std::size_t i = 0; i < n; ++i) {
        const TColor32 c = p[i];
        p[i] = (c & 0xFF000000u) | TColor32(Channel<IsContrast>(int((c >> 16) & 255), a)) << 16 |
               TColor32(Channel<IsContrast>(int((c >> 8) & 255), a)) << 8 |
               TColor32(Channel<IsContrast>(int(c & 255), a));
    }
}

// Works on eight 16-bit lanes, the four bytes of each of two pixels, alpha included; the caller
// puts alpha back afterwards. x is v for Brighten and |v - 127| for Contrast. The result is v + q
// or v - q with q = (x * |a|) div 255.
template <bool IsContrast> inline __m128i Channels4(__m128i v, __m128i amount, __m128i negative) {
    const __m128i z = _mm_setzero_si128(), k127 = _mm_set1_epi16(127), magic = _mm_set1_epi16(short(0x8081));
    __m128i x = v, up;
    if constexpr (IsContrast) {
        const __m128i d = _mm_sub_epi16(v, k127);
        x = _mm_max_epi16(d, _mm_sub_epi16(z, d));
        up = _mm_xor_si128(_mm_cmpgt_epi16(v, k127), negative); // v > 127 moves up unless a < 0
    } else {
        // Brighten adds q unless the amount is negative.
        up = _mm_xor_si128(negative, _mm_set1_epi32(-1));
    }
    // Worked number: x = 200, |a| = 100 gives 20000, and 20000 * 0x8081 >> 16 = 10039. Then >> 7
    // gives 78, the same as 20000 div 255.
    const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(x, amount), magic), 7);
    // A signed lane can fall below 0 (as low as -255) or rise above 255 (up to 510). The caller's
    // unsigned pack saturates these to 0..255, like ClampWide.
    return _mm_or_si128(_mm_and_si128(up, _mm_add_epi16(v, q)), _mm_andnot_si128(up, _mm_sub_epi16(v, q)));
}

// Handles four pixels per step and returns how many it did; the caller finishes the rest with
// ChannelsTail.
template <bool IsContrast> std::size_t ChannelsSSE2Body(TColor32* p, std::size_t n, int a) {
    const __m128i z = _mm_setzero_si128(), amount = _mm_set1_epi16(short(std::abs(a)));
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u)), negative = a < 0 ? _mm_set1_epi32(-1) : z;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i r = _mm_packus_epi16(Channels4<IsContrast>(_mm_unpacklo_epi8(c, z), amount, negative),
                                           Channels4<IsContrast>(_mm_unpackhi_epi8(c, z), amount, negative));
        // The alpha byte is taken from the loaded pixels, because Channels4 also changed the alpha
        // lanes.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i),
                         _mm_or_si128(_mm_and_si128(c, alpha), _mm_andnot_si128(alpha, r)));
    }
    return i;
}

// Channels4 in 256-bit lanes. up is all ones or all zeros per 16-bit lane, so blendv's byte-wise
// choice picks whole lanes.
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

// The AVX2 unpack and pack both work within each 128-bit half, so the eight pixels come back in
// their own order.
template <bool IsContrast> KV_AVX2 std::size_t ChannelsAVX2Body(TColor32* p, std::size_t n, int a) {
    const __m256i z = _mm256_setzero_si256(), amount = _mm256_set1_epi16(short(std::abs(a)));
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u)), negative = a < 0 ? _mm256_set1_epi32(-1) : z;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i r =
            _mm256_packus_epi16(Channels8<IsContrast>(_mm256_unpacklo_epi8(c, z), amount, negative),
                                Channels8<IsContrast>(_mm256_unpackhi_epi8(c, z), amount, negative));
        // blendv takes c's byte wherever the mask's top bit is set, so only the alpha bytes keep
        // their loaded value.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), _mm256_blendv_epi8(r, c, alpha));
    }
    // A remaining group of four runs through the SSE2 body. The returned total counts both loops,
    // so the caller's tail covers only 0..3 pixels.
    return i + ChannelsSSE2Body<IsContrast>(p + i, n - i, a);
}

template <bool IsContrast> void ChannelsSSE2(const RowArgs& a) {
    auto* p = static_cast<TColor32*>(a.out);
    const std::size_t done = ChannelsSSE2Body<IsContrast>(p, a.n, a.p[0]);
    ChannelsTail<IsContrast>(p + done, a.n - done, a.p[0]);
}
template <bool IsContrast> void ChannelsAVX2(const RowArgs& a) {
    auto* p = static_cast<TColor32*>(a.out);
    const std::size_t done = ChannelsAVX2Body<IsContrast>(p, a.n, a.p[0]);
    ChannelsTail<IsContrast>(p + done, a.n - done, a.p[0]);
}

// ---- Black and white ----------------------------------------------------------------------------

// One pixel's grey level (core/grey.h); the vector rows below give the same bits.
inline TColor32 GreyPixel(TColor32 c, TColor32 alphaKeep, TColor32 alphaSet) {
    // Multiplying by 0x010101 copies the level into the blue, green and red bytes, e.g. 0x5A
    // becomes 0x5A5A5A.
    const unsigned g = GreyLevel((c >> 16) & 255, (c >> 8) & 255, c & 255);
    return (c & alphaKeep) | alphaSet | (g * 0x010101u);
}

// Keep alpha: the pixel's alpha stays; otherwise it becomes 255.
inline TColor32 AlphaKeep(int keep) {
    // AlphaKeep and AlphaSet are complementary. keep = 1 gives the mask 0xFF000000 and nothing to
    // set. keep = 0 clears alpha through the mask and sets 0xFF000000.
    return keep ? 0xFF000000u : 0u;
}
inline TColor32 AlphaSet(int keep) {
    return keep ? 0u : 0xFF000000u;
}

void GreyGeneric(const RowArgs& a) {
    auto* p = static_cast<TColor32*>(a.out);
    const TColor32 keep = AlphaKeep(a.p[0]), set = AlphaSet(a.p[0]);
    for (std::size_t i = 0; i < a.n; ++i)
        p[i] = GreyPixel(p[i], keep, set);
}

// Four pixels per step; the levels from GreyLevels8 are widened to 32-bit lanes with zeros and
// copied into three bytes by shifts. It finishes its own tail, so GreyAVX2 can hand it any
// leftover count.
void GreyRowSSE2(TColor32* p, std::size_t n, TColor32 alphaKeep, TColor32 alphaSet) {
    const __m128i z = _mm_setzero_si128();
    const __m128i keep = _mm_set1_epi32(int(alphaKeep)), set = _mm_set1_epi32(int(alphaSet));
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i g = _mm_unpacklo_epi16(GreyLevels8(c), z);
        const __m128i rgb = _mm_or_si128(_mm_or_si128(g, _mm_slli_epi32(g, 8)), _mm_slli_epi32(g, 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i),
                         _mm_or_si128(_mm_or_si128(_mm_and_si128(c, keep), set), rgb));
    }
    for (; i < n; ++i)
        p[i] = GreyPixel(p[i], alphaKeep, alphaSet);
}

// Eight pixels at a time, each in its own 32-bit lane from load to store (no shuffles).
KV_AVX2 std::size_t GreyRowAVX2(TColor32* p, std::size_t n, TColor32 alphaKeep, TColor32 alphaSet) {
    const __m256i keep = _mm256_set1_epi32(int(alphaKeep)), set = _mm256_set1_epi32(int(alphaSet));
    // Copies byte 0 of each 32-bit lane into bytes 0..2 and zeroes byte 3, since index -1 yields
    // zero. The level is therefore taken from the low byte of each lane.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1, 0, 0, 0,
                                            -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        PrefetchAhead(p + i, kPrefetchAhead);
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i rgb = _mm256_shuffle_epi8(GreyLevels32(c), spread); // the level in B, G and R
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i),
                            _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(c, keep), set), rgb));
    }
    return i;
}

void GreySSE2(const RowArgs& a) {
    GreyRowSSE2(static_cast<TColor32*>(a.out), a.n, AlphaKeep(a.p[0]), AlphaSet(a.p[0]));
}
// Runs eight pixels at a time in AVX2, then hands the remaining 0..7 pixels to the SSE2 row, which
// does four more and then single pixels.
void GreyAVX2(const RowArgs& a) {
    auto* p = static_cast<TColor32*>(a.out);
    const TColor32 keep = AlphaKeep(a.p[0]), set = AlphaSet(a.p[0]);
    const std::size_t done = GreyRowAVX2(p, a.n, keep, set);
    GreyRowSSE2(p + done, a.n - done, keep, set);
}

// ---- Tints --------------------------------------------------------------------------------------

void TintRowScalar(TColor32* p, std::size_t n, const TColor32* table, TColor32 alphaKeep, TColor32 alphaSet) {
    // The channel sum runs from 0 to 765 and indexes the 766-entry table. Table entries have alpha
    // 0, so the OR supplies alpha from keep and set.
    for (std::size_t i = 0; i < n; ++i) {
        const TColor32 c = p[i];
        const unsigned s = ((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255);
        p[i] = (c & alphaKeep) | alphaSet | table[s];
    }
}

// Eight pixels per step: the channel sums in 32-bit lanes index the table with one gather.
KV_AVX2 void TintRowAVX2(TColor32* p, std::size_t n, const TColor32* table, TColor32 alphaKeep,
                         TColor32 alphaSet) {
    const __m256i byte = _mm256_set1_epi32(255), keep = _mm256_set1_epi32(int(alphaKeep)),
                  set = _mm256_set1_epi32(int(alphaSet));
    const int* t = reinterpret_cast<const int*>(table);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i* a = reinterpret_cast<__m256i*>(p + i);
        PrefetchAhead(a, kPrefetchAhead);
        const __m256i c = _mm256_loadu_si256(a);
        // Each channel is masked to its byte, including red after >> 16, so the alpha byte never
        // enters the sum.
        const __m256i s = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_and_si256(c, byte), _mm256_and_si256(_mm256_srli_epi32(c, 8), byte)),
            _mm256_and_si256(_mm256_srli_epi32(c, 16), byte));
        // Scale 4 fetches whole TColor32 entries; indices stay at or below 765, inside the table.
        const __m256i rgb = _mm256_i32gather_epi32(t, s, 4);
        _mm256_storeu_si256(a, _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(c, keep), set), rgb));
    }
    TintRowScalar(p + i, n - i, table, alphaKeep, alphaSet);
}

// The table is rebuilt on every row call from p0..p3; p4 picks whether alpha is kept.
void TintGeneric(const RowArgs& a) {
    std::array<TColor32, 766> table;
    TintTable(a.p[0], a.p[1], a.p[2], a.p[3], table.data());
    TintRowScalar(static_cast<TColor32*>(a.out), a.n, table.data(), AlphaKeep(a.p[4]), AlphaSet(a.p[4]));
}
void TintAVX2(const RowArgs& a) {
    std::array<TColor32, 766> table;
    TintTable(a.p[0], a.p[1], a.p[2], a.p[3], table.data());
    TintRowAVX2(static_cast<TColor32*>(a.out), a.n, table.data(), AlphaKeep(a.p[4]), AlphaSet(a.p[4]));
}

// ---- Key colour ---------------------------------------------------------------------------------

KV_INLINE void KeyOutBody(const RowArgs& a) {
    // A pixel whose 32 bits all equal the key gets alpha 0 and keeps its colour; every other pixel
    // becomes opaque. Alpha takes part in the match, so key 0xFF00FF00 turns 0xFF00FF00 into
    // 0x0000FF00, while 0x8000FF00 becomes 0xFF00FF00.
    TColor32* p = static_cast<TColor32*>(a.out);
    const TColor32 key = TColor32(a.p[0]);
    for (std::size_t i = 0; i < a.n; ++i) {
        const TColor32 c = p[i];
        p[i] = c == key ? (c & 0x00FFFFFFu) : (c | 0xFF000000u);
    }
}
KV_PLAIN_LOOP(KeyOut, KeyOutBody)

// ---- Colour balance -----------------------------------------------------------------------------

inline std::uint8_t SpeedChannel(int v, int s) {
    // Speed mode adds the shift and clamps. Quality mode adds v * 2s / 255 truncated: v = 100, s =
    // 64 gives 100 + 50 = 150.
    return ClampWide((long long)v + s);
}
inline std::uint8_t QualityChannel(int v, int s) {
    return ClampWide(v + (v * 2LL * s) / 255);
}

// One is the per-channel formula; p0, p1 and p2 build the red, green and blue tables.
template <std::uint8_t (*One)(int, int)> void BalanceGeneric(const RowArgs& a) {
    std::array<std::uint8_t, 256> tr, tg, tb;
    for (int v = 0; v < 256; ++v) {
        tr[std::size_t(v)] = One(v, a.p[0]);
        tg[std::size_t(v)] = One(v, a.p[1]);
        tb[std::size_t(v)] = One(v, a.p[2]);
    }
    TableRow(static_cast<TColor32*>(a.out), a.n, tr.data(), tg.data(), tb.data());
}

// Speed mode as saturating byte arithmetic: each channel gets either its positive or its negative
// amount, the alpha byte neither.
void BalanceSpeedSSE2(const RowArgs& a) {
    auto part = [](int s, int sh, bool positive) {
        return TColor32(positive ? (s > 0 ? s : 0) : (s < 0 ? -s : 0)) << sh;
    };
    // Example: shifts (30, -20, 0) give plus = 0x1E0000 and minus = 0x001400. The alpha byte is
    // zero in both, so it passes the saturating add and subtract unchanged.
    const TColor32 plus = part(a.p[0], 16, true) | part(a.p[1], 8, true) | part(a.p[2], 0, true);
    const TColor32 minus = part(a.p[0], 16, false) | part(a.p[1], 8, false) | part(a.p[2], 0, false);
    TColor32* p = static_cast<TColor32*>(a.out);
    const std::size_t n = a.n;
    const __m128i vp = _mm_set1_epi32(int(plus)), vm = _mm_set1_epi32(int(minus));
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i* q = reinterpret_cast<__m128i*>(p + i);
        // Each colour byte has at most one non-zero amount, and amounts stay within -255..255.
        // Saturating at 255 on the add and at 0 on the subtract therefore matches SpeedChannel's
        // clamp.
        _mm_storeu_si128(q, _mm_subs_epu8(_mm_adds_epu8(_mm_loadu_si128(q), vp), vm));
    }
    // Pixels beyond the last group of four take the same plus and minus per colour byte, one
    // channel at a time.
    for (; i < n; ++i) {
        const TColor32 c = p[i];
        TColor32 r = c & 0xFF000000u;
        for (int sh = 0; sh < 24; sh += 8)
            r |= TColor32(Clamp(int((c >> sh) & 255) + int((plus >> sh) & 255) - int((minus >> sh) & 255)))
                 << sh;
        p[i] = r;
    }
}

// Quality mode: channel + sign(s) ((channel * 2|s|) div 255) in 16-bit lanes; with 2|s| <= 256
// the product stays below 65536, where u div 255 = (u * 0x8081) >> 23, and the pack clamps.
void BalanceQualitySSE2(const RowArgs& a) {
    const int sr = a.p[0], sg = a.p[1], sb = a.p[2];
    TColor32* p = static_cast<TColor32*>(a.out);
    const std::size_t n = a.n;
    const __m128i z = _mm_setzero_si128(), magic = _mm_set1_epi16(short(0x8081));
    // _mm_set_epi16 lists lanes from the highest down, so lanes 0..3 are blue, green, red and
    // alpha of one pixel, matching the unpacked bytes. The alpha lanes get amount 0 and down 0, so
    // they come back unchanged.
    const __m128i amount =
        _mm_set_epi16(0, short(2 * std::abs(sr)), short(2 * std::abs(sg)), short(2 * std::abs(sb)), 0,
                      short(2 * std::abs(sr)), short(2 * std::abs(sg)), short(2 * std::abs(sb)));
    const __m128i down =
        _mm_set_epi16(0, short(sr < 0 ? -1 : 0), short(sg < 0 ? -1 : 0), short(sb < 0 ? -1 : 0), 0,
                      short(sr < 0 ? -1 : 0), short(sg < 0 ? -1 : 0), short(sb < 0 ? -1 : 0));
    auto half = [&](__m128i x) {
        // With x <= 255 and 2|s| <= 256 the product is at most 65280, inside the unsigned 16-bit
        // range this division by 255 needs. Example: x = 100, s = 64 gives q = 12800 div 255 = 50.
        const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(x, amount), magic), 7);
        return _mm_or_si128(_mm_and_si128(down, _mm_sub_epi16(x, q)),
                            _mm_andnot_si128(down, _mm_add_epi16(x, q)));
    };
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i* q = reinterpret_cast<__m128i*>(p + i);
        const __m128i c = _mm_loadu_si128(q);
        _mm_storeu_si128(q, _mm_packus_epi16(half(_mm_unpacklo_epi8(c, z)), half(_mm_unpackhi_epi8(c, z))));
    }
    // Leftover pixels go through QualityChannel, the same formula the generic table uses.
    for (; i < n; ++i) {
        const TColor32 c = p[i];
        p[i] = (c & 0xFF000000u) | TColor32(QualityChannel(RedComponent(c), sr)) << 16 |
               TColor32(QualityChannel(GreenComponent(c), sg)) << 8 | QualityChannel(BlueComponent(c), sb);
    }
}

} // namespace

// Round(c * s / 765) for 0 <= c <= 255, 0 <= s <= 765: c*s/765 is never a half (765 is odd), so
// the nearest integer is floor((2 c s + 765) / 1530); then Brighten's channel formula.
void TintTable(int r, int g, int b, int brighten, TColor32* table) {
    // Example: c = 255, s = 382 gives (194820 + 765) / 1530 = 127, the nearest integer to 127.33.
    // At s = 765, v equals c, so the brightest sum keeps the full tint colour before brightening.
    auto one = [brighten](int c, int s) {
        const int v = (2 * c * s + 765) / 1530;
        return TColor32(Clamp(v + (v * brighten) / 255));
    };
    // Fills all 766 sums 0..765; the alpha byte of every entry stays 0 for the row kernels to
    // fill.
    for (int s = 0; s <= 765; ++s)
        table[s] = one(r, s) << 16 | one(g, s) << 8 | one(b, s);
}

namespace kernels {
// Each operation name gets one entry per SIMD level, with the row layout and the allowed range of
// each parameter in p0, p1 and so on. The vector forms only need to match the generic bits within
// these ranges.
void RegisterPixelRows(std::vector<FastPath>& t) {
    const RowLayout inPlace{}, apart{.inBytes = {4}};
    const ParamRange map{0, 3}, amount{-255, 255}, flag{0, 1}, channel{0, 255};
    // anyBits spans the whole int range because the key is an arbitrary 32-bit colour. quality
    // stops at ±128 so that 2|s| stays within 256 for BalanceQualitySSE2's 16-bit products.
    const ParamRange anyBits{-2147483647 - 1, 2147483647}, quality{-128, 128};
    using L = SimdLevel;
    t.push_back({"PixelMap", L::Generic, MapApartGeneric, apart, {map}});
    t.push_back({"PixelMap", L::AVX2, MapApartAVX2, apart, {map}});
    t.push_back({"PixelMapInPlace", L::Generic, MapInPlaceGeneric, inPlace, {map}});
    t.push_back({"PixelMapInPlace", L::AVX2, MapInPlaceAVX2, inPlace, {map}});
    t.push_back({"BrightenRow", L::Generic, ChannelsGeneric<false>, inPlace, {amount}});
    t.push_back({"BrightenRow", L::SSE2, ChannelsSSE2<false>, inPlace, {amount}});
    t.push_back({"BrightenRow", L::AVX2, ChannelsAVX2<false>, inPlace, {amount}});
    t.push_back({"ContrastRow", L::Generic, ChannelsGeneric<true>, inPlace, {amount}});
    t.push_back({"ContrastRow", L::SSE2, ChannelsSSE2<true>, inPlace, {amount}});
    t.push_back({"ContrastRow", L::AVX2, ChannelsAVX2<true>, inPlace, {amount}});
    t.push_back({"GreyRow", L::Generic, GreyGeneric, inPlace, {flag}});
    t.push_back({"GreyRow", L::SSE2, GreySSE2, inPlace, {flag}});
    t.push_back({"GreyRow", L::AVX2, GreyAVX2, inPlace, {flag}});
    t.push_back({"TintRow", L::Generic, TintGeneric, inPlace, {channel, channel, channel, amount, flag}});
    t.push_back({"TintRow", L::AVX2, TintAVX2, inPlace, {channel, channel, channel, amount, flag}});
    t.push_back({"KeyOutRow", L::Generic, KeyOutGeneric, inPlace, {anyBits}});
    t.push_back({"KeyOutRow", L::AVX2, KeyOutAVX2, inPlace, {anyBits}});
    // Both balance modes share the table-driven generic body and differ only in the channel
    // formula passed as the template argument.
    t.push_back(
        {"BalanceSpeedRow", L::Generic, BalanceGeneric<SpeedChannel>, inPlace, {amount, amount, amount}});
    t.push_back({"BalanceSpeedRow", L::SSE2, BalanceSpeedSSE2, inPlace, {amount, amount, amount}});
    t.push_back({"BalanceQualityRow",
                 L::Generic,
                 BalanceGeneric<QualityChannel>,
                 inPlace,
                 {quality, quality, quality}});
    t.push_back({"BalanceQualityRow", L::SSE2, BalanceQualitySSE2, inPlace, {quality, quality, quality}});
}
} // namespace kernels

} // namespace kv
