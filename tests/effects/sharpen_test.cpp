/*
 * Checks Sharpen3x3 on 24-bit bitmaps. Uniform pictures must pass through unchanged and border
 * pixels must be copied as they are. Every inner channel must equal a fixed-point formula for
 * alpha 2 to 5; the formula is recomputed independently here, and an in-place run must match the
 * two-bitmap result. Bitmaps smaller than 3x3 and alphas outside (1, 6) must be refused with set
 * messages, and the destination must be left untouched.
 */
#include "effects/sharpen.h"

#include "core/error.h"

#include "tests/support/pixel_compare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace kv {
namespace {

// Every byte gets v truncated to 8 bits, so callers keep v within 0..255.
Bitmap24 Filled(int w, int h, int v) {
    Bitmap24 b(w, h);
    for (std::size_t i = 0; i < b.ByteCount(); ++i)
        b.Bits()[i] = std::uint8_t(v);
    return b;
}

// When all neighbours equal the centre, the two terms cancel to the input. For example, with alpha
// 2 and v 100: (100*131072+32767)>>16 = 200, S = 500, and (500*13107+32767)>>16 = 100, which gives
// 200 - 100 = 100.
TEST(Sharpen3x3, UniformPictureIsUnchangedForEveryAlpha) {
    for (int alpha = 2; alpha <= 5; ++alpha)
        for (int v : {0, 100, 255}) {
            Bitmap24 src = Filled(4, 4, v), dst;
            Sharpen3x3(src, dst, alpha);
            for (std::size_t i = 0; i < dst.ByteCount(); ++i)
                ASSERT_EQ(dst.Bits()[i], v) << alpha;
        }
}

TEST(Sharpen3x3, SingleWhitePixel) {
    // On a 5x5 bitmap, (2,2), (2,1), (1,2) and (1,1) all have four neighbours inside, so each
    // checked pixel goes through the formula rather than the border copy.
    Bitmap24 src = Filled(5, 5, 0), dst;
    src.SetPixel(2, 2, Color32(255, 255, 255));
    Sharpen3x3(src, dst, 2);
    EXPECT_EQ(dst.Pixel(2, 2), Color32(255, 255, 255)); // 510 - 51 -> 255
    EXPECT_EQ(dst.Pixel(2, 1), Color32(0, 0, 0));       // 0 - 51 -> 0
    EXPECT_EQ(dst.Pixel(1, 2), Color32(0, 0, 0));
    // A mid-grey dot: alpha 3, centre 100 on 20: (100*196608+32767)>>16 = 300,
    // S = 180, (180*26214+32767)>>16 = 72: 228; the neighbour above: 60 - 72 -> 0.
    Bitmap24 g = Filled(5, 5, 20), out;
    g.SetPixel(2, 2, Color32(100, 100, 100));
    Sharpen3x3(g, out, 3);
    EXPECT_EQ(out.Pixel(2, 2), Color32(228, 228, 228));
    EXPECT_EQ(out.Pixel(2, 1), Color32(0, 0, 0));
    EXPECT_EQ(out.Pixel(1, 1), Color32(20, 20, 20)); // 60 - ((100*26214+32767)>>16 = 40)
}

// On a 3x3 bitmap only (1,1) has all four neighbours. The eight border pixels must come back byte
// for byte even with random content.
TEST(Sharpen3x3, ThreeByThreeChangesOnlyTheCentre) {
    // The fixed seed keeps the random input, and so any failure, repeatable.
    std::mt19937 rng(5);
    Bitmap24 src(3, 3), dst;
    for (std::size_t i = 0; i < src.ByteCount(); ++i)
        src.Bits()[i] = std::uint8_t(rng());
    Sharpen3x3(src, dst, 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            if (x != 1 || y != 1) {
                EXPECT_EQ(dst.Pixel(x, y), src.Pixel(x, y));
            }
}

TEST(Sharpen3x3, MatchesTheFixedPointFormula) {
    // A[alpha-2] is alpha in 16.16 fixed point, and B[alpha-2] is round((alpha-1)/5*65536). For
    // example, alpha 4 gives 0.6*65536 = 39321.6, which rounds to 39322.
    const int A[] = {131072, 196608, 262144, 327680}, B[] = {13107, 26214, 39322, 52429};
    std::mt19937 rng(8);
    // Widths and heights are odd and uneven, and the minimum of 3 appears on one side, so row and
    // column edges are both exercised.
    for (auto [w, h] : {std::pair{7, 6}, std::pair{40, 9}, std::pair{3, 20}})
        for (int alpha = 2; alpha <= 5; ++alpha) {
            Bitmap24 src(w, h), dst;
            for (std::size_t i = 0; i < src.ByteCount(); ++i)
                src.Bits()[i] = std::uint8_t(rng());
            Sharpen3x3(src, dst, alpha);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int ch = 0; ch < 3; ++ch) {
                        const int c = src.PixelPtr(x, y)[ch];
                        int want = c;
                        // Only pixels with all four neighbours inside use the formula; border
                        // pixels expect their source value.
                        if (x > 0 && y > 0 && x < w - 1 && y < h - 1) {
                            const int s = src.PixelPtr(x, y - 1)[ch] + src.PixelPtr(x - 1, y)[ch] + c +
                                          src.PixelPtr(x + 1, y)[ch] + src.PixelPtr(x, y + 1)[ch];
                            // Both products are rounded separately by adding 32767 before the
                            // shift, and the difference then goes through Clamp. The single-pixel
                            // test shows a negative result ending at 0 and 510 ending at 255.
                            want = Clamp(((c * A[alpha - 2] + 32767) >> 16) -
                                         ((s * B[alpha - 2] + 32767) >> 16));
                        }
                        ASSERT_EQ(dst.PixelPtr(x, y)[ch], want) << x << "," << y << " alpha " << alpha;
                    }
            // Source and destination are the same bitmap here. The result must still equal dst, so
            // each pixel has to be computed from the unmodified neighbour values.
            Bitmap24 inPlace = src;
            Sharpen3x3(inPlace, inPlace, alpha);
            ASSERT_TRUE(test::SameBytes(inPlace, dst));
        }
}

TEST(Sharpen3x3, Refusals) {
    struct Case {
        int w, h;
        // Alpha is a double; the cases include both excluded limits, 1 and 6, as well as 0.
        double alpha;
        const char* message;
    } cases[] = {{2, 5, 2, "Bitmap must be at least 3x3"},
                 {5, 2, 3, "Bitmap must be at least 3x3"},
                 {4, 4, 1, "Alpha must be >1 and <6"},
                 {4, 4, 6, "Alpha must be >1 and <6"},
                 {4, 4, 0, "Alpha must be >1 and <6"}};
    for (const Case& c : cases) {
        // The destination is pre-filled as 1x1 with byte 42, so any resize or write before the
        // refusal shows up below.
        Bitmap24 src = Filled(c.w, c.h, 9), dst = Filled(1, 1, 42);
        try {
            Sharpen3x3(src, dst, c.alpha);
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(dst.Width(), 1); // the destination is left as it was
        EXPECT_EQ(dst.Bits()[0], 42);
    }
}

} // namespace
} // namespace kv
