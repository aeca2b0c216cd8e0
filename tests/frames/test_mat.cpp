/*
 * Tests the mat stage: MatIt widens the base by a margin taken from Pole and places the photo in
 * the middle. The margin is filled with a plain colour, the frame's colour toned by TonedColor, a
 * gradient or a texture. Press-in lines and a photo shape read from a mask file are optional. The
 * fixture opens a photo into a fresh document with the mat on and a plain colour fill, and each
 * test calls MatIt with a temporary program folder for mask files. The expected figures throughout
 * fit halves rounding to the even neighbour: 12.5 → 12, 10.5 → 10, 60.5 → 60, 7.5 → 8.
 */
#include "core/blend.h"
#include "core/error.h"
#include "document/document.h"
#include "frames/mat.h"
#include "tests/frames/frames_fixtures.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace kv;
using namespace kv::test;

namespace {

// A negative tone gives the complementary colour made lighter, a positive tone a lighter colour,
// and 0 leaves the colour unchanged. Lightness stops at white.
TEST(TonedColor, LighterOrComplementary) {
    struct Case {
        TWinColor In;
        int Tone;
        TColor32 Out;
    };
    const Case cases[] = {
        {WinRGB(0, 0, 255), -50, Color32(255, 255, 128)}, // blue → yellow, lighter by 0.25
        {WinRGB(0, 0, 255), 0, Color32(0, 0, 255)},
        {WinRGB(0, 0, 255), 20, Color32(102, 102, 255)},     // L 0.7
        {WinRGB(200, 200, 200), 50, Color32(255, 255, 255)}, // L beyond 1 is limited
        {WinRGB(255, 0, 0), 50, Color32(255, 255, 255)},
        {WinRGB(255, 0, 0), -50, Color32(128, 255, 255)}, // red → cyan, L 0.75
    };
    for (const Case& c : cases)
        EXPECT_EQ(Color32FromWinColor(TonedColor(c.In, c.Tone)), c.Out)
            << std::hex << c.In << " " << std::dec << c.Tone;
}

TEST(PhotoForm, MaskFiles) {
    EXPECT_EQ(PhotoFormMaskFile(0), "");
    EXPECT_EQ(PhotoFormMaskFile(1), "M11.jpg");
    EXPECT_EQ(PhotoFormMaskFile(2), "RoundRect.png");
    EXPECT_EQ(PhotoFormMaskFile(3), "Oval.png");
    EXPECT_EQ(PhotoFormMaskFile(4), "Complex.png");
    EXPECT_EQ(PhotoFormMaskFile(5), "Gradient.png");
}

// Defaults for every mat test: mat on, plain fill (10, 20, 30).
struct MatFixture : ::testing::Test {
    TempFolder tmp;
    FakePlatform platform;
    TDocument doc;
    FrameSettings s;
    void Open(const TBitmap32& photo) {
        doc.CleanPhoto = photo;
        doc.SetBasePixels(photo);
    }
    MatFixture() {
        s.Matte = true;
        s.Mat = TMatFill::MatColor;
        s.MatSC = WinRGB(10, 20, 30);
    }
};

// The margin P comes from the width and is added to both sizes, with the photo at offset P/2. For
// example, 400·10% = 40 gives 440 × 340 at offset 20. 3·1% rounds to 0, so there is no mat.
TEST_F(MatFixture, MarginAndPhotoOffset) {
    struct Case {
        int W, H, Pole, MatW, MatH, Offset;
    };
    // 250 · 5% = 12.5 → 12; 150 · 7% = 10.5 → 10 (not 11); 13 · 50% = 6.5 → 6 and p = 3;
    // 30 · 50% = 15 and p = 7.5 → 8.
    const Case cases[] = {{400, 300, 10, 440, 340, 20}, {250, 20, 5, 262, 32, 6}, {150, 20, 7, 160, 30, 5},
                          {13, 4, 50, 19, 10, 3},       {30, 4, 50, 45, 19, 8},   {3, 2, 1, 3, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.W);
        const TBitmap32 photo = Photo(c.W, c.H);
        Open(photo);
        s.Pole = c.Pole;
        MatIt(doc, s, tmp.Dir(), platform);
        ASSERT_EQ(doc.Base().Width(), c.MatW);
        ASSERT_EQ(doc.Base().Height(), c.MatH);
        // The mat result is opaque.
        EXPECT_EQ(doc.Base().DrawMode(), dmOpaque);
        const TColor32 mat = Color32(10, 20, 30);
        for (int y = 0; y < c.MatH; ++y)
            for (int x = 0; x < c.MatW; ++x) {
                const bool inPhoto =
                    x >= c.Offset && x < c.Offset + c.W && y >= c.Offset && y < c.Offset + c.H;
                ASSERT_EQ(doc.Base().Pixel(x, y), inPhoto ? photo.Pixel(x - c.Offset, y - c.Offset) : mat)
                    << x << "," << y;
            }
    }
}

// There are n = 5 lines from the outermost, at row p − n = 15, inward. Line e has contrast
// −round(e·k): 10.91 → 11, 21.8 → 22, and so on.
TEST_F(MatFixture, PressInContrasts) {
    // A 440-wide mat (Pole 10 on 400): n = 5, k ≈ 10.91, contrasts 0, −11, −22, −33, −44.
    const TBitmap32 photo = Uniform(400, 300, clWhite32);
    Open(photo);
    s.Press1 = true;
    MatIt(doc, s, tmp.Dir(), platform);
    const TBitmap32& b = doc.Base();
    const TColor32 mat = Color32(10, 20, 30);
    const int contrasts[5] = {0, -11, -22, -33, -44};
    for (int e = 0; e < 5; ++e) {
        SCOPED_TRACE(e);
        const int c = contrasts[e];
        // The expected light-side alpha is −c·255/100 in black, the dark side −c·512/100 in white.
        // Contrast 0 blends nothing.
        const TColor32 light = c == 0 ? 0 : SetAlpha(clBlack32, -c * 255 / 100);
        const TColor32 dark = c == 0 ? 0 : SetAlpha(clWhite32, -c * 512 / 100);
        // The photo ends at row 20 + 300, so the bottom lines count upward from 324.
        const int top = 15 + e, bottom = 300 + 20 + 5 - e - 1;
        EXPECT_EQ(b.Pixel(200, top), BlendReg(light, mat));    // top row
        EXPECT_EQ(b.Pixel(15 + e, 150), BlendReg(light, mat)); // left column
        EXPECT_EQ(b.Pixel(200, bottom), BlendReg(dark, mat));  // bottom row
    }
    // Row 14, just outside the outermost line, and row 20, the photo's first row, are both left
    // alone.
    EXPECT_EQ(b.Pixel(200, 14), mat);
    EXPECT_EQ(b.Pixel(200, 20), clWhite32); // the photo itself is untouched
}

TEST_F(MatFixture, PressInRoundsExactHalves) {
    s.Press1 = true;
    // A 5500-wide mat: n = round(60.5) = 60, so the line 60 pixels outside the photo (contrast 0)
    // leaves the mat as it is and the next one in is the first drawn.
    Open(Uniform(5000, 4, clWhite32));
    s.Pole = 10;
    s.FDE = 100; // e = 1 then has contrast −2, visible
    MatIt(doc, s, tmp.Dir(), platform);
    const TColor32 mat = Color32(10, 20, 30);
    ASSERT_EQ(doc.Base().Width(), 5500);
    EXPECT_EQ(doc.Base().Pixel(2750, 250 - 61), mat);
    EXPECT_EQ(doc.Base().Pixel(2750, 250 - 60), mat);
    EXPECT_NE(doc.Base().Pixel(2750, 250 - 59), mat);

    // A 256-wide mat with FDE 28: k = 10.5 exactly, so e = 1 has contrast −round(10.5) = −10.
    Open(Uniform(200, 100, clWhite32));
    s.Pole = 28; // P = 56, p = 28, n = round(2.816) = 3
    s.FDE = 28;
    MatIt(doc, s, tmp.Dir(), platform);
    ASSERT_EQ(doc.Base().Width(), 256);
    EXPECT_EQ(doc.Base().Pixel(128, 28 - 3), mat);
    EXPECT_EQ(doc.Base().Pixel(128, 28 - 2), BlendReg(SetAlpha(clBlack32, 10 * 255 / 100), mat));
}

// Prolong takes the frame's colour and applies MatteTone, so blue at −50 gives the same colour
// TonedColor does.
TEST_F(MatFixture, ProlongFollowsTheFrameToned) {
    Open(Photo(20, 10));
    s.Mat = TMatFill::Prolong;
    s.Fill = TFrameFill::Cola;
    s.SColor = WinRGB(0, 0, 255);
    s.MatteTone = -50;
    MatIt(doc, s, tmp.Dir(), platform);
    EXPECT_EQ(doc.Base().Pixel(0, 0), Color32(255, 255, 128));

    Open(Photo(20, 10));
    s.Fill = TFrameFill::Gradient;
    s.k1 = WinRGB(0, 0, 255);
    // A gradient whose two ends are both blue gives the same toned mat colour.
    s.k2 = WinRGB(0, 0, 255);
    MatIt(doc, s, tmp.Dir(), platform);
    EXPECT_EQ(doc.Base().Pixel(21, 11), Color32(255, 255, 128));
}

// White mask pixels keep the photo and black ones show the mat. 4 + 2 = 6 wide with the photo at
// offset 1.
TEST_F(MatFixture, PhotoShapeFromTheMask) {
    // Mask 2 × 1: white left, black right, stretched (nearest) over a 4 × 2 photo.
    TBitmap32 mask(2, 1);
    mask.SetPixel(0, 0, clWhite32);
    mask.SetPixel(1, 0, clBlack32);
    codecs::SavePNG(mask, tmp.File("RoundRect.png"));
    const TBitmap32 photo = Photo(4, 2);
    Open(photo);
    s.Pole = 50; // P = 2, p = 1
    s.PhotoForm = 2;
    MatIt(doc, s, tmp.Dir(), platform);
    const TBitmap32& b = doc.Base();
    ASSERT_EQ(b.Width(), 6);
    EXPECT_EQ(b.DrawMode(), dmOpaque);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(b.Pixel(1, 1 + y), photo.Pixel(0, y));
        EXPECT_EQ(b.Pixel(2, 1 + y), photo.Pixel(1, y));
        EXPECT_EQ(b.Pixel(3, 1 + y), Color32(10, 20, 30));
        EXPECT_EQ(b.Pixel(4, 1 + y), Color32(10, 20, 30));
    }

