// The drawn artwork of three frame styles:
// - "Masks": grey-level masks (dark = frame, light = photo), 480 x 360, stretched to any photo;
// - "Children": bright frames for children's photos, 720 x 540, each with a flat window;
// - "Lite": thin, quiet frames, 720 x 540, each with a flat window.
// Everything is drawn procedurally with fixed seeds; the window of a frame picture is cut last with
// a hard edge in a colour no other pixel of the picture has, next to a white inner line, so the
// transparent window leaves no coloured fringe.
#include "artgen/library.h"
#include "artgen/noise.h"
#include "artgen/paint.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace kv::artgen {
namespace {

// Angles below are in radians, and kPi converts whole or half turns, as in 2 * kPi * k / 14 for
// fourteen sun rays.
constexpr float kPi = 3.14159265358979f;
// Every mask is sampled on this grid, so the shape sizes below are in mask pixels around the
// centre (240, 180).
constexpr int kMaskW = 480, kMaskH = 360;
constexpr int kArtW = 720, kArtH = 540;
// All frame windows are centred on (360, 270), so a window's hw and hh are measured from here and
// the band left on each side is 360 - hw by 270 - hh.
constexpr float kCx = kArtW / 2.0f, kCy = kArtH / 2.0f;
// The window colour: next to white, so the view's linear stretch blends nothing visible into the
// frame's inner edge.
constexpr TColor32 kWindow = 0xFFFEFEFDu;

// ---- masks ----------------------------------------------------------------------------------------

using GreyFn = std::function<float(float x, float y)>; // pixel coordinates -> 0 (frame) .. 1 (photo)

// Calls f once per pixel, 172800 times for 480 x 360, and writes the same value into all three
// channels; the clamp lets shape functions return values outside 0..1, such as the negative
// results of Hard far outside a shape.
TBitmap32 GreyMask(const GreyFn& f) {
    FImage img(kMaskW, kMaskH);
    for (int y = 0; y < kMaskH; ++y)
        for (int x = 0; x < kMaskW; ++x) {
            // Sampling at the pixel centre keeps shapes centred on kMx symmetric: pixel 239
            // samples 239.5 and pixel 240 samples 240.5, both 0.5 from the centre.
            const float g = Clamp01(f(float(x) + 0.5f, float(y) + 0.5f));
            img.At(x, y) = {g, g, g};
        }
    return ToBitmapExact(img);
}

constexpr float kMx = kMaskW / 2.0f, kMy = kMaskH / 2.0f;

// The soft edge spans inner + outer pixels of d and leans inward when inner is larger: Ramp(d, 45,
// 25) runs from d = -45 to d = 25, a 70-pixel fade.
float Ramp(float d, float inner, float outer) { // 1 at d <= -inner .. 0 at d >= outer
    return 1 - Smoothstep(-inner, outer, d);
}
// A one-pixel linear edge: d = -0.5 gives 1, d = 0 gives 0.5 and d = 0.5 gives 0, so sharp shapes
// still get a single pixel of smoothing.
float Hard(float d) {
    return Clamp01(0.5f - d);
}

TBitmap32 MaskVignette() {
    return GreyMask([](float x, float y) { return Ramp(SdRoundBox(x, y, kMx, kMy, 170, 120, 60), 45, 25); });
}
TBitmap32 MaskOval() {
    return GreyMask([](float x, float y) { return Ramp(SdEllipse(x, y, kMx, kMy, 190, 135), 40, 20); });
}
TBitmap32 MaskTorn() {
    return GreyMask([](float x, float y) {
        // Noise is sampled in 0..1 coordinates across the mask rather than in pixels.
        const float u = x / kMaskW, v = y / kMaskH;
        // The box distance is displaced by two noise layers, a coarse one weighted 14 and a fine
        // one weighted 3, so the tear wanders widely with small jags; Hard then keeps the
        // displaced edge sharp.
        const float d = SdRoundBox(x, y, kMx, kMy, 200, 142, 4) + 14 * Fbm(u, v, 6, 5, 4, 11) +
                        3 * Fbm(u, v, 48, 36, 2, 12);
        // White paper fibres just outside the tear.
        if (d > 0 && d < 5 && HashF(int(x), int(y), 13) > 0.55f) return 0.8f - d * 0.1f;
        return Hard(d);
    });
}
TBitmap32 MaskDeckled() {
    return GreyMask([](float x, float y) {
        const float u = x / kMaskW, v = y / kMaskH;
        // The displacement is only 5 and the ramp only 5 pixels wide, so the edge stays close to
        // the box with a short, soft ripple.
        const float d = SdRoundBox(x, y, kMx, kMy, 196, 140, 6) + 5 * Fbm(u, v, 40, 30, 2, 21);
        return Ramp(d, 3, 2);
    });
}
TBitmap32 MaskBrush() {
    return GreyMask([](float x, float y) {
        const float u = x / kMaskW, v = y / kMaskH;
        // Distances to the nearest vertical and horizontal picture edge; at (100, 20), dx = 100
        // and dy = 20, so the point belongs to the top band and uses the first noise.
        const float dx = std::min(x, kMaskW - x), dy = std::min(y, kMaskH - y);
        // Strokes run along the nearer edge: the paint changes fast across them, slowly along.
        const float across = dy < dx ? Fbm(u, v, 3, 60, 3, 31) : Fbm(u, v, 80, 3, 3, 32);
        const float d = SdRoundBox(x, y, kMx, kMy, 175, 120, 10);
        // The narrow -0.2..0.2 step puts the edge where -d / 40 + 0.2 + noise is zero; with zero
        // noise that is d = 8, 8 pixels outside the box, and each 0.1 of noise moves the edge by 4
        // pixels.
        return Smoothstep(-0.2f, 0.2f, -d / 40 + 0.2f + 0.45f * across + 0.15f * Fbm(u, v, 5, 4, 2, 33));
    });
}
TBitmap32 MaskFilm() {
    return GreyMask([](float x, float y) {
        // The film window has a sharp edge and almost square corners; the holes are added to it
        // with max below.
        float g = Hard(SdRoundBox(x, y, kMx, kMy, 220, 128, 3));
        // Sprocket holes along the top and bottom bands.
        for (int side = 0; side < 2; ++side) {
            // Holes run along y = 24 at the top and y = 336 at the bottom.
            const float cy = side == 0 ? 24.0f : kMaskH - 24.0f;
            // Only the nearest hole is measured: holes sit at x = 16 + 32k, so x = 50 gives (50 -
            // 16) / 32 = 1.06, k = 1 and a hole centred at 48. This suffices because each hole is
            // far narrower than the 32-pixel pitch.
            const float k = std::round((x - 16) / 32);
            const float cx = 16 + k * 32;
            // The max unions each hole with the window, so the photo shows through the holes as
            // well.
            g = std::max(g, Hard(SdRoundBox(x, y, cx, cy, 8, 10, 3)));
        }
        return g;
    });
}
TBitmap32 MaskStamp() {
    return GreyMask([](float x, float y) {
        // hw and hh are the stamp's half sizes, r is the bite radius and step the bite pitch along
        // each side.
        constexpr float hw = 200, hh = 142, r = 9, step = 24;
        float d = SdRoundBox(x, y, kMx, kMy, hw, hh, 0);
        // Perforation: round bites centred on the edge.
        const float px = kMx - hw + std::round((x - (kMx - hw)) / step) * step;
        const float py = kMy - hh + std::round((y - (kMy - hh)) / step) * step;
        // A max with a negated circle distance subtracts the circle from the photo shape, so each
        // nearest circle takes a round bite out of the edge it sits on; the four lines cover the
        // top, bottom, left and right sides.
        d = std::max(d, -SdCircle(x, y, px, kMy - hh, r));
        d = std::max(d, -SdCircle(x, y, px, kMy + hh, r));
        d = std::max(d, -SdCircle(x, y, kMx - hw, py, r));
        d = std::max(d, -SdCircle(x, y, kMx + hw, py, r));
        return Hard(d);
    });
}
TBitmap32 MaskHeart() {
    // The heart is placed 20 pixels below the mask centre.
    return GreyMask([](float x, float y) { return Ramp(SdHeart(x, y, kMx, kMy + 20, 280), 18, 10); });
}
TBitmap32 MaskCloud() {
    return GreyMask([](float x, float y) {
        // Eleven circles given as {x, y, radius}; their union makes the cloud, and static builds
        // the table only once.
        static const float c[][3] = {{240, 200, 120}, {150, 190, 80}, {330, 190, 85}, {190, 130, 80},
                                     {290, 130, 85},  {110, 240, 60}, {370, 240, 60}, {240, 255, 85},
                                     {240, 120, 70},  {160, 260, 60}, {320, 260, 60}};
        // Starting from 1e9 lets the first min take the first circle's distance.
        float d = 1e9f;
        for (const auto& k : c)
            d = std::min(d, SdCircle(x, y, k[0], k[1], k[2]));
        // The min over all circles is the union of the eleven circles, softened by a 22-pixel
        // ramp.
        return Ramp(d, 14, 8);
    });
}
TBitmap32 MaskGrunge() {
    return GreyMask([](float x, float y) {
        const float u = x / kMaskW, v = y / kMaskH;
        // The amplitude-22 noise makes the edge wander much further than in the deckled mask, and
        // the 4-pixel ramp keeps it crisp.
        const float d = SdRoundBox(x, y, kMx, kMy, 190, 132, 8) + 22 * Fbm(u, v, 5, 4, 5, 41);
        float g = Ramp(d, 2, 2);
        // Worn specks reaching into the picture.
        const float speck = Turbulence(u, v, 24, 18, 3, 42);
        // Specks appear only within 40 pixels inside the edge, and the threshold rises with depth:
        // at d = 0 the turbulence must exceed 0.42, and at d = -24 it must exceed 0.62, so the
        // specks thin out toward the middle. A speck darkens the pixel to 15%.
        if (d > -40 && speck > 0.42f + (-d) / 120) g *= 0.15f;
        return g;
    });
}
TBitmap32 MaskOrnamental() {
    return GreyMask([](float x, float y) {
        constexpr float hw = 205, hh = 145;
        // A sharp-cornered box; the circles below carve the ornament into it.
        float d = SdRoundBox(x, y, kMx, kMy, hw, hh, 0);
        // Round bites at the corners and a half-round notch in the middle of every side.
        for (int sx : {-1, 1})
            for (int sy : {-1, 1})
                d = std::max(d, -SdCircle(x, y, kMx + float(sx) * hw, kMy + float(sy) * hh, 42));
        // Half-round notches of radius 22 sit at the middles of the four sides.
        d = std::max(d, -SdCircle(x, y, kMx, kMy - hh, 22));
        d = std::max(d, -SdCircle(x, y, kMx, kMy + hh, 22));
        d = std::max(d, -SdCircle(x, y, kMx - hw, kMy, 22));
        d = std::max(d, -SdCircle(x, y, kMx + hw, kMy, 22));
        // A second, fine cut-out line just outside: a thin light ring.
        const float ring = std::fabs(d - 10) - 1.5f;
        // The ring is drawn at 75% grey, and the max keeps whichever is lighter, the photo or the
        // ring.
        return std::max(Hard(d), 0.75f * Hard(ring));
    });
}
TBitmap32 MaskCircle() {
    return GreyMask([](float x, float y) { return Ramp(SdCircle(x, y, kMx, kMy, 150), 30, 15); });
}
TBitmap32 MaskStar() {
    // The star is shifted 14 pixels down and keeps a one-pixel hard edge.
    return GreyMask([](float x, float y) { return Hard(SdStar(x, y, kMx, kMy + 14, 5, 168, 74)); });
}
TBitmap32 MaskPassepartout() {
    return GreyMask([](float x, float y) {
        const float d = SdRoundBox(x, y, kMx, kMy, 180, 125, 14);
        // Inside the box is photo; then come 10 pixels of solid frame, a band from 10 to 26 pixels
        // at 0.55 grey, and solid frame beyond.
        if (d < 0) return Hard(d);
        if (d < 10) return 0.0f;
        if (d < 26) return 0.55f; // a half-transparent band of the fill
        return 0.0f;
    });
}
TBitmap32 MaskDiamond() {
    return GreyMask([](float x, float y) {
        // k is 1 on a diamond whose tips are 230 pixels left and right and 172 pixels up and down.
        // (k - 1) * 150 turns it into a distance-like value, with the centre at -150; near a side
        // tip one pixel of x changes it by only 150 / 230 = 0.65, so the ramp covers more pixels
        // than its numbers.
        const float k = std::fabs(x - kMx) / 230 + std::fabs(y - kMy) / 172;
        return Ramp((k - 1) * 150, 25, 12);
    });
}
TBitmap32 MaskArch() {
    return GreyMask([](float x, float y) {
        // The arch's round top is centred on y = 160 with radius 130, and its flat bottom is at y
        // = 330.
        constexpr float top = kMy - 20, r = 130, bottom = kMy + 150;
        // Above y = 160 the distance is to the circle; below it, the sides stand at x = 110 and
        // 370 and the bottom at 330, so the half circle and the sides meet at the same width of
        // 130.
        const float d = y < top ? SdCircle(x, y, kMx, top, r) : std::max(std::fabs(x - kMx) - r, y - bottom);
        return Ramp(d, 3, 2);
    });
}
TBitmap32 MaskSpray() {
    return GreyMask([](float x, float y) {
        const float d = SdRoundBox(x, y, kMx, kMy, 170, 115, 40);
        // p is the chance of a photo pixel: 1 from d = -35 inward and 0 from d = 40 outward, so
        // the dots thin out across a 75-pixel band.
        const float p = 1 - Smoothstep(-35, 40, d);
        // Each pixel is compared with its own hashed value, so the result is strictly 0 or 1 with
        // no grey, and it is the same on every run.
        return HashF(int(x), int(y), 51) < p ? 1.0f : 0.0f;
    });
}
TBitmap32 MaskScallop() {
    return GreyMask([](float x, float y) {
        // The angle is taken on coordinates scaled by the ellipse's own radii, so the bumps spread
        // evenly around it instead of crowding at the narrow ends.
        const float a = std::atan2((y - kMy) / 140, (x - kMx) / 195);
        // |cos(9a)| repeats every pi/9, which gives 18 bumps around the ellipse; each one enlarges
        // the radii by up to 5%, for example 185 to 194.25.
        const float bump = 1 + 0.05f * std::fabs(std::cos(a * 9));
        return Hard(SdEllipse(x, y, kMx, kMy, 185 * bump, 130 * bump));
    });
}

// ---- frame pictures -------------------------------------------------------------------------------

struct Window {
    // Half width, half height and corner radius of the window in art pixels, centred on (kCx,
    // kCy).
    float hw, hh, r; // centred
};

// Fills every pixel with c; the callers that pass {} cover the whole image with VerticalGradient
// right after.
FImage Canvas(RGB c) {
    FImage img(kArtW, kArtH);
    for (RGB& p : img.px)
        p = c;
    return img;
}

void VerticalGradient(FImage& img, RGB top, RGB bottom) {
    for (int y = 0; y < img.h; ++y) {
        // t = y / (h - 1) makes row 0 exactly top and the last row exactly bottom; 540 rows step
        // by 1/539.
        const RGB c = Mix(top, bottom, float(y) / float(img.h - 1));
        for (int x = 0; x < img.w; ++x)
            img.At(x, y) = c;
    }
}

// Finishes a frame picture: a white inner line around the window, then the window itself.
TBitmap32 Finish(FImage& img, const Window& w, float line = 6, RGB lineColour = Hex(0xFFFFFF)) {
    // The stroke is centred on a box enlarged by line/2, so a 6-pixel line fills the 6 pixels just
    // outside the window edge. Passing line = 0, as every Lite frame that calls Finish does, draws
    // no line.
    if (line > 0) BoxLine(img, kCx, kCy, w.hw + line / 2, w.hh + line / 2, w.r + line / 2, line, lineColour);
    // The window is cut after conversion to 32-bit pixels, not painted in floats, so every window
    // pixel gets exactly kWindow.
    TBitmap32 bmp = ToBitmapExact(img);
    CutWindow(bmp, kCx, kCy, w.hw, w.hh, w.r, kWindow);
    return bmp;
}

// Points spread around the band between the outer edge and the window, with a fixed seed.
template <class F> void AroundBand(int count, std::uint64_t seed, const Window& w, F&& f) {
    // The fixed seed makes the same points come out on every run.
    Rng rng(seed);
    int placed = 0, tries = 0;
    // Tries are capped at 50 per requested point, 700 for 14, so a band too narrow to take them
    // all ends the loop with fewer points instead of looping forever.
    while (placed < count && tries < count * 50) {
        ++tries;
        // The 10-pixel margin keeps points away from the picture edge.
        const float x = float(rng.Range(10, kArtW - 10)), y = float(rng.Range(10, kArtH - 10));
        // Only points more than 10 pixels inside the window edge are rejected; points that overlap
        // the rim are kept, and Finish later cuts away whatever falls in the window. Rejected
        // tries still draw from rng, so they are part of the seeded sequence.
        if (std::fabs(x - kCx) < w.hw - 10 && std::fabs(y - kCy) < w.hh - 10) continue; // in the window
        // The callback gets the same generator, so its random sizes and colours continue the
        // seeded sequence.
        f(x, y, rng);
        ++placed;
    }
}

// Centres of `count` motifs evenly along the middle of the band, clockwise from the top left.
template <class F> void AlongBand(int count, const Window& w, F&& f) {
    // The middle of the band lies halfway between the window edge and the picture edge: hw = 265
    // gives (360 + 265) / 2 = 312.5, and hh = 175 gives 222.5.
    const float bx = (kArtW / 2.0f + w.hw) / 2, by = (kArtH / 2.0f + w.hh) / 2; // mid-band half sizes
    // per is the perimeter of that middle rectangle: 4 * (312.5 + 222.5) = 2140.
    const float per = 4 * (bx + by);
    for (int i = 0; i < count; ++i) {
        // Points are evenly spaced by arc length, so 16 points on 2140 are 133.75 apart, and point
        // 0 falls exactly on the top-left corner.
        float t = per * float(i) / float(count);
        float x, y;
        // The walk goes left to right along the top, down the right side, right to left along the
        // bottom and up the left side. For i = 5 of 16, t = 668.75 passes the top length of 625,
        // so the point is on the right side at (672.5, 47.5 + 43.75).
        if (t < 2 * bx) {
            x = kCx - bx + t, y = kCy - by;
        } else if ((t -= 2 * bx) < 2 * by) {
            x = kCx + bx, y = kCy - by + t;
        } else if ((t -= 2 * by) < 2 * bx) {
            x = kCx + bx - t, y = kCy + by;
        } else {
            t -= 2 * bx;
            x = kCx - bx, y = kCy + by - t;
        }
        f(i, x, y);
    }
}

// Eight bright colours shared by the children's frames.
const RGB kBright[] = {Hex(0xE8413C), Hex(0xF7A41D), Hex(0xF6D635), Hex(0x5CC25B),
                       Hex(0x3BA4E6), Hex(0x8E5CD9), Hex(0xF36BB0), Hex(0x29C4B8)};
RGB BrightOf(int i) {
    // Wraps the index modulo 8, so BrightOf(9) uses the same colour as BrightOf(1).
    return kBright[std::size_t(i) % std::size(kBright)];
}

void Leaf(FImage& img, float cx, float cy, float len, float width, float angle, RGB c) {
    // Each pixel is turned into the leaf's own axes, so lx runs along the leaf and the ellipse
    // needs no rotation of its own.
    const float ca = std::cos(angle), sa = std::sin(angle);
    // The painted square reaches len on every side, twice the ellipse's half length of len/2, so
    // any angle fits inside it.
    const float r = len;
    Paint(
        img, cx - r, cy - r, cx + r, cy + r,
        [=](float x, float y) {
            const float lx = ca * (x - cx) + sa * (y - cy), ly = -sa * (x - cx) + ca * (y - cy);
            return SdEllipse(lx, ly, 0, 0, len / 2, width / 2);
        },
        c);
}

TBitmap32 KidsBalloons() {
    // Half sizes of 265 and 175 leave a 95-pixel band on all four sides.
    const Window w{265, 175, 26};
    FImage img = Canvas({});
    VerticalGradient(img, Hex(0x8FD3FF), Hex(0xD9F1FF));
    AroundBand(14, 101, w, [&](float x, float y, Rng&) {
        for (int k = 0; k < 4; ++k)
            Disc(img, x + float(k - 1.5) * 16, y + (k % 2 ? -8 : 0), 17, Hex(0xFFFFFF), 0.9f);
    });
    // A separate seed for the balloons keeps their jitter independent of how many tries AroundBand
    // used.
    Rng rng(102);
    AlongBand(16, w, [&](int i, float x, float y) {
        x += float(rng.Range(-12, 12));
        y += float(rng.Range(-12, 12));
        const RGB c = BrightOf(i);
        // The string is drawn before the body, so the balloon covers its top end at y + 30.
        Line(img, x, y + 30, x + float(rng.Range(-10, 10)), y + 70, 2, Hex(0x555555));
        Paint(
            img, x - 26, y - 34, x + 26, y + 34,
            [=](float px, float py) { return SdEllipse(px, py, x, y, 24, 31); }, c);
        Disc(img, x - 8, y - 12, 6, Hex(0xFFFFFF), 0.7f);
        // The knot sits at y + 31, the bottom of the 31-pixel-high body ellipse.
        Line(img, x - 4, y + 31, x + 4, y + 31, 5, c);
    });
    return Finish(img, w);
}

TBitmap32 KidsStars() {
    const Window w{265, 178, 30};
    FImage img = Canvas({});
    VerticalGradient(img, Hex(0x14205A), Hex(0x2E3F8F));
    AroundBand(90, 201, w,
               [&](float x, float y, Rng& r) { Disc(img, x, y, float(r.Range(1, 2.5)), Hex(0xFFFFFF)); });
    Disc(img, 70, 70, 44, Hex(0xFFE680));
    // A disc in the gradient's top colour, drawn over the yellow one and shifted up and right,
    // leaves a crescent; it has to come after the yellow disc.
    Disc(img, 92, 58, 40, Hex(0x14205A)); // the crescent's shadow
    Rng rng(202);
    AlongBand(18, w, [&](int i, float x, float y) {
        // Point 0 of AlongBand is the top-left corner, where the moon is; returning before any rng
        // call leaves the remaining stars' sequence unchanged.
        if (i == 0) return; // the moon's corner
        const float r = float(rng.Range(16, 28));
        // Sizes run from 16 to 28, with up to 10 pixels of jitter and 0.4 radians of tilt, and the
        // three yellows follow i % 3.
        Star(img, x + float(rng.Range(-10, 10)), y + float(rng.Range(-10, 10)), r,
             i % 3 == 0 ? Hex(0xFFD23F) : (i % 3 == 1 ? Hex(0xFFF3A8) : Hex(0xFFB347)), 5,
             float(rng.Range(-0.4, 0.4)));
    });
    return Finish(img, w, 6, Hex(0xFFF3A8));
}

void Bear(FImage& img, float x, float y, float s, RGB fur) {
    // s is the head radius. The ears are drawn first so the head disc covers their inner halves,
    // and the face parts come after the head so they stay on top.
    Disc(img, x - 0.75f * s, y - 0.75f * s, 0.38f * s, fur);
    Disc(img, x + 0.75f * s, y - 0.75f * s, 0.38f * s, fur);
    Disc(img, x - 0.75f * s, y - 0.75f * s, 0.2f * s, Hex(0xF7C6A0));
    Disc(img, x + 0.75f * s, y - 0.75f * s, 0.2f * s, Hex(0xF7C6A0));
    Disc(img, x, y, s, fur);
    // The muzzle rectangle runs from y to y + s, which holds the ellipse spanning 0.02s to 0.68s
    // below the centre.
    Paint(
        img, x - s, y, x + s, y + s,
        [=](float px, float py) { return SdEllipse(px, py, x, y + 0.35f * s, 0.45f * s, 0.33f * s); },
        Hex(0xF7DDC2));
    Disc(img, x - 0.36f * s, y - 0.18f * s, 0.1f * s, Hex(0x222222));
    Disc(img, x + 0.36f * s, y - 0.18f * s, 0.1f * s, Hex(0x222222));
    Disc(img, x, y + 0.22f * s, 0.12f * s, Hex(0x3A2A20));
    Disc(img, x - 0.6f * s, y + 0.15f * s, 0.12f * s, Hex(0xF59AA8), 0.6f);
    Disc(img, x + 0.6f * s, y + 0.15f * s, 0.12f * s, Hex(0xF59AA8), 0.6f);
}

TBitmap32 KidsAnimals() {
    const Window w{262, 172, 28};
    FImage img = Canvas(Hex(0xBFE8A0));
    AroundBand(120, 301, w, [&](float x, float y, Rng& r) {
        // 120 grass dots of radius 3 to 6 take one of two greens with equal chance.
        Disc(img, x, y, float(r.Range(3, 6)), r.Uniform() < 0.5 ? Hex(0xA6DB85) : Hex(0xD2F0BC));
    });
    const RGB furs[] = {Hex(0xB5794A), Hex(0xE0A060), Hex(0x8C6A58), Hex(0xD9B48F)};
    // Twelve bears of head radius 30 cycle through the four fur colours.
    AlongBand(12, w, [&](int i, float x, float y) { Bear(img, x, y, 30, furs[i % 4]); });
    return Finish(img, w);
}

TBitmap32 KidsTrain() {
    // A half height of 160 leaves 110 pixels below the window, room for the ground and the train.
    const Window w{255, 160, 20};
    FImage img = Canvas({});
    VerticalGradient(img, Hex(0x9ED8FF), Hex(0xE6F6FF));
    // The field's top edge is row 428, where the expression changes sign; the rectangle starts 8
    // rows higher to leave room for that edge.
    Paint(
        img, 0, kArtH - 120, kArtW, kArtH, [](float, float y) { return float(kArtH - 112) - y; },
        Hex(0x7CCB5A));
    // Rails and the train along the bottom.
    const float rail = kArtH - 36;
    // The rail runs at y = 524, with sleepers every 28 pixels crossing it from 518 to 532.
    Line(img, 0, rail + 20, kArtW, rail + 20, 5, Hex(0x6B4F3A));
    for (float x = 8; x < kArtW; x += 28)
        Line(img, x, rail + 14, x, rail + 28, 6, Hex(0x8A6A50));
    // x is the left end of the next car; each car advances it by its width plus a 10-pixel gap.
    float x = 40;
    // The locomotive is 110 wide and the other five are 92, so the last car ends at x = 660,
    // inside the 720-pixel width.
    for (int car = 0; car < 6; ++car) {
        // car * 3 + 1 picks colours 1, 4, 7, 2, 5 and 0 after the wrap, so neighbouring cars
        // differ.
        const RGB c = BrightOf(car * 3 + 1);
        const float cw = car == 0 ? 110 : 92;
        Paint(
            img, x, rail - 66, x + cw, rail,
            [=](float px, float py) { return SdRoundBox(px, py, x + cw / 2, rail - 33, cw / 2, 30, 8); }, c);
        // Only the locomotive gets a cab, a chimney at x + 22 and four smoke puffs rising to the
        // upper left that grow from radius 10 to 19; the other cars get a white window strip.
        if (car == 0) {
            Paint(
                img, x + 60, rail - 110, x + 100, rail - 60,
                [=](float px, float py) { return SdRoundBox(px, py, x + 80, rail - 85, 22, 26, 5); },
                Hex(0xE8413C));
            Line(img, x + 22, rail - 92, x + 22, rail - 62, 16, Hex(0x444444));
            for (int k = 0; k < 4; ++k)
                Disc(img, x + 14 - float(k) * 16, rail - 108 - float(k) * 14, 10 + float(k) * 3,
                     Hex(0xFFFFFF), 0.85f);
        } else {
            Paint(
                img, x + 14, rail - 56, x + cw - 14, rail - 30,
                [=](float px, float py) {
                    return SdRoundBox(px, py, x + cw / 2, rail - 43, cw / 2 - 16, 11, 4);
                },
                Hex(0xFFFFFF));
        }
        // Two wheels per car, 20 pixels from each end, with their centres 2 pixels below the rail
        // line.
        for (float wx : {x + 20, x + cw - 20}) {
            Disc(img, wx, rail + 2, 13, Hex(0x333333));
            Disc(img, wx, rail + 2, 5, Hex(0xCCCCCC));
        }
        // Couplings join each car to the next, so the last car (car 5) has none.
        if (car < 5) Line(img, x + cw, rail - 12, x + cw + 10, rail - 12, 4, Hex(0x333333));
        x += cw + 10;
    }
    // Birds and a sun along the top.
    Disc(img, kArtW - 60, 50, 34, Hex(0xFFD23F));
    // Five birds, 110 pixels apart from x = 90, alternate between heights 40 and 54; each is two
    // strokes meeting at a point.
    for (int k = 0; k < 5; ++k) {
        const float bx = 90 + float(k) * 110, by = 40 + float(k % 2) * 14;
        Line(img, bx - 12, by - 6, bx, by, 3, Hex(0x445566));
        Line(img, bx, by, bx + 12, by - 6, 3, Hex(0x445566));
    }
    return Finish(img, w);
}

void Flower(FImage& img, float x, float y, float r, RGB petal, RGB centre, int petals, float turn) {
    // Petals are discs on a ring of 0.62r, spread evenly from the angle turn; the centre disc is
    // drawn last, over their inner ends.
    for (int k = 0; k < petals; ++k) {
        const float a = turn + 2 * kPi * float(k) / float(petals);
        Disc(img, x + std::cos(a) * r * 0.62f, y + std::sin(a) * r * 0.62f, r * 0.45f, petal);
    }
    Disc(img, x, y, r * 0.38f, centre);
}

TBitmap32 KidsFlowers() {
    const Window w{262, 172, 30};
    FImage img = Canvas(Hex(0xFFE3EE));
    // This generator feeds only the flowers; AroundBand makes its own generator from seed 502.
    Rng rng(501);
    AroundBand(40, 502, w, [&](float x, float y, Rng& r) {
        // Angles span only half a turn because the leaf ellipse looks the same after a half turn.
        Leaf(img, x, y, 34, 14, float(r.Range(0, kPi)), Hex(0x6CC46C));
    });
    AlongBand(20, w, [&](int i, float x, float y) {
        const float r = float(rng.Range(26, 36));
        // i * 5 modulo 8 visits all eight colours before repeating (0, 5, 2, 7, 4, 1, 6, 3), and 5
        // + i % 3 gives 5, 6 or 7 petals.
        Flower(img, x + float(rng.Range(-14, 14)), y + float(rng.Range(-14, 14)), r, BrightOf(i * 5),
               Hex(0xFFD23F), 5 + i % 3, float(rng.Range(0, 1)));
    });
    return Finish(img, w);
}

TBitmap32 KidsSpace() {
    const Window w{262, 174, 24};
    FImage img = Canvas({});
    VerticalGradient(img, Hex(0x1B0B3A), Hex(0x3B1D6E));
    AroundBand(120, 601, w,
               [&](float x, float y, Rng& r) { Disc(img, x, y, float(r.Range(0.8, 2.2)), Hex(0xFFFFFF)); });
    // Planets.
    Disc(img, 80, 80, 48, Hex(0xF79F3C));
    Disc(img, 66, 66, 14, Hex(0xFFC57A), 0.8f);
    // |ellipse distance| - 3 is a 6-pixel outline of a flat ellipse around the orange planet's
    // centre, which reads as a ring crossing it.
    Paint(
        img, 10, 50, 150, 110,
        [](float x, float y) { return std::fabs(SdEllipse(x, y, 80, 80, 74, 16)) - 3; }, Hex(0xF6D635));
    Disc(img, kArtW - 80, kArtH - 80, 40, Hex(0x3BA4E6));
    Disc(img, kArtW - 92, kArtH - 92, 12, Hex(0x9ED8FF), 0.8f);
    Disc(img, kArtW - 70, 70, 26, Hex(0xE8413C));
    Disc(img, 70, kArtH - 70, 30, Hex(0x5CC25B));
    // A rocket on the right and one on the left.
    for (int side = 0; side < 2; ++side) {
        // The right rocket sits 10 pixels above the centre and the left one 20 pixels below it,
        // both 46 pixels from the side.
        const float rx = side == 0 ? kArtW - 46 : 46, ry = kCy + (side == 0 ? -10 : 20);
        // The body is drawn first, then the porthole and fins over it, and last the flame below
        // the tail.
        Paint(
            img, rx - 20, ry - 70, rx + 20, ry + 50,
            [=](float x, float y) { return SdEllipse(x, y, rx, ry, 17, 58); }, Hex(0xF2F2F2));
        Disc(img, rx, ry - 14, 9, Hex(0x3BA4E6));
        Line(img, rx - 16, ry + 30, rx - 26, ry + 52, 9, Hex(0xE8413C));
        Line(img, rx + 16, ry + 30, rx + 26, ry + 52, 9, Hex(0xE8413C));
        Paint(
            img, rx - 12, ry + 50, rx + 12, ry + 90,
            [=](float x, float y) { return SdEllipse(x, y, rx, ry + 66, 9, 20); }, Hex(0xF7A41D));
    }
    Rng rng(602);
    AlongBand(14, w, [&](int i, float x, float y) {
        // Only odd points get a star, 7 of the 14.
        if (i % 2) Star(img, x + float(rng.Range(-10, 10)), y, 12, Hex(0xFFF3A8), 4, 0.3f);
    });
    return Finish(img, w, 6, Hex(0xD8CCFF));
}

TBitmap32 KidsRainbow() {
    // The window is shorter, with a 120-pixel band above and below, to make room for the arcs and
    // clouds.
    const Window w{258, 150, 28};
    FImage img = Canvas({});
    VerticalGradient(img, Hex(0xBFE9FF), Hex(0xF0FAFF));
    const RGB bands[] = {Hex(0xE8413C), Hex(0xF7A41D), Hex(0xF6D635),
                         Hex(0x5CC25B), Hex(0x3BA4E6), Hex(0x8E5CD9)};
    for (int k = 0; k < 6; ++k) {
        // Six arcs about a centre below the picture (360, 560), with radii from 530 down to 455.
        // Each band is 15 pixels wide, equal to the step between radii, so neighbouring bands
        // touch without gaps; the outer one peaks at y = 22.5.
        const float r0 = 530 - float(k) * 15;
        Paint(
            img, 0, 0, kArtW, kArtH,
            [=](float x, float y) { return std::fabs(SdCircle(x, y, kCx, 560, r0)) - 7.5f; }, bands[k]);
    }
    // Two cloud clusters of five discs each sit in the bottom corners.
    for (float cx : {90.0f, kArtW - 90.0f})
        for (int k = 0; k < 5; ++k)
            Disc(img, cx + float(k - 2) * 26, kArtH - 60 + float(k % 2) * -16, 34, Hex(0xFFFFFF));
    Rng rng(701);
    AlongBand(12, w, [&](int i, float x, float y) {
        // Hearts go only on points below y = 370, in the bottom band and the low ends of the
        // sides; rng advances only for hearts actually drawn.
        if (y > kCy + 100) Heart(img, x + float(rng.Range(-10, 10)), y + 10, 18, BrightOf(i));
    });
    return Finish(img, w);
}

TBitmap32 KidsSea() {
    const Window w{262, 172, 26};
    FImage img = Canvas({});
    VerticalGradient(img, Hex(0x4FC3E8), Hex(0x1769AA));
    AroundBand(40, 801, w, [&](float x, float y, Rng& r) {
        const float rr = float(r.Range(4, 10));
        Paint(
            img, x - rr - 2, y - rr - 2, x + rr + 2, y + rr + 2,
            [=](float px, float py) { return std::fabs(SdCircle(px, py, x, y, rr)) - 1.2f; }, Hex(0xE6F8FF));
    });
    // Sand and weed along the bottom.
    Paint(
        img, 0, kArtH - 50, kArtW, kArtH, [](float, float y) { return float(kArtH - 44) - y; },
        Hex(0xF2D49B));
    // A clump of three near-vertical leaves every 90 pixels, fanned by 0.25 radians and centred 70
    // pixels above the bottom edge.
    for (float x = 30; x < kArtW; x += 90)
        for (int k = 0; k < 3; ++k)
            Leaf(img, x + float(k) * 10, kArtH - 70, 60, 12, kPi / 2 + float(k - 1) * 0.25f, Hex(0x3FA34D));
    Rng rng(802);
    AlongBand(12, w, [&](int i, float x, float y) {
        // Points below y = 460 are skipped; the bottom band's points at y = 491 fall in the sand,
        // so fish appear only above it.
        if (y > kArtH - 80) return;
        const RGB c = BrightOf(i * 3 + 1);
        // Fish alternate direction: odd points face right and even ones left; the eye and tail use
        // dir to match.
        const float dir = (i % 2) ? 1.0f : -1.0f;
        x += float(rng.Range(-10, 10));
        Paint(
            img, x - 34, y - 20, x + 34, y + 20,
            [=](float px, float py) { return SdEllipse(px, py, x, y, 30, 18); }, c);
        Paint(
            img, x - 60, y - 30, x + 60, y + 30,
            [=](float px, float py) {
                // Multiplying by dir lets one formula draw the tail for either direction, with tx
                // measured from a point 38 pixels behind the centre.
                const float tx = (px - (x - dir * 38)) * dir; // the tail: a triangle behind the body
                // The max is negative only where all three limits hold: tx between -14 and 10,
                // with the half height growing 0.9 per pixel from a point at tx = -14 to 21.6 at
                // tx = 10, where the tail joins the body.
                return std::max({tx - 10, std::fabs(py - y) - (14 + tx) * 0.9f, -tx - 14});
            },
            c);
        Disc(img, x + dir * 16, y - 5, 5, Hex(0xFFFFFF));
        Disc(img, x + dir * 17, y - 5, 2.5f, Hex(0x111111));
    });
    return Finish(img, w);
}

TBitmap32 KidsConfetti() {
    const Window w{264, 176, 18};
    FImage img = Canvas(Hex(0xFFF6C8));
    // 160 pieces, each equally likely a dot of radius 5 to 11 or a 6-pixel strip 16 to 32 long at
    // a random angle.
    AroundBand(160, 901, w, [&](float x, float y, Rng& r) {
        const RGB c = BrightOf(r.Int(8));
        if (r.Uniform() < 0.5)
            Disc(img, x, y, float(r.Range(5, 11)), c);
        else {
            const float a = float(r.Range(0, kPi)), l = float(r.Range(8, 16));
            Line(img, x - std::cos(a) * l, y - std::sin(a) * l, x + std::cos(a) * l, y + std::sin(a) * l, 6,
                 c);
        }
    });
    // The inner white line is 8 pixels wide here instead of the default 6.
    return Finish(img, w, 8);
}

void Butterfly(FImage& img, float x, float y, float s, RGB c, float turn) {
    // Each side gets an upper wing and a smaller lower wing, mirrored by side; the lower one is
    // 35% mixed toward white. The body and antennae are drawn last, over the wings.
    for (int side : {-1, 1}) {
        const float a = turn + float(side) * 0.5f;
        Leaf(img, x + float(side) * s * 0.55f, y - s * 0.35f, s * 1.3f, s * 0.95f,
             a + kPi / 2 - float(side) * 0.9f, c);
        Leaf(img, x + float(side) * s * 0.45f, y + s * 0.4f, s * 0.9f, s * 0.65f,
             a + kPi / 2 + float(side) * 0.7f, Mix(c, Hex(0xFFFFFF), 0.35f));
    }
    Line(img, x, y - s * 0.7f, x, y + s * 0.8f, s * 0.2f, Hex(0x333333));
    Line(img, x, y - s * 0.7f, x - s * 0.35f, y - s * 1.2f, 2, Hex(0x333333));
    Line(img, x, y - s * 0.7f, x + s * 0.35f, y - s * 1.2f, 2, Hex(0x333333));
}

TBitmap32 KidsButterflies() {
    const Window w{262, 172, 30};
    FImage img = Canvas(Hex(0xDDF5D0));
    // 30 small white flowers with yellow centres scattered over the band.
    AroundBand(30, 1001, w, [&](float x, float y, Rng& r) {
        Flower(img, x, y, float(r.Range(8, 12)), Hex(0xFFFFFF), Hex(0xF6D635), 5, float(r.Range(0, 1)));
    });
    Rng rng(1002);
    AlongBand(12, w, [&](int i, float x, float y) {
        // Offset 2 and stride 5 give a colour order different from the flowers frame.
        Butterfly(img, x + float(rng.Range(-8, 8)), y + float(rng.Range(-8, 8)), 24, BrightOf(i * 5 + 2),
                  float(rng.Range(-0.3, 0.3)));
    });
    return Finish(img, w);
}

TBitmap32 KidsHearts() {
    const Window w{262, 174, 36};
    FImage img = Canvas({});
    VerticalGradient(img, Hex(0xFFC2DA), Hex(0xFFE4EF));
    AroundBand(60, 1101, w,
               [&](float x, float y, Rng& r) { Disc(img, x, y, float(r.Range(2, 5)), Hex(0xFFFFFF), 0.8f); });
    Rng rng(1102);
    const RGB reds[] = {Hex(0xE8415F), Hex(0xF36BB0), Hex(0xFF8FA3), Hex(0xC2185B)};
    // 22 hearts of size 16 to 26 cycle through the four reds.
    AlongBand(22, w, [&](int i, float x, float y) {
        Heart(img, x + float(rng.Range(-12, 12)), y + float(rng.Range(-12, 12)), float(rng.Range(16, 26)),
              reds[i % 4]);
    });
    return Finish(img, w);
}

void Ladybug(FImage& img, float x, float y, float s) {
    // The head is drawn before the body, so the body covers its lower half.
    Disc(img, x, y - s * 0.9f, s * 0.45f, Hex(0x222222));
    Disc(img, x, y, s, Hex(0xE8413C));
    Line(img, x, y - s, x, y + s, 2.5f, Hex(0x222222));
    for (auto [dx, dy] :
         {std::pair{-0.45f, -0.3f}, {0.45f, -0.3f}, {-0.5f, 0.35f}, {0.5f, 0.35f}, {0, 0.65f}})
        if (dx != 0) Disc(img, x + dx * s, y + dy * s, s * 0.18f, Hex(0x222222));
}

TBitmap32 KidsSunny() {
    const Window w{260, 170, 24};
    FImage img = Canvas({});
    VerticalGradient(img, Hex(0xFFD86B), Hex(0xFFA94D));
    // The sun in the top left corner with its rays.
    for (int k = 0; k < 14; ++k) {
        const float a = 2 * kPi * float(k) / 14;
        Line(img, 70 + std::cos(a) * 56, 70 + std::sin(a) * 56, 70 + std::cos(a) * 84, 70 + std::sin(a) * 84,
             8, Hex(0xFFF3A8));
    }
    Disc(img, 70, 70, 46, Hex(0xFFF06A));
    Disc(img, 56, 62, 6, Hex(0x6B4F3A));
    Disc(img, 84, 62, 6, Hex(0x6B4F3A));
    // The smile is a 6-pixel ring of radius 16 cut at row 78, so only its lower part remains.
    Paint(
        img, 50, 70, 90, 100,
        [](float x, float y) { return std::max(std::fabs(SdCircle(x, y, 70, 76, 16)) - 3, 78 - y); },
        Hex(0x6B4F3A));
    Rng rng(1201);
    AlongBand(16, w, [&](int i, float x, float y) {
        // Points in the top-left 160 x 160, where the sun is, are skipped; point 0 of AlongBand
        // always falls there.
        if (x < 160 && y < 160) return;
        // Odd points get ladybugs and even points get eight-petal flowers.
        if (i % 2)
            Ladybug(img, x + float(rng.Range(-10, 10)), y, 17);
        else
            Flower(img, x, y + float(rng.Range(-10, 10)), 22, Hex(0xFFFFFF), Hex(0xF7A41D), 8, 0.2f);
    });
    return Finish(img, w);
}

// Light frames: a pale band, thin lines.
Window LiteWindow(float band) {
    // The band has the same width on all four sides and square corners: band 34 gives hw 326 and
    // hh 236.
    return Window{kCx - band, kCy - band, 0};
}

TBitmap32 LiteDoubleLine() {
    const Window w = LiteWindow(34);
    FImage img = Canvas(Hex(0xFFFFFF));
    BoxLine(img, kCx, kCy, kCx - 10, kCy - 10, 0, 2, Hex(0x222222));
    BoxLine(img, kCx, kCy, kCx - 18, kCy - 18, 0, 1, Hex(0x222222));
    return Finish(img, w, 0);
}

TBitmap32 LiteGoldCorners() {
    const Window w = LiteWindow(40);
    FImage img = Canvas(Hex(0xFBF7EE));
    const RGB gold = Hex(0xB8913A);
    BoxLine(img, kCx, kCy, kCx - 16, kCy - 16, 0, 1.5f, gold);
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            const float x = kCx + float(sx) * (kCx - 16), y = kCy + float(sy) * (kCy - 16);
            // A gold square of half size 6 with a canvas-coloured square of half size 3 drawn over
            // it leaves a hollow square mark at each corner; the order of the two calls matters.
            Paint(
                img, x - 9, y - 9, x + 9, y + 9,
                [=](float px, float py) { return SdRoundBox(px, py, x, y, 6, 6, 0); }, gold);
            Paint(
                img, x - 9, y - 9, x + 9, y + 9,
                [=](float px, float py) { return SdRoundBox(px, py, x, y, 3, 3, 0); }, Hex(0xFBF7EE));
        }
    // A thin gold rule runs 5 pixels outside the window.
    BoxLine(img, kCx, kCy, w.hw + 5, w.hh + 5, 0, 1, gold);
    return Finish(img, w, 0);
}

