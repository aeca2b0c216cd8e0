/*
 * Exercises the frame compositor: FrameIt builds outer or inner frames around a document's photo,
 * ShadeIt and ShadeStage apply the glare and shadow maps, and MitreIt assembles mitred corners
 * from a tile. RaisedProfile and RaiseRings draw the raised bevel lines, and ShadingAlpha turns a
 * map into alpha. The fixture gives each test a temporary program folder, a fake platform that
 * records calls, and a progress log. Shading maps (SHADOWG.bmp, BLIKG.bmp) and textures are saved
 * into that folder before building. Several tests check a fast path against a slower reference bit
 * for bit: in-place shading against layer plus Flatten, RaiseRings against RaiseRectTS ring by
 * ring, ShadingAlpha against stretch plus IntensityToAlpha, and the fused one-pass frame against
 * the stages one by one.
 */
#include "core/blend.h"
#include "core/error.h"
#include "document/document.h"
#include "frames/compositor.h"
#include "frames/textures.h"
#include "tests/frames/frames_fixtures.h"
#include "tests/support/fake_platform.h"

#include "tests/support/pixel_compare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

using namespace kv;
using namespace kv::test;

namespace {

// Each test gets a fresh folder, platform, document and settings. Shading is switched off by
// default because ShadeIt throws when a map is missing, and most tests save no maps. A test that
// wants shading sets the flags and calls Maps first.
struct FrameFixture : ::testing::Test {
    TempFolder tmp;
    FakePlatform platform;
    TDocument doc;
    FrameSettings s;
    std::vector<int> progress;
    // ProgramFolder points at the temporary folder, which is where Maps and the texture tests put
    // their files. Progress appends every reported step, so tests can check the exact sequence.
    TFrameEnv env;
    FrameFixture() {
        env.ProgramFolder = tmp.Dir();
        env.Platform = &platform;
        env.Progress = [this](int p) { progress.push_back(p); };
        s.InShad = false;
        s.InBliks = false;
    }
    // Sets both the clean photo and the base. Build later resets the base from CleanPhoto, so
    // CleanPhoto is what every build starts from.
    void Open(const TBitmap32& photo) {
        doc.CleanPhoto = photo;
        doc.SetBasePixels(photo);
    }
    // "Просмотр": base := CleanPhoto, then FrameIt with T from the width.
    void Build() {
        // Resetting the base first makes a second Build start from the same picture instead of
        // framing the framed result.
        doc.SetBasePixels(doc.CleanPhoto);
        // T comes from CleanPhoto's width, not from the base. With a mat, the base is already
        // wider when the frame is drawn.
        FrameIt(doc, s, FrameThickness(doc.CleanPhoto.Width(), s.Thicka), env);
    }
    // Shading maps: a uniform grey map each.
    void Maps(int shadowGrey, int glareGrey) {
        // A 3 × 3 map is enough because a uniform map gives the same value wherever it is
        // stretched.
        SaveBmp(Uniform(3, 3, Gray32(shadowGrey)), tmp.File("SHADOWG.bmp"));
        SaveBmp(Uniform(3, 3, Gray32(glareGrey)), tmp.File("BLIKG.bmp"));
    }
};

// 400 + 2·40 = 480 and 300 + 2·40 = 380, with the photo copied at offset T = 40.
TEST_F(FrameFixture, OuterColourFrameWithProfile) {
    // Thicka 10 on 400 × 300: T = 40, 480 × 380, g = 11, h = 5.
    const TBitmap32 photo = Photo(400, 300);
    Open(photo);
    Build();
    const TBitmap32& b = doc.Base();
    ASSERT_EQ(b.Width(), 480);
    ASSERT_EQ(b.Height(), 380);
    // The expected frame pixels are the frame colour with black or white blended over it at the
    // stated alpha.
    const TColor32 frame = Color32FromWinColor(s.SColor);
    // The photo is untouched: the inner slope lies outside it.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            ASSERT_EQ(b.Pixel(40 + x, 40 + y), photo.Pixel(x, y)) << x << "," << y;
    // Outermost line contrast 55: light white alpha 255 (281 clamped), dark black alpha 140.
    EXPECT_EQ(b.Pixel(0, 0), clWhite32);
    // Row 379 is the bottom edge and column 479 the right edge: the dark side of the outer slope.
    EXPECT_EQ(b.Pixel(240, 379), BlendReg(SetAlpha(clBlack32, 140), frame));
    EXPECT_EQ(b.Pixel(479, 200), BlendReg(SetAlpha(clBlack32, 140), frame));
    // Line l = 10 has contrast round(1·5) = 5: light alpha 25.
    EXPECT_EQ(b.Pixel(240, 10), BlendReg(SetAlpha(clWhite32, 25), frame));
    // The line just outside the photo: contrast −50, black alpha 127 on top, white alpha 256→255 below.
    EXPECT_EQ(b.Pixel(240, 39), BlendReg(SetAlpha(clBlack32, 127), frame));
    // Row 340 is the first line below the photo (40 + 300), on the lit side of the inner slope.
    EXPECT_EQ(b.Pixel(240, 340), BlendReg(SetAlpha(clWhite32, 255), frame));
    // Between the slopes the filling is plain.
    EXPECT_EQ(b.Pixel(20, 200), frame);
    // Seven stages each report one step and call ProcessMessages once.
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(platform.ProcessMessagesCount, 7);
    // Framing changes only the base; the clean photo keeps its size.
    EXPECT_EQ(doc.CleanPhoto.Width(), 400);
}

// Every option that adds work is on here: both maps, mat, press-in and gradient. Any state one
// build leaves behind would show as a difference in the second.
TEST_F(FrameFixture, BuildingTwiceGivesTheSamePicture) {
    Maps(60, 200);
    s.InShad = s.InBliks = true;
    s.Matte = true;
    s.Press1 = true;
    s.Fill = TFrameFill::Gradient;
    Open(Photo(50, 40));
    Build();
    const TBitmap32 first = doc.Base();
    Build();
    ASSERT_EQ(doc.Base().Width(), first.Width());
    EXPECT_TRUE(test::SamePixels(doc.Base(), first));
    // Shading leaves no layer behind after a full build.
    EXPECT_EQ(doc.Layers().Count(), 0);
}

// T = round(100·10/100) = 10, so the canvas is 50 + 20 = 70 rows high. Column 3 lies in the left
// frame strip.
TEST_F(FrameFixture, GradientFillsTheWholeCanvas) {
    s.Fill = TFrameFill::Gradient;
    s.DWF = 1; // g = round(1.2·0.1) = 0: no raise lines
    s.k1 = WinRGB(0, 0, 0);
    s.k2 = WinRGB(120, 240, 60);
    Open(Photo(100, 50));
    Build();
    const TBitmap32& b = doc.Base();
    ASSERT_EQ(b.Height(), 70);
    for (int y : {0, 9, 35, 69}) {
        // f is the row's fraction of the 70-row height. At y = 35, f = 0.5 and the expected colour
        // is (60, 120, 30).
        const double f = y / 70.0;
        EXPECT_EQ(b.Pixel(3, y), Color32(-RoundI(f * -120), -RoundI(f * -240), -RoundI(f * -60))) << y;
    }
}

// An inner frame keeps the photo's size. Only a band T = 4 wide along each edge is blended with
// the frame colour at weight Mixer; the middle stays untouched.
TEST_F(FrameFixture, InnerFrameBlendsABandOverThePhoto) {
    const TBitmap32 photo = Photo(40, 30);
    Open(photo);
    s.InFrama = true;
    s.Mixer = 50;
    s.DWF = 1; // g = 0
    Build();   // T = 4
    const TBitmap32& b = doc.Base();
    ASSERT_EQ(b.Width(), 40);
    ASSERT_EQ(b.Height(), 30);
    const TColor32 frame = Color32FromWinColor(s.SColor);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool band = x < 4 || y < 4 || x >= 36 || y >= 26;
            ASSERT_EQ(b.Pixel(x, y), band ? BlendRegEx(frame, photo.Pixel(x, y), 50) : photo.Pixel(x, y))
                << x << "," << y;
        }
}

