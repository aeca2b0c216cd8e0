// The artistic and oval frame generators on small pictures with exact pixels.
#include "core/error.h"
#include "core/round.h"
#include "styles/ovaloid.h"
#include "styles/supa.h"
#include "tests/frames/frames_fixtures.h"
#include "tests/support/image_test_util.h"
#include "tests/support/pixel_compare.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv {
namespace {

using test::Photo;
using test::Uniform;
constexpr TColor32 clRed32 = 0xFFFF0000u, clLime32 = 0xFF00FF00u, clBlue32 = 0xFF0000FFu;

// A tile whose every pixel tells where it came from: red = x, green = y, blue = 77.
TBitmap32 CodedTile(int t) {
    TBitmap32 b(t, t);
    for (int y = 0; y < t; ++y)
        for (int x = 0; x < t; ++x)
            b.SetPixel(x, y, Color32(x, y, 77));
    return b;
}

TEST(Framing, WorkedExampleSizes) {
    TSuperSettings s; // Dal 10
    TFramingGeometry g = FramingGeometry(1000, 600, 50, s);
    EXPECT_EQ(g.B, 100);
    EXPECT_EQ(g.Tile, 50);
    EXPECT_EQ(g.SW, 600);
    EXPECT_EQ(g.SH, 400);
    EXPECT_EQ(g.FW, 1200);
    EXPECT_EQ(g.FH, 800);

    const TBitmap32 photo = Photo(1000, 600);
    const TBitmap32 out = Framing(photo, CodedTile(50), s);
    ASSERT_EQ(out.Width(), 1200);
    ASSERT_EQ(out.Height(), 800);
    TBitmap32 inner(1000, 600);
    BlockTransfer(inner, -100, -100, out);
    EXPECT_TRUE(test::SamePixels(inner, photo));
    // The frame band is the tile's, opaque: no transparent seam at the photo edge.
    for (int x = 0; x < 1200; x += 7) {
        EXPECT_EQ(AlphaComponent(out.Pixel(x, 99)), 255) << x;
        EXPECT_EQ(AlphaComponent(out.Pixel(x, 700)), 255) << x;
    }
    for (int y = 0; y < 800; y += 7)
        EXPECT_EQ(AlphaComponent(out.Pixel(99, y)), 255) << y;
}

TEST(Framing, CornersAreMitredAtTileScale) {
    // B equals the tile side, so the assembly is drawn 1:1 and every corner pixel is a tile pixel.
    const int t = 10;
    TSuperSettings s;
    s.Interp = false;
    const TBitmap32 out = Framing(Photo(100, 60), CodedTile(t), s);
    ASSERT_EQ(out.Width(), 120);
    ASSERT_EQ(out.Height(), 80);
    auto T = [&](int x, int y) { return Color32(x, y, 77); };
    const int SX = 110, SY = 70;
    for (int y = 0; y < t; ++y)
        for (int x = 0; x < t; ++x) {
            // top-left: the tile where x >= y, the left piece T(t-1-y, x) below the diagonal
            EXPECT_EQ(out.Pixel(x, y), x >= y ? T(x, y) : T(t - 1 - y, x)) << "TL " << x << "," << y;
            // top-right: the tile where x + y <= t - 1, the right piece T(y, t-1-x) beyond
            EXPECT_EQ(out.Pixel(SX + x, y), x + y <= t - 1 ? T(x, y) : T(y, t - 1 - x))
                << "TR " << x << "," << y;
            // bottom-right: the mirrored tile where x < y, the right piece elsewhere
            EXPECT_EQ(out.Pixel(SX + x, SY + y), x < y ? T(x, t - 1 - y) : T(y, t - 1 - x))
                << "BR " << x << "," << y;
            // bottom-left: the mirrored tile where x + y >= t, the left piece elsewhere
            EXPECT_EQ(out.Pixel(x, SY + y), x + y >= t ? T(x, t - 1 - y) : T(t - 1 - y, x))
                << "BL " << x << "," << y;
        }
    // The outer edge (tile row 0) faces out on all four sides.
    for (int k = t; k < 110; k += 9) {
        EXPECT_EQ(GreenComponent(out.Pixel(k, 0)), 0) << k;              // top: row 0
        EXPECT_EQ(GreenComponent(out.Pixel(k, 79)), 0) << k;             // bottom: row 0
        EXPECT_EQ(GreenComponent(out.Pixel(0, k * 70 / 110)), 0) << k;   // left
        EXPECT_EQ(GreenComponent(out.Pixel(119, k * 70 / 110)), 0) << k; // right
    }
}

TEST(Framing, ShadowWorkedExample) {
    TSuperSettings s;
    s.Shadow = true; // distance 7, blur 5
    s.Bg = 0x00336699;
    TFramingGeometry g = FramingGeometry(1000, 600, 50, s);
    EXPECT_EQ(g.E, 84);
    EXPECT_EQ(g.D1, 50);
    EXPECT_EQ(g.D2, 28);

    const TBitmap32 photo = Photo(1000, 600), tile = CodedTile(50);
    TSuperSettings plain = s;
    plain.Shadow = false;
    const TBitmap32 framed = Framing(photo, tile, plain);
    const TBitmap32 out = Framing(photo, tile, s);
    ASSERT_EQ(out.Width(), 1284);
    ASSERT_EQ(out.Height(), 884);
    TBitmap32 at(1200, 800);
    BlockTransfer(at, -28, -28, out);
    EXPECT_TRUE(test::SamePixels(at, framed));
    for (std::size_t i = 0; i < out.PixelCount(); ++i)
        ASSERT_EQ(AlphaComponent(out.Bits()[i]), 255) << i;
    // Background far from the shadow; shadow beyond the picture's right and bottom edges.
    EXPECT_EQ(out.Pixel(1283, 0), Color32FromWinColor(0x00336699));
    EXPECT_EQ(out.Pixel(0, 883), Color32FromWinColor(0x00336699));
    EXPECT_LT(RedComponent(out.Pixel(1240, 500)), 0x33 / 2);
    EXPECT_LT(BlueComponent(out.Pixel(600, 845)), 0x66 / 2);
}

TEST(Framing, ShadowUsesTheWidthForPortraits) {
    TSuperSettings s;
    s.Shadow = true;
    s.Shada = 10;
    // photo 500 x 900 with B = 50 gives a 600 x 1000 framed picture
    TFramingGeometry g = FramingGeometry(500, 900, 64, s);
    EXPECT_EQ(g.FW, 600);
    EXPECT_EQ(g.FH, 1000);
    EXPECT_EQ(g.FW + g.E, 660);
    EXPECT_EQ(g.FH + g.E, 1060);
}

TEST(Framing, KeepsThePhotoAlphaWithoutShadow) {
    TBitmap32 photo = Photo(40, 30);
    photo.SetPixel(3, 4, Color32(1, 2, 3, 128));
    TSuperSettings s;
    const TBitmap32 out = Framing(photo, CodedTile(8), s);
    EXPECT_EQ(out.Pixel(4 + 3, 4 + 4), Color32(1, 2, 3, 128));
}

TEST(Framing, NarrowPhotoGetsAtLeastOnePixel) {
    TSuperSettings s; // 10 % of 4 pixels rounds to 0
    TFramingGeometry g = FramingGeometry(4, 4, 16, s);
    EXPECT_EQ(g.B, 1);
    const TBitmap32 out = Framing(Uniform(4, 4, clRed32), CodedTile(16), s);
    EXPECT_EQ(out.Width(), 6);
    EXPECT_EQ(out.Height(), 6);
    EXPECT_EQ(out.Pixel(1, 1), clRed32);
}

TEST(Framing, LargeAssemblyShrinksTheTileFirst) {
    TSuperSettings s;
    s.Dal = 1; // B = 200: a 512 tile would give an assembly of 52224 x 16000
    TFramingGeometry g = FramingGeometry(20000, 6000, 512, s);
    EXPECT_LT(g.Tile, 512);
    EXPECT_GT(g.Tile, 100);
    EXPECT_TRUE(SizeWithinLimit(g.SW, g.SH));
    EXPECT_FALSE(SizeWithinLimit(RoundRatio(g.Tile + 1, g.FW, g.B), RoundRatio(g.Tile + 1, g.FH, g.B)));
}

TEST(Framing, RefusesPicturesBeyondTheLimitBeforeAllocating) {
    TSuperSettings s;
    s.Dal = 35;
    EXPECT_THROW(FramingGeometry(32000, 100, 64, s), Error);
    s.Dal = 10;
    s.Shadow = true;
    s.Shada = 35;
    EXPECT_THROW(FramingGeometry(11000, 9000, 64, s), Error); // framed fits, the shadow canvas not
}

TEST(Framing, NonSquareTileIsStretchedToItsHeight) {
    test::TempFolder dir;
    TBitmap32 wide(30, 20);
    wide.Clear(clBlue32);
    test::SaveBmp(wide, dir.File("wide.bmp"));
    const TBitmap32 t = LoadStyleTile(dir.File("wide.bmp"));
    EXPECT_EQ(t.Width(), 20);
    EXPECT_EQ(t.Height(), 20);
    EXPECT_EQ(t.Pixel(19, 19), clBlue32);
    EXPECT_THROW(LoadStyleTile(dir.File("missing.bmp")), std::exception);
}

TEST(Framing, TableReadsTheBatchKeys) {
    TSuperSettings s;
    SetParamText(TSuperSettings::Params(), s, "Bg", "FF0000");
    SetParamText(TSuperSettings::Params(), s, "Shadow", "1");
    SetParamText(TSuperSettings::Params(), s, "Tile", "s07.bmp");
    EXPECT_EQ(s.Bg, 0x000000FFu);
    EXPECT_TRUE(s.Shadow);
    EXPECT_EQ(s.Tile, "s07.bmp");
    EXPECT_THROW(SetParamText(TSuperSettings::Params(), s, "Dal", "36"), Error);
    EXPECT_THROW(SetParamText(TSuperSettings::Params(), s, "Rasm", "0"), Error);
}

// ---- oval frames ----

TEST(RenderOval, WorkedExampleGeometry) {
    TOvalGeometry g = OvalGeometry(800, 600, 10);
    EXPECT_DOUBLE_EQ(g.R, 290);
    EXPECT_DOUBLE_EQ(g.s, 790.0 / 600.0);
    EXPECT_NEAR(g.p, 18.17, 0.01);
    EXPECT_EQ(g.T, 40);
    EXPECT_EQ(OvalGeometry(600, 800, 10).T, 54); // portrait
}

TEST(RenderOval, RingOpeningAndCorners) {
    TOvalisSettings s;
    s.Bg = 0x00FF0000; // blue
    std::vector<int> stages;
    const TBitmap32 layer =
        RenderOval(Photo(800, 600), Uniform(50, 50, clRed32), s, [&](int k) { stages.push_back(k); });
    ASSERT_EQ(layer.Width(), 800);
    ASSERT_EQ(layer.Height(), 600);
    EXPECT_EQ(stages, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(layer.DrawMode(), dmBlend);
    // Corners: the background, opaque.
    for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}, {5, 300}, {400, 3}})
        EXPECT_EQ(layer.Pixel(x, y), clBlue32) << x << "," << y;
    // The opening is transparent, all the way to the ring.
    for (auto [x, y] : {std::pair{400, 300}, {100, 300}, {700, 300}, {400, 60}, {400, 540}})
        EXPECT_EQ(AlphaComponent(layer.Pixel(x, y)), 0) << x << "," << y;
    // A solid ring of the tile's colour on all four sides, the same on mirrored sides.
    for (int d = 3; d < 36; ++d) {
        EXPECT_EQ(layer.Pixel(400, 10 + d), clRed32) << d;
        EXPECT_EQ(layer.Pixel(400, 589 - d), clRed32) << d;
        // Across the flat sides the arcs lie 1.3 pixels apart: five passes leave a trace of the
        // background there.
        EXPECT_LE(test::MaxDiff(Uniform(1, 1, layer.Pixel(18 + d, 300)), Uniform(1, 1, clRed32)), 8) << d;
        EXPECT_EQ(layer.Pixel(18 + d, 300), layer.Pixel(781 - d, 300)) << d;
    }
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            ASSERT_EQ(layer.Pixel(x, y), layer.Pixel(799 - x, y)) << x << "," << y;
            ASSERT_EQ(layer.Pixel(x, y), layer.Pixel(x, 599 - y)) << x << "," << y;
        }
}