TBitmap32 LiteBrackets() {
    const Window w = LiteWindow(36);
    FImage img = Canvas(Hex(0xFFFFFF));
    const RGB ink = Hex(0x3A3A3A);
    BoxLine(img, kCx, kCy, w.hw + 8, w.hh + 8, 0, 1, Hex(0xBBBBBB));
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            const float x = kCx + float(sx) * (kCx - 12), y = kCy + float(sy) * (kCy - 12);
            // Each corner gets an L of two 70-pixel arms, 12 pixels in from both edges, pointing
            // inward through -sx and -sy.
            Line(img, x, y, x - float(sx) * 70, y, 3, ink);
            Line(img, x, y, x, y - float(sy) * 70, 3, ink);
        }
    return Finish(img, w, 0);
}

void Sprig(FImage& img, float x, float y, float angle, float len, RGB c) {
    const float ca = std::cos(angle), sa = std::sin(angle);
    Line(img, x, y, x + ca * len, y + sa * len, 2, c);
    // Six pairs of leaves at k/7 of the stem length, angled 0.75 radians off the stem and
    // shrinking from 18 to 13 pixels, plus one leaf just past the tip.
    for (int k = 1; k <= 6; ++k) {
        const float t = float(k) / 7 * len;
        const float bx = x + ca * t, by = y + sa * t;
        for (int side : {-1, 1}) {
            const float la = angle + float(side) * 0.75f;
            Leaf(img, bx + std::cos(la) * 8, by + std::sin(la) * 8, 19 - float(k), 8, la, c);
        }
    }
    Leaf(img, x + ca * (len + 6), y + sa * (len + 6), 16, 7, angle, c);
}

