// The resampling passes of sfLinear2 and sfSpline (a horizontal pass that keeps 32-bit sums per
// channel and a vertical pass over those sums, generic and in SSE4.1 and AVX2 forms), and the
// pairwise combine of sfLinear.
#include "core/kernels.h"

#include <algorithm>
#include <immintrin.h>

namespace kv {

namespace {

// Horizontal pass: H[x] = sum over taps of w * channel (B, G, R, A as four int32).
void HorzScalar(const TColor32* row, const DenseTable& t, const std::int16_t*, std::int32_t* out) {
    // Each output x reads taps consecutive pixels starting at row + t.start[x] and the x-th run of
    // taps weights in t.w, so out must hold 4 * t.count values. The expanded-weight argument is
    // not read here.
    const int taps = t.taps;
    for (int x = 0; x < t.count; ++x) {
        const TColor32* s = row + t.start[std::size_t(x)];
        const int* w = &t.w[std::size_t(x) * std::size_t(taps)];
        std::int32_t b = 0, g = 0, r = 0, a = 0;
        for (int k = 0; k < taps; ++k) {
            const TColor32 c = s[k];
            const int wk = w[k];
            // Byte 0 of a pixel is taken as B and byte 3 as A, so sums come out in B, G, R, A
            // order, the layout every vertical pass expects.
            b += wk * int(c & 255);
            g += wk * int((c >> 8) & 255);
            r += wk * int((c >> 16) & 255);
            a += wk * int(c >> 24);
        }
        out[4 * x] = b, out[4 * x + 1] = g, out[4 * x + 2] = r, out[4 * x + 3] = a;
    }
}

// Vertical pass: out[x] = min(sum over k of wy[k] * rows[k][x] >> 16, 255) per channel, x in [x0, nx).
void VertScalar(const std::int32_t* const* rows, const int* wy, int len, int x0, int nx, TColor32* out) {
    // The shift drops 16 bits of the combined horizontal and vertical weight scale: for example,
    // acc = 200 * 65536 + 30000 gives 200, and any sum at or above 256 * 65536 clamps to 255.
    for (int x = x0; x < nx; ++x) {
        TColor32 px = 0;
        for (int ch = 0; ch < 4; ++ch) {
            std::int32_t acc = 0;
            for (int k = 0; k < len; ++k)
                acc += wy[k] * rows[k][4 * x + ch];
            // Channel ch goes to bits 8 * ch, which puts B, G, R, A back in the order HorzScalar
            // read them.
            px |= TColor32(std::min(acc >> 16, 255)) << (8 * ch);
        }
        out[x] = px;
    }
}

// Byte shuffles that turn four pixels into channel-interleaved 16-bit pairs: taps 0/1 and 2/3.
#define KV_Z char(0x80)
// A mask byte with its high bit set (KV_Z) makes pshufb write zero, so each chosen byte is
// zero-extended to a 16-bit lane, ready for pmaddwd.
#define KV_MASK01 0, KV_Z, 4, KV_Z, 1, KV_Z, 5, KV_Z, 2, KV_Z, 6, KV_Z, 3, KV_Z, 7, KV_Z
#define KV_MASK23 8, KV_Z, 12, KV_Z, 9, KV_Z, 13, KV_Z, 10, KV_Z, 14, KV_Z, 11, KV_Z, 15, KV_Z

// Taps are handled in groups of four. wexp must be laid out by ExpandWeights, with 16 int16 per
// group, and w is never reset between pixels, so the buffer has to run x-major and group-minor,
// exactly as ExpandWeights writes it. Each group reads 16 bytes, that is four whole pixels from s.
KV_SSE41 void HorzSSE41(const TColor32* row, const DenseTable& t, const std::int16_t* wexp,
                        std::int32_t* out) {
    const __m128i m01 = _mm_setr_epi8(KV_MASK01), m23 = _mm_setr_epi8(KV_MASK23);
    const int groups = t.taps / 4;
    const __m128i* w = reinterpret_cast<const __m128i*>(wexp);
    for (int x = 0; x < t.count; ++x) {
        const TColor32* s = row + t.start[std::size_t(x)];
        PrefetchAhead(s, kPrefetchAhead);
        __m128i acc0 = _mm_setzero_si128(), acc1 = _mm_setzero_si128();
        for (int g = 0; g < groups; ++g, s += 4, w += 2) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            // pmaddwd gives p0.B*w0 + p1.B*w1 in lane 0 and likewise G, R, A in lanes 1 to 3. acc0
            // collects taps 0/1 and acc1 taps 2/3 of every group, and the weights must fit in
            // int16.
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_shuffle_epi8(p, m01), _mm_loadu_si128(w)));
            acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_shuffle_epi8(p, m23), _mm_loadu_si128(w + 1)));
        }
        // Adding the two accumulators gives the four channel sums in the same B, G, R, A layout as
        // HorzScalar.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_add_epi32(acc0, acc1));
    }
}

