// Free transform: the preview's fit and drag, and "OK" on the base picture and on a layer.
#include "adjust/progeomo.h"
#include "core/error.h"
#include "core/transform.h"
#include "tests/adjust/adjust_fixture.h"

namespace kv::testing {
namespace {

TEST_F(AdjustFixture, PreviewFitsTheWindowAndIsNeverEmpty) {
    const struct {
        int w, h, cw, ch, pw, ph;
    } cases[] = {
        {400, 200, 640, 480, 590, 295}, // wider than the window's shape: width - 50
        {200, 400, 640, 480, 215, 430}, // taller: height - 50, width round(430 / 2)
        {300, 200, 20, 20, 1, 1},       // a window smaller than the margins still shows a pixel
        {3, 2, 640, 480, 590, 393},     // a tiny picture is enlarged to fit
    };
    for (const auto& c : cases) {
        Load(Picture(c.w, c.h));
        TProGeomo& g = commands->ProGeomo;
        ASSERT_TRUE(g.FormShow(c.cw, c.ch));
        EXPECT_EQ(g.Preview.Width(), c.pw) << c.w << "x" << c.h;
        EXPECT_EQ(g.Preview.Height(), c.ph) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(g.K, double(c.w) / c.pw);
        EXPECT_EQ(g.P[2], (TPoint{c.pw - 1, c.ph - 1}));
        g.FormClose();
    }
}

TEST_F(AdjustFixture, DraggingMovesOneCornerOrTheWholeQuad) {
    Load(Picture(400, 200));
    TProGeomo& g = commands->ProGeomo;
    ASSERT_TRUE(g.FormShow(640, 480));
    const TQuad start = g.P;
    g.DstMouseDown(start[1].X + 2, start[1].Y - 2); // within 3 of P1
    g.DstMouseMove(start[1].X - 8, start[1].Y + 10);
    g.DstMouseUp();
    EXPECT_EQ(g.P[1], (TPoint{start[1].X - 10, start[1].Y + 12}));
    EXPECT_EQ(g.P[0], start[0]);
    g.DstMouseMove(0, 0); // not dragging: nothing moves
    EXPECT_EQ(g.P[1], (TPoint{start[1].X - 10, start[1].Y + 12}));
    g.DstMouseDown(100, 100);
    g.DstMouseMove(105, 97);
    for (int i : {0, 2, 3})
        EXPECT_EQ(g.P[std::size_t(i)], (TPoint{start[std::size_t(i)].X + 5, start[std::size_t(i)].Y - 3}));
    g.ResetClick();
    EXPECT_EQ(g.P, start);
    // The preview: the checkerboard where the picture is not, the picture inside the quad.
    EXPECT_EQ(g.Dst.Pixel(620, 460), 0xFF7F7F7Fu);
    EXPECT_EQ(g.Dst.Pixel(620 + 16, 460), 0xFFFFFFFFu);
    EXPECT_EQ(g.Dst.Pixel(100, 100), g.Preview.Pixel(100, 100));
    g.FormClose();
}

TEST_F(AdjustFixture, ATransparentLayerShowsTheCheckerboardInThePreview) {
    Load(Picture(50, 50));
    TBitmap32 pic(40, 20);
    pic.Clear(0x00000000u); // a caption's clear background
    pic.FillRectS(0, 0, 4, 4, 0xFF00FF00u);
    TBitmapLayer& L = AddLayer(pic, TFloatRect{0, 0, 40, 20});
    f->Doc.Select(&L);
    TProGeomo& g = commands->ProGeomo;
    ASSERT_TRUE(g.FormShow(640, 480));
    // Inside the quad, where the layer is clear: the squares of (18, 9) and (19, 9).
    EXPECT_EQ(g.Dst.Pixel(300, 150), 0xFFFFFFFFu);
    EXPECT_EQ(g.Dst.Pixel(316, 150), 0xFF7F7F7Fu);
    EXPECT_GE(GreenComponent(g.Dst.Pixel(20, 20)), 0xF0); // the layer's green corner
    EXPECT_LE(RedComponent(g.Dst.Pixel(20, 20)), 0x10);
    g.FormClose();
}

TEST_F(AdjustFixture, OkWithoutMovingScalesTheBasePictureAndStaysOpaque) {
    Load(Picture(40, 20));
    f->Doc.SetBasePixels(Picture(40, 20));
    Script<TProGeomo>([](TProGeomo& g) {
        g.Panel1 = 0x000000FF; // red background
        return TModalResult::Ok;
    });
    commands->ProGeomo.ClientWidth = 130; // preview 80 x 40: k = 0.5
    commands->ProGeomo.ClientHeight = 130;
    Run("Изображение", "Свободное преобразование...");
    const TBitmap32& b = f->Doc.Base();
    // round((80 - 1) * 0.5) = 40 (39.5 to even), round(39 * 0.5) = 20 (19.5 to even)
    EXPECT_EQ(b.Width(), 40);
    EXPECT_EQ(b.Height(), 20);
    EXPECT_EQ(b.DrawMode(), dmOpaque);
    for (std::size_t i = 0; i < b.PixelCount(); ++i)
        ASSERT_EQ(b.Bits()[i] >> 24, 255u) << i;
    // The soft edge blends the picture into the background colour.
    EXPECT_NE(b.Pixel(0, 10), Picture(40, 20).Pixel(0, 10));
    EXPECT_TRUE(SamePixels(f->Doc.CleanPhoto, b));
    EXPECT_EQ(f->Doc.History.UndoKind, kHistHolst);
    f->UndoClick();
    EXPECT_TRUE(SamePixels(f->Doc.Base(), Picture(40, 20)));
}

TEST_F(AdjustFixture, PureMoveChangesNothingAndTheLayerKeepsItsPlace) {
    Load(Picture(50, 50));
    TBitmap32 pic = Picture(20, 10, 3);
    TBitmapLayer& L = AddLayer(pic, TFloatRect{5, 6, 45, 26}); // shown at twice its size
    L.Bitmap.SetMasterAlpha(120);
    f->Doc.Select(&L);
    const TQuad q = {TPoint{0, 0}, TPoint{19, 2}, TPoint{17, 9}, TPoint{1, 8}};
    TQuad moved = q;
    for (TPoint& p : moved)
        p.X += 7, p.Y -= 4;
    const TBitmap32 a = WarpPicture(pic, q, 1.0, true, true, 0);
    const TBitmap32 b = WarpPicture(pic, moved, 1.0, true, true, 0);
    EXPECT_TRUE(SamePixels(a, b));

    Script<TProGeomo>([&](TProGeomo& g) {
        g.P = moved;
        g.K = 1.0;
        return TModalResult::Ok;
    });
    Run("Изображение", "Свободное преобразование...");
    // Output 19 x 9 shown at the same scale from the same corner; the layer's own properties stay.
    EXPECT_TRUE(SamePixels(L.Bitmap, a));
    EXPECT_EQ(L.Location(), (TFloatRect{5, 6, 5 + 19 * 2, 6 + 9 * 2}));
    EXPECT_EQ(L.Bitmap.DrawMode(), dmBlend);
    EXPECT_EQ(L.Bitmap.MasterAlpha(), 120);
    EXPECT_EQ(f->Doc.Selection(), &L);
    // Outside the quad nothing is drawn: fully transparent.
    EXPECT_EQ(L.Bitmap.Pixel(0, 8), 0x00FFFFFFu);
    EXPECT_EQ(f->Doc.History.UndoKind, kHistGeom);
    f->UndoClick();
    EXPECT_TRUE(SamePixels(L.Bitmap, pic));
    EXPECT_EQ(L.Location(), (TFloatRect{5, 6, 45, 26}));
}

TEST_F(AdjustFixture, ResetQuadOnALayerHasATransparentOnePixelBorder) {
    Load(Picture(50, 50));
    TBitmap32 pic = Picture(21, 11, 2);
    const TQuad reset = {TPoint{0, 0}, TPoint{20, 0}, TPoint{20, 10}, TPoint{0, 10}};
    const TBitmap32 out = WarpPicture(pic, reset, 1.0, false, true, 0);
    ASSERT_EQ(out.Width(), 20);
    ASSERT_EQ(out.Height(), 10);
    // Nearest: the outermost source pixels (alpha 0) land on the output's edges.
    EXPECT_EQ(out.Pixel(0, 5) >> 24, 0u);
    EXPECT_EQ(out.Pixel(5, 0) >> 24, 0u);
    EXPECT_EQ(out.Pixel(10, 5) >> 24, 255u);
}

TEST_F(AdjustFixture, DegenerateQuadIsRefusedAndNothingChanges) {
    Load(Picture(40, 20));
    const struct {
        const char* name;
        TQuad q;
    } cases[] = {
        {"collinear P1, P2, P3", {TPoint{0, 0}, TPoint{10, 0}, TPoint{5, 5}, TPoint{0, 10}}},
        {"zero width", {TPoint{3, 0}, TPoint{3, 0}, TPoint{3, 9}, TPoint{3, 9}}},
        {"beyond the size limit", {TPoint{0, 0}, TPoint{40000, 0}, TPoint{40000, 40000}, TPoint{0, 40000}}},
    };
    for (const auto& c : cases) {
        TProGeomo& g = commands->ProGeomo;
        ASSERT_TRUE(g.FormShow(640, 480));
        g.K = 1.0;
        g.P = c.q;
        platform.MessageAnswers.push_back(TMsgAnswer::Ok);
        EXPECT_FALSE(g.CanApply()) << c.name;
        EXPECT_EQ(platform.TextsOf("MessageBox").back(), kDegenerateQuadText);
        EXPECT_THROW(g.OkClick(), Error) << c.name;
        g.FormClose();
        EXPECT_TRUE(SamePixels(f->Doc.Base(), Picture(40, 20))) << c.name;
        EXPECT_EQ(f->Doc.History.UndoKind, kHistNone) << c.name;
    }
    // The preview with a degenerate quad shows the message instead of the picture.
    TProGeomo& g = commands->ProGeomo;
    ASSERT_TRUE(g.FormShow(640, 480));
    // P2 dragged onto the middle of the line from P1 = (588, 0) to P3 = (0, 294).
    g.P[1] = TPoint{588, 0};
    g.DstMouseDown(g.P[2].X, g.P[2].Y);
    g.DstMouseMove(294, 147);
    ASSERT_EQ(g.P[2], (TPoint{294, 147}));
    EXPECT_EQ(g.Problem, kDegenerateQuadText);
    g.ResetClick();
    EXPECT_EQ(g.Problem, "");
    g.FormClose();
}

} // namespace
} // namespace kv::testing