TBitmap32 LiteLeaves() {
    const Window w = LiteWindow(42);
    FImage img = Canvas(Hex(0xFAFCF7));
    const RGB green = Hex(0x5E8C4A);
    BoxLine(img, kCx, kCy, w.hw + 6, w.hh + 6, 0, 1, green);
    // Two sprigs leave the top-left corner, one near horizontal (0.12) and one near vertical
    // (1.45); the same pair, turned by kPi, leaves the bottom-right corner.
    Sprig(img, 8, 30, 0.12f, 150, green);
    Sprig(img, 30, 8, 1.45f, 120, green);
    Sprig(img, kArtW - 8, kArtH - 30, kPi + 0.12f, 150, green);
    Sprig(img, kArtW - 30, kArtH - 8, kPi + 1.45f, 120, green);
    return Finish(img, w, 0);
}

TBitmap32 LiteDots() {
    const Window w = LiteWindow(34);
    FImage img = Canvas(Hex(0xFFFFFF));
    const RGB c = Hex(0x4A5A70);
    // Dots every 14 pixels, 17 pixels in from the edges; the side columns start at 31, one step
    // in, so the corner dots of the rows are not drawn twice.
    for (float x = 17; x <= kArtW - 17; x += 14) {
        Disc(img, x, 17, 2.6f, c);
        Disc(img, x, kArtH - 17, 2.6f, c);
    }
    for (float y = 31; y <= kArtH - 31; y += 14) {
        Disc(img, 17, y, 2.6f, c);
        Disc(img, kArtW - 17, y, 2.6f, c);
    }
    return Finish(img, w, 0);
}