// pshufb works inside each 128-bit lane, so the same four pixels are broadcast to both lanes: the
// low lane is shuffled for taps 0/1 and the high lane for taps 2/3. One 256-bit weight load
// therefore covers exactly one 16-value group from ExpandWeights.
KV_AVX2 void HorzAVX2(const TColor32* row, const DenseTable& t, const std::int16_t* wexp, std::int32_t* out) {
    const __m256i m = _mm256_setr_epi8(KV_MASK01, KV_MASK23);
    const int groups = t.taps / 4;
    const __m256i* w = reinterpret_cast<const __m256i*>(wexp);
    for (int x = 0; x < t.count; ++x) {
        const TColor32* s = row + t.start[std::size_t(x)];
        PrefetchAhead(s, kPrefetchAhead);
        __m256i acc0 = _mm256_setzero_si256(), acc1 = _mm256_setzero_si256();
        int g = 0;
        // Two groups per iteration go into separate accumulators, and g + 1 < groups makes sure
        // both of them exist.
        for (; g + 1 < groups; g += 2, s += 8, w += 2) {
            const __m256i p0 =
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
            const __m256i p1 =
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4)));
            acc0 =
                _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_shuffle_epi8(p0, m), _mm256_loadu_si256(w)));
            acc1 = _mm256_add_epi32(acc1,
                                    _mm256_madd_epi16(_mm256_shuffle_epi8(p1, m), _mm256_loadu_si256(w + 1)));
        }
        // An odd group count leaves one group, which is finished here in acc0 alone.
        if (g < groups) {
            const __m256i p0 =
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
            acc0 =
                _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_shuffle_epi8(p0, m), _mm256_loadu_si256(w)));
            ++w;
        }
        acc0 = _mm256_add_epi32(acc0, acc1);
        // Folding the high lane onto the low lane adds the taps 2/3 sums to the taps 0/1 sums for
        // each channel.
        const __m128i r = _mm_add_epi32(_mm256_castsi256_si128(acc0), _mm256_extracti128_si256(acc0, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), r);
    }
}