// With Maps(255, 0), the shadow map is white and the glare map black. The result therefore equals
// the photo brightened by 170 with no darkening.
TEST_F(FrameFixture, GlareAndShadowFollowTheMaps) {
    // A black glare map shades fully, a white shadow map not at all.
    Maps(255, 0);
    s.InBliks = s.InShad = true;
    s.DWF = 1;
    const TBitmap32 photo = Photo(40, 30);
    Open(photo);
    Build();
    TBitmap32 bright(photo);
    Brighten(bright, 170);
    const TBitmap32& b = doc.Base();
    // The offset 4 is T for a 40-wide photo at the default thickness. (39, 29) is the photo's last
    // pixel, so the whole photo area is shaded.
    EXPECT_EQ(b.Pixel(4 + 10, 4 + 7), bright.Pixel(10, 7));
    EXPECT_EQ(b.Pixel(4 + 39, 4 + 29), bright.Pixel(39, 29));
    EXPECT_EQ(doc.Layers().Count(), 0);
}

// Calls ShadeIt directly with T = 3 on a 20 × 10 photo. The layer then covers the photo shrunk by
// T on each side: (3, 3)–(17, 7), 14 × 4.
TEST_F(FrameFixture, InnerShadingCoversTheMiddleOnly) {
    Maps(0, 0);
    TBitmap32 photo = Photo(20, 10);
    Open(photo);
    s.InFrama = true;
    ShadeIt(doc, TShadeKind::Shadow, s, 3, tmp.Dir());
    ASSERT_EQ(doc.Layers().Count(), 1);
    auto* l = dynamic_cast<TBitmapLayer*>(&doc.Layers()[0]);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Location(), (TFloatRect{3, 3, 17, 7}));
    EXPECT_EQ(l->Bitmap.Width(), 14);
    EXPECT_EQ(l->Bitmap.Height(), 4);
    // The new layer becomes the document's selection.
    EXPECT_EQ(doc.Selection(), l);
    TBitmap32 dark(photo);
    Brighten(dark, -170);
    // A black shadow map darkens by 170 and the layer pixel is made fully opaque.
    EXPECT_EQ(l->Bitmap.Pixel(0, 0), SetAlpha(dark.Pixel(3, 3), 255));
    doc.Flatten();
    // After Flatten, the middle is darkened while the pixel just inside the band, at x = 2, keeps
    // the photo.
    EXPECT_EQ(doc.Base().Pixel(3, 3), dark.Pixel(3, 3));
    EXPECT_EQ(doc.Base().Pixel(2, 3), photo.Pixel(2, 3));

    // A band so wide that the middle is empty: no layer, no failure.
    ShadeIt(doc, TShadeKind::Glare, s, 5, tmp.Dir());
    EXPECT_EQ(doc.Layers().Count(), 0);
    // T = 4 on a 10 × 4 photo makes the middle's height negative (4 − 8). The inner build must
    // still succeed and keep the width.
    s.Thicka = 35;
    s.InBliks = s.InShad = true;
    Open(Photo(10, 4)); // T = round(3.5) = 4
    EXPECT_NO_THROW(Build());
    EXPECT_EQ(doc.Base().Width(), 10);
}

