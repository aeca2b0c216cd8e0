/*
 * Rotates and mirrors 32-bit pixel pictures by moving whole pixels. TurnRows builds a turned copy
 * between two row views. It splits destination rows into parallel bands and each band into 64 x 64
 * tiles, using SSE2 4 x 4 transposes for whole blocks and a per-pixel loop for the rest. Turn
 * allocates the picture with swapped width and height and swaps its pixels in. Half turns and
 * mirrors work in place: each forces the pixel block writable through Bits() before the bands
 * start and calls Changed() once after all bands have finished.
 */
#include "core/turns.h"

#include "core/fastpaths.h"
#include "core/parallel.h"

#include <emmintrin.h>

#include <algorithm>
#include <utility>

namespace kv {

namespace {

// Side of the square tiles each parallel band is cut into.
constexpr int kTile = 64;

// 4 x 4 pixels: rows a, b, c, d become columns.
inline void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
    // Interleaves 32-bit lanes, then 64-bit halves. With a = a0..a3 and so on, a becomes a0 b0 c0
    // d0, b becomes a1 b1 c1 d1, c becomes a2 b2 c2 d2 and d becomes a3 b3 c3 d3.
    const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
    const __m128i cd0 = _mm_unpacklo_epi32(c, d), cd1 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(ab0, cd0);
    b = _mm_unpackhi_epi64(ab0, cd0);
    c = _mm_unpacklo_epi64(ab1, cd1);
    d = _mm_unpackhi_epi64(ab1, cd1);
}

// One vector holds four pixels; unaligned access is used because a row start plus an arbitrary
// column need not be 16-byte aligned.
inline __m128i Load4(const TColor32* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store4(TColor32* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

} // namespace

// Both sides are walked in 64 x 64 tiles of 4 x 4 blocks, so each stays in cache-sized pieces.
void TurnRows(ConstPixelRows src, PixelRows dst, bool clockwise) {
    const int W = src.width, H = src.height;
    const int dw = dst.width;
    // Any SIMD level other than Generic takes the SSE2 block path. With Generic, yv and xv stay at
    // the tile start, so the scalar loop covers whole tiles.
    const bool vector = ActiveSimdLevel() != SimdLevel::Generic;
    // Per-pixel form of the two mappings, used for the pixels that no whole block covers.
    auto pixel = [&](int X, int Y) { return clockwise ? src.At(Y, H - 1 - X) : src.At(W - 1 - Y, X); };
    ParallelRows(
        dst.height, std::size_t(dw),
        [&](int b, int e) {
            for (int y0 = b; y0 < e; y0 += kTile) {
                // yv and xv end the last whole 4-pixel step. A tile of rows 64..74 has yv 72,
                // which leaves rows 72 and 73 to the scalar loop.
                const int y1 = std::min(e, y0 + kTile), yv = vector ? y0 + (y1 - y0) / 4 * 4 : y0;
                for (int x0 = 0; x0 < dw; x0 += kTile) {
                    const int x1 = std::min(dw, x0 + kTile), xv = vector ? x0 + (x1 - x0) / 4 * 4 : x0;
                    for (int Y = y0; Y < yv; Y += 4)
                        for (int X = x0; X < xv; X += 4) {
                            if (clockwise) {
                                // Loads four source rows, from H - 1 - X downwards, at columns
                                // Y..Y+3. After the transpose, vector k holds column Y + k, which
                                // is destination row Y + k at columns X..X+3.
                                __m128i v0 = Load4(src.Row(H - 1 - X) + Y),
                                        v1 = Load4(src.Row(H - 2 - X) + Y),
                                        v2 = Load4(src.Row(H - 3 - X) + Y),
                                        v3 = Load4(src.Row(H - 4 - X) + Y);
                                Transpose4(v0, v1, v2, v3);
                                Store4(dst.Row(Y) + X, v0);
                                Store4(dst.Row(Y + 1) + X, v1);
                                Store4(dst.Row(Y + 2) + X, v2);
                                Store4(dst.Row(Y + 3) + X, v3);
                            } else {
                                // Loads source columns W - 4 - Y .. W - 1 - Y of rows X..X+3.
                                // After the transpose, the first vector holds column W - 4 - Y,
                                // which belongs to destination row Y + 3, so the stores run in
                                // reverse row order.
                                const int c = W - 4 - Y;
                                __m128i v0 = Load4(src.Row(X) + c), v1 = Load4(src.Row(X + 1) + c),
                                        v2 = Load4(src.Row(X + 2) + c), v3 = Load4(src.Row(X + 3) + c);
                                Transpose4(v0, v1, v2, v3);
                                Store4(dst.Row(Y + 3) + X, v0);
                                Store4(dst.Row(Y + 2) + X, v1);
                                Store4(dst.Row(Y + 1) + X, v2);
                                Store4(dst.Row(Y) + X, v3);
                            }
                        }
                    // The rest of the tile that no whole 4 x 4 block covers.
                    for (int Y = y0; Y < y1; ++Y) {
                        TColor32* out = dst.Row(Y);
                        // Rows that blocks covered start after the last block column xv; rows from
                        // yv on start at the tile's first column.
                        for (int X = (Y < yv ? xv : x0); X < x1; ++X)
                            out[X] = pixel(X, Y);
                    }
                }
            }
        },
        kParallelPixels);
}

namespace {

void Turn(TBitmap32& picture, bool clockwise) {
    if (picture.Empty()) return;
    // Width and height swap, so a W x H picture becomes H x W.
    TBitmap32 turned(picture.Height(), picture.Width());
    // std::as_const selects the read-only row view that TurnRows takes as its source.
    TurnRows(RowsOf(std::as_const(picture)), RowsOf(turned), clockwise);
    // SwapPixels keeps the picture's own drawing properties; the old pixels leave with turned.
    picture.SwapPixels(turned);
}

} // namespace

void TurnClockwise(TBitmap32& picture) {
    Turn(picture, true);
}
void TurnCounterClockwise(TBitmap32& picture) {
    Turn(picture, false);
}

void TurnHalf(TBitmap32& picture) {
    if (picture.Empty()) return;
    // Row y swaps with row h-1-y, each reversed; the middle row of an odd height reverses in place.
    const int w = picture.Width(), h = picture.Height();
    picture.Bits(); // a shared block is copied here, before the bands
    // Only the top (h + 1) / 2 rows are walked, and each swaps with its partner, so one band row
    // costs 2 * w pixels. For h = 5, rows 0 and 1 swap with rows 4 and 3, and row 2 reverses
    // alone.
    ParallelRows((h + 1) / 2, 2 * std::size_t(w), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            TColor32* a = picture.ScanLine(y);
            TColor32* b = picture.ScanLine(h - 1 - y);
            if (a == b) {
                std::reverse(a, a + w);
                continue;
            }
            // Pixel x of row y meets pixel w - 1 - x of row h - 1 - y. Each pair is swapped once
            // because the two rows differ.
            for (int x = 0; x < w; ++x)
                std::swap(a[x], b[w - 1 - x]);
        }
    });
    picture.Changed();
}

void MirrorHorizontal(TBitmap32& picture) {
    if (picture.Empty()) return;
    const int W = picture.Width();
    picture.Bits(); // a shared block is copied here, before the bands
    ParallelRows(
        picture.Height(), std::size_t(W),
        [&](int b, int e) {
            // Each row is reversed on its own, so no two bands touch the same row.
            for (int y = b; y < e; ++y)
                std::reverse(picture.ScanLine(y), picture.ScanLine(y) + W);
        },
        kParallelPixels);
    picture.Changed();
}

void MirrorVertical(TBitmap32& picture) {
    if (picture.Empty()) return;
    const int W = picture.Width(), H = picture.Height();
    picture.Bits(); // a shared block is copied here, before the bands
    // Walks H / 2 pairs of rows. For H = 5, rows 0 and 1 swap with rows 4 and 3, and the middle
    // row 2 stays where it is.
    ParallelRows(
        H / 2, std::size_t(W),
        [&](int b, int e) {
            for (int y = b; y < e; ++y)
                std::swap_ranges(picture.ScanLine(y), picture.ScanLine(y) + W, picture.ScanLine(H - 1 - y));
        },
        kParallelPixels / 2);
    picture.Changed();
}

} // namespace kv
