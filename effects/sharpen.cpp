/*
 * Sharpens a 24-bit bitmap with a 3 x 3 cross in 16.16 fixed point. The routine checks its inputs,
 * reruns from a copy when source and destination alias, keeps the border pixels, and hands each
 * inner row's interior to a vectorised row routine, with the rows split over threads.
 */
#include "effects/sharpen.h"

#include "core/error.h"
#include "core/fastpaths.h"
#include "core/parallel.h"

#include <cstring>

namespace kv {

void Sharpen3x3(const Bitmap24& src, Bitmap24& dst, double alpha) {
    const int W = src.Width(), H = src.Height();
    if (W < 3 || H < 3) throw Error("Bitmap must be at least 3x3");
    if (!(alpha > 1 && alpha < 6)) throw Error("Alpha must be >1 and <6");
    // A and B are the centre and cross weights scaled by 65536. B is first rounded to float, so
    // the fixed-point weight matches the float value of (alpha - 1) / 5.
    const int A = int(RoundHalfEven(alpha * 65536));
    const float b = float((alpha - 1) / 5);
    const int B = int(RoundHalfEven(double(b) * 65536));
    // Each output reads rows above and below it, so in place those would already be overwritten;
    // the recursive call works from a copy instead.
    if (&src == &dst) {
        const Bitmap24 copy(src);
        Sharpen3x3(copy, dst, alpha);
        return;
    }
    if (dst.Width() != W || dst.Height() != H) dst.SetSize(W, H);
    const std::size_t rowBytes = src.RowBytes();
    static const FastOp row("SharpenRow");
    std::memcpy(dst.ScanLine(0), src.ScanLine(0), rowBytes);
    std::memcpy(dst.ScanLine(H - 1), src.ScanLine(H - 1), rowBytes);
    ParallelRows(
        H - 2, std::size_t(W),
        [&](int b0, int e0) {
            // The parallel range counts only the H - 2 inner rows, so range index b0 is bitmap row
            // b0 + 1.
            for (int y = b0 + 1; y < e0 + 1; ++y) {
                const std::uint8_t* cur = src.ScanLine(y);
                std::uint8_t* out = dst.ScanLine(y);
                std::memcpy(out, cur, 3);
                std::memcpy(out + rowBytes - 3, cur + rowBytes - 3, 3);
                // The inner pixels; every read comes from the source rows.
                row({.in = {src.ScanLine(y - 1) + 3, cur + 3, src.ScanLine(y + 1) + 3},
                     .out = out + 3,
                     .n = std::size_t(W - 2),
                     .p = {A, B}});
            }
        },
        std::size_t(1) << 18);
}

} // namespace kv