// The shading stage blends in place on an opaque base picture; it must give the bits of ShadeIt's
// layer flattened into the picture, for both maps, outer and inner frames and translucent pixels.
TEST_F(FrameFixture, InPlaceShadingGivesTheLayerAndFlattenBits) {
    // Random maps of unequal sizes make the stretch uneven in each direction.
    std::mt19937 rng(7);
    TBitmap32 shadow(7, 5), glare(13, 11);
    for (TBitmap32* m : {&shadow, &glare})
        for (int y = 0; y < m->Height(); ++y)
            for (int x = 0; x < m->Width(); ++x)
                m->SetPixel(x, y, Gray32(int(rng() % 256)));
    SaveBmp(shadow, tmp.File("SHADOWG.bmp"));
    SaveBmp(glare, tmp.File("BLIKG.bmp"));
    TBitmap32 photo(37, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            photo.SetPixel(x, y, TColor32(rng()) | (x % 3 == 0 ? 0xFF000000u : 0)); // some opaque, some not
    struct Case {
        bool inner;
        TShadeKind kind;
        int T;
    } cases[] = {{false, TShadeKind::Glare, 4},
                 {false, TShadeKind::Shadow, 4},
                 {true, TShadeKind::Glare, 5},
                 {true, TShadeKind::Shadow, 3},
                 {true, TShadeKind::Shadow, 12}};
    for (const Case& c : cases) {
        s.InFrama = c.inner;
        Open(photo);
        // Reference: ShadeIt builds the layer, then Flatten merges it.
        ShadeIt(doc, c.kind, s, c.T, tmp.Dir());
        doc.Flatten();
        const TBitmap32 expected = doc.Base();
        Open(photo);
        // A leftover layer and an effect undo kind are set up before ShadeStage. The stage must
        // clear both, which the last two checks assert.
        doc.Layers().Add<TBitmapLayer>().Bitmap.SetSize(2, 2);
        doc.History.UndoKind = kHistEffect;
        ShadeStage(doc, c.kind, s, c.T, tmp.Dir());
        EXPECT_TRUE(test::SamePixels(expected, doc.Base())) << c.inner << " " << c.T;
        EXPECT_EQ(doc.Layers().Count(), 0);
        EXPECT_EQ(doc.History.UndoKind, kHistNone);
    }
}

// With InShad on and no SHADOWG.bmp, ShadeIt throws Error. The existing layer and the base size
// show that nothing changed first.
TEST_F(FrameFixture, MissingShadingMapStopsBeforeTheDocumentChanges) {
    const TBitmap32 photo = Photo(20, 10);
    Open(photo);
    TBitmapLayer& keep = doc.Layers().Add<TBitmapLayer>();
    keep.Bitmap.SetSize(2, 2);
    s.InShad = true;
    EXPECT_THROW(ShadeIt(doc, TShadeKind::Shadow, s, 2, tmp.Dir()), Error);
    EXPECT_EQ(doc.Layers().Count(), 1);
    EXPECT_EQ(doc.Base().Width(), 20);
}

// Thicka 35 on a 32000-wide photo gives T = 11200 and a 54400-wide canvas.
TEST_F(FrameFixture, FrameBeyondTheSizeLimitIsRefusedFirst) {
    Open(Photo(32000, 1));
    doc.Layers().Add<TBitmapLayer>();
    s.Thicka = 35;
    try {
        Build();
        ADD_FAILURE() << "built";
    } catch (const Error& e) {
        // The refusal carries the fixed kFrameTooLargeText message.
        EXPECT_EQ(std::string(e.what()), kFrameTooLargeText);
    }
    // The base, the existing layer's visibility and the empty progress log all show the refusal
    // came before any stage ran.
    EXPECT_EQ(doc.Base().Width(), 32000);
    EXPECT_TRUE(doc.Layers()[0].Visible());
    EXPECT_TRUE(progress.empty());
}

// 30 + 2·3 = 36 wide with T = 3. With no texture chosen, one message box is shown and the moulding
// is left with zero pixels.
TEST_F(FrameFixture, TextureFrameAndMissingTexture) {
    s.Fill = TFrameFill::Textura;
    s.DWF = 1;
    const TBitmap32 photo = Photo(30, 20);
    Open(photo);
    Build(); // no texture chosen: the message, and the moulding stays transparent
    EXPECT_EQ(platform.TextsOf("MessageBox"), std::vector<std::string>{kChooseTextureText});
    EXPECT_EQ(doc.Base().Width(), 36);
    EXPECT_EQ(doc.Base().Pixel(0, 0), 0u);
    EXPECT_EQ(doc.Base().Pixel(3, 3), photo.Pixel(0, 0));

    s.Texture = tmp.File("wood.bmp");
    // Once a texture path is set, a missing file is no longer just a message: Build throws.
    EXPECT_THROW(Build(), Error); // a file that does not exist is the loader's error
    SaveBmp(Uniform(5, 5, Color32(90, 60, 30)), s.Texture);
    s.RTX = 0;
    Build();
    // (0, 0) is the top-left corner and (35, 22) the right strip of the 36 × 26 canvas. A uniform
    // texture fills both with its colour.
    EXPECT_EQ(doc.Base().Pixel(0, 0), Color32(90, 60, 30));
    EXPECT_EQ(doc.Base().Pixel(35, 22), Color32(90, 60, 30));
}

// The tile at scale 1 (T = n): B is the output itself, so the corners can be read directly.
TEST(MitreIt, CornersMitreAsAssembled) {
    const int n = 4;
    TBitmap32 S(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            S.SetPixel(x, y, Color32(x, y, 77));
    const auto Sx = [&](int x, int y) { return S.Pixel(x, y); };
    const auto V = [&](int x, int y) { return Sx(x, n - 1 - y); };
    const auto R = [&](int a, int b) { return Sx(b, n - 1 - a); };
    const auto Q = [&](int a, int b) { return Sx(n - 1 - b, a); };
    TBitmap32 canvas(8, 6);
    // With an 8 × 6 picture and T = 4, the output is 8 + 8 by 6 + 8.
    MitreIt(canvas, S, 8, 6, 4, false);
    ASSERT_EQ(canvas.Width(), 16);
    ASSERT_EQ(canvas.Height(), 14);
    const int BW = 16, BH = 14;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            // Top-left takes the plain tile on and above the diagonal x = y and Q below it. The
            // other corners follow the same pattern with their own pair.
            EXPECT_EQ(canvas.Pixel(x, y), x >= y ? Sx(x, y) : Q(x, y));                  // top-left
            EXPECT_EQ(canvas.Pixel(BW - n + x, y), x <= n - 1 - y ? Sx(x, y) : R(x, y)); // top-right
            EXPECT_EQ(canvas.Pixel(BW - n + x, BH - n + y), x >= y ? R(x, y) : V(x, y)); // bottom-right
            EXPECT_EQ(canvas.Pixel(x, BH - n + y), x <= n - 1 - y ? Q(x, y) : V(x, y));  // bottom-left
        }
    // The top strip: nx = 4 tiles (16 columns) squeezed into LX = 8 by nearest: every other column.
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(canvas.Pixel(n + j, 1), Sx((2 * j) % n, 1)) << j;
}

// A non-square tile is cut to a square of its shorter side before assembly.
TEST(MitreIt, SquaresAndShrinksTheTile) {
    // A 6 × 3 tile becomes 3 × 3; the output has the framed size.
    TBitmap32 wide = Photo(6, 3);
    TBitmap32 canvas(10, 8);
    MitreIt(canvas, wide, 10, 8, 3, true);
    // 10 + 2·3 by 8 + 2·3.
    EXPECT_EQ(canvas.Width(), 16);
    EXPECT_EQ(canvas.Height(), 14);
    // A 512 tile with T = 1 on 300 × 200 would assemble 154624 × 103424: the tile is shrunk.
    TBitmap32 big = Uniform(512, 512, Color32(1, 2, 3));
    MitreIt(canvas, big, 300, 200, 1, true);
    // Whatever the tile's size, the output is the picture plus 2T on each axis: 300 + 2 by 200 +
    // 2.
    EXPECT_EQ(canvas.Width(), 302);
    EXPECT_EQ(canvas.Height(), 202);
}

// kTabSpecial uses the texture as a strip. 40 + 2·4 = 48 wide.
TEST_F(FrameFixture, StripTextureFrame) {
    s.Fill = TFrameFill::Textura;
    s.Tab = kTabSpecial;
    s.DWF = 1;
    s.Texture = tmp.File("strip.bmp");
    SaveBmp(Uniform(8, 8, Color32(200, 100, 50)), s.Texture);
    const TBitmap32 photo = Photo(40, 30);
    Open(photo);
    Build(); // T = 4
    ASSERT_EQ(doc.Base().Width(), 48);
    // (1, 20) is in the left strip. The photo starts at (4, 4).
    EXPECT_EQ(doc.Base().Pixel(1, 20), Color32(200, 100, 50));
    EXPECT_EQ(doc.Base().Pixel(4, 4), photo.Pixel(0, 0));

    // Thickness 0: no moulding.
    s.Thicka = 1;
    Open(Photo(40, 30)); // T = round(0.4) = 0
    EXPECT_NO_THROW(Build());
    EXPECT_EQ(doc.Base().Width(), 40);

    // An inner frame asked for with a strip texture tiles it plainly over the band.
    s.Thicka = 10;
    s.InFrama = true;
    s.RTX = 0;
    Open(photo);
    Build();
    ASSERT_EQ(doc.Base().Width(), 40);
    EXPECT_EQ(doc.Base().Pixel(0, 0), BlendRegEx(Color32(200, 100, 50), photo.Pixel(0, 0), 50));
}

// The mat comes first: 400·10% = 40, so 440 × 340 with the photo at offset 20.
TEST_F(FrameFixture, MatUnderTheFrame) {
    // Pole 10 on 400 × 300: mat 440 × 340, then T = 40 from CleanPhoto's width: 520 × 420.
    s.Matte = true;
    s.Mat = TMatFill::MatColor;
    s.MatSC = WinRGB(1, 2, 3);
    s.DWF = 1;
    const TBitmap32 photo = Photo(400, 300);
    Open(photo);
    Build();
    // Then T = 40 on each side: 440 + 80 = 520 and 340 + 80 = 420.
    ASSERT_EQ(doc.Base().Width(), 520);
    ASSERT_EQ(doc.Base().Height(), 420);
    // The photo lies at frame offset 40 plus mat offset 20. (45, 45) is inside the mat margin.
    EXPECT_EQ(doc.Base().Pixel(40 + 20, 40 + 20), photo.Pixel(0, 0));
    EXPECT_EQ(doc.Base().Pixel(45, 45), Color32(1, 2, 3));
    // An inner frame never gets a mat.
    s.InFrama = true;
    Build();
    // With InFrama set, the result keeps the clean photo's size: there is no mat and no growth.
    EXPECT_EQ(doc.Base().Width(), 400);
}

// The assembled size is n/t·(wb + 2t) on each axis. Case 1: 100/40·480 = 1200 and 100/40·380 =
// 950.
TEST(MitreIt, AssemblySizeRoundsExactHalves) {
    struct Case {
        int n, wb, hb, t, BW, BH;
    } cases[] = {
        {100, 400, 300, 40, 1200, 950}, // the strip tile of side 100 with T = 40 on 400 × 300
        {7, 25, 11, 10, 32, 22},        // 7/10 · 45 = 31.5 → 32 (binary floating point: 31); 21.7 → 22
        {3, 11, 55, 22, 8, 14},         // 3/22 · 55 = 7.5 → 8; 3/22 · 99 = 13.5 → 14
    };
    for (const Case& c : cases) {
        const TExtent e = MitreAssemblySize(c.n, c.wb, c.hb, c.t);
        EXPECT_EQ(e.Width, c.BW) << c.n << " " << c.wb << " " << c.t;
        EXPECT_EQ(e.Height, c.BH) << c.n << " " << c.hb << " " << c.t;
    }
}

TEST(RaisedProfile, ExactHalvesInWidthAndContrast) {
    // W' 750, DWF 82: g = round(61.5) = 62, so line 61 is the last of the outer slope; with T 200 the
    // inner slope starts at line 138. FDE 50: h = 3.2, line 61 has contrast round(3.2) = 3.
    TBitmap32 wide = Uniform(750, 400, clGray32);
    // The arguments are T 200, DWF 82 and FDE 50. The result is checked against a single
    // RaiseRectTS ring drawn with the expected contrast.
    RaisedProfile(wide, 200, 82, 50);
    TBitmap32 line = Uniform(750, 400, clGray32);
    line.RaiseRectTS(61, 61, 750 - 61, 400 - 61, 3);
    EXPECT_EQ(wide.Pixel(375, 61), line.Pixel(375, 61));
    EXPECT_EQ(wide.Pixel(375, 62), clGray32);

    // W' 128, FDE 28: h = 2400/128 · 28/50 = 10.5 exactly; DWF 90 gives g = round(11.52) = 12, and
    // line 11 has contrast round(1 · 10.5) = 10, not 11.
    TBitmap32 small = Uniform(128, 100, clGray32);
    RaisedProfile(small, 40, 90, 28);
    TBitmap32 ten = Uniform(128, 100, clGray32), eleven = ten;
    ten.RaiseRectTS(11, 11, 128 - 11, 100 - 11, 10);
    eleven.RaiseRectTS(11, 11, 128 - 11, 100 - 11, 11);
    // Makes sure contrasts 10 and 11 give different pixels; otherwise the next check could not
    // tell them apart.
    ASSERT_NE(ten.Pixel(64, 11), eleven.Pixel(64, 11));
    EXPECT_EQ(small.Pixel(64, 11), ten.Pixel(64, 11));
}

// 400·1/1000 rounds to 0, so no line may be drawn. Row 0 would hold the outermost line.
TEST(RaisedProfile, NoLinesWhenTheWidthRoundsToZero) {
    TBitmap32 pic = Uniform(400, 30, clGray32);
    RaisedProfile(pic, 5, 1, 100); // g = round(4·0.1) = 0
    for (int x = 0; x < 400; ++x)
        ASSERT_EQ(pic.Pixel(x, 0), clGray32);
}

} // namespace

