// Affine and projective transformations: the matrix steps, and drawing a bitmap through them.
#include "core/transform.h"

#include "core/blend.h"
#include "core/error.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kv {
namespace {

// Destination fill; a pixel that still holds it after a draw was not written by that draw.
constexpr TColor32 kBack = 0x80112233u;

// Each pixel gets one full 32-bit value from the Mersenne Twister, so a given seed always gives
// the same bitmap and all four channels vary.
TBitmap32 RandomBitmap(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    TBitmap32 b(w, h);
    for (std::size_t i = 0; i < b.PixelCount(); ++i)
        b.Bits()[i] = rng();
    return b;
}

TEST(AffineTransformation, StepsApplyInCallOrder) {
    struct Case {
        const char* name;
        // A plain function pointer, which only a captureless lambda converts to. The comma
        // operator in the lambdas makes the two calls in order, so the case shows which step
        // reaches the point first.
        void (*build)(TAffineTransformation&);
        double x, y, ex, ey;
    };
    const Case cases[] = {
        {"identity", [](TAffineTransformation&) {}, 3, 4, 3, 4},
        {"translate then scale", [](TAffineTransformation& t) { t.Translate(1, 0), t.Scale(2, 3); }, 1, 1, 4,
         3},
        {"scale then translate", [](TAffineTransformation& t) { t.Scale(2, 3), t.Translate(1, 0); }, 1, 1, 3,
         3},
        {"skew", [](TAffineTransformation& t) { t.Skew(0.5, 2); }, 2, 2, 3, 6},
        {"rotate 90 about the origin", [](TAffineTransformation& t) { t.Rotate(0, 0, 90); }, 5, 0, 0, -5},
        // A centre with one non-zero coordinate is still the centre of the rotation.
        {"rotate 90 about (5, 0)", [](TAffineTransformation& t) { t.Rotate(5, 0, 90); }, 5, 0, 5, 0},
        {"rotate 90 about (0, 5)", [](TAffineTransformation& t) { t.Rotate(0, 5, 90); }, 0, 5, 0, 5},
        {"rotate 90 about (5, 0), origin", [](TAffineTransformation& t) { t.Rotate(5, 0, 90); }, 0, 0, 5, 5},
        {"rotate 180 about (3, 4)", [](TAffineTransformation& t) { t.Rotate(3, 4, 180); }, 0, 0, 6, 8},
        {"cleared", [](TAffineTransformation& t) { t.Scale(7, 7), t.Clear(); }, 3, 4, 3, 4},
    };
    // A fresh transformation per case keeps the steps of one case out of the next.
    for (const auto& c : cases) {
        TAffineTransformation t;
        c.build(t);
        double x, y;
        t.Transform(c.x, c.y, x, y);
        EXPECT_NEAR(x, c.ex, 1e-9) << c.name;
        EXPECT_NEAR(y, c.ey, 1e-9) << c.name;
    }
}

// Rotate then translate sends (x, y) to (y, 3 - x). The 3 x 2 source corners land on x 0..2 and y
// 0..3, which gives the 2 x 3 bounds. The centre (x + 0.5, y + 0.5) of source pixel (x, y) lands
// on (y + 0.5, 2.5 - x), the centre of destination pixel (y, 2 - x).
TEST(AffineTransformation, QuarterTurnOfASmallBitmap) {
    const TBitmap32 src0 = RandomBitmap(3, 2, 5);
    TAffineTransformation t;
    t.SrcRect = TFloatRect{0, 0, 3, 2};
    t.Rotate(0, 0, 90); // (x, y) -> (y, -x)
    t.Translate(0, 3);
    EXPECT_EQ(t.GetTransformedBounds(), (TFloatRect{0, 0, 2, 3}));
    for (TStretchFilter f : {sfNearest, sfLinear}) {
        // Fresh copies per filter, so the filter and colour set in one pass do not reach the next.
        TBitmap32 src(src0), dst(2, 3);
        src.SetStretchFilter(f);
        src.SetOuterColor(0x40FF00FFu);
        dst.Clear(kBack);
        Transform(dst, src, t);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // Destination pixel (y, 2 - x) samples source pixel (x, y) exactly: both
                // fractions are 0, so the bilinear weights of (x, y) are 255.
                TColor32 expect = src.Pixel(x, y);
                // The neighbours taken at x + 1 = 3 or y + 1 = 2 lie past the 3 x 2 source. The
                // expected value goes through the same nested CombineReg, so the test does not
                // depend on what those pixels hold.
                if (f == sfLinear)
                    expect = CombineReg(CombineReg(src.PixelS(x, y), src.PixelS(x + 1, y), 255),
                                        CombineReg(src.PixelS(x, y + 1), src.PixelS(x + 1, y + 1), 255), 255);
                EXPECT_EQ(dst.Pixel(y, 2 - x), expect) << "filter " << f << " at " << x << "," << y;
            }
    }
}

