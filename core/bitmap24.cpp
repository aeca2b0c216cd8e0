/*
 * Provides storage for Bitmap24 and the copies between it and TBitmap32. A Bitmap24 owns one block
 * from AllocPixelBlock and frees it with FreePixelBlock, passing the byte count of its current
 * size. Copy assignment duplicates the bytes, while the move forms hand the block over and leave
 * the source empty. Each conversion first sizes its destination, then runs a named FastOp row
 * routine over bands of rows in parallel. Each band is one run of width times rows pixels, because
 * rows follow one another without gaps in both bitmaps.
 */
#include "core/bitmap24.h"

#include "core/error.h"
#include "core/fastpaths.h"
#include "core/parallel.h"
#include "core/pixel_memory.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace kv {

Bitmap24& Bitmap24::operator=(const Bitmap24& other) {
    if (this == &other) return *this;
    // SetSize clears or reallocates to other's size. When other is empty, fBits stays null and
    // nothing is copied.
    SetSize(other.fWidth, other.fHeight);
    if (fBits) std::memcpy(fBits, other.fBits, ByteCount());
    return *this;
}

Bitmap24::Bitmap24(Bitmap24&& o) noexcept : fBits(o.fBits), fWidth(o.fWidth), fHeight(o.fHeight) {
    o.fBits = nullptr;
    o.fWidth = o.fHeight = 0;
}

Bitmap24& Bitmap24::operator=(Bitmap24&& o) noexcept {
    if (this == &o) return *this;
    // The block is freed using the byte count of the current size, so width and height may only be
    // replaced after this call.
    FreePixelBlock(fBits, ByteCount());
    fBits = std::exchange(o.fBits, nullptr);
    fWidth = std::exchange(o.fWidth, 0);
    fHeight = std::exchange(o.fHeight, 0);
    return *this;
}

Bitmap24::~Bitmap24() {
    FreePixelBlock(fBits, ByteCount());
}

void Bitmap24::SetSize(int w, int h) {
    // A side below 1 empties both sides, so a 0 x 5 request gives 0 x 0.
    if (w < 1 || h < 1) w = h = 0;
    // At the same size the existing block is kept and cleared rather than reallocated.
    if (fBits && w == fWidth && h == fHeight) {
        std::memset(fBits, 0, ByteCount());
        return;
    }
    // The fields are reset before the checks, so a throw below leaves an empty bitmap rather than
    // a size with no block.
    FreePixelBlock(fBits, ByteCount());
    fBits = nullptr;
    fWidth = fHeight = 0;
    if (w == 0) return;
    if (!SizeWithinLimit(w, h)) throw Error("Can't allocate the DIB handle");
    auto* p = static_cast<std::uint8_t*>(AllocPixelBlock(std::size_t(w) * std::size_t(h) * 3));
    if (!p) throw Error("Can't allocate the DIB handle");
    fBits = p;
    fWidth = w;
    fHeight = h;
}

void CopyToBitmap24(const TBitmap32& src, Bitmap24& dst) {
    // An empty source also triggers SetSize, which empties dst; the early return then skips the
    // row pass.
    if (dst.Width() != src.Width() || dst.Height() != src.Height() || src.Empty())
        dst.SetSize(src.Width(), src.Height());
    if (dst.Empty()) return;
    static const FastOp op("RowTo24");
    const std::size_t w = std::size_t(src.Width());
    ParallelRows(
        src.Height(), w,
        [&](int b, int e) {
            // Each band starts at its first row and converts (e - b) * w pixels in one call.
            op({.in = {src.ScanLine(b)}, .out = dst.ScanLine(b), .n = std::size_t(e - b) * w});
        },
        kParallelPixels);
}

void CopyFromBitmap24(const Bitmap24& src, TBitmap32& dst) {
    if (dst.Width() != src.Width() || dst.Height() != src.Height()) dst.SetSize(src.Width(), src.Height());
    if (!src.Empty()) {
        static const FastOp op("RowFrom24");
        const std::size_t w = std::size_t(src.Width());
        dst.Bits(); // a shared block is copied here, before the bands
        ParallelRows(
            src.Height(), w,
            [&](int b, int e) {
                op({.in = {src.ScanLine(b)}, .out = dst.ScanLine(b), .n = std::size_t(e - b) * w});
            },
            kParallelPixels);
    }
    dst.Changed();
}

void CopyFromBitmap24KeepAlpha(const Bitmap24& src, TBitmap32& dst, const TBitmap32& alphaSource) {
    if (alphaSource.Width() != src.Width() || alphaSource.Height() != src.Height())
        throw Error("The alpha source differs in size from the working bitmap");
    // dst may be alphaSource itself. Its size then already equals src's, checked above, so it is
    // never resized and its alpha is not cleared before being read.
    if (&dst != &alphaSource && (dst.Width() != src.Width() || dst.Height() != src.Height()))
        dst.SetSize(src.Width(), src.Height());
    if (!src.Empty()) {
        static const FastOp op("RowFrom24Alpha");
        const std::size_t w = std::size_t(src.Width());
        dst.Bits(); // a shared block is copied here, before the bands
        ParallelRows(
            src.Height(), w,
            [&](int b, int e) {
                op({.in = {src.ScanLine(b), alphaSource.ScanLine(b)},
                    .out = dst.ScanLine(b),
                    .n = std::size_t(e - b) * w});
            },
            kParallelPixels);
    }
    dst.Changed();
}

} // namespace kv