namespace {

// Row-order rings against RaiseRectTS ring by ring: overlapping, clipped, thin and empty rectangles.
TEST(RaiseRings, SameBitsAsRaiseRectOneByOne) {
    // Bitmaps are 1–40 by 1–30. Up to 11 rings reach up to 5 pixels outside the picture, may have
    // x2 < x1 or y2 < y1 (empty), and use contrasts from −120 to 120.
    std::mt19937 rng(20261210);
    for (int trial = 0; trial < 40; ++trial) {
        const int W = 1 + int(rng() % 40), H = 1 + int(rng() % 30);
        TBitmap32 ref(W, H);
        for (std::size_t i = 0; i < ref.PixelCount(); ++i)
            ref.Bits()[i] = rng();
        TBitmap32 fast(ref);
        std::vector<TRaiseRing> rings;
        const int count = int(rng() % 12);
        for (int k = 0; k < count; ++k) {
            const int x1 = int(rng() % (W + 10)) - 5, y1 = int(rng() % (H + 10)) - 5;
            const int x2 = x1 + int(rng() % (W + 4)) - 1, y2 = y1 + int(rng() % (H + 4)) - 1;
            rings.push_back({x1, y1, x2, y2, int(rng() % 241) - 120});
        }
        // Some rings exactly on top of each other, as the two slopes meet on thick profiles.
        if (!rings.empty())
            rings.push_back({rings[0].X1, rings[0].Y1, rings[0].X2, rings[0].Y2, -rings[0].Contrast});
        for (const TRaiseRing& r : rings)
            ref.RaiseRectTS(r.X1, r.Y1, r.X2, r.Y2, r.Contrast);
        // RaiseRings applies all the rings in one call and must match applying them one at a time
        // in list order.
        RaiseRings(fast, rings);
        ASSERT_TRUE(test::SamePixels(ref, fast)) << "trial " << trial;
    }
}

} // namespace