    // The mask file changed since it was last read: the new one is used, not the one kept.
    mask.SetPixel(0, 0, clBlack32);
    mask.SetPixel(1, 0, clWhite32);
    codecs::SavePNG(mask, tmp.File("RoundRect.png"));
    // Moves the file's modification time 5 seconds on, so the rewritten mask is seen as a change.
    std::filesystem::last_write_time(tmp.File("RoundRect.png"),
                                     std::filesystem::last_write_time(tmp.File("RoundRect.png")) +
                                         std::chrono::seconds(5));
    Open(photo);
    MatIt(doc, s, tmp.Dir(), platform);
    EXPECT_EQ(doc.Base().Pixel(1, 1), Color32(10, 20, 30));
    EXPECT_EQ(doc.Base().Pixel(4, 1), photo.Pixel(3, 0));
}

// PhotoForm 3 needs Oval.png, which was never saved. MatIt throws, leaving the base's size, draw
// mode and pixels as they were.
TEST_F(MatFixture, MissingMaskLeavesTheBaseAsItWas) {
    const TBitmap32 photo = Photo(4, 2);
    Open(photo);
    s.PhotoForm = 3;
    EXPECT_THROW(MatIt(doc, s, tmp.Dir(), platform), Error);
    ASSERT_EQ(doc.Base().Width(), 4);
    EXPECT_EQ(doc.Base().DrawMode(), dmOpaque);
    EXPECT_EQ(doc.Base().Pixel(3, 1), photo.Pixel(3, 1));
}

} // namespace
