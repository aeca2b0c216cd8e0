// The effects library against hand-worked values and against plain per-pixel transcriptions of
// each routine (slow, literal loops over a copy of the bytes) on small seeded pictures.
#include "effects/effects.h"

#include "core/blend.h"
#include "core/error.h"

#include "tests/support/pixel_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace kv {
namespace {

// Every byte comes from a Mersenne Twister with a fixed seed, so the same arguments always give
// the same picture. A later test rebuilds a picture this way for comparison.
Bitmap24 RandomBitmap(int w, int h, unsigned seed) {
    Bitmap24 b(w, h);
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < b.ByteCount(); ++i)
        b.Bits()[i] = std::uint8_t(rng() & 255);
    return b;
}

Bitmap24 Uniform(int w, int h, int v) {
    Bitmap24 b(w, h);
    for (std::size_t i = 0; i < b.ByteCount(); ++i)
        b.Bits()[i] = std::uint8_t(v);
    return b;
}

using test::SameBytes;

// A literal copy of the generator for the references.
struct RefRandom {
    std::uint32_t state;
    // Unsigned 32-bit arithmetic makes the state wrap modulo 2^32. The result is the top 32 bits
    // of state * n, so it lies in [0, n), and n = 0 gives 0.
    std::uint32_t operator()(std::uint32_t n) {
        // From state 0 the first step gives 1, and 1 * 100 >> 32 is 0. The next state is
        // 134775814, and 134775814 * 100 >> 32 is 3. These match the first two expected draws
        // below.
        state = state * 134775813u + 1u;
        return std::uint32_t((std::uint64_t(state) * n) >> 32);
    }
};

// Runs body once at every vector level the processor has (Scalar, SSE2, AVX2), then restores the best.
template <class Fn> void AtEveryLevel(Fn body) {
    // Levels are compared by their enum order, so any level above the processor's best is skipped.
    for (BlendPath level : {BlendPath::Scalar, BlendPath::SSE2, BlendPath::AVX2}) {
        if (int(level) > int(BestBlendPath())) continue;
        SetBlendPath(level);
        SCOPED_TRACE(int(level));
        body();
    }
    // The best path is restored after the loop, so later tests do not run on a forced lower level.
    SetBlendPath(BestBlendPath());
}

// Channel 0 is blue, 1 is green and 2 is red, following the order shown in the conversion test.
std::uint8_t& At(Bitmap24& b, int x, int y, int ch) {
    return b.PixelPtr(x, y)[ch];
}

TEST(Bitmap24, ConversionDropsAlphaAndGivesOpaquePixels) {
    TBitmap32 src(2, 1);
    src.SetPixel(0, 0, Color32(10, 20, 30, 0));
    src.SetPixel(1, 0, Color32(200, 100, 50, 128));
    Bitmap24 b;
    CopyToBitmap24(src, b);
    ASSERT_EQ(b.Width(), 2);
    EXPECT_EQ(b.ScanLine(0)[0], 30); // blue first
    EXPECT_EQ(b.ScanLine(0)[1], 20);
    EXPECT_EQ(b.ScanLine(0)[2], 10);
    TBitmap32 back;
    CopyFromBitmap24(b, back);
    EXPECT_EQ(back.Pixel(0, 0), Color32(10, 20, 30, 255));
    EXPECT_EQ(back.Pixel(1, 0), Color32(200, 100, 50, 255));
    b.SetPixel(0, 0, Color32(1, 2, 3));
    // The colours come from the 24-bit picture and the alpha from the 32-bit one. Pixel 0 gets (1,
    // 2, 3) with its alpha 0 kept, and pixel 1 keeps alpha 128.
    CopyFromBitmap24KeepAlpha(b, src, src);
    EXPECT_EQ(src.Pixel(0, 0), Color32(1, 2, 3, 0));
    EXPECT_EQ(src.Pixel(1, 0), Color32(200, 100, 50, 128));
}