TBitmap32 LiteDeco() {
    const Window w = LiteWindow(46);
    FImage img = Canvas(Hex(0xF6F1E6));
    const RGB gold = Hex(0xA8802F);
    BoxLine(img, kCx, kCy, kCx - 10, kCy - 10, 0, 1.5f, gold);
    BoxLine(img, kCx, kCy, w.hw + 6, w.hh + 6, 0, 1.5f, gold);
    for (int sx : {-1, 1})
        for (int sy : {-1, 1})
            for (int k = 0; k < 3; ++k) {
                // Three stepped corner Ls at insets 10, 19 and 28, with arms of 48, 36 and 24.
                const float o = 10 + float(k) * 9; // stepped corners
                const float x = kCx + float(sx) * (kCx - o), y = kCy + float(sy) * (kCy - o);
                Line(img, x, y, x - float(sx) * (48 - float(k) * 12), y, 1.5f, gold);
                Line(img, x, y, x, y - float(sy) * (48 - float(k) * 12), 1.5f, gold);
            }
    // Four-point stars mark the middles of the top and bottom bands.
    Star(img, kCx, 23, 8, gold, 4);
    Star(img, kCx, kArtH - 23, 8, gold, 4);
    return Finish(img, w, 0);
}

TBitmap32 LiteRoundNavy() {
    Window w = LiteWindow(38);
    // Only this Lite window has round corners; the outer rule uses a larger radius of 30 to follow
    // them.
    w.r = 26;
    FImage img = Canvas(Hex(0xFFFFFF));
    const RGB navy = Hex(0x1F3A68);
    BoxLine(img, kCx, kCy, kCx - 16, kCy - 16, 30, 2, navy);
    for (int sx : {-1, 1})
        for (int sy : {-1, 1})
            Disc(img, kCx + float(sx) * (kCx - 26), kCy + float(sy) * (kCy - 26), 4, navy);
    return Finish(img, w, 0);
}