namespace {

// Map and layer sizes are drawn independently, so the map is stretched up on some axes and down on
// others.
TEST(ShadingAlpha, SameBitsAsStretchingTheMap) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 30; ++trial) {
        const int dw = 1 + int(rng() % 50), dh = 1 + int(rng() % 40);
        const int sw = 1 + int(rng() % 70), sh = 1 + int(rng() % 30);
        TBitmap32 map(sw, sh), layer(dw, dh);
        for (std::size_t i = 0; i < map.PixelCount(); ++i)
            map.Bits()[i] = rng();
        for (std::size_t i = 0; i < layer.PixelCount(); ++i)
            layer.Bits()[i] = rng();
        TBitmap32 ref(layer);
        TBitmap32 stretched(dw, dh);
        // Reference: stretch the map to the layer's size, then turn its intensity into the layer's
        // alpha. ShadingAlpha must match this without the intermediate bitmap.
        StretchTransfer(stretched, stretched.BoundsRect(), map, map.BoundsRect());
        IntensityToAlpha(&ref, &stretched);
        ShadingAlpha(layer, map);
        ASSERT_TRUE(test::SamePixels(ref, layer)) << dw << "x" << dh << " from " << sw << "x" << sh;
    }
}

} // namespace

namespace {

// The one-pass outer frame against the stages one by one: every filling, mat and shape, profile
// and shading choice on odd and tiny photos must give the same picture, document state, messages
// and progress reports.
struct FusedCase {
    const char* name;
    int w, h;
    std::function<void(FrameSettings&, const std::string& dir)> set;
};

TEST(FusedFrame, SameAsTheStagesOneByOne) {
    TempFolder tmp;
    // The case settings build file paths from this folder, and the same folder is the program
    // folder for both runs.
    const std::string dir = tmp.Dir();
    // Shading maps with every pixel different, at sizes that stretch unevenly.
    TBitmap32 glare = Photo(7, 5), shadow = Photo(5, 9);
    SaveBmp(glare, tmp.File("BLIKG.bmp"));
    SaveBmp(shadow, tmp.File("SHADOWG.bmp"));
    // wood.bmp serves as the natural and mono texture, strip.bmp as the strip and the mat texture.
    SaveBmp(Photo(9, 6), tmp.File("wood.bmp"));
    SaveBmp(Photo(11, 11), tmp.File("strip.bmp"));
    TBitmap32 oval = Photo(12, 10);
    // Saved under the mask name used by PhotoForm 3, which the oval mat case needs.
    codecs::SavePNG(oval, tmp.File("Oval.png"));

    // Returns a settings function that picks a texture fill with the given tab, RTX and file.
    const auto texture = [&](int tab, int rtx, const char* file) {
        return [=](FrameSettings& s, const std::string& d) {
            s.Fill = TFrameFill::Textura, s.Tab = tab, s.RTX = rtx, s.Texture = d + file;
        };
    };
    // The settings start from their defaults with shading on; the "no glare" and "no shading"
    // cases turn it off.
    const std::vector<FusedCase> cases = {
        {"colour", 37, 23, [](FrameSettings& s, auto&) { s.SColor = WinRGB(10, 200, 30); }},
        {"colour thick profile", 41, 29,
         [](FrameSettings& s, auto&) { s.Thicka = 30, s.DWF = 90, s.FDE = 100; }},
        {"gradient", 31, 45, [](FrameSettings& s, auto&) { s.Fill = TFrameFill::Gradient; }},
        {"texture rtx0", 33, 21, texture(kTabNatural, 0, "wood.bmp")},
        {"texture rtx1", 33, 21, texture(kTabNatural, 1, "wood.bmp")},
        {"texture rtx2", 57, 39, texture(kTabNatural, 2, "wood.bmp")},
        {"texture rtx4", 57, 39, texture(kTabNatural, 4, "wood.bmp")},
        {"mono rtx0", 35, 27,
         [&](FrameSettings& s, const std::string& d) {
             texture(kTabMono, 0, "wood.bmp")(s, d);
             s.MoColor = WinRGB(200, 120, 40);
         }},
        {"mono rtx3", 35, 27, texture(kTabMono, 3, "wood.bmp")},
        {"strip", 43, 31, texture(kTabSpecial, 2, "strip.bmp")},
        {"strip linear", 43, 31,
         [&](FrameSettings& s, const std::string& d) {
             texture(kTabSpecial, 2, "strip.bmp")(s, d);
             s.CheckBox1 = true;
         }},
        {"no texture chosen", 30, 20, [](FrameSettings& s, auto&) { s.Fill = TFrameFill::Textura; }},
        {"no glare", 37, 23, [](FrameSettings& s, auto&) { s.InBliks = false; }},
        {"no shading", 37, 23, [](FrameSettings& s, auto&) { s.InBliks = s.InShad = false; }},
        {"no profile", 37, 23, [](FrameSettings& s, auto&) { s.DWF = 0; }},
        {"thickness 0", 37, 23, [](FrameSettings& s, auto&) { s.Thicka = 1; }},
        {"mat colour", 45, 33,
         [](FrameSettings& s, auto&) {
             s.Matte = true, s.Mat = TMatFill::MatColor, s.MatSC = WinRGB(1, 2, 3);
         }},
        {"mat gradient oval", 45, 33,
         [](FrameSettings& s, auto&) {
             s.Matte = true, s.Mat = TMatFill::MatGradient, s.PhotoForm = 3, s.Fill = TFrameFill::Gradient;
         }},
        {"mat texture pressed", 45, 33,
         [&](FrameSettings& s, const std::string& d) {
             texture(kTabNatural, 2, "wood.bmp")(s, d);
             s.Matte = true, s.Mat = TMatFill::MatTexture, s.MatTexture = d + "strip.bmp", s.Press1 = true;
         }},
        {"mat prolong toned", 45, 33,
         [&](FrameSettings& s, const std::string& d) {
             texture(kTabMono, 2, "wood.bmp")(s, d);
             s.Matte = true, s.Mat = TMatFill::Prolong, s.MatteTone = -20;
         }},
        {"tiny 1x1", 1, 1, [](FrameSettings& s, auto&) { s.Thicka = 100; }},
        {"tiny 2x3 texture", 2, 3,
         [&](FrameSettings& s, const std::string& d) {
             texture(kTabNatural, 1, "wood.bmp")(s, d);
             s.Thicka = 100;
         }},
        {"tiny strip", 3, 2,
         [&](FrameSettings& s, const std::string& d) {
             texture(kTabSpecial, 2, "strip.bmp")(s, d);
             s.Thicka = 100;
         }},
        // Large enough for several threads.
        {"parallel", 1201, 917, texture(kTabNatural, 2, "wood.bmp")},
        // Inner frames: the band blended with Mixer over the shaded middle.
        {"inner colour", 37, 23, [](FrameSettings& s, auto&) { s.InFrama = true, s.Thicka = 20; }},
        {"inner gradient opaque", 41, 29,
         [](FrameSettings& s, auto&) {
             s.InFrama = true, s.Fill = TFrameFill::Gradient, s.Mixer = 255, s.Thicka = 25;
         }},
        {"inner mixer 0", 37, 23, [](FrameSettings& s, auto&) { s.InFrama = true, s.Mixer = 0; }},
        {"inner texture", 57, 39,
         [&](FrameSettings& s, const std::string& d) {
             texture(kTabNatural, 2, "wood.bmp")(s, d);
             s.InFrama = true, s.Mixer = 130, s.Thicka = 15;
         }},
        {"inner mono", 57, 39,
         [&](FrameSettings& s, const std::string& d) {
             texture(kTabMono, 1, "wood.bmp")(s, d);
             s.InFrama = true, s.Thicka = 15;
         }},
        {"inner strip tab", 43, 31,
         [&](FrameSettings& s, const std::string& d) {
             texture(kTabSpecial, 0, "strip.bmp")(s, d);
             s.InFrama = true;
         }},
        {"inner no texture", 30, 20,
         [](FrameSettings& s, auto&) { s.InFrama = true, s.Fill = TFrameFill::Textura; }},
        {"inner band covers all", 9, 31, [](FrameSettings& s, auto&) { s.InFrama = true, s.Thicka = 60; }},
        {"inner parallel", 1201, 917,
         [&](FrameSettings& s, const std::string& d) {
             texture(kTabNatural, 3, "wood.bmp")(s, d);
             s.InFrama = true;
         }},
    };
    for (const FusedCase& c : cases) {
        // Each case runs once with an opaque photo and once with varying alpha and blend draw
        // mode.
        for (const bool translucent : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (translucent ? " translucent" : ""));
            FrameSettings s;
            c.set(s, dir);
            TBitmap32 photo = Photo(c.w, c.h);
            if (translucent) {
                // A picture with alpha stays in blend mode: shading goes through its layer.
                for (int y = 0; y < c.h; ++y)
                    for (int x = 0; x < c.w; ++x)
                        photo.SetPixel(x, y, SetAlpha(photo.Pixel(x, y), (x * 40 + y * 3) & 255));
                photo.SetDrawMode(dmBlend);
            }
            struct Run {
                TBitmap32 Picture;
                std::vector<int> Progress;
                std::vector<std::string> Calls;
                int Layers = 0;
            };
            // Each run gets a fresh platform and document, so call lists, progress and layers from
            // one run cannot leak into the other.
            const auto build = [&](bool fused) {
                FakePlatform platform;
                TDocument doc;
                doc.CleanPhoto = photo;
                doc.SetBasePixels(photo);
                // The base keeps the photo's draw mode, which decides whether shading blends in
                // place or goes through a layer.
                doc.Base().SetDrawMode(photo.DrawMode());
                Run r;
                TFrameEnv env;
                env.ProgramFolder = dir;
                env.Platform = &platform;
                env.Progress = [&r](int p) { r.Progress.push_back(p); };
                env.Fused = fused;
                FrameIt(doc, s, FrameThickness(photo.Width(), s.Thicka), env);
                r.Picture = doc.Base();
                r.Calls = platform.CallNames();
                r.Layers = doc.Layers().Count();
                return r;
            };
            // The fused one-pass build is compared with the stages one by one, on every output the
            // caller can observe.
            const Run one = build(true), stages = build(false);
            EXPECT_TRUE(SamePixels(one.Picture, stages.Picture));
            EXPECT_EQ(one.Picture.DrawMode(), stages.Picture.DrawMode());
            EXPECT_EQ(one.Progress, stages.Progress);
            EXPECT_EQ(one.Calls, stages.Calls);
            EXPECT_EQ(one.Layers, stages.Layers);
        }
    }
}