// With no steps, each destination pixel centre lands on the same source pixel centre.
TEST(AffineTransformation, OnlyTheSourceRectangleIsDrawn) {
    TBitmap32 src = RandomBitmap(4, 4, 9), dst(4, 4);
    dst.Clear(kBack);
    TAffineTransformation t;
    t.SrcRect = TFloatRect{1, 1, 3, 3};
    Transform(dst, src, t);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // SrcRect is half open: right = 3 and bottom = 3 are not drawn, so only the 2 x 2
            // block at (1..2, 1..2) is copied.
            const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
            EXPECT_EQ(dst.Pixel(x, y), inside ? src.Pixel(x, y) : kBack) << x << "," << y;
        }
}

TEST(AffineTransformation, HalfPixelShiftMixesNeighboursAndOuterColor) {
    // Translate by half a pixel: destination pixel X samples source position X - 0.5, so its
    // integer part is X - 1 with the fraction 128; x = -1 is still drawn (with OuterColor).
    TBitmap32 src = RandomBitmap(4, 1, 3), dst(4, 1);
    src.SetStretchFilter(sfLinear);
    src.SetOuterColor(0xFF00FF00u);
    dst.Clear(kBack);
    TAffineTransformation t;
    t.SrcRect = TFloatRect{0, 0, 4, 1};
    t.Translate(0.5, 0); // bounds 0.5 .. 4.5 round to 0 .. 4
    Transform(dst, src, t);
    for (int X = 0; X < 4; ++X) {
        const TColor32 o = src.OuterColor();
        // Weight 127 is 255 minus the fraction 128. For X = 0 the left neighbour is x = -1,
        // outside the bitmap.
        const TColor32 top = CombineReg(src.PixelS(X - 1, 0), src.PixelS(X, 0), 127);
        // The lower row is y = 1, past the one-row source, so OuterColor stands for both of its
        // samples. The vertical fraction is 0, which gives the top row weight 255.
        EXPECT_EQ(dst.Pixel(X, 0), CombineReg(top, CombineReg(o, o, 127), 255)) << X;
    }
}

TEST(AffineTransformation, EnlargingMixesFourNeighboursWithFractionalWeights) {
    // Scale 2: destination pixel X samples source position (X + 0.5) / 2 - 0.5, which is
    // X * 128 - 64 in 24.8 fixed point.
    TBitmap32 src = RandomBitmap(24, 16, 21), dst(48, 32);
    src.SetStretchFilter(sfLinear);
    src.SetOuterColor(0x7F00FF00u);
    TAffineTransformation t;
    t.SrcRect = TFloatRect{0, 0, 24, 16};
    t.Scale(2, 2);
    Transform(dst, src, t);
    for (int Y = 0; Y < 32; ++Y)
        for (int X = 0; X < 48; ++X) {
            // Example: X = 3 gives 3.5 / 2 - 0.5 = 1.25, that is 320 in 24.8. X = 0 gives -0.25,
            // that is -64.
            const int px = X * 128 - 64, py = Y * 128 - 64;
            // The right shift floors negative values. X = 0 gives x = -1, fraction -64 & 255 =
            // 192, and so wx = 63. X = 3 gives x = 1, fraction 64, wx = 191.
            const int x = px >> 8, y = py >> 8, wx = 255 - (px & 255), wy = 255 - (py & 255);
            const TColor32 expect =
                CombineReg(CombineReg(src.PixelS(x, y), src.PixelS(x + 1, y), wx),
                           CombineReg(src.PixelS(x, y + 1), src.PixelS(x + 1, y + 1), wx), wy);
            // ASSERT stops at the first wrong pixel instead of reporting up to 48 * 32 = 1536
            // failures.
            ASSERT_EQ(dst.Pixel(X, Y), expect) << X << "," << Y;
        }
}

