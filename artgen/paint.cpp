/*
 * Paints anti-aliased shapes into a float image wherever a signed-distance function is below about
 * half a pixel, then turns the result into an exact 32-bit bitmap. Each shape helper wraps one of
 * the distance functions in a lambda and passes it, with a bounding box, to Paint, which forwards
 * a constant colour to PaintBy. ToBitmapExact rounds without dither, and CutWindow then stamps a
 * rounded rectangle in a colour that no other pixel keeps.
 */
#include "artgen/paint.h"

#include "artgen/noise.h"

#include <algorithm>
#include <cmath>

namespace kv::artgen {

namespace {
constexpr float kPi = 3.14159265358979f;
}

void PaintBy(FImage& img, float x0, float y0, float x1, float y1, const Sdf& sdf,
             const std::function<RGB(float x, float y)>& colour, float alpha) {
    // The box is widened by one pixel on each side and clamped to the image, so the soft fringe
    // just outside the shape is still visited; a box wholly off the image gives empty loops.
    const int ix0 = std::max(0, int(std::floor(x0)) - 1), iy0 = std::max(0, int(std::floor(y0)) - 1);
    const int ix1 = std::min(img.w, int(std::ceil(x1)) + 1), iy1 = std::min(img.h, int(std::ceil(y1)) + 1);
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // Coverage is 0.5 minus the distance at the pixel centre, clamped: d = 0 gives half, d
            // = -0.5 full, d = 0.5 nothing; with d = 0.2 and alpha 0.8 the blend weight is 0.3 ×
            // 0.8 = 0.24.
            const float a = Clamp01(0.5f - sdf(px, py)) * alpha;
            if (a <= 0) continue;
            RGB& d = img.At(x, y);
            d = Mix(d, colour(px, py), a);
        }
}

void Paint(FImage& img, float x0, float y0, float x1, float y1, const Sdf& sdf, RGB c, float alpha) {
    PaintBy(
        img, x0, y0, x1, y1, sdf, [c](float, float) { return c; }, alpha);
}

float SdCircle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

float SdEllipse(float x, float y, float cx, float cy, float rx, float ry) {
    // Scaled circle distance, corrected by the gradient's length: good to a fraction of a pixel
    // near the edge, which is all the anti-aliasing needs.
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    const float k = std::sqrt(dx * dx + dy * dy);
    const float gx = dx / rx, gy = dy / ry;
    const float g = std::sqrt(gx * gx + gy * gy);
    // At the centre the gradient vanishes, so the smaller radius is returned instead of dividing
    // by zero.
    if (k < 1e-6f) return -std::min(rx, ry);
    // k is the scaled radius and g / k the length of its gradient, so this is (k - 1) divided by
    // that gradient; for rx = ry = 10 and a point 15 pixels out, k = 1.5, g = 0.15, giving 0.5 ×
    // 1.5 / 0.15 = 5.
    return (k - 1) * k / std::max(g, 1e-6f);
}

float SdRoundBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
    // Clamping the corner radius to both half sizes keeps hw - r and hh - r from going negative.
    r = std::min({r, hw, hh});
    const float dx = std::fabs(x - cx) - (hw - r), dy = std::fabs(y - cy) - (hh - r);
    const float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0f) - r;
}

float SdSegment(float x, float y, float ax, float ay, float bx, float by) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    // A zero-length segment measures the distance to point a.
    const float t = len2 > 0 ? Clamp01((px * dx + py * dy) / len2) : 0;
    return std::hypot(px - dx * t, py - dy * t);
}

float SdStar(float x, float y, float cx, float cy, int n, float r1, float r2, float turn) {
    // Polar form: radius between points linear in the angle; scaled to stay about a pixel-true
    // distance at the edge.
    const float dx = x - cx, dy = y - cy;
    const float a = std::atan2(dy, dx) - turn + kPi / 2; // a point straight up
    const float seg = 2 * kPi / float(n);
    // t is 0 on a point's direction and 1 halfway between two points; with n = 5 (72° segments),
    // 36° off a point gives t = 1 and so radius r2.
    const float t = std::fabs(Frac(a / seg + 0.5f) - 0.5f) * 2;
    const float r = r1 + (r2 - r1) * t;
    return (std::sqrt(dx * dx + dy * dy) - r) * 0.8f;
}