// A moulding that fails (a texture file that cannot be read) leaves the shaded photo, as the
// stages one by one do; an unreadable shading map leaves the picture before shading.
TEST(FusedFrame, FailuresLeaveTheSameState) {
    // Both maps are saved first. The texture path points at a file that does not exist.
    TempFolder tmp;
    SaveBmp(Photo(7, 5), tmp.File("BLIKG.bmp"));
    SaveBmp(Photo(5, 9), tmp.File("SHADOWG.bmp"));
    for (const bool mapMissing : {false, true}) {
        SCOPED_TRACE(mapMissing ? "shadow map missing" : "texture missing");
        // Only the second pass removes the shadow map; the first fails on the texture alone.
        if (mapMissing) std::filesystem::remove(tmp.File("SHADOWG.bmp"));
        FrameSettings s;
        s.Fill = TFrameFill::Textura;
        s.Tab = kTabNatural;
        s.Texture = tmp.File("missing.bmp");
        const TBitmap32 photo = Photo(33, 27);
        TBitmap32 left[2];
        for (const bool fused : {true, false}) {
            FakePlatform platform;
            TDocument doc;
            doc.CleanPhoto = photo;
            doc.SetBasePixels(photo);
            TFrameEnv env;
            env.ProgramFolder = tmp.Dir();
            env.Platform = &platform;
            env.Fused = fused;
            EXPECT_THROW(FrameIt(doc, s, FrameThickness(photo.Width(), s.Thicka), env), Error);
            // The index is the bool: left[1] holds the fused run's result, left[0] the staged one.
            left[fused] = doc.Base();
        }
        EXPECT_TRUE(SamePixels(left[1], left[0]));
        // In both passes glare comes before the failing step, so the base already differs from the
        // photo.
        EXPECT_FALSE(SamePixels(left[1], photo)); // the glare was applied before the failure
    }
}

} // namespace