TEST(RenderOval, SmoothKeepsOneColourPerRow) {
    // Column 1 green, every other column red.
    // T = 20 rows for 400 x 300: the tile is used 1:1.
    TBitmap32 tile = Uniform(20, 20, clRed32);
    for (int y = 0; y < 20; ++y)
        tile.SetPixel(1, y, clLime32);
    auto reds = [&](TOvalKind kind) {
        TOvalisSettings s;
        s.RFM = kind;
        const TBitmap32 layer = RenderOval(Photo(400, 300), tile, s);
        int n = 0;
        for (std::size_t i = 0; i < layer.PixelCount(); ++i)
            if (RedComponent(layer.Bits()[i]) > 200 && GreenComponent(layer.Bits()[i]) < 50) ++n;
        return n;
    };
    EXPECT_EQ(reds(okSmooth), 0);
    EXPECT_GT(reds(okNatural), 1000);
}

TEST(RenderOval, RefusesPicturesWithoutRoomForARing) {
    const TBitmap32 tile = Uniform(8, 8, clRed32);
    TOvalisSettings s;
    for (auto [w, h] : {std::pair{100, 23}, {100, 27}, {11, 100}})
        EXPECT_EQ(test::ErrorOf([&] { RenderOval(Photo(w, h), tile, s); }), kOvalTooSmallText)
            << w << "x" << h;
    EXPECT_EQ(RenderOval(Photo(12, 28), tile, s).Width(), 12);
    // The smallest ring is one row thick: "Гладкая" reads column 0 of a one-pixel tile.
    s.RFM = okSmooth;
    EXPECT_EQ(RenderOval(Photo(12, 28), tile, s).Height(), 28);
    EXPECT_EQ(OvalGeometry(12, 28, 1).T, 1);
}