TEST(NextRandom, FollowsTheGeneratorFromZero) {
    SetRandomState(0);
    const std::uint32_t ns[] = {100, 100, 0, 1000, 7, 0xFFFFFFFFu};
    // A bound of 0 gives 0. With a bound of 2^32 - 1 the draw is state - 1 for any non-zero state,
    // which is why the last draw is one less than the final state.
    const std::uint32_t expected[] = {0, 3, 0, 202, 1, 2884733761u};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(NextRandom(ns[i]), expected[i]) << i;
    EXPECT_EQ(RandomState(), 2884733762u);
}

TEST(Noise, ChannelNoiseDrawsBlueGreenRedPerPixel) {
    Bitmap24 b = RandomBitmap(5, 4, 1), ref = b;
    SetRandomState(12345);
    RefRandom r{12345};
    // The draws go in pixel order, blue then green then red. Each offset r(50) - 25 lies in
    // -25..24 and is clamped to a byte.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            for (int ch = 0; ch < 3; ++ch)
                At(ref, x, y, ch) = std::uint8_t(ClampByte(At(ref, x, y, ch) + (long long)r(50) - 25));
    ChannelNoise(b, 50);
    EXPECT_TRUE(SameBytes(b, ref));
    // The routine leaves the shared state where 60 draws of the reference leave it.
    EXPECT_EQ(RandomState(), r.state);
}

TEST(Noise, ChannelNoiseOnWhiteStaysInUpperRange) {
    Bitmap24 b = Uniform(40, 40, 255);
    ChannelNoise(b, 50);
    int low = 255;
    for (std::size_t i = 0; i < b.ByteCount(); ++i)
        low = std::min(low, int(b.Bits()[i]));
    // The lowest offset is -25, so white cannot fall below 230.
    EXPECT_GE(low, 230);
    EXPECT_LT(low, 235); // the lower half of the draws does reach down
}

TEST(Noise, GreyNoiseMovesAllChannelsByOneDraw) {
    Bitmap24 b = RandomBitmap(6, 3, 2), ref = b;
    SetRandomState(7);
    RefRandom r{7};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) {
            // One draw per pixel, in -30..29, is added to all three channels, so the pixel moves
            // along the grey axis.
            const long long d = (long long)r(60) - 30;
            for (int ch = 0; ch < 3; ++ch)
                At(ref, x, y, ch) = std::uint8_t(ClampByte(At(ref, x, y, ch) + d));
        }
    GreyNoise(b, 60);
    EXPECT_TRUE(SameBytes(b, ref));
}

// The blur works in place in row-major order. Each channel becomes the mean of the four diagonal
// neighbours at distance a, and a neighbour off the picture falls back to the pixel's own row or
// column. Pixels after the first therefore read values already blurred.
void RefDiagonalBlur(Bitmap24& b, int a) {
    const int W = b.Width(), H = b.Height();
    for (int y = 0; y < H; ++y) {
        // Where y - a is off the top, u falls back to y. Likewise l falls back to y at the bottom,
        // so a very small picture averages a pixel with itself.
        const int u = y - a < 0 ? y : y - a, l = y + a >= H ? y : y + a;
        for (int x = 0; x < W; ++x) {
            const int xl = x - a < 0 ? x : x - a, xr = x + a >= W ? x : x + a;
            for (int ch = 0; ch < 3; ++ch) {
                const int sum = At(b, xl, u, ch) + At(b, xl, l, ch) + At(b, xr, u, ch) + At(b, xr, l, ch);
                At(b, x, y, ch) = std::uint8_t(std::nearbyint(sum / 4.0)); // halves to even
            }
        }
    }
}

TEST(DiagonalBlur, MatchesTheInPlaceVisit) {
    // The sizes include 1 x 1 and distances larger than the picture, which exercises every
    // fallback.
    const int sizes[][2] = {{1, 1}, {3, 2}, {7, 5}, {20, 13}, {64, 9}, {9, 64}};
    for (auto [w, h] : sizes)
        for (int a : {1, 2, 3, 5, 40}) {
            Bitmap24 b = RandomBitmap(w, h, unsigned(w * 100 + h + a)), ref = b;
            DiagonalBlur(b, a);
            RefDiagonalBlur(ref, a);
            EXPECT_TRUE(SameBytes(b, ref)) << w << "x" << h << " a=" << a;
        }
}

