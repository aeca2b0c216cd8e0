// Simple borders, button effect and realistic frames: the worked numbers, OK, Cancel and history.
#include "core/color32.h"
#include "core/round.h"
#include "frames/compositor.h"
#include "frames/textures.h"
#include "styles/borders.h"
#include "styles/button.h"
#include "styles/realistic.h"
#include "tests/styles/style_fixture.h"

namespace kv::testing {
namespace {

using Styles = StyleFixture;
// Opaque red in the 32-bit pixel format; the window colour 0x000000FF given to the dialogs comes
// out as this value in the picture.
constexpr TColor32 clRed32 = 0xFFFF0000u;

// Worked case: an 800 x 600 photo with a 67-pixel border and a 5-pixel contour grows by 2 * 67 on
// each axis, to 934 x 734.
TEST_F(Styles, SimpleBordersOn800x600StartAt67And5AndOkDrawsTheWorkedPicture) {
    const TBitmap32 photo = Picture(800, 600);
    StartWith(photo);
    TDocument& doc = form->Doc;
    // The dialog starts from a picture that already carries a frame; Undo goes back to it.
    const TBitmap32 framed = Picture(820, 620, 4);
    // The base is replaced by a larger picture after the clean photo was taken, so the dialog must
    // measure the shown picture, not the photo.
    doc.SetBasePixels(framed);
    doc.Layers().Add<TBitmapLayer>().Bitmap = Picture(4, 4);
    auto& sbor = styles->DialogOf<TSbor>(0);
    Script<TSbor>(
        [](TSbor& s) {
            EXPECT_EQ(s.Wd, 68); // round(820 / 12): the picture shown, not the clean photo
            s.Edit1Change(67);
            // 67 / 14 is about 4.79, which rounds to the contour width 5 checked after the run.
            s.Edit2Change(RoundRatioI(67, 14));
            s.Color = 0x000000FF; // red contour
            s.OkClick();
        },
        TModalResult::Ok);
    ASSERT_TRUE(styles->RunStyle(0));
    EXPECT_EQ(sbor.Cont, 5);
    const TBitmap32& b = doc.Base();
    ASSERT_EQ(b.Width(), 934);
    ASSERT_EQ(b.Height(), 734);
    // The photo sits at an offset equal to the border, so its last pixel (799, 599) lands at 67 +
    // 799 = 866 and 67 + 599 = 666.
    EXPECT_EQ(b.Pixel(67, 67), photo.Pixel(0, 0));
    EXPECT_EQ(b.Pixel(866, 666), photo.Pixel(799, 599));
    // The 5-pixel contour lies just outside the photo, on rows and columns 62 to 66 and 867 to
    // 871, so 61 and 872 fall outside it.
    EXPECT_EQ(b.Pixel(62, 62), clRed32);
    EXPECT_EQ(b.Pixel(871, 671), clRed32);
    EXPECT_NE(b.Pixel(872, 672), clRed32);
    EXPECT_NE(b.Pixel(61, 61), clRed32);
    EXPECT_EQ(b.Pixel(0, 0), Color32FromWinColor(0x00FF8000)); // the gradient's top row
    // OK folds the frame into the base: the layer added before the run is gone and the base
    // carries the framed marker.
    EXPECT_EQ(doc.Layers().Count(), 0);
    EXPECT_TRUE(doc.BaseFramed());
    EXPECT_EQ(form->Shell.StatusPanel1, "934x734");
    // Undo goes back to the 820 x 620 picture set before the run, not to the clean photo.
    form->UndoClick();
    EXPECT_TRUE(SamePixels(doc.Base(), framed));
}

TEST(SimpleBorders, ReliefRingsAndTheGradientRows) {
    EXPECT_EQ(BorderReliefRings(934), 19); // round(18.68)
    EXPECT_EQ(BorderReliefRings(25), 0);   // round(0.5) = 0
    TSborSettings s;
    s.Wd = 2;
    s.Cont = 0;
    s.k1 = 0x000000FF;
    s.k2 = 0x00FF0000;
    const TBitmap32 photo = Picture(2, 2);
    // A 2 x 2 photo with a 2-pixel band gives a 6 x 6 picture, the same size as the reference
    // gradient g, so their pixels can be compared directly.
    const TBitmap32 b = BorderIt(photo, s, [&](TBitmap32& band) { BorderGradient(band, s.k1, s.k2); });
    TBitmap32 g(6, 6);
    GradientDown(s.k1, s.k2, g);
    EXPECT_EQ(b.Pixel(0, 5), g.Pixel(0, 5));
    EXPECT_EQ(b.Pixel(2, 2), photo.Pixel(0, 0)); // Cont 0: the contour hides under the photo
    // The relief raises the outer rings and sinks the inner ones.
    s.Relief = true;
    // A uniform grey photo and band mean that any change in value comes from the relief alone.
    TBitmap32 wide(100, 60);
    wide.Clear(Color32(128, 128, 128, 255));
    s.Wd = 10;
    const TBitmap32 r = BorderIt(wide, s, [](TBitmap32& band) { band.Clear(Color32(128, 128, 128, 255)); });
    EXPECT_GT(RedComponent(r.Pixel(60, 0)), 128);  // ring 0, top: lightened
    EXPECT_LT(RedComponent(r.Pixel(60, 79)), 128); // ring 0, bottom: darkened
    EXPECT_EQ(RedComponent(r.Pixel(60, 1)), 128);  // n = 2: ring 1 has contrast 0 and draws nothing
}

TEST_F(Styles, SimpleBordersCheckTheirFilesBeforeChangingAnything) {
    // Only pat2.bmp is written, so list entry 0 points at a missing file and entry 1 at this
    // pattern.
    MakePattern(2, Picture(3, 2, 7));
    StartWith(Picture(30, 20));
    TDocument& doc = form->Doc;
    auto& s = styles->DialogOf<TSbor>(0);
    s.FormActivate();
    s.FillClick(TBorderFill::Ornament);
    s.ListView1Select(0); // pat1.bmp does not exist
    // The failed preview must leave the base exactly as it was.
    EXPECT_THROW(s.PreviewClick(), std::exception);
    EXPECT_TRUE(SamePixels(doc.Base(), Picture(30, 20)));
    s.ListView1Select(1);
    s.PreviewClick();
    EXPECT_EQ(doc.Base().Pixel(0, 0), Picture(3, 2, 7).Pixel(0, 0));
    // The pattern repeats across the band: x = 4 wraps to column 4 mod 3 = 1 of the 3-pixel-wide
    // tile.
    EXPECT_EQ(doc.Base().Pixel(4, 1), Picture(3, 2, 7).Pixel(1, 1)); // Wd 2: the top band
    s.CancelClick();
    // A texture that was never chosen: the message, and nothing changes.
    s.FillClick(TBorderFill::Texture);
    s.Texture.clear();
    // The queued answer dismisses the message box that the scripted platform shows.
    platform.MessageAnswers.push_back(TMsgAnswer::Ok);
    s.OkClick();
    EXPECT_EQ(platform.TextsOf("MessageBox"), std::vector<std::string>{kChooseTextureText});
    EXPECT_TRUE(SamePixels(doc.Base(), Picture(30, 20)));
    EXPECT_EQ(doc.History.UndoKind, kHistNone);
    s.FormClose();
}

TEST_F(Styles, BordersAndButtonOnAnEmptyCleanPhotoDoNothing) {
    StartWith(Picture(30, 20));
    TDocument& doc = form->Doc;
    // With no clean photo, neither the borders (position 0) nor the button effect (position 1) has
    // anything to draw from.
    doc.CleanPhoto = TBitmap32();
    for (int position : {0, 1}) {
        auto* d = styles->Dialog(position);
        d->FormActivate();
        d->PreviewClick();
        d->OkClick();
        EXPECT_TRUE(SamePixels(doc.Base(), Picture(30, 20)));
        d->FormClose();
    }
    EXPECT_EQ(doc.History.UndoKind, kHistNone);
}

TEST(ButtonEffect, RingContrastsOfTheWorkedExample) {
    // The depth is 4800 divided by the width and rounded: 4.8 gives 5, 16 is the upper limit, and
    // 0.8 still gives 1.
    EXPECT_EQ(ButtonDepthFor(1000), 5);
    EXPECT_EQ(ButtonDepthFor(300), 16);
    EXPECT_EQ(ButtonDepthFor(6000), 1);
    TEButosSettings s;
    s.Glub = 5;
    auto rings = ButtonRings(1000, 700, s);
    ASSERT_EQ(rings.size(), 20u);
    const int expect[] = {50, 48, 45, 42, 40};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rings[std::size_t(i)].Contrast, expect[i]) << i;
    EXPECT_EQ(rings[19].Contrast, 2);
    // Ring i is inset by i pixels on each side, so ring 3 spans columns 3 to 1000 - 3 = 997.
    EXPECT_EQ(rings[3].X1, 3);
    EXPECT_EQ(rings[3].X2, 997);
    // With RCNT the contrast falls from +45 through 0 at ring 10 to -45 at ring 19.
    s.RCNT = true;
    rings = ButtonRings(1000, 700, s);
    EXPECT_EQ(rings[1].Contrast, 45);
    EXPECT_EQ(rings[10].Contrast, 0);
    EXPECT_EQ(rings[19].Contrast, -45);
    // PDM caps the ring count, here at 9 rings for a 100 x 50 picture.
    s.PDM = 9;
    EXPECT_EQ(ButtonRings(100, 50, s).size(), 9u);
}

TEST_F(Styles, ButtonOkKeepsTheSizeClearsTheMarkerAndCancelRestores) {
    const TBitmap32 photo = Picture(60, 40);
    StartWith(photo);
    TDocument& doc = form->Doc;
    doc.MarkBaseFramed();
    auto& b = styles->DialogOf<TEButos>(1);
    Script<TEButos>([](TEButos& d) { d.PreviewClick(); }, TModalResult::Cancel);
    styles->RunStyle(1);
    EXPECT_EQ(b.Glub, 16); // round(4800 / 60) limited to 16
    EXPECT_TRUE(SamePixels(doc.Base(), photo));
    EXPECT_TRUE(doc.BaseFramed());
    Script<TEButos>([](TEButos& d) { d.OkClick(); }, TModalResult::Ok);
    styles->RunStyle(1);
    TBitmap32 expect(photo);
    // The expected picture is built from the dialog's own settings b, so the test checks that OK
    // applies exactly those rings.
    RaiseRings(expect, ButtonRings(60, 40, b));
    EXPECT_TRUE(SamePixels(doc.Base(), expect));
    EXPECT_FALSE(doc.BaseFramed());
    // This check ensures the rings changed the picture, so the comparison above is not trivially
    // true.
    EXPECT_NE(expect.Pixel(0, 0), photo.Pixel(0, 0));
}

TEST_F(Styles, RealisticPreviewsStartFromTheCleanPhotoAndCancelBringsBackTheStart) {
    for (const char* map : {"BLIKG.bmp", "SHADOWG.bmp"})
        std::filesystem::copy_file(std::string(KV_BIN_DIR) + "/" + map, Prog(map));
    const TBitmap32 photo = Picture(80, 60);
    StartWith(photo);
    TDocument& doc = form->Doc;
    const TBitmap32 start = Picture(90, 70, 2);
    doc.SetBasePixels(start);
    auto& r = styles->DialogOf<TReFrames>(8);
    TBitmap32 once;
    Script<TReFrames>(
        [&](TReFrames& d) {
            d.Cont = 20;
            d.PreviewClick();
            d.Cont = 10;
            d.PreviewClick();
            // Each preview starts again from the clean photo, so this snapshot holds only the 10 %
            // build and not a stack of the two.
            once = d.Form.Doc.Base();
        },
        TModalResult::Cancel);
    // Cancel must bring back the 90 x 70 start picture that the previews replaced.
    styles->RunStyle(8);
    EXPECT_TRUE(SamePixels(doc.Base(), start));
    // One build at 10 % gives the same picture as the two previews.
    doc.SetBasePixels(doc.CleanPhoto);
    // A single build from the clean photo at the thickness for width 80 and 10 % should match the
    // preview snapshot.
    BuildFrame(*form, frames->Panel().S, RealisticThickness(80, 10));
    EXPECT_TRUE(SamePixels(doc.Base(), once));
    EXPECT_EQ(once.Width(), FramedSize(80, 60, 80, frames->Panel().S, 8).Width);
    EXPECT_EQ(r.Cont, 10);

    // A moulding texture that cannot be read: the loader's error, and the picture stays.
    frames->Panel().S.Fill = TFrameFill::Textura;
    frames->Panel().S.RTX = 2;
    frames->Panel().S.Texture = Prog("NoSuchTexture.jpg");
    doc.SetBasePixels(start);
    r.FormActivate();
    EXPECT_THROW(r.PreviewClick(), std::exception);
    EXPECT_TRUE(SamePixels(doc.Base(), start));
    r.FormClose();
}

} // namespace
} // namespace kv::testing