// Four pixels per iteration, which is 16 int32 per row. a0 to a3 each hold one pixel's B, G, R, A
// sums, and the 32-bit products keep only their low 32 bits.
KV_SSE41 void VertSSE41(const std::int32_t* const* rows, const int* wy, int len, int x0, int nx,
                        TColor32* out) {
    int x = x0;
    for (; x + 4 <= nx; x += 4) {
        __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0;
        for (int k = 0; k < len; ++k) {
            const __m128i w = _mm_set1_epi32(wy[k]);
            const __m128i* r = reinterpret_cast<const __m128i*>(rows[k] + 4 * x);
            a0 = _mm_add_epi32(a0, _mm_mullo_epi32(_mm_loadu_si128(r), w));
            a1 = _mm_add_epi32(a1, _mm_mullo_epi32(_mm_loadu_si128(r + 1), w));
            a2 = _mm_add_epi32(a2, _mm_mullo_epi32(_mm_loadu_si128(r + 2), w));
            a3 = _mm_add_epi32(a3, _mm_mullo_epi32(_mm_loadu_si128(r + 3), w));
        }
        // Sums are never negative, so the saturating packs give exactly min(sum >> 16, 255).
        const __m128i p01 = _mm_packus_epi32(_mm_srai_epi32(a0, 16), _mm_srai_epi32(a1, 16));
        const __m128i p23 = _mm_packus_epi32(_mm_srai_epi32(a2, 16), _mm_srai_epi32(a3, 16));
        // packus_epi32 packs pixels 0/1 and 2/3 into 16-bit values, and packus_epi16 then gives 16
        // bytes, four pixels in B, G, R, A byte order.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(p01, p23));
    }
    // The remaining 0 to 3 pixels go through the scalar loop, starting from the x where the vector
    // loop stopped.
    VertScalar(rows, wy, len, x, nx, out);
}

// Eight pixels per iteration: each accumulator holds two pixels, the low lane holding the even one
// of its pair and the high lane the odd one.
KV_AVX2 void VertAVX2(const std::int32_t* const* rows, const int* wy, int len, int x0, int nx,
                      TColor32* out) {
    int x = x0;
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (; x + 8 <= nx; x += 8) {
        __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
        for (int k = 0; k < len; ++k) {
            const __m256i w = _mm256_set1_epi32(wy[k]);
            const __m256i* r = reinterpret_cast<const __m256i*>(rows[k] + 4 * x);
            a0 = _mm256_add_epi32(a0, _mm256_mullo_epi32(_mm256_loadu_si256(r), w));
            a1 = _mm256_add_epi32(a1, _mm256_mullo_epi32(_mm256_loadu_si256(r + 1), w));
            a2 = _mm256_add_epi32(a2, _mm256_mullo_epi32(_mm256_loadu_si256(r + 2), w));
            a3 = _mm256_add_epi32(a3, _mm256_mullo_epi32(_mm256_loadu_si256(r + 3), w));
        }
        const __m256i p01 = _mm256_packus_epi32(_mm256_srai_epi32(a0, 16), _mm256_srai_epi32(a1, 16));
        const __m256i p23 = _mm256_packus_epi32(_mm256_srai_epi32(a2, 16), _mm256_srai_epi32(a3, 16));
        // The per-lane packs leave the pixels in the 32-bit order 0, 2, 4, 6, 1, 3, 5, 7.
        // Gathering elements 0, 4, 1, 5, 2, 6, 3, 7 puts them back in order 0 to 7.
        const __m256i b = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(p01, p23), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), b);
    }
    // Up to seven leftover pixels go to the SSE4.1 pass, which hands its own remainder to the
    // scalar loop.
    VertSSE41(rows, wy, len, x, nx, out);
}

// Combine on all four channels at once: each channel in its own 16-bit field of a 64-bit word
// (f * W + b * (256 - W) + 128 is at most 65408, so no field carries into the next).
inline std::uint64_t Spread(TColor32 c) {
    // Byte i ends up in the low 8 bits of the 16-bit field at bit 16 * i: the first step moves
    // bytes 2 and 3 up to bit 32, and the second separates each pair.
    std::uint64_t x = c;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    return (x | (x << 8)) & 0x00FF00FF00FF00FFull;
}
inline TColor32 Pack(std::uint64_t x) {
    // After the caller's shift by 8, bits 8 to 15 of each field hold the next field's low byte.
    // Masking drops that before the bytes are gathered back together.
    x &= 0x00FF00FF00FF00FFull;
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
    return TColor32((x | (x >> 16)) & 0xFFFFFFFFull);
}
// Requires 0 <= w <= 256. Example for one channel: f = 200, b = 100, w = 64 gives (12800 + 19200 +
// 128) >> 8 = 125.
inline TColor32 CombineFast(TColor32 f, TColor32 b, int w) {
    return Pack((Spread(f) * std::uint64_t(w) + Spread(b) * std::uint64_t(256 - w) + 0x0080008000800080ull) >>
                8);
}