TEST(DiagonalBlur, HandValuesAndPasses) {
    // 1 x 3 column, a = 1: row 0 averages itself with row 1 (already in place order), and so on.
    Bitmap24 b = Uniform(1, 3, 0);
    At(b, 0, 0, 0) = 100;
    At(b, 0, 1, 0) = 40;
    At(b, 0, 2, 0) = 8;
    DiagonalBlur(b, 1);
    EXPECT_EQ(At(b, 0, 0, 0), 70); // (100 + 40 + 100 + 40) / 4
    EXPECT_EQ(At(b, 0, 1, 0), 39); // (70 + 8 + 70 + 8) / 4: the upper row is already blurred
    EXPECT_EQ(At(b, 0, 2, 0), 24); // (39 + 8 + 39 + 8) / 4 = 23.5, half to even
    Bitmap24 small = RandomBitmap(2, 2, 3), same = small;
    DiagonalBlur(small, 5); // smaller than a both ways: each pixel averaged with itself
    EXPECT_TRUE(SameBytes(small, same));

    Bitmap24 p = RandomBitmap(12, 10, 4), q = p, none = p;
    // DiagonalBlurPasses(p, 1) is the same as two in-place passes at distance 3.
    DiagonalBlurPasses(p, 1);
    DiagonalBlur(q, 3);
    DiagonalBlur(q, 3);
    EXPECT_TRUE(SameBytes(p, q));
    // A negative count leaves the picture alone. The reference is rebuilt from the same seed.
    DiagonalBlurPasses(none, -1);
    EXPECT_TRUE(SameBytes(none, RandomBitmap(12, 10, 4)));
}

TEST(DiagonalBlur, RoundsTheMeanToNearest) {
    // On a 2 x 2 picture at distance 1 the top-left pixel averages all four pixels.
    struct Case {
        int p[4], mean;
    } cases[] = {
        {{10, 10, 10, 10}, 10},      {{10, 10, 10, 11}, 10},     {{10, 10, 11, 11}, 10}, // 10.5 -> 10
        {{11, 11, 12, 12}, 12},                                                          // 11.5 -> 12
        {{10, 11, 11, 11}, 11},      {{0, 0, 1, 1}, 0},          {{0, 1, 1, 1}, 1},
        {{254, 255, 255, 255}, 255}, {{255, 255, 255, 255}, 255}};
    for (const Case& c : cases) {
        Bitmap24 b(2, 2);
        At(b, 0, 0, 0) = std::uint8_t(c.p[0]);
        At(b, 1, 0, 0) = std::uint8_t(c.p[1]);
        At(b, 0, 1, 0) = std::uint8_t(c.p[2]);
        At(b, 1, 1, 0) = std::uint8_t(c.p[3]);
        DiagonalBlur(b, 1);
        EXPECT_EQ(At(b, 0, 0, 0), c.mean) << c.p[0] << " " << c.p[1] << " " << c.p[2] << " " << c.p[3];
    }
}

TEST(DiagonalBlur, KeepsTheBrightnessOverManyPasses) {
    // A photo-like picture: gradients with seeded noise, darkish like the one that went black.
    const int W = 96, H = 64;
    Bitmap24 b(W, H);
    std::mt19937 rng(7);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int ch = 0; ch < 3; ++ch)
                At(b, x, y, ch) = std::uint8_t(
                    std::clamp(30 + 10 * ch + 50 * x / W + 30 * y / H + int(rng() % 41) - 20, 0, 255));
    auto mean = [&](Bitmap24& p, int ch) {
        double s = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                s += At(p, x, y, ch);
        return s / (W * H);
    };
    auto roughness = [&](Bitmap24& p) { // mean step between neighbours along a row
        long long s = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 1; x < W; ++x)
                s += std::abs(At(p, x, y, 0) - At(p, x - 1, y, 0));
        return double(s) / (H * (W - 1));
    };
    Bitmap24 before = b;
    DiagonalBlurPasses(b, 100); // 101 passes, as "Настройка размытия" at 100
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(mean(b, ch), mean(before, ch), 1.0) << "channel " << ch;
    EXPECT_LT(roughness(b), roughness(before) / 4); // and it did blur

    // A uniform picture is a fixed point of every pass, including at 0 and 255.
    for (int v : {0, 1, 2, 127, 128, 254, 255}) {
        Bitmap24 u = Uniform(7, 5, v);
        DiagonalBlurPasses(u, 3);
        EXPECT_TRUE(SameBytes(u, Uniform(7, 5, v))) << v;
    }
}

