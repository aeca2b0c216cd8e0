// The artistic-frames, shadow and oval-frames dialogs on the main form: preview, OK, Cancel, bad
// tiles and the settings that make a preview stale.
#include "core/error.h"
#include "styles/oval_dialog.h"
#include "styles/super_dialog.h"
#include "tests/document/form_fixture.h"
#include "tests/support/image_test_util.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

using test::SamePixels;
using testing::Picture;

TBitmap32 Uniform(int w, int h, TColor32 c) {
    TBitmap32 b(w, h);
    b.Clear(c);
    return b;
}

TBitmap32 CodedTile(int t, int seed) {
    TBitmap32 b(t, t);
    for (int y = 0; y < t; ++y)
        for (int x = 0; x < t; ++x)
            b.SetPixel(x, y, Color32(x * 9 + seed, y * 9, 40 + seed));
    return b;
}

struct StyleDialogs : testing::FormFixture {
    std::string tileA, tileB;
    StyleDialogs() {
        std::filesystem::create_directories(dir / "prog" / "Super");
        codecs::SaveBMP24(CodedTile(16, 1), Prog("Super/a.bmp"));
        codecs::SaveBMP24(CodedTile(16, 90), Prog("Super/b.bmp"));
        tileA = Prog("Super/a.bmp");
        tileB = Prog("Super/b.bmp");
        Start();
        Open(MakePicture("photo.bmp", Picture(200, 120)));
    }
    TDocument& Doc() { return form->Doc; }
};

TEST_F(StyleDialogs, ArtisticPreviewAndOk) {
    TSuper dlg(*form);
    EXPECT_EQ(dlg.FView.Count(), 2);
    dlg.FormActivate();
    dlg.FView.SetSelected(1);
    dlg.Button3Click();
    const TBitmap32 expected = Framing(Doc().CleanPhoto, LoadStyleTile(tileB), dlg.S);
    EXPECT_TRUE(SamePixels(Doc().Base(), expected));
    EXPECT_EQ(Doc().Base().Width(), 240); // B = 20

    // A layer from earlier work: hidden by the preview, gone after OK.
    TBitmapLayer& l = Doc().Layers().Add<TBitmapLayer>();
    l.Bitmap.SetSize(10, 10);
    dlg.Button3Click();
    EXPECT_FALSE(Doc().Layers()[0].Visible());
    dlg.Button4Click();
    EXPECT_EQ(Doc().Layers().Count(), 0);
    EXPECT_TRUE(Doc().BaseFramed());
    EXPECT_TRUE(SamePixels(Doc().Base(), expected));
}

TEST_F(StyleDialogs, ArtisticCancelRestoresTheBasePicture) {
    TSuper dlg(*form);
    const TBitmap32 before = Doc().Base();
    dlg.FormActivate();
    dlg.Button3Click();
    EXPECT_NE(Doc().Base().Width(), before.Width());
    dlg.Button2Click();
    EXPECT_TRUE(SamePixels(Doc().Base(), before));
    EXPECT_FALSE(Doc().BaseFramed());
}

TEST_F(StyleDialogs, UnreadableTileChangesNothing) {
    codecs::WriteWholeFile(Prog("Super/c.bmp"), reinterpret_cast<const std::uint8_t*>("not a picture"), 13);
    TSuper dlg(*form);
    TBitmapLayer& l = Doc().Layers().Add<TBitmapLayer>();
    l.Bitmap.SetSize(10, 10);
    const TBitmap32 before = Doc().Base();
    dlg.FormActivate();
    dlg.FView.SetSelected(2);
    EXPECT_THROW(dlg.Button3Click(), std::exception);
    EXPECT_THROW(dlg.Button4Click(), std::exception);
    EXPECT_TRUE(SamePixels(Doc().Base(), before));
    ASSERT_EQ(Doc().Layers().Count(), 1);
    EXPECT_TRUE(Doc().Layers()[0].Visible());
    EXPECT_FALSE(Doc().BaseFramed());

    TOvalis oval(*form);
    oval.FormActivate();
    oval.FView.SetSelected(2);
    EXPECT_THROW(oval.Button3Click(), std::exception);
    EXPECT_THROW(oval.PButClick(), std::exception);
    EXPECT_TRUE(SamePixels(Doc().Base(), before));
    EXPECT_EQ(Doc().Layers().Count(), 1);
}