// out[k] = Combine(base[idx[k]], base[next[k]], w[k]).
void PairsLoop(const TColor32* base, const int* idx, const int* next, const int* w, TColor32* out,
               std::size_t k, std::size_t n) {
    // k is the first index to process, so a vector loop can hand over the tail it left.
    for (; k < n; ++k)
        out[k] = CombineFast(base[idx[k]], base[next[k]], w[k]);
}

void PairsGeneric(const RowArgs& a) {
    // Argument order: in[0] base pixels, in[1] idx, in[2] next, in[3] weights, and n results
    // written to out.
    PairsLoop(static_cast<const TColor32*>(a.in[0]), static_cast<const int*>(a.in[1]),
              static_cast<const int*>(a.in[2]), static_cast<const int*>(a.in[3]),
              static_cast<TColor32*>(a.out), 0, a.n);
}

// Where next[k] = idx[k] + 1 everywhere (p0 set), two destination pixels per step in 16-bit lanes:
// (f * w + b * (256 - w) + 128) >> 8.
void PairsSSE2(const RowArgs& args) {
    const auto* base = static_cast<const TColor32*>(args.in[0]);
    const auto* idx = static_cast<const int*>(args.in[1]);
    const auto* next = static_cast<const int*>(args.in[2]);
    const auto* w = static_cast<const int*>(args.in[3]);
    auto* out = static_cast<TColor32*>(args.out);
    const std::size_t n = args.n;
    std::size_t k = 0;
    // The 8-byte load at base + idx[k] also reads the pixel after it, which is only the right
    // pixel when next[k] == idx[k] + 1. Without p[0], the whole row goes to the scalar loop.
    if (args.p[0]) {
        const __m128i z = _mm_setzero_si128(), r = _mm_set1_epi16(128), full = _mm_set1_epi16(256);
        for (; k + 2 <= n; k += 2) {
            const __m128i a =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + idx[k])), z);
            const __m128i b =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + idx[k + 1])), z);
            // f holds the idx pixels of both destinations and g their idx + 1 pixels, each channel
            // as a 16-bit lane.
            const __m128i f = _mm_unpacklo_epi64(a, b), g = _mm_unpackhi_epi64(a, b);
            const __m128i wv =
                _mm_unpacklo_epi64(_mm_set1_epi16(short(w[k])), _mm_set1_epi16(short(w[k + 1])));
            // The largest value, 255 * 256 + 128 = 65408, fits an unsigned 16-bit lane, so the
            // wrapping multiplies and adds are exact and the logical shift finishes the blend.
            const __m128i v = _mm_srli_epi16(
                _mm_add_epi16(
                    _mm_add_epi16(_mm_mullo_epi16(f, wv), _mm_mullo_epi16(g, _mm_sub_epi16(full, wv))), r),
                8);
            // Every lane is at most 255 after the shift, so the saturating pack is exact. The low
            // 8 bytes are the two output pixels.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(v, v));
        }
    }
    // Finishes an odd last pixel, or every pixel when p[0] is not set.
    PairsLoop(base, idx, next, w, out, k, n);
}