TEST(ToGreyscale, RoundsHalvesToEvenExactly) {
    struct Case {
        int r, g, b, grey;
    } cases[] = {{255, 0, 0, 76},
                 {0, 0, 255, 28},
                 {0, 255, 0, 150},
                 {255, 255, 255, 255},
                 {0, 44, 14, 28} /* 27.5 exactly */,
                 {0, 45, 45, 32} /* 31.5 */,
                 {1, 0, 0, 0},
                 {5, 0, 0, 2}};
    for (const Case& c : cases) {
        Bitmap24 b(1, 1);
        b.SetPixel(0, 0, Color32(c.r, c.g, c.b));
        ToGreyscale(b);
        EXPECT_EQ(b.Pixel(0, 0), Color32(c.grey, c.grey, c.grey)) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(ToGreyscale, EveryColourMatchesTheDecimalFormula) {
    AtEveryLevel([] {
        // 4096 * 4096 = 2^24 pixels, so each 24-bit colour appears exactly once. Blue takes the
        // low byte of the index.
        Bitmap24 b(4096, 4096);
        for (int i = 0; i < 1 << 24; ++i) {
            std::uint8_t* p = b.Bits() + 3 * std::size_t(i);
            p[0] = std::uint8_t(i);
            p[1] = std::uint8_t(i >> 8);
            p[2] = std::uint8_t(i >> 16);
        }
        ToGreyscale(b);
        int bad = 0;
        // The check stops after five failures so a broken level does not flood the output.
        for (int i = 0; i < 1 << 24 && bad < 5; ++i) {
            const int t = 30 * (i >> 16) + 59 * ((i >> 8) & 255) + 11 * (i & 255);
            // Integer division and the remainder give the exact decimal rounding. A remainder
            // above 50 rounds up, and exactly 50 rounds up only when the quotient is odd.
            int q = t / 100;
            const int m = t % 100;
            if (m > 50 || (m == 50 && q % 2 == 1)) ++q;
            const std::uint8_t* p = b.Bits() + 3 * std::size_t(i);
            if (p[0] != q || p[1] != q || p[2] != q) {
                ++bad;
                ADD_FAILURE() << "colour " << i;
            }
        }
    });
}

TEST(RainDropWarp, MatchesTheWrittenMapping) {
    struct Case {
        int w, h, F;
        double S;
    } cases[] = {{9, 7, 3, 1.5}, {30, 20, 210, 10}, {16, 16, 1, 1}, {25, 12, 7, 2.5}};
    for (const Case& c : cases) {
        const Bitmap24 src = RandomBitmap(c.w, c.h, unsigned(c.w + c.F));
        // The reference starts as a copy of the source, so pixels that nothing maps to keep their
        // own colour.
        Bitmap24 dst, ref = src;
        RainDropWarp(src, dst, c.F, c.S);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const double cc = c.S * std::cos(double(y % c.F) / c.S),
                             d = -c.S * std::sin(double(x % c.F) / c.S);
                // The warp maps each source pixel forward. Negative targets are mirrored by fabs,
                // and targets past the right or bottom edge are dropped.
                const long long nx = RoundHalfEven(std::fabs(x + d - cc)),
                                ny = RoundHalfEven(std::fabs(y + cc - d));
                if (ny < c.h && nx < c.w)
                    for (int ch = 0; ch < 3; ++ch)
                        At(ref, int(nx), int(ny), ch) = src.PixelPtr(x, y)[ch];
            }
        EXPECT_TRUE(SameBytes(dst, ref)) << c.w << "x" << c.h;
    }
    Bitmap24 d;
    // A frequency of 0 and a scale of 0.5 are both refused with Error.
    EXPECT_THROW(RainDropWarp(RandomBitmap(3, 3, 1), d, 0, 1), Error);
    EXPECT_THROW(RainDropWarp(RandomBitmap(3, 3, 1), d, 1, 0.5), Error);
}

TEST(ScatterPixels, ColumnsOuterThreeDrawsEach) {
    Bitmap24 b = RandomBitmap(6, 5, 9), ref = b;
    SetRandomState(99);
    RefRandom r{99};
    // The visit is column by column. Each pixel takes three draws: a spread bb in 0..2, then an
    // offset for x and one for y, each in bb - 0..2bb-1. It copies from the picture already
    // changed, and a source off the picture leaves the pixel alone.
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 5; ++y) {
            const long long bb = r(3);
            const long long nx = x + bb - r(std::uint32_t(2 * bb)), ny = y + bb - r(std::uint32_t(2 * bb));
            if (nx >= 0 && nx < 6 && ny >= 0 && ny < 5)
                for (int ch = 0; ch < 3; ++ch)
                    At(ref, x, y, ch) = At(ref, int(nx), int(ny), ch);
        }
    ScatterPixels(b, 3);
    EXPECT_TRUE(SameBytes(b, ref));
    EXPECT_EQ(RandomState(), r.state);
}