TBitmap32 LitePolaroid() {
    // Wider at the bottom, as an instant print: the window still holds the centre.
    FImage img = Canvas(Hex(0xFDFDFB));
    // A 2-pixel light grey border runs along the picture edge.
    BoxLine(img, kCx, kCy, kCx - 1, kCy - 1, 0, 2, Hex(0xD0D0D0));
    const float top = 30, bottom = 90;
    // The borders are 30 pixels at the top and 90 at the bottom, so the window is 420 high (hh =
    // 210) and centred on y = 240, not kCy; the window is therefore cut here directly instead of
    // through Finish, which centres on kCy.
    const Window w{kCx - 30, (kArtH - top - bottom) / 2, 0};
    const float cy = top + w.hh;
    TBitmap32 bmp = ToBitmapExact(img);
    CutWindow(bmp, kCx, cy, w.hw, w.hh, 0, kWindow);
    return bmp;
}

TBitmap32 LiteDashed() {
    const Window w = LiteWindow(32);
    FImage img = Canvas(Hex(0xFFFFFF));
    const RGB c = Hex(0x555555);
    const float in = 14;
    for (float x = in; x < kArtW - in; x += 20) {
        // Dashes 10 long every 20 pixels, inset 14; the min cuts the last dash off at the far
        // corner.
        Line(img, x, in, std::min(x + 10, kArtW - in), in, 2, c);
        Line(img, x, kArtH - in, std::min(x + 10, kArtW - in), kArtH - in, 2, c);
    }
    for (float y = in; y < kArtH - in; y += 20) {
        Line(img, in, y, in, std::min(y + 10, kArtH - in), 2, c);
        Line(img, kArtW - in, y, kArtW - in, std::min(y + 10, kArtH - in), 2, c);
    }
    return Finish(img, w, 0);
}