TEST_F(StyleDialogs, ShadowDialogDrawsAgainWithTheShadow) {
    TSuper dlg(*form);
    dlg.FormActivate();
    EXPECT_FALSE(dlg.Shadow.ControlsEnabled());
    dlg.Shadow.CheckBox2Click(true);
    EXPECT_TRUE(dlg.Shadow.ControlsEnabled());
    platform.ColorAnswers.push_back(TWinColor(0x00102030));
    dlg.Shadow.SpeedButton4Click();
    EXPECT_EQ(dlg.S.Bg, 0x00102030u);
    dlg.Shadow.Button4Click();
    // framed 240 x 160, enlarged by round(240 * 0.07) = 17
    EXPECT_EQ(Doc().Base().Width(), 257);
    EXPECT_EQ(Doc().Base().Height(), 177);
    // The corner far from the shadow shows the chosen background (the blur reaches it faintly).
    EXPECT_LE(test::MaxDiff(Uniform(1, 1, Doc().Base().Pixel(256, 0)),
                            Uniform(1, 1, Color32FromWinColor(0x00102030))),
              8);
}

TEST_F(StyleDialogs, OvalPreviewOkAndStaleSettings) {
    TOvalis dlg(*form);
    int renders = 0;
    dlg.OnProgress = [&] { renders += dlg.PRG == 13; };
    dlg.FormActivate();
    dlg.Button3Click();
    ASSERT_EQ(Doc().Layers().Count(), 1);
    auto* layer = dynamic_cast<TBitmapLayer*>(&Doc().Layers()[0]);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Tag, kTagOvalFrame);
    EXPECT_EQ(Doc().Selection(), layer);
    EXPECT_TRUE(layer->Scaled());
    EXPECT_TRUE(SamePixels(Doc().Base(), Doc().CleanPhoto));
    const TBitmap32 expected = RenderOval(Doc().CleanPhoto, LoadStyleTile(tileA), dlg.S);
    EXPECT_TRUE(SamePixels(layer->Bitmap, expected));
    dlg.Button4Click();
    EXPECT_EQ(renders, 1); // "Просмотр" then OK without changes renders once

    renders = 0;
    dlg.FormActivate();
    dlg.FViewDblClick();
    dlg.Button4Click();
    EXPECT_EQ(renders, 2); // a double click leaves the preview stale

    // Every setting makes the preview stale.
    for (auto change : std::initializer_list<std::function<void()>>{
             [&] { dlg.Edit2Change(12); }, [&] { dlg.RFMChange(1); }, [&] { dlg.FViewClick(); },
             [&] {
                 platform.ColorAnswers.push_back(TWinColor(0x000000FF));
                 dlg.SButClick();
             },
             [&] { dlg.PButClick(); }}) {
        dlg.Button3Click();
        EXPECT_TRUE(dlg.PreviewCurrent);
        change();
        EXPECT_FALSE(dlg.PreviewCurrent);
    }
    EXPECT_EQ(dlg.S.Bg, WinColor(CodedTile(16, 1).Pixel(1, 1))); // PBut: the tile's pixel (1, 1)
}

TEST_F(StyleDialogs, OvalRefusesATinyPhotoAndChangesNothing) {
    Open(MakePicture("tiny.bmp", Picture(40, 20)));
    TOvalis dlg(*form);
    dlg.FormActivate();
    EXPECT_EQ(test::ErrorOf([&] { dlg.Button3Click(); }), kOvalTooSmallText);
    EXPECT_EQ(Doc().Layers().Count(), 0);
    EXPECT_EQ(Doc().Base().Width(), 40);
}

TEST_F(StyleDialogs, SuperTileFileNamesAFileOfTheFolder) {
    const std::string prog = platform.ProgramDir;
    EXPECT_EQ(SuperTileFile(prog, ""), tileA);
    EXPECT_EQ(SuperTileFile(prog, "b.bmp"), tileB);
    EXPECT_EQ(SuperTileFile(prog, "/x/y.bmp"), "/x/y.bmp");
    std::filesystem::remove_all(dir / "prog" / "Super");
    EXPECT_THROW(SuperTileFile(prog, ""), Error);
}

} // namespace
} // namespace kv