TEST(ScatterPixels, SpreadOneKeepsThePictureButDraws) {
    Bitmap24 b = RandomBitmap(4, 3, 5), same = b;
    SetRandomState(0);
    // With spread 1 the spread draw is r(1) = 0 and both offsets are r(0) = 0, so each pixel
    // copies itself. The three draws per pixel still happen, 36 for the 12 pixels.
    ScatterPixels(b, 1);
    EXPECT_TRUE(SameBytes(b, same));
    RefRandom r{0};
    for (int i = 0; i < 3 * 12; ++i)
        r(1);
    EXPECT_EQ(RandomState(), r.state);
}

TEST(BlockMosaic, CellsTakeTheirTopLeftPixel) {
    const Bitmap24 src = RandomBitmap(5, 4, 11);
    // A cell size of 0 or 1 leaves the picture unchanged.
    for (int s : {0, 1}) {
        Bitmap24 b = src;
        BlockMosaic(b, s);
        EXPECT_TRUE(SameBytes(b, src));
    }
    Bitmap24 b = src;
    BlockMosaic(b, 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(b.Pixel(x, y), src.Pixel(x / 2 * 2, y / 2 * 2)) << x << "," << y;
    Bitmap24 all = src;
    // A cell as wide as the picture covers all of it with pixel (0, 0).
    BlockMosaic(all, 5);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(all.Pixel(x, y), src.Pixel(0, 0));
}

void RefWave(Bitmap24& b, int A, int I, int style) {
    // The source rows are read from a copy, so the shifted writes cannot feed later reads.
    const Bitmap24 copy = b;
    const int W = b.Width(), H = b.Height();
    const double phi = (std::numbers::pi / 2) / A;
    // Rows run from H - 1 - 2A down to A. Since |o| <= A, the target row y + A + o stays between 0
    // and H - 1.
    for (int y = H - 1 - 2 * A; y >= A; --y) {
        int o = 0;
        for (int x = 0; x < W; ++x) {
            for (int ch = 0; ch < 3; ++ch)
                At(b, x, y + A + o, ch) = copy.PixelPtr(x, y)[ch];
            double f = std::sin(x * phi);
            if (style == 1) f = std::sin(x * phi) * std::cos(x * phi);
            if (style == 2) f = std::sin(x * phi) * std::sin(I * phi * x);
            // The offset is worked out after the column is written, so column x uses the offset
            // computed at column x - 1.
            o = int(RoundHalfEven(double(A) * f));
        }
    }
}

TEST(WaveShift, MatchesTheWrittenLoops) {
    struct Case {
        int w, h, A, I;
    } cases[] = {{6, 10, 2, 3}, {40, 50, 5, 20}, {13, 7, 2, 1}, {30, 31, 10, 15}, {530, 40, 5, 3}};
    for (const Case& c : cases)
        for (int style = 0; style < 3; ++style) {
            Bitmap24 b = RandomBitmap(c.w, c.h, unsigned(c.w * c.h + style)), ref = b;
            WaveShift(b, c.A, c.I, style);
            RefWave(ref, c.A, c.I, style);
            EXPECT_TRUE(SameBytes(b, ref)) << c.w << "x" << c.h << " style " << style;
        }
    Bitmap24 low = RandomBitmap(8, 9, 1), same = low;
    // With H = 9 and A = 3 the first row is 9 - 1 - 6 = 2, which is already below A. No row is
    // written.
    WaveShift(low, 3, 1, 0); // H <= 3A
    EXPECT_TRUE(SameBytes(low, same));
    EXPECT_THROW(WaveShift(low, 0, 1, 0), Error);
}

TEST(Mandelbrot, CountsAndMask) {
    EXPECT_EQ(MandelbrotCount(0, 0), 65);
    EXPECT_EQ(MandelbrotCount(-2, -1.25), 1);
    // This shows the count stops at the step where |z|^2 reaches 4.
    EXPECT_EQ(MandelbrotCount(1, 0), 2); // z = 1, then 2: |z|^2 reaches 4 at the second step
    const int W = 16, H = 12, threshold = 10;
    Bitmap24 mask = RandomBitmap(W, H, 2), pic = RandomBitmap(W, H, 3);
    const Bitmap24 orig = pic;
    MandelbrotMask(mask, threshold);
    FractalOverlay(pic, threshold);
    int white = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The mask spans real -2 to 1.25 and imaginary -1.25 to 1.25. A pixel is white when
            // its count exceeds the threshold, and the overlay keeps such pixels while blackening
            // the rest.
            const bool in = MandelbrotCount((long double)x * 3.25L / W - 2,
                                            (long double)y * 2.5L / H - 1.25L) > threshold;
            white += in;
            EXPECT_EQ(mask.Pixel(x, y), in ? Color32(255, 255, 255) : Color32(0, 0, 0));
            EXPECT_EQ(pic.Pixel(x, y), in ? orig.Pixel(x, y) : Color32(0, 0, 0));
        }
    // These two checks make sure the picture holds both inside and outside pixels, so the
    // comparison tests both colours.
    EXPECT_GT(white, 0);
    EXPECT_LT(white, W * H);
}

