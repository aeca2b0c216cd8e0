// Whole-bitmap filters and the shared channel helpers Brighten and Contrast.
#include "core/bitmap32.h"
#include "core/error.h"
#include "core/kernels.h"
#include "core/parallel.h"

namespace kv {

namespace {

// Checks the arguments, gives dst the source's size and applies op to every pixel. dst keeps its
// pixels when the size already matches (intensity to alpha keeps the destination's colours).
void MapPixels(TBitmap32* dst, const TBitmap32* src, PixelMap op) {
    if (!src) throw Error("The source is nil");
    if (!dst) throw Error("Destination is nil");
    if (dst != src &&
        (dst->Width() != src->Width() || dst->Height() != src->Height() || dst->Empty() != src->Empty()))
        dst->SetSize(src->Width(), src->Height());
    if (src->Empty()) return;
    static const FastOp apart("PixelMap"), inPlace("PixelMapInPlace");
    const TColor32* s = src->Bits();
    TColor32* d = dst->Bits();
    const std::size_t w = std::size_t(src->Width());
    ParallelRows(
        src->Height(), w,
        [&](int b, int e) {
            const std::size_t from = std::size_t(b) * w, n = std::size_t(e - b) * w;
            if (s == d)
                inPlace({.out = d + from, .n = n, .p = {int(op)}});
            else
                apart({.in = {s + from}, .out = d + from, .n = n, .p = {int(op)}});
        },
        kParallelPixels);
    dst->Changed();
}

// The vector forms of the channel rows hold |a| <= 255; larger amounts take the generic row.
void ApplyChannels(TBitmap32& picture, const FastOp& op, int a) {
    TColor32* p = picture.Bits();
    const std::size_t w = std::size_t(picture.Width());
    const RowRoutine row = (a >= -255 && a <= 255) ? op.Routine() : op.Generic();
    ParallelRows(
        picture.Height(), w,
        [&](int b, int e) { row({.out = p + std::size_t(b) * w, .n = std::size_t(e - b) * w, .p = {a}}); },
        kParallelPixels);
    picture.Changed();
}

} // namespace

void ColorToGrayscale(TBitmap32* dst, const TBitmap32* src) {
    MapPixels(dst, src, PixelMap::Gray);
}
void IntensityToAlpha(TBitmap32* dst, const TBitmap32* src) {
    MapPixels(dst, src, PixelMap::IntensityAlpha);
}
void AlphaToGrayscale(TBitmap32* dst, const TBitmap32* src) {
    MapPixels(dst, src, PixelMap::AlphaGray);
}
void InvertRGB(TBitmap32* dst, const TBitmap32* src) {
    MapPixels(dst, src, PixelMap::Invert);
}

void Brighten(TBitmap32& picture, int a) {
    if (a == 0 || picture.Empty()) return;
    static const FastOp op("BrightenRow");
    // Below -255 every channel becomes 0, as it does at -255.
    ApplyChannels(picture, op, a < -255 ? -255 : a);
}

void Contrast(TBitmap32& picture, int a) {
    if (a == 0 || picture.Empty()) return;
    static const FastOp op("ContrastRow");
    ApplyChannels(picture, op, a);
}

} // namespace kv