TBitmap32 LiteVine() {
    const Window w = LiteWindow(44);
    FImage img = Canvas(Hex(0xFCFBF8));
    const RGB c = Hex(0x6F8F5A);
    for (int side = 0; side < 2; ++side) {
        const float y0 = side == 0 ? 22.0f : kArtH - 22.0f;
        float px = 10, py = y0;
        for (float x = 10; x <= kArtW - 10; x += 4) {
            // The stem is a sine wave of amplitude 7 around each band's line, drawn as 4-pixel
            // segments, each joined to the previous point.
            const float y = y0 + 7 * std::sin(x / 28);
            Line(img, px, py, x, y, 1.6f, c);
            px = x, py = y;
        }
        for (float x = 24; x < kArtW - 20; x += 44) {
            const float y = y0 + 7 * std::sin(x / 28);
            // Leaves sit every 44 pixels on alternate sides of the stem: x = 24 gives int(0.55) =
            // 0, so up = 1; x = 68 gives 1, so up = -1.
            const float up = (int(x / 44) % 2) ? -1.0f : 1.0f;
            Leaf(img, x + 6, y + up * 9, 16, 7, up * 0.9f, c);
        }
    }
    BoxLine(img, kCx, kCy, w.hw + 5, w.hh + 5, 0, 1, c);
    return Finish(img, w, 0);
}

