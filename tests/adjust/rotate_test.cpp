/*
 * Checks the quarter turns, half turn and mirrors of TBitmap32 three ways: against a table of
 * coordinate formulas, by round trips, and by a hand-worked 3 x 2 case. Each kMappings row pairs
 * an in-place operation with two things: whether it exchanges width and height, and a formula for
 * where a source pixel lands. The first test applies each row to random pictures of several sizes
 * and checks every pixel. The others check that repeated turns restore the original and keep its
 * drawing settings, and that an empty picture stays empty.
 */
#include "core/turns.h"

#include "core/blend.h"
#include "tests/support/image_test_util.h"

#include <gtest/gtest.h>

#include <random>

namespace kv {
namespace {

using test::AtEveryLevel;
using test::RandomPicture;

// Compares only the size and the raw pixel values. Drawing settings such as draw mode or master
// alpha are checked on their own further down.
bool Same(const TBitmap32& a, const TBitmap32& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (std::size_t i = 0; i < a.PixelCount(); ++i)
        if (a.Bits()[i] != b.Bits()[i]) return false;
    return true;
}

using Op = void (*)(TBitmap32&);
struct Mapping {
    const char* name;
    Op op;
    // Set for the quarter turns, whose result has width and height exchanged.
    bool swapsSides;
    // Where source (x, y) of a W x H picture lands.
    std::pair<int, int> (*to)(int x, int y, int W, int H);
};

const Mapping kMappings[] = {
    {"clockwise", TurnClockwise, true,
     [](int x, int y, int, int H) {
         // Worked case for 3 x 2: source (0, 1) goes to (2 - 1 - 1, 0) = (0, 0). That is the d in
         // the top-left of the hand fixture's clockwise diagram.
         return std::pair{H - 1 - y, x};
     }},
    {"counter-clockwise", TurnCounterClockwise, true,
     [](int x, int y, int W, int) {
         return std::pair{y, W - 1 - x};
     }},
    {"half", TurnHalf, false,
     [](int x, int y, int W, int H) {
         return std::pair{W - 1 - x, H - 1 - y};
     }},
    {"mirror", MirrorHorizontal, false,
     [](int x, int y, int W, int) {
         return std::pair{W - 1 - x, y};
     }},
    {"vertical", MirrorVertical, false,
     [](int x, int y, int, int H) {
         return std::pair{x, H - 1 - y};
     }},
};

TEST(Rotation, EveryPixelGoesToItsPlace) {
    AtEveryLevel([] {
        // Sizes around the 64-pixel tiles and odd halves.
        const int sizes[][2] = {{3, 2}, {1, 7}, {7, 1}, {130, 70}, {65, 129}, {1, 1}};
        for (const Mapping& m : kMappings)
            for (auto [W, H] : sizes) {
                // The seed comes from the size, so each size gets its own picture, and the same
                // one on every run.
                const TBitmap32 src = RandomPicture(W, H, unsigned(W * H));
                TBitmap32 p = src;
                m.op(p);
                // Dimensions are checked with ASSERT first, so the pixel loop below never runs on
                // a picture of the wrong shape.
                ASSERT_EQ(p.Width(), m.swapsSides ? H : W) << m.name;
                ASSERT_EQ(p.Height(), m.swapsSides ? W : H) << m.name;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        const auto [nx, ny] = m.to(x, y, W, H);
                        ASSERT_EQ(p.Pixel(nx, ny), src.Pixel(x, y)) << m.name << " " << W << "x" << H;
                    }
            }
    });
}

TEST(Rotation, RoundTripsAndProperties) {
    TBitmap32 src = RandomPicture(5, 3, 1); // alpha values are random, semi-transparent ones kept
    src.SetDrawMode(dmBlend);
    src.SetMasterAlpha(99);
    src.SetStretchFilter(sfLinear);
    src.SetOuterColor(0x12345678u);
    TBitmap32 p = src;
    for (int i = 0; i < 4; ++i)
        TurnClockwise(p);
    // Four clockwise quarter turns must give back the identical picture.
    EXPECT_TRUE(Same(p, src));
    TurnClockwise(p);
    TurnCounterClockwise(p);
    EXPECT_TRUE(Same(p, src));
    MirrorHorizontal(p);
    MirrorHorizontal(p);
    MirrorVertical(p);
    MirrorVertical(p);
    EXPECT_TRUE(Same(p, src));
    // One more turn changes 5 x 3 into 3 x 5, but the drawing settings set above must carry over
    // unchanged.
    TurnClockwise(p);
    EXPECT_EQ(p.DrawMode(), dmBlend);
    EXPECT_EQ(p.MasterAlpha(), 99);
    EXPECT_EQ(p.StretchFilter(), sfLinear);
    EXPECT_EQ(p.OuterColor(), 0x12345678u);
    // A default-constructed picture has no pixels. Every operation must accept it and leave it
    // empty.
    TBitmap32 empty;
    for (const Mapping& m : kMappings) {
        m.op(empty);
        EXPECT_TRUE(empty.Empty());
    }
}

TEST(Rotation, HandFixture) {
    // 3 x 2:  a b c      clockwise:  d a     counter-clockwise:  c f
    //         d e f                  e b                         b e
    //                                f c                         a d
    TBitmap32 p(3, 2);
    // Pixel i gets colour 0xFF000000 + i, so a to f are 0 to 5 in the low byte and the expected
    // orders below are plain indices.
    for (int i = 0; i < 6; ++i)
        p.Bits()[i] = TColor32(0xFF000000u + i);
    TBitmap32 cw = p, ccw = p;
    TurnClockwise(cw);
    TurnCounterClockwise(ccw);
    // Read row by row from the diagram: the clockwise rows d a, e b, f c give 3 0 4 1 5 2.
    const TColor32 wantCw[] = {3, 0, 4, 1, 5, 2}, wantCcw[] = {2, 5, 1, 4, 0, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(cw.Bits()[i], 0xFF000000u + wantCw[i]) << i;
        EXPECT_EQ(ccw.Bits()[i], 0xFF000000u + wantCcw[i]) << i;
    }
}

} // namespace
} // namespace kv