// The mask may stop iterating once the threshold is passed; it must still agree with the full count
// at every threshold, including the ends of the range and beyond.
TEST(Mandelbrot, MaskAgreesWithTheCountAtEveryThreshold) {
    const int W = 65, H = 50;
    for (int threshold : {0, 1, 2, 3, 7, 10, 33, 63, 64, 65}) {
        SCOPED_TRACE(threshold);
        Bitmap24 mask(W, H);
        MandelbrotMask(mask, threshold);
        int mismatches = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool in = MandelbrotCount((long double)x * 3.25L / W - 2,
                                                (long double)y * 2.5L / H - 1.25L) > threshold;
                mismatches += mask.Pixel(x, y) != (in ? Color32(255, 255, 255) : Color32(0, 0, 0));
            }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(EmbossRelief, UniformGreyAndLiteralVisit) {
    Bitmap24 g = Uniform(6, 4, 128);
    EmbossRelief(g);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(At(g, x, y, 1), (y < 3 && x < 3) ? 127 : 128) << x << "," << y;
    Bitmap24 b = RandomBitmap(23, 7, 4), ref = b;
    // The neighbour lies later in the visit, so it is still unchanged when read, and the in-place
    // reference matches the routine.
    for (int y = 0; y + 1 < 7; ++y)
        for (int x = 0; x + 3 < 23; ++x)
            for (int ch = 0; ch < 3; ++ch)
                At(ref, x, y, ch) = std::uint8_t((At(ref, x, y, ch) + 255 - At(ref, x + 3, y + 1, ch)) >> 1);
    EmbossRelief(b);
    EXPECT_TRUE(SameBytes(b, ref));
}

TEST(InvertChannels, EveryChannel) {
    Bitmap24 b(2, 1);
    b.SetPixel(0, 0, Color32(0, 100, 255));
    b.SetPixel(1, 0, Color32(1, 2, 3));
    InvertChannels(b);
    EXPECT_EQ(b.Pixel(0, 0), Color32(255, 155, 0));
    EXPECT_EQ(b.Pixel(1, 0), Color32(254, 253, 252));
}

void RefRipple(Bitmap24& b, int a) {
    const int W = b.Width(), H = b.Height();
    // The step is capped at half the height.
    a = std::min(a, H / 2);
    // Rows go bottom-up. A source row y is read before any write reaches it, because earlier rows
    // write only at y' + c >= y' > y.
    for (int y = H - 1 - a; y >= 0; --y) {
        std::uint8_t c = 0;
        for (int x = 0; x < W; ++x) {
            for (int ch = 0; ch < 3; ++ch)
                At(b, x, y + c, ch) = At(b, x, y, ch);
            // c is a byte, as in the routine. Past 255 it wraps to 0 before the reset can fire,
            // which the 300 x 600 case exercises.
            c = std::uint8_t(c + 1);
            if (c > a) c = 0;
        }
    }
}

TEST(SawtoothRipple, MatchesTheWrittenLoops) {
    struct Case {
        int w, h, a;
    } cases[] = {{8, 6, 2}, {8, 6, 100}, {300, 600, 300}, {5, 1, 3}, {17, 9, 1}, {700, 90, 58}};
    for (const Case& c : cases) {
        Bitmap24 b = RandomBitmap(c.w, c.h, unsigned(c.w + c.a)), ref = b;
        SawtoothRipple(b, c.a);
        RefRipple(ref, c.a);
        EXPECT_TRUE(SameBytes(b, ref)) << c.w << "x" << c.h << " a=" << c.a;
    }
    Bitmap24 b = RandomBitmap(7, 7, 1), same = b;
    // With a step of 0, every pixel is copied onto itself.
    SawtoothRipple(b, 0);
    EXPECT_TRUE(SameBytes(b, same));
}

TEST(PosterizeLevels, RoundsToTheStep) {
    struct Case {
        int a, v, out;
    } cases[] = {{2, 255, 255}, {2, 253, 252},   {2, 1, 0},       {2, 3, 4},   {7, 10, 7},
                 {100, 50, 0},  {100, 150, 200}, {100, 255, 255}, {1, 77, 77}, {3, 254, 255}};
    for (const Case& c : cases) {
        Bitmap24 src = Uniform(2, 1, c.v), dst;
        PosterizeLevels(src, dst, c.a);
        ASSERT_EQ(dst.Width(), 2);
        // Byte 5 is the last channel of the second pixel. The source must stay as it was.
        EXPECT_EQ(dst.ScanLine(0)[5], c.out) << "a=" << c.a << " v=" << c.v;
        EXPECT_EQ(src.ScanLine(0)[5], c.v);
    }
    Bitmap24 d;
    EXPECT_THROW(PosterizeLevels(Uniform(1, 1, 0), d, 0), Error);
}

TEST(PosterizeLevels, EveryByteForEveryStep) {
    AtEveryLevel([] {
        Bitmap24 src(100, 3), dst;
        for (std::size_t i = 0; i < src.ByteCount(); ++i)
            src.Bits()[i] = std::uint8_t(i * 7);
        for (int a = 1; a <= 100; ++a) {
            PosterizeLevels(src, dst, a);
            for (std::size_t i = 0; i < src.ByteCount(); ++i) {
                const int v = src.Bits()[i];
                ASSERT_EQ(dst.Bits()[i], std::min<long long>(255, a * RoundHalfEven(double(v) / a)))
                    << "a=" << a << " v=" << v;
            }
        }
    });
}

void RefBevel(Bitmap24& b, int bw, int s) {
    const int W = b.Width(), H = b.Height();
    // L moves each channel toward 255 by s / 255 of the gap, and D moves it toward 0 by the same
    // share. Pixels off the picture are skipped, which covers bevels wider than the picture.
    auto L = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= W || y >= H) return;
        for (int ch = 0; ch < 3; ++ch)
            At(b, x, y, ch) = std::uint8_t(ClampByte(At(b, x, y, ch) + (255 - At(b, x, y, ch)) * s / 255));
    };
    auto D = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= W || y >= H) return;
        for (int ch = 0; ch < 3; ++ch)
            At(b, x, y, ch) = std::uint8_t(ClampByte(At(b, x, y, ch) - At(b, x, y, ch) * s / 255));
    };
    if (bw == 0) return;
    // Band r lightens row r and darkens row H - 1 - r. Corner columns 0..r are visited again, so
    // pixels near the corners are changed more than once.
    for (int r = 0; r <= bw; ++r) {
        for (int x = r; x <= W - 1 - r; ++x) {
            L(x, r);
            D(x, H - 1 - r);
        }
        for (int x = 0; x <= r; ++x) {
            L(x, r);
            D(W - 1 - x, r);
            L(x, H - 1 - r);
            D(W - 1 - x, H - 1 - r);
        }
    }
    // The rows between the bands get a left strip lightened and a right strip darkened, bw + 1
    // pixels wide.
    for (int y = bw + 1; y <= H - bw - 2; ++y)
        for (int x = 0; x <= bw; ++x) {
            L(x, y);
            D(W - 1 - x, y);
        }
}

