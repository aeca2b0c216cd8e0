/*
 * Applies the colour adjustments to whole pictures by handing runs of pixels to named FastOp row
 * routines. ForRows splits a 32-bit picture into bands of whole rows that run in parallel, and
 * marks the picture changed once at the end. The Bitmap24 tint calls ParallelRows itself.
 */
#include "adjust/colour.h"

#include "core/fastpaths.h"
#include "core/parallel.h"

#include <cstdint>
#include <cstdlib>

namespace kv {

namespace {

template <class Fn> void ForRows(TBitmap32& picture, Fn fn) {
    const std::size_t w = std::size_t(picture.Width());
    picture.Bits(); // a shared block is copied here, before the bands
    // Each band [b, e) is passed as ScanLine(b) with (e − b) · w pixels, treating rows b..e−1 as
    // one run.
    ParallelRows(
        picture.Height(), w, [&](int b, int e) { fn(picture.ScanLine(b), std::size_t(e - b) * w); },
        kParallelPixels);
    picture.Changed();
}

} // namespace

void Balance(TBitmap32& picture, int sr, int sg, int sb, TBalanceMode mode) {
    // All-zero amounts return before any work, so the picture is not even marked changed.
    if (sr == 0 && sg == 0 && sb == 0) return;
    static const FastOp speed("BalanceSpeedRow"), quality("BalanceQualityRow");
    // The vector rows hold the amounts up to 255 (speed) and 128 (quality); beyond, the generic rows.
    const int limit = mode == TBalanceMode::Speed ? 255 : 128;
    const FastOp& op = mode == TBalanceMode::Speed ? speed : quality;
    // Quality with sr = 200 exceeds 128 and takes the generic row; the dialog's gauge values of
    // -50..50 take the vector row in both modes.
    const bool inRange = std::abs(sr) <= limit && std::abs(sg) <= limit && std::abs(sb) <= limit;
    const RowRoutine row = inRange ? op.Routine() : op.Generic();
    ForRows(picture, [&](TColor32* p, std::size_t n) { row({.out = p, .n = n, .p = {sr, sg, sb}}); });
}

void BrightnessContrast(TBitmap32& picture, int brightness, int contrast) {
    Contrast(picture, contrast);
    Brighten(picture, brightness);
}

void TintOneColour(Bitmap24& bmp, int r, int g, int b) {
    static const FastOp op("TintBytes");
    const int p[3] = {Clamp(r), Clamp(g), Clamp(b)};
    const std::size_t w = std::size_t(bmp.Width());
    ParallelRows(
        bmp.Height(), w,
        [&](int y0, int y1) {
            op({.out = bmp.ScanLine(y0), .n = std::size_t(y1 - y0) * w, .p = {p[0], p[1], p[2]}});
        },
        kParallelPixels);
}

void KeyOutColour(TBitmap32& picture, TColor32 key) {
    static const FastOp op("KeyOutRow");
    ForRows(picture, [&](TColor32* p, std::size_t n) { op({.out = p, .n = n, .p = {int(key)}}); });
}

void TintPicture(TBitmap32& picture, int r, int g, int b, int brighten, bool keepAlpha) {
    // Tint and brighten depend only on the channel sum, so one table per row gives the finished colour.
    static const FastOp op("TintRow");
    // keepAlpha reaches the row routine as 1 or 0 in its fifth parameter.
    const int p[5] = {Clamp(r), Clamp(g), Clamp(b), brighten, keepAlpha ? 1 : 0};
    ForRows(picture, [&](TColor32* px, std::size_t n) {
        op({.out = px, .n = n, .p = {p[0], p[1], p[2], p[3], p[4]}});
    });
}

void SepiaPicture(TBitmap32& picture, bool keepAlpha) {
    TintPicture(picture, 200, 191, 119, 150, keepAlpha);
}

void OneColourTintPicture(TBitmap32& picture, TColor32 colour, bool keepAlpha) {
    TintPicture(picture, RedComponent(colour), GreenComponent(colour), BlueComponent(colour), 70, keepAlpha);
}

void BlackAndWhitePicture(TBitmap32& picture, bool keepAlpha) {
    static const FastOp op("GreyRow");
    ForRows(picture, [&](TColor32* p, std::size_t n) { op({.out = p, .n = n, .p = {keepAlpha ? 1 : 0}}); });
}

} // namespace kv