TEST(RenderOval, ThickRingsAreLimitedAndStaySolid) {
    TOvalisSettings s;
    s.Dal = 35;
    // 35 % of 2000 would be 350 rows; the ring is limited to floor(R / 2) - 1 = 19.
    EXPECT_EQ(OvalGeometry(2000, 100, 35).T, 19);
    // A wide panorama: the quarter is drawn past the right edge before it is moved.
    for (auto [w, h] : {std::pair{2000, 100}, {500, 100}, {300, 300}}) {
        const TBitmap32 layer = RenderOval(Photo(w, h), Uniform(20, 20, clRed32), s);
        EXPECT_EQ(AlphaComponent(layer.Pixel(w / 2, h / 2)), 0) << w;
        EXPECT_EQ(layer.Pixel(w / 2, 12), clRed32) << w;
        EXPECT_EQ(layer.Pixel(w / 2, h - 13), clRed32) << w;
        EXPECT_EQ(layer.Pixel(0, 0), clWhite32) << w;
    }
}

TEST(RenderOval, SwatchColourFromTheTile) {
    TBitmap32 t = Uniform(4, 4, clRed32);
    t.SetPixel(1, 1, Color32(1, 2, 3));
    EXPECT_EQ(TileSwatchColor(t), 0x00030201u);
    EXPECT_EQ(TileSwatchColor(Uniform(1, 1, clLime32)), 0x0000FF00u);
}

} // namespace
} // namespace kv