TBitmap32 LiteBlackThin() {
    const Window w = LiteWindow(30);
    FImage img = Canvas(Hex(0xFFFFFF));
    // An 8-pixel dark outer rule inset 4, plus a 1-pixel rule 6 pixels outside the window.
    BoxLine(img, kCx, kCy, kCx - 4, kCy - 4, 0, 8, Hex(0x111111));
    BoxLine(img, kCx, kCy, w.hw + 6, w.hh + 6, 0, 1, Hex(0x111111));
    return Finish(img, w, 0);
}

TBitmap32 LiteBlush() {
    const Window w = LiteWindow(40);
    FImage img = Canvas(Hex(0xFBEFEF));
    const RGB c = Hex(0xC98B8B);
    for (int sx : {-1, 1})
        for (int sy : {-1, 1})
            for (int i = 0; i < 4; ++i)
                for (int j = 0; i + j < 4; ++j) {
                    const float x = kCx + float(sx) * (kCx - 12 - float(i) * 11);
                    const float y = kCy + float(sy) * (kCy - 12 - float(j) * 11);
                    Disc(img, x, y, 3.2f - float(i + j) * 0.4f, c);
                }
    BoxLine(img, kCx, kCy, w.hw + 6, w.hh + 6, 0, 1.2f, c);
    return Finish(img, w, 0);
}

} // namespace

