/*
 * Checks the helpers that fill a frame bitmap with texture: a vertical gradient, mono tinting,
 * tiling from a bitmap or a file, and the tile width picked for each RTX item. It also checks
 * TextureIt, which loads the texture named in FrameSettings, scales and tiles it over the target,
 * and tints it on the mono tab. The fixture tests run through a FakePlatform whose recorded
 * MessageBox calls show when TextureIt prompts for a file instead of drawing. A false result
 * leaves the target as it was. A named file that cannot be loaded surfaces as the loader's Error.
 */
#include "core/error.h"
#include "frames/textures.h"
#include "tests/frames/frames_fixtures.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::test;

namespace {

// The image is cleared first, so every pixel checked must have been written by GradientDown. Row k
// of a 4-row image goes k/4 of the way, so the bottom row stops at 3/4 and never reaches the
// second colour.
TEST(GradientDown, RowsStepFromTopColourTowardsBottom) {
    TBitmap32 img(3, 4);
    img.Clear(0x12345678u);
    GradientDown(WinRGB(200, 100, 0), WinRGB(0, 50, 255), img);
    // c1 − round(k/4·(c1 − c2)), halves to even: G 100 − round(12.5) = 88, B −round(−127.5) = 128.
    const TColor32 rows[4] = {Color32(200, 100, 0), Color32(150, 88, 64), Color32(100, 75, 128),
                              Color32(50, 62, 191)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(img.Pixel(x, y), rows[y]) << x << "," << y;
    // Row 7 of 10 with c1 − c2 = −45: −round(−31.5) = +32 exactly (binary floating point says 31).
    TBitmap32 tall(1, 10);
    // Red steps from 100 to 145, and row 7 gives 100 − round(7/10 · (−45)) = 100 + 32 = 132, which
    // holds only if the half is rounded as an exact value.
    GradientDown(WinRGB(100, 0, 0), WinRGB(145, 0, 0), tall);
    EXPECT_EQ(RedComponent(tall.Pixel(0, 7)), 132);
    // A default-constructed bitmap has no pixels; the call must return without giving it any.
    TBitmap32 empty;
    GradientDown(0, 0xFFFFFF, empty);
    EXPECT_TRUE(empty.Empty());
}

// Judging by the cases, each pixel's factor is (R + G + B)/765 + 0.5 times the tint colour: black
// gives half and white one and a half, channels clamp at 255, and alpha always ends up 255.
TEST(TintMono, HalfToOneAndAHalfOfTheColour) {
    TBitmap32 img(4, 1);
    img.SetPixel(0, 0, 0x00FFFFFFu); // white, transparent: alpha becomes 255
    img.SetPixel(1, 0, 0xFF000000u);
    img.SetPixel(2, 0, Color32(255, 0, 0));     // sum 255: x = 5/6
    // 0.99935 · 128 = 127.92 and 0.99935 · 255 = 254.83 both round back to the tint itself.
    img.SetPixel(3, 0, Color32(100, 100, 182)); // sum 382: x = 0.99935 (just under the colour)
    TintMono(img, WinRGB(0, 128, 255));
    EXPECT_EQ(img.Pixel(0, 0), Color32(0, 192, 255));
    EXPECT_EQ(img.Pixel(1, 0), Color32(0, 64, 128));  // 127.5 to the even 128
    EXPECT_EQ(img.Pixel(2, 0), Color32(0, 107, 212)); // 106.67, 212.5 → 212
    EXPECT_EQ(img.Pixel(3, 0), Color32(0, 128, 255));
    // Exact halves that binary floating point puts just below: 9·5/6 = 7.5, 57·5/6 = 47.5,
    // 33·5/6 = 27.5, each to the even neighbour above.
    TBitmap32 grey(1, 1);
    // Grey 85 sums to 255, the same factor 5/6 as the pure red pixel above.
    grey.SetPixel(0, 0, Color32(85, 85, 85));
    TintMono(grey, WinRGB(9, 57, 33));
    EXPECT_EQ(grey.Pixel(0, 0), Color32(8, 48, 28));
}

// Each tile pixel holds its own coordinates (red = x, green = y), so any copy from the wrong place
// shows. The bottom-right pixel has alpha 0.
TEST(TileBitmap, RepeatsFromTheTopLeftAndCopiesOpaque) {
    TBitmap32 tile(2, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            tile.SetPixel(x, y, Color32(x, y, 9, x == 1 && y == 2 ? 0 : 255));
    tile.SetDrawMode(dmBlend); // still copied, transparent pixels included
    // The sizes cover a partial tile on both axes (5 × 7), an exact multiple (4 × 6) and a target
    // smaller than one tile (1 × 1).
    for (const auto& [w, h] : {std::pair{5, 7}, std::pair{4, 6}, std::pair{1, 1}}) {
        TBitmap32 target(w, h);
        target.Clear(clWhite32);
        TileBitmap(tile, target);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(target.Pixel(x, y), tile.Pixel(x % 2, y % 3)) << w << " " << x << "," << y;
    }
    TBitmap32 target(3, 3);
    target.Clear(clWhite32);
    // An empty tile leaves the target's white fill in place.
    TileBitmap(TBitmap32(), target);
    EXPECT_EQ(target.Pixel(2, 2), clWhite32);
}

TEST(TileFile, MissingFileChangesNothing) {
    TempFolder tmp;
    TBitmap32 target(3, 2);
    target.Clear(clWhite32);
    // A missing file returns false and keeps the white fill. The saved tile is then tiled, so
    // pixel (2, 1) repeats tile pixel (0, 1).
    EXPECT_FALSE(TileFile(tmp.File("none.bmp"), target));
    EXPECT_EQ(target.Pixel(0, 0), clWhite32);
    const TBitmap32 tile = Photo(2, 2);
    SaveBmp(tile, tmp.File("t.bmp"));
    EXPECT_TRUE(TileFile(tmp.File("t.bmp"), target));
    EXPECT_EQ(target.Pixel(2, 1), tile.Pixel(0, 1));
}

// From the cases: item 0 gives 0, item 1 is a tenth of the target width (48 of 480, 4.5 of 45),
// and items 3 and 4 are a fifth and a quarter of the picture width (160 and 200 of 800). Fractions
// round half to even.
TEST(RtxTileWidth, FiveScalings) {
    struct Case {
        int Rtx, Target, Picture, Width;
    };
    const Case cases[] = {
        {0, 480, 400, 0},   {1, 480, 400, 48},  {2, 480, 400, 60}, // 59.70 → 60
        {3, 900, 800, 160}, {4, 900, 800, 200}, {1, 45, 10, 4},    // 4.5 → 4
        {2, 3, 3, 1},       {4, 1, 1, 1},                          // never below 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(RtxTileWidth(c.Rtx, c.Target, c.Picture), c.Width) << c.Rtx;
}

// Each test gets its own temporary folder and fake platform. The settings start on the texture
// fill, naming a frame texture file that each test must still write.
struct TextureFixture : ::testing::Test {
    TempFolder tmp;
    FakePlatform platform;
    FrameSettings s;
    TextureFixture() {
        s.Fill = TFrameFill::Textura;
        s.Texture = tmp.File("frame.bmp");
    }
};

// The expected tile is built independently: the texture is stretched with the same linear filter
// to the size TextureIt should pick (height = texH/texW · width). The target is then compared with
// it, modulo the tile, on a sparse grid.
TEST_F(TextureFixture, ScaledTileFromThePictureWidth) {
    struct Case {
        int texW, texH, rtx, pictureWidth, tileW, tileH;
    } cases[] = {
        {64, 48, 3, 800, 160, 120}, // a 64 × 48 texture with item 3 on an 800-pixel-wide picture
        {10, 7, 4, 180, 45, 32},    // 7/10 · 45 = 31.5 exactly, to the even 32
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texW);
        const TBitmap32 tex = Photo(c.texW, c.texH);
        SaveBmp(tex, s.Texture);
        s.RTX = c.rtx;
        TBitmap32 target(400, 250);
        ASSERT_TRUE(TextureIt(target, s, TTextureContext{}, c.pictureWidth, platform));

        TBitmap32 x(tex);
        x.SetStretchFilter(sfLinear2);
        TBitmap32 tile(c.tileW, c.tileH);
        StretchTransfer(tile, tile.BoundsRect(), x, x.BoundsRect());
        for (int y = 0; y < 250; y += 7)
            for (int xx = 0; xx < 400; xx += 3)
                ASSERT_EQ(target.Pixel(xx, y), tile.Pixel(xx % c.tileW, y % c.tileH)) << xx << "," << y;
    }
    // No successful draw may prompt the user.
    EXPECT_EQ(platform.CountOf("MessageBox"), 0);
}

// Item 0 tiles the 3 × 3 white texture unscaled. On the mono tab white becomes 1.5 times MoColor,
// as in TintMono above.
TEST_F(TextureFixture, ItemZeroTilesAtOwnSizeAndTintsMono) {
    SaveBmp(Uniform(3, 3, clWhite32), s.Texture);
    s.RTX = 0;
    s.Tab = kTabMono;
    s.MoColor = WinRGB(0, 128, 255);
    TBitmap32 target(7, 5);
    ASSERT_TRUE(TextureIt(target, s, TTextureContext{}, 7, platform));
    EXPECT_EQ(target.Pixel(6, 4), Color32(0, 192, 255));
    // Not mono on the plain tab.
    s.Tab = kTabNatural;
    // The same target is drawn again, so the white proves the earlier tint was overwritten.
    ASSERT_TRUE(TextureIt(target, s, TTextureContext{}, 7, platform));
    EXPECT_EQ(target.Pixel(6, 4), clWhite32);
}

TEST_F(TextureFixture, MatContextTintsAndBrightens) {
    // Grey 100: Brighten(2·tone) with item 2 only, then the toned mono colour.
    SaveBmp(Uniform(4, 4, Color32(100, 100, 100)), s.Texture);
    s.Tab = kTabMono;
    s.Mat = TMatFill::Prolong;
    s.MatteTone = 10;
    // In the mat context the tint comes from the context's colour: 0.91961 · (40, 80, 120) rounds
    // to (37, 74, 110), and MoColor is not used.
    const TTextureContext mat{true, WinRGB(40, 80, 120)};
    // Picture widths that make the tile 4 wide, so the stretch is a plain copy.
    const auto run = [&](int rtx, int pictureWidth) {
        s.RTX = rtx;
        TBitmap32 target(8, 8);
        EXPECT_TRUE(TextureIt(target, s, mat, pictureWidth, platform));
        return target.Pixel(3, 3);
    };
    // Item 2: 100 + 100·20 div 255 = 107; x = 321/765 + 0.5 = 0.91961.
    EXPECT_EQ(run(2, 27), Color32(37, 74, 110));
    // Item 3: no brightening; x = 300/765 + 0.5 = 0.89216.
    EXPECT_EQ(run(3, 20), Color32(36, 71, 107));

    // The mat's own texture: MTeNamo and Panel12.
    s.Mat = TMatFill::MatTexture;
    s.MatTab = kTabMono;
    s.Panel12 = WinRGB(200, 0, 0);
    s.MatTexture = tmp.File("mat.bmp");
    SaveBmp(Uniform(2, 2, clWhite32), s.MatTexture);
    s.RTX = 0;
    TBitmap32 target(3, 3);
    // A white texture at item 0 gives 1.5 · Panel12, so red 300 clamps to 255. MatTab and Panel12
    // replace Tab and the context colour when the mat uses its own texture.
    ASSERT_TRUE(TextureIt(target, s, mat, 3, platform));
    EXPECT_EQ(target.Pixel(1, 1), Color32(255, 0, 0));
}

// Each refusal shows the same prompt through the platform's MessageBox, returns false and leaves
// the target untouched.
TEST_F(TextureFixture, EmptyNameAsksForATexture) {
    TBitmap32 target(4, 4);
    target.Clear(0x11223344u);
    s.Texture.clear();
    EXPECT_FALSE(TextureIt(target, s, TTextureContext{}, 4, platform));
    // The mat's own texture is needed and missing, even though the frame's is set.
    s.Texture = tmp.File("frame.bmp");
    s.Mat = TMatFill::MatTexture;
    // Only the mat context with the MatTexture fill needs s.MatTexture, which is still empty here.
    EXPECT_FALSE(TextureIt(target, s, TTextureContext{true, 0}, 4, platform));
    EXPECT_EQ(platform.TextsOf("MessageBox"),
              (std::vector<std::string>{"Пожалуйста, выберите текстуру.", "Пожалуйста, выберите текстуру."}));
    EXPECT_EQ(target.Pixel(3, 3), 0x11223344u);
}

// A named but absent file is not a prompt case. The loader's Error propagates for item 0 and for a
// scaled item alike, with no message box.
TEST_F(TextureFixture, MissingOrEmptyFileIsTheLoadersError) {
    TBitmap32 target(4, 4);
    for (int rtx : {0, 2}) {
        s.RTX = rtx;
        EXPECT_THROW(TextureIt(target, s, TTextureContext{}, 4, platform), Error);
    }
    EXPECT_EQ(platform.CountOf("MessageBox"), 0);
}

} // namespace