TEST(AffineTransformation, CornersOutsideTheRotatedSourceStayUnchanged) {
    for (TStretchFilter f : {sfNearest, sfLinear}) {
        TBitmap32 src(8, 8), dst(8, 8);
        src.Clear(clWhite32);
        src.SetStretchFilter(f);
        dst.Clear(kBack);
        TAffineTransformation t;
        t.SrcRect = TFloatRect{0, 0, 8, 8};
        // A 45-degree turn of the 8 x 8 square about its centre covers |dx| + |dy| <= 4 * sqrt(2),
        // about 5.66, from (4, 4). A corner pixel centre such as (0.5, 0.5) is at 3.5 + 3.5 = 7,
        // which is outside. Pixel (3, 4), with its centre at 1, is inside.
        t.Rotate(4, 4, 45);
        Transform(dst, src, t);
        for (TPoint p : {TPoint{0, 0}, TPoint{7, 0}, TPoint{0, 7}, TPoint{7, 7}})
            EXPECT_EQ(dst.Pixel(p.X, p.Y), kBack) << "filter " << f << " corner " << p.X << "," << p.Y;
        EXPECT_EQ(dst.Pixel(3, 4), clWhite32) << "filter " << f;
    }
}

TEST(AffineTransformation, BlendModeUsesMasterAlpha) {
    struct Case {
        TDrawMode mode;
        int master;
    };
    // Master alpha 0 is included so that a blend which should leave the pixel as BlendRegEx gives
    // it is checked too.
    for (const Case c : {Case{dmOpaque, 255}, Case{dmBlend, 255}, Case{dmBlend, 100}, Case{dmBlend, 0}}) {
        TBitmap32 src = RandomBitmap(5, 3, 11), dst = RandomBitmap(5, 3, 12);
        // The destination as it was before the draw, kept as the second operand of the expected
        // blend.
        const TBitmap32 before(dst);
        src.SetDrawMode(c.mode);
        src.SetMasterAlpha(c.master);
        TAffineTransformation t;
        t.SrcRect = TFloatRect{0, 0, 5, 3};
        Transform(dst, src, t);
        for (std::size_t i = 0; i < dst.PixelCount(); ++i) {
            const TColor32 s = src.Bits()[i], b = before.Bits()[i];
            EXPECT_EQ(dst.Bits()[i], c.mode == dmOpaque ? s : BlendRegEx(s, b, c.master))
                << "mode " << c.mode << " master " << c.master << " pixel " << i;
        }
    }
}

TEST(SetBorderTransparent, ClearsAlphaOnTheEdgesInsideTheBitmap) {
    struct Case {
        const char* name;
        TRect rect;
        std::vector<TPoint> cleared;
    };
    // Rects are {left, top, right, bottom} with right and bottom exclusive, and only their
    // one-pixel edges are cleared. "inside" is two rows tall, so all 6 of its pixels are edge
    // pixels. For "overhanging" the left column is 3 and the bottom row is 2 - 1 = 1. "empty" has
    // left == right.
    const Case cases[] = {
        {"inside", {1, 1, 4, 3}, {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}},
        {"whole bitmap",
         {0, 0, 5, 4},
         {{0, 0},
          {1, 0},
          {2, 0},
          {3, 0},
          {4, 0},
          {0, 3},
          {1, 3},
          {2, 3},
          {3, 3},
          {4, 3},
          {0, 1},
          {0, 2},
          {4, 1},
          {4, 2}}},
        // Only the left and bottom edges lie inside; the others are beyond the bitmap.
        {"overhanging", {3, -2, 9, 2}, {{3, 0}, {3, 1}, {4, 1}}},
        {"outside", {6, 0, 9, 4}, {}},
        {"empty", {2, 2, 2, 4}, {}},
    };
    for (const auto& c : cases) {
        TBitmap32 b(5, 4);
        b.Clear(0xFF123456u);
        SetBorderTransparent(b, c.rect);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                // Looks up whether this pixel is in the case's cleared list.
                bool cl = false;
                for (TPoint p : c.cleared)
                    cl = cl || (p.X == x && p.Y == y);
                // Only the alpha byte drops to 0; the colour bytes stay.
                EXPECT_EQ(b.Pixel(x, y), cl ? 0x00123456u : 0xFF123456u) << c.name << " at " << x << "," << y;
            }
    }
}

} // namespace
} // namespace kv