float SdHeart(float x, float y, float cx, float cy, float s) {
    // The classic two-arc heart in unit space (tip at y = 0, lobes up to about y = 1.1).
    float px = std::fabs(x - cx) / s, py = (cy - y) / s + 0.55f;
    auto dot2 = [](float a, float b) { return a * a + b * b; };
    float d;
    if (py + px > 1.0f) {
        d = std::sqrt(dot2(px - 0.25f, py - 0.75f)) - std::sqrt(2.0f) / 4.0f;
    } else {
        const float m = 0.5f * std::max(px + py, 0.0f);
        // Points with px > py lie outside the heart, so the distance is positive there.
        d = std::sqrt(std::min(dot2(px, py - 1.0f), dot2(px - m, py - m))) * (px - py > 0 ? 1.0f : -1.0f);
    }
    return d * s;
}

void Disc(FImage& img, float cx, float cy, float r, RGB c, float alpha) {
    Paint(
        img, cx - r, cy - r, cx + r, cy + r, [=](float x, float y) { return SdCircle(x, y, cx, cy, r); }, c,
        alpha);
}

void Line(FImage& img, float ax, float ay, float bx, float by, float width, RGB c, float alpha) {
    const float h = width / 2;
    Paint(
        img, std::min(ax, bx) - h, std::min(ay, by) - h, std::max(ax, bx) + h, std::max(ay, by) + h,
        [=](float x, float y) { return SdSegment(x, y, ax, ay, bx, by) - h; }, c, alpha);
}

void Star(FImage& img, float cx, float cy, float r, RGB c, int points, float turn) {
    Paint(
        img, cx - r, cy - r, cx + r, cy + r,
        [=](float x, float y) { return SdStar(x, y, cx, cy, points, r, r * 0.45f, turn); }, c);
}

void Heart(FImage& img, float cx, float cy, float s, RGB c) {
    Paint(
        img, cx - 1.2f * s, cy - 1.2f * s, cx + 1.2f * s, cy + 1.2f * s,
        [=](float x, float y) { return SdHeart(x, y, cx, cy, s); }, c);
}

void BoxLine(FImage& img, float cx, float cy, float hw, float hh, float r, float width, RGB c, float alpha) {
    const float h = width / 2;
    Paint(
        img, cx - hw - h, cy - hh - h, cx + hw + h, cy + hh + h,
        [=](float x, float y) { return std::fabs(SdRoundBox(x, y, cx, cy, hw, hh, r)) - h; }, c, alpha);
}

TBitmap32 ToBitmapExact(const FImage& img) {
    TBitmap32 bmp(img.w, img.h);
    // Rounds to the nearest of 256 levels and clamps, so 0.5 becomes 128 and values past 1 stay at
    // 255.
    auto q = [](float v) { return std::clamp(int(std::floor(v * 255.0f + 0.5f)), 0, 255); };
    for (int y = 0; y < img.h; ++y) {
        TColor32* row = bmp.ScanLine(y);
        for (int x = 0; x < img.w; ++x) {
            const RGB& c = img.At(x, y);
            row[x] = Color32(q(c.r), q(c.g), q(c.b));
        }
    }
    return bmp;
}

void CutWindow(TBitmap32& bmp, float cx, float cy, float hw, float hh, float r, TColor32 window) {
    window |= 0xFF000000u;
    // Moving the low byte towards the middle can never wrap: 0xFF becomes 0xFE and 0x00 becomes
    // 0x01, and no other byte changes.
    const TColor32 nudged = (window & 0xFF) >= 128 ? window - 1 : window + 1;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            // Pixel centres are tested with no coverage blend, which keeps the window's edge hard.
            const bool in = SdRoundBox(float(x) + 0.5f, float(y) + 0.5f, cx, cy, hw, hh, r) < 0;
            if (in)
                bmp.SetPixel(x, y, window);
            else if (bmp.Pixel(x, y) == window)
                bmp.SetPixel(x, y, nudged);
        }
}

} // namespace kv::artgen