// The passes in the table's shape.
void HorzGeneric(const RowArgs& a) {
    // Horizontal args: in[0] source row, in[1] the DenseTable, in[2] its ExpandWeights buffer, and
    // out receiving 4 * count int32 sums.
    HorzScalar(static_cast<const TColor32*>(a.in[0]), *static_cast<const DenseTable*>(a.in[1]),
               static_cast<const std::int16_t*>(a.in[2]), static_cast<std::int32_t*>(a.out));
}
void HorzSSE41At(const RowArgs& a) {
    HorzSSE41(static_cast<const TColor32*>(a.in[0]), *static_cast<const DenseTable*>(a.in[1]),
              static_cast<const std::int16_t*>(a.in[2]), static_cast<std::int32_t*>(a.out));
}
void HorzAVX2At(const RowArgs& a) {
    HorzAVX2(static_cast<const TColor32*>(a.in[0]), *static_cast<const DenseTable*>(a.in[1]),
             static_cast<const std::int16_t*>(a.in[2]), static_cast<std::int32_t*>(a.out));
}
void VertGeneric(const RowArgs& a) {
    // Vertical args: in[0] the row-sum pointers, in[1] their weights, p[0] the row count, p[1] the
    // first x, and n the end x.
    VertScalar(static_cast<const std::int32_t* const*>(a.in[0]), static_cast<const int*>(a.in[1]), a.p[0],
               a.p[1], int(a.n), static_cast<TColor32*>(a.out));
}
void VertSSE41At(const RowArgs& a) {
    VertSSE41(static_cast<const std::int32_t* const*>(a.in[0]), static_cast<const int*>(a.in[1]), a.p[0],
              a.p[1], int(a.n), static_cast<TColor32*>(a.out));
}
void VertAVX2At(const RowArgs& a) {
    VertAVX2(static_cast<const std::int32_t* const*>(a.in[0]), static_cast<const int*>(a.in[1]), a.p[0],
             a.p[1], int(a.n), static_cast<TColor32*>(a.out));
}

} // namespace

// Weights of each group of four taps laid out for pmaddwd: w0 w1 w0 w1 w0 w1 w0 w1 | w2 w3 ... .
std::vector<std::int16_t> ExpandWeights(const DenseTable& t) {
    // Example: taps = 8 gives groups = 2, so 32 int16 per destination pixel. Weights are narrowed
    // to int16 and must already fit that range.
    const int groups = t.taps / 4;
    std::vector<std::int16_t> e(std::size_t(t.count) * std::size_t(groups) * 16);
    for (int x = 0; x < t.count; ++x)
        for (int g = 0; g < groups; ++g) {
            const int* w = &t.w[std::size_t(x) * std::size_t(t.taps) + std::size_t(4 * g)];
            std::int16_t* d = &e[(std::size_t(x) * std::size_t(groups) + std::size_t(g)) * 16];
            for (int i = 0; i < 4; ++i) {
                // The first eight values repeat the pair w0 w1 once per channel lane and the last
                // eight repeat w2 w3, one operand each for the two pmaddwd steps of a group.
                d[2 * i] = std::int16_t(w[0]), d[2 * i + 1] = std::int16_t(w[1]);
                d[8 + 2 * i] = std::int16_t(w[2]), d[8 + 2 * i + 1] = std::int16_t(w[3]);
            }
        }
    return e;
}

namespace kernels {
// Each name gets one entry per SimdLevel it supports, and all entries under a name unpack the same
// RowArgs layout, so any of them can serve the same call.
void RegisterResampleRows(std::vector<FastPath>& t) {
    using L = SimdLevel;
    const RowLayout horz{.kind = RowKind::ResampleHorz}, vert{.kind = RowKind::ResampleVert};
    t.push_back({"ResampleHorz", L::Generic, HorzGeneric, horz, {}});
    t.push_back({"ResampleHorz", L::SSE41, HorzSSE41At, horz, {}});
    t.push_back({"ResampleHorz", L::AVX2, HorzAVX2At, horz, {}});
    t.push_back({"ResampleVert", L::Generic, VertGeneric, vert, {}});
    t.push_back({"ResampleVert", L::SSE41, VertSSE41At, vert, {}});
    t.push_back({"ResampleVert", L::AVX2, VertAVX2At, vert, {}});
    const RowLayout pairs{.kind = RowKind::LinearPairs};
    t.push_back({"CombinePairs", L::Generic, PairsGeneric, pairs, {{0, 1}}});
    t.push_back({"CombinePairs", L::SSE2, PairsSSE2, pairs, {{0, 1}}});
}
} // namespace kernels

} // namespace kv