namespace kv {
namespace {

// The corners go in order: P0 takes the source's left-top, P1 right-top, P2 right-bottom and P3
// left-bottom, as CornersMapOntoTheQuad checks.
TProjectiveTransformation Quad(TFloatRect src, double x0, double y0, double x1, double y1, double x2,
                               double y2, double x3, double y3) {
    TProjectiveTransformation t;
    t.SrcRect = src;
    t.X0 = x0, t.Y0 = y0, t.X1 = x1, t.Y1 = y1, t.X2 = x2, t.Y2 = y2, t.X3 = x3, t.Y3 = y3;
    return t;
}

// A quad on the source rectangle itself, or on its exact double, gives the affine transform's
// pixels for every filter and draw mode.
TEST(ProjectiveTransformation, RectangleQuadMatchesTheAffineTransform) {
    // One base bitmap, copied in each combination so that the settings made there stay local.
    const TBitmap32 base = RandomBitmap(13, 9, 7);
    for (double k : {1.0, 2.0, 0.5})
        for (TStretchFilter filter : {sfNearest, sfLinear})
            for (TDrawMode mode : {dmOpaque, dmBlend}) {
                TBitmap32 src(base);
                src.SetStretchFilter(filter);
                src.SetDrawMode(mode);
                // Master alpha below 255, so in dmBlend the layer really mixes with kBack and both
                // paths must blend the same way.
                src.SetMasterAlpha(200);
                const TFloatRect r{0, 0, 13, 9};
                TAffineTransformation a;
                a.SrcRect = r;
                a.Scale(k, k);
                // The quad is the source rectangle scaled by k from the origin, the same mapping
                // as a.Scale(k, k). At k = 2 it reaches 26 x 18, which still fits the 30 x 20
                // destination.
                TProjectiveTransformation p = Quad(r, 0, 0, 13 * k, 0, 13 * k, 9 * k, 0, 9 * k);
                TBitmap32 da(30, 20), dp(30, 20);
                da.Clear(kBack), dp.Clear(kBack);
                Transform(da, src, a);
                Transform(dp, src, p);
                for (int y = 0; y < 20; ++y)
                    for (int x = 0; x < 30; ++x)
                        ASSERT_EQ(da.Pixel(x, y), dp.Pixel(x, y))
                            << "k " << k << " filter " << filter << " mode " << mode << " at " << x << ","
                            << y;
            }
}

TEST(ProjectiveTransformation, CornersMapOntoTheQuad) {
    TProjectiveTransformation t = Quad({0, 0, 10, 20}, 1, 2, 30, 0, 25, 40, 3, 33);
    // Prepare must succeed before Transform and Inverse are used.
    ASSERT_TRUE(t.Prepare());
    const double src[4][2] = {{0, 0}, {10, 0}, {10, 20}, {0, 20}};
    const double dst[4][2] = {{1, 2}, {30, 0}, {25, 40}, {3, 33}};
    for (int i = 0; i < 4; ++i) {
        double x, y, u, v;
        t.Transform(src[i][0], src[i][1], x, y);
        EXPECT_NEAR(x, dst[i][0], 1e-9) << i;
        EXPECT_NEAR(y, dst[i][1], 1e-9) << i;
        // Inverse reports success and must give back the source corner that was just mapped.
        ASSERT_TRUE(t.Inverse(x, y, u, v));
        EXPECT_NEAR(u, src[i][0], 1e-9) << i;
        EXPECT_NEAR(v, src[i][1], 1e-9) << i;
    }
    // Straight lines stay straight: the source centre lands where the quad's diagonals cross.
    double cx, cy;
    t.Transform(5, 10, cx, cy);
    // Diagonal P0-P2 and P1-P3 intersection.
    const double d1x = 25 - 1, d1y = 40 - 2, d2x = 3 - 30, d2y = 33 - 0;
    // Solves P0 + s * d1 = P1 + t * d2 with 2-D cross products: s = ((P1 - P0) x d2) / (d1 x d2) =
    // 903 / 1818, about 0.4967. This puts the crossing near (12.92, 20.87).
    const double s = ((30 - 1) * d2y - (0 - 2) * d2x) / (d1x * d2y - d1y * d2x);
    EXPECT_NEAR(cx, 1 + s * d1x, 1e-9);
    EXPECT_NEAR(cy, 2 + s * d1y, 1e-9);
}

TEST(ProjectiveTransformation, DegenerateQuadsAreRefusedAndDrawNothing) {
    const struct {
        const char* name;
        double c[8];
    } cases[] = {
        {"P1, P2, P3 on one line", {0, 0, 10, 0, 5, 5, 0, 10}},
        {"all corners on one point", {4, 4, 4, 4, 4, 4, 4, 4}},
        {"a parallelogram collapsed to a line", {0, 0, 10, 0, 20, 0, 10, 0}},
    };
    TBitmap32 src = RandomBitmap(4, 4, 3);
    for (const auto& c : cases) {
        TProjectiveTransformation t =
            Quad({0, 0, 4, 4}, c.c[0], c.c[1], c.c[2], c.c[3], c.c[4], c.c[5], c.c[6], c.c[7]);
        EXPECT_FALSE(t.Prepare()) << c.name;
        TBitmap32 dst(20, 20);
        dst.Clear(kBack);
        // Drawing through a refused quad throws Error, and the loop below checks that no pixel was
        // written before the throw.
        EXPECT_THROW(Transform(dst, src, t), Error) << c.name;
        for (std::size_t i = 0; i < dst.PixelCount(); ++i)
            ASSERT_EQ(dst.Bits()[i], kBack) << c.name;
    }
}

// A trapezoid: the top edge keeps the source's width, the bottom is squeezed; a pixel column in the
// middle of the source stays in the middle of every row, and nothing is drawn outside the quad.
TEST(ProjectiveTransformation, TrapezoidKeepsTheMiddleAndLeavesTheOutsideAlone) {
    TBitmap32 src(21, 10);
    src.Clear(0xFF0000FFu);
    // Column 10 is the exact middle of columns 0..20 and gets a second colour.
    for (int y = 0; y < 10; ++y)
        src.SetPixel(10, y, 0xFFFF0000u);
    src.SetStretchFilter(sfNearest);
    // The top edge is 0..21 and the bottom 6..15, both centred on x = 10.5, so the centre column
    // stays at 10.5 on every row.
    TProjectiveTransformation t = Quad({0, 0, 21, 10}, 0, 0, 21, 0, 15, 10, 6, 10);
    TBitmap32 dst(21, 10);
    dst.Clear(kBack);
    Transform(dst, src, t);
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(dst.Pixel(10, y), 0xFFFF0000u) << "row " << y;
        // The left edge runs from (0, 0) to (6, 10). At row 0's centre y = 0.5 it is at x = 0.3,
        // left of pixel 0's centre 0.5. At row 1 it is already at 0.9, so only row 0 covers column
        // 0.
        EXPECT_EQ(dst.Pixel(0, y), y == 0 ? 0xFF0000FFu : kBack) << "row " << y;
    }
    // In row 9 the left edge is at x = 5.7. Pixel 5's centre 5.5 lies outside it, and pixel 7's
    // centre 7.5 lies inside.
    EXPECT_EQ(dst.Pixel(5, 9), kBack);
    EXPECT_EQ(dst.Pixel(7, 9), 0xFF0000FFu);
}

} // namespace
} // namespace kv
