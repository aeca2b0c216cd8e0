#pragma once
// The row kernels behind the fast-path table, one file per family, and what their rows and
// parameters are. Callers use them through FastOp (core/fastpaths.h) with these operation names.
//
// Blend rows (core/blend.cpp), n pixels, in[0] the foreground, out the background blended in place:
//   "BlendLine"; "BlendLineEx" p0 master alpha 1..255; "CombineLine" p0 weight 1..255.
// 32-bit pixel rows (core/kernels_pixels.cpp), out changed in place unless in[0] is named:
//   "PixelMap" in[0] -> out, p0 the PixelMap op; "PixelMapInPlace" p0 the PixelMap op;
//   "BrightenRow", "ContrastRow" p0 amount (vector forms for -255..255, generic for any);
//   "GreyRow" p0 keep alpha (0/1); "TintRow" p0..p2 red, green, blue 0..255, p3 brighten,
//   p4 keep alpha (0/1); "KeyOutRow" p0 the key colour's bits;
//   "BalanceSpeedRow" p0..p2 red, green, blue shift -255..255;
//   "BalanceQualityRow" p0..p2 red, green, blue amount -128..128.
// 24-bit rows (core/kernels_bytes.cpp), three bytes per pixel:
//   "InvertBytes", "GreyBytes" in place; "TintBytes" in place, p0..p2 red, green, blue 0..255;
//   "PosterizeBytes" in[0] -> out, p0 step >= 1; "EmbossRow" out in place, in[0] the next row
//   read 3 pixels beyond n; "BlurSpan" in[0] upper, in[1] lower row, both read p0 pixels either
//   side; "SharpenRow" in[0] upper, in[1] middle (read 1 pixel either side), in[2] lower -> out,
//   p0, p1 the fixed-point amounts A, B; "RowTo24" 32-bit in[0] -> out; "RowFrom24" in[0] ->
//   32-bit out, alpha 255; "RowFrom24Alpha" the same with in[1]'s alpha.
// Resampling passes (core/kernels_resample.cpp):
//   "ResampleHorz" in[0] a source row, in[1] a DenseTable, in[2] its ExpandWeights (with taps a
//   multiple of 4; may be null otherwise) -> out, four int32 sums per table entry; n = its count.
//   "ResampleVert" in[0] the rows (const std::int32_t* const*), in[1] their weights (int), p0 the
//   row count, p1 the first pixel x0 -> out[x0 .. n), min(sum >> 16, 255) per channel.
//   "CombinePairs" in[0] a source row, in[1], in[2] the indices idx and next into it, in[3] the
//   weights 0..255 -> out[k] = Combine(in[0][idx[k]], in[0][next[k]], w[k]); p0 set when
//   next[k] = idx[k] + 1 for every k.
#include "core/fastpaths.h"

#include <cstdint>
#include <immintrin.h>
#include <vector>

namespace kv {

// Asks for the cache line `ahead` bytes beyond p. The in-place row loops that do more than a few
// instructions per vector wait on memory with the hardware prefetcher alone (the 24-bit grey row
// took twice a memcpy of its bytes, a quarter less with this). A prefetch never faults, and the
// address is formed as an integer, so a line beyond the row's end is harmless.
inline void PrefetchAhead(const void* p, std::size_t ahead) {
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) + ahead), _MM_HINT_T0);
}
constexpr std::size_t kPrefetchAhead = 1024;

// The per-pixel maps of the whole-bitmap filters.
enum class PixelMap { Gray = 0, IntensityAlpha = 1, AlphaGray = 2, Invert = 3 };

// A resampling table in dense form: entry k reads source indices start[k] .. start[k] + taps - 1
// with the weights w[k * taps ...].
struct DenseTable {
    int count = 0, taps = 0;
    std::vector<int> start, len; // len: from start to the last non-zero weight
    std::vector<int> w;
};

// The mean of four samples rounded to nearest, halves to even (sum / 4 with remainder 2 goes up
// only from an odd quotient): dropping the remainder would darken the picture on every pass.
inline unsigned Mean4(unsigned s) {
    return (s + 1 + ((s >> 2) & 1)) >> 2;
}

// The tint of a channel sum s (0..765) for the colour r, g, b, brightened by `brighten`: red, green
// and blue packed as in TColor32, alpha 0. table holds 766 entries.
void TintTable(int r, int g, int b, int brighten, TColor32* table);

// The weights of each group of four taps laid out for the vector horizontal passes.
std::vector<std::int16_t> ExpandWeights(const DenseTable& t);

namespace kernels {
void RegisterBlendRows(std::vector<FastPath>& table);
void RegisterPixelRows(std::vector<FastPath>& table);
void RegisterByteRows(std::vector<FastPath>& table);
void RegisterResampleRows(std::vector<FastPath>& table);
} // namespace kernels

} // namespace kv