TEST(BevelButton, MatchesTheWrittenLoopsInsideThePicture) {
    struct Case {
        int w, h, bw, s;
    } cases[] = {{10, 8, 2, 40}, {10, 3, 4, 60}, {3, 10, 5, 30}, {6, 6, 9, 200}, {40, 30, 2, 1}};
    for (const Case& c : cases) {
        Bitmap24 b = RandomBitmap(c.w, c.h, unsigned(c.w * c.h)), ref = b;
        BevelButton(b, c.bw, c.s);
        RefBevel(ref, c.bw, c.s);
        EXPECT_TRUE(SameBytes(b, ref)) << c.w << "x" << c.h << " bw=" << c.bw;
    }
    // Hand values on uniform 100, bw = 1, s = 51: lighten 100 -> 131, darken 100 -> 80.
    Bitmap24 u = Uniform(5, 5, 100);
    BevelButton(u, 1, 51);
    EXPECT_EQ(At(u, 2, 0, 0), 131);      // top band once
    EXPECT_EQ(At(u, 2, 4, 0), 80);       // bottom band once
    EXPECT_EQ(At(u, 0, 0, 0), 131 + 24); // the corner is lightened twice: 131 + 124*51/255
    EXPECT_EQ(At(u, 0, 2, 0), 131);      // left band of step 2
    EXPECT_EQ(At(u, 4, 2, 0), 80);       // right band of step 2
    EXPECT_EQ(At(u, 2, 2, 0), 100);
}

TEST(OvalMatte, CornersOutsideTheInscribedEllipse) {
    Bitmap24 b = Uniform(4, 4, 7);
    OvalMatte(b, 255, 0, 255);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // In 4 x 4 only the four corner centres lie outside the inscribed ellipse. They take
            // the given colour and every other pixel keeps 7.
            const bool corner = (x == 0 || x == 3) && (y == 0 || y == 3);
            EXPECT_EQ(b.Pixel(x, y), corner ? Color32(255, 0, 255) : Color32(7, 7, 7)) << x << "," << y;
        }
    Bitmap24 wide = Uniform(9, 3, 7);
    OvalMatte(wide, 1, 2, 3);
    // Middle row: every centre inside; top row: (2x-8)^2*9 + 4*81 <= 729 -> |2x-8| <= 6.
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(wide.Pixel(x, 1), Color32(7, 7, 7));
        EXPECT_EQ(wide.Pixel(x, 0), (x >= 1 && x <= 7) ? Color32(7, 7, 7) : Color32(1, 2, 3)) << x;
    }
}

} // namespace
} // namespace kv