void AddStyleArtwork(std::vector<Item>& out) {
    // The number prefix in each file name fixes the order within a folder; the file name, not the
    // function name, is what gets stored.
    const std::pair<const char*, TBitmap32 (*)()> masks[] = {
        {"01-vignette", MaskVignette},   {"02-oval", MaskOval},
        {"03-torn", MaskTorn},           {"04-deckled", MaskDeckled},
        {"05-brush", MaskBrush},         {"06-film", MaskFilm},
        {"07-stamp", MaskStamp},         {"08-heart", MaskHeart},
        {"09-cloud", MaskCloud},         {"10-grunge", MaskGrunge},
        {"11-ornament", MaskOrnamental}, {"12-circle", MaskCircle},
        {"13-blossom", MaskStar},        {"14-passepartout", MaskPassepartout},
        {"15-diamond", MaskDiamond},     {"16-arch", MaskArch},
        {"17-spray", MaskSpray},         {"18-scallop", MaskScallop},
    };
    for (const auto& [name, make] : masks)
        out.push_back(Item{std::string("Masks/") + name + ".png", Tiling::None, make});
    const std::pair<const char*, TBitmap32 (*)()> kids[] = {
        {"01-balloons", KidsBalloons}, {"02-stars", KidsStars},
        {"03-bears", KidsAnimals},     {"04-train", KidsTrain},
        {"05-flowers", KidsFlowers},   {"06-space", KidsSpace},
        {"07-rainbow", KidsRainbow},   {"08-sea", KidsSea},
        {"09-confetti", KidsConfetti}, {"10-butterflies", KidsButterflies},
        {"11-hearts", KidsHearts},     {"12-sunny", KidsSunny},
    };
    for (const auto& [name, make] : kids)
        out.push_back(Item{std::string("Children/") + name + ".png", Tiling::None, make});
    const std::pair<const char*, TBitmap32 (*)()> lite[] = {
        {"01-double-line", LiteDoubleLine},
        {"02-gold-corners", LiteGoldCorners},
        {"03-brackets", LiteBrackets},
        {"04-leaves", LiteLeaves},
        {"05-dots", LiteDots},
        {"06-deco", LiteDeco},
        {"07-round-navy", LiteRoundNavy},
        {"08-instant", LitePolaroid},
        {"09-dashed", LiteDashed},
        {"10-vine", LiteVine},
        {"11-black", LiteBlackThin},
        {"12-blush", LiteBlush},
    };
    for (const auto& [name, make] : lite)
        out.push_back(Item{std::string("Lite/") + name + ".png", Tiling::None, make});
}

} // namespace kv::artgen

namespace kv::artgen {

// Writes one LICENSE.txt into each of the three output folders, beginning with a line naming the
// folder and followed by the shared note.
void WriteStyleArtworkNotes(const std::string& outDir) {
    namespace fs = std::filesystem;
    static const char* const kNote =
        "Every picture of this folder is drawn by artgen (artgen/style_art.cpp) from shapes, gradients\n"
        "and noise with fixed seeds when the program is built; no element comes from another source.\n"
        "They belong to this program and are distributed under its licence.\n";
    for (const char* folder : {"Masks", "Children", "Lite"}) {
        const fs::path dir = fs::path(outDir) / folder;
        // create_directories succeeds when the folder already exists; this overload reports a
        // failure by throwing std::filesystem::filesystem_error.
        fs::create_directories(dir);
        const std::string text = std::string("Folder \"") + folder + "\".\n" + kNote;
        // text.size() leaves out the string's terminating zero, so the file holds just the text.
        codecs::WriteWholeFile((dir / "LICENSE.txt").string(),
                               reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
}

} // namespace kv::artgen
