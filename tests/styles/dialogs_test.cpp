// The artistic-frames, shadow and oval-frames dialogs on the main form: preview, OK, Cancel, bad
// tiles and the settings that make a preview stale.
#include "core/error.h"
#include "styles/oval_dialog.h"
#include "styles/super_dialog.h"
#include "tests/styles/style_fixture.h"
#include "tests/support/image_test_util.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

using test::SamePixels;
using testing::Picture;

// A one-colour bitmap, used to compare a single pixel through MaxDiff.
TBitmap32 Uniform(int w, int h, TColor32 c) {
    TBitmap32 b(w, h);
    b.Clear(c);
    return b;
}

// Each pixel encodes its position: red x*9+seed, green y*9, blue 40+seed. For example, seed 1 at
// (1, 1) gives (10, 9, 41). With t = 16 the red channel stays at most 15*9+90 = 225, so the two
// seeds give distinct tiles with no overflow.
TBitmap32 CodedTile(int t, int seed) {
    TBitmap32 b(t, t);
    for (int y = 0; y < t; ++y)
        for (int x = 0; x < t; ++x)
            b.SetPixel(x, y, Color32(x * 9 + seed, y * 9, 40 + seed));
    return b;
}

struct StyleDialogs : testing::StyleFixture {
    std::string tileA, tileB;
    // The tiles are written in the constructor, so they exist before SetUp calls StartWith. tileA
    // and tileB keep the paths that later checks compare against.
    StyleDialogs() {
        std::filesystem::create_directories(dir / "prog" / "Super");
        codecs::SaveBMP24(CodedTile(16, 1), Prog("Super/a.bmp"));
        codecs::SaveBMP24(CodedTile(16, 90), Prog("Super/b.bmp"));
        tileA = Prog("Super/a.bmp");
        tileB = Prog("Super/b.bmp");
    }
    void SetUp() override { StartWith(Picture(200, 120)); }
    TDocument& Doc() { return form->Doc; }
    // DialogOf takes the catalog position, the same numbers the RunStyle calls below use: 5 for
    // the artistic frames and 6 for the oval frames.
    TSuper& Super() { return styles->DialogOf<TSuper>(5); }
    TOvalis& Oval() { return styles->DialogOf<TOvalis>(6); }
};

// Selecting entry 1 picks tile b. The base must equal Framing of the clean photo with that tile,
// which widens the 200-pixel photo to 240.
TEST_F(StyleDialogs, ArtisticPreviewAndOk) {
    TSuper& dlg = Super();
    EXPECT_EQ(dlg.FView.Count(), 2);
    dlg.FormActivate();
    dlg.FView.SetSelected(1);
    dlg.PreviewClick();
    const TBitmap32 expected = Framing(Doc().CleanPhoto, LoadStyleTile(tileB), dlg);
    EXPECT_TRUE(SamePixels(Doc().Base(), expected));
    EXPECT_EQ(Doc().Base().Width(), 240); // B = 20

    // A layer from earlier work: hidden by the preview, gone after OK.
    TBitmapLayer& l = Doc().Layers().Add<TBitmapLayer>();
    l.Bitmap.SetSize(10, 10);
    // A second preview hides the layer added above. OK then removes all layers, marks the base
    // framed and keeps the previewed pixels.
    dlg.PreviewClick();
    EXPECT_FALSE(Doc().Layers()[0].Visible());
    dlg.OkClick();
    EXPECT_EQ(Doc().Layers().Count(), 0);
    EXPECT_TRUE(Doc().BaseFramed());
    EXPECT_TRUE(SamePixels(Doc().Base(), expected));
}

// Cancel and the close box (a modal result other than OK) after a preview: the whole document as
// it was, layers with their properties and order, selection and marker.
TEST_F(StyleDialogs, CancelRestoresTheWholeDocument) {
    TBitmapLayer& a = Doc().Layers().Add<TBitmapLayer>();
    a.Bitmap = Picture(30, 20, 5);
    a.SetLocation(TFloatRect{5, 6, 65, 46});
    a.SetScaled(true);
    a.Tag = kTagCaption;
    TBitmapLayer& b = Doc().Layers().Add<TBitmapLayer>();
    b.Bitmap = Picture(10, 10, 9);
    b.Bitmap.SetMasterAlpha(77);
    b.SetVisible(false);
    Doc().Select(&a);
    Doc().MarkBaseFramed();
    const TBitmap32 before = Doc().Base();
    // Each check mirrors a property set above, so a restore that drops any one of them fails under
    // the named dialog's trace.
    auto expectAsBefore = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(SamePixels(Doc().Base(), before));
        ASSERT_EQ(Doc().Layers().Count(), 2);
        auto* la = dynamic_cast<TBitmapLayer*>(&Doc().Layers()[0]);
        auto* lb = dynamic_cast<TBitmapLayer*>(&Doc().Layers()[1]);
        ASSERT_TRUE(la && lb);
        EXPECT_TRUE(SamePixels(la->Bitmap, Picture(30, 20, 5)));
        EXPECT_EQ(la->Tag, kTagCaption);
        EXPECT_TRUE(la->Scaled());
        EXPECT_EQ(la->Location().Left, 5);
        EXPECT_TRUE(la->Visible());
        EXPECT_FALSE(lb->Visible());
        EXPECT_EQ(lb->Bitmap.MasterAlpha(), 77);
        EXPECT_EQ(Doc().Selection(), la);
        EXPECT_TRUE(Doc().BaseFramed());
    };
    // Each dialog previews before cancelling, so the document really changes and Cancel has
    // something to undo.
    Script<TSuper>([](TSuper& d) { d.PreviewClick(); }, TModalResult::Cancel);
    EXPECT_FALSE(styles->RunStyle(5));
    expectAsBefore("artistic");
    Script<TOvalis>([](TOvalis& d) { d.PreviewClick(); }, TModalResult::Cancel);
    EXPECT_FALSE(styles->RunStyle(6));
    expectAsBefore("oval");
}

// Artistic OK clears the undo kind and marks the base framed. Oval OK adds one layer tagged as the
// oval frame and leaves the undo kind as it was.
TEST_F(StyleDialogs, OkThroughTheStyleCommand) {
    Doc().History.UndoKind = kHistEffect;
    Script<TSuper>([](TSuper& d) { d.OkClick(); }, TModalResult::Ok);
    EXPECT_TRUE(styles->RunStyle(5));
    EXPECT_TRUE(Doc().BaseFramed());
    EXPECT_EQ(Doc().History.UndoKind, kHistNone);
    EXPECT_EQ(Doc().Base().Width(), 240);

    // The oval command leaves the history as it was.
    Doc().History.UndoKind = kHistEffect;
    Script<TOvalis>([](TOvalis& d) { d.OkClick(); }, TModalResult::Ok);
    EXPECT_TRUE(styles->RunStyle(6));
    ASSERT_EQ(Doc().Layers().Count(), 1);
    EXPECT_EQ(Doc().Layers()[0].Tag, kTagOvalFrame);
    EXPECT_EQ(Doc().History.UndoKind, kHistEffect);
}

TEST_F(StyleDialogs, UnreadableTileChangesNothing) {
    // The folder gains a third file whose bytes are not a bitmap. Reading it must throw without
    // touching the base, the layer's visibility or the framed mark.
    codecs::WriteWholeFile(Prog("Super/c.bmp"), reinterpret_cast<const std::uint8_t*>("not a picture"), 13);
    TSuper& dlg = Super();
    TBitmapLayer& l = Doc().Layers().Add<TBitmapLayer>();
    l.Bitmap.SetSize(10, 10);
    const TBitmap32 before = Doc().Base();
    dlg.FormActivate();
    dlg.FView.SetDirectory(Prog("Super")); // read again with the bad file
    dlg.FView.SetSelected(2);
    EXPECT_THROW(dlg.PreviewClick(), std::exception);
    EXPECT_THROW(dlg.OkClick(), std::exception);
    EXPECT_TRUE(SamePixels(Doc().Base(), before));
    ASSERT_EQ(Doc().Layers().Count(), 1);
    EXPECT_TRUE(Doc().Layers()[0].Visible());
    EXPECT_FALSE(Doc().BaseFramed());

    TOvalis& oval = Oval();
    oval.FormActivate();
    oval.FView.SetDirectory(Prog("Super"));
    oval.FView.SetSelected(2);
    EXPECT_THROW(oval.PreviewClick(), std::exception);
    // PButClick reads the selected tile too, so it throws on the bad file as well.
    EXPECT_THROW(oval.PButClick(), std::exception);
    EXPECT_TRUE(SamePixels(Doc().Base(), before));
    EXPECT_EQ(Doc().Layers().Count(), 1);
}

// The shadow controls start disabled and are enabled by the check box. The colour answer becomes
// Bg, and Button4 redraws the framed picture with the shadow.
TEST_F(StyleDialogs, ShadowDialogDrawsAgainWithTheShadow) {
    TSuper& dlg = Super();
    dlg.FormActivate();
    EXPECT_FALSE(dlg.ShadowDialog.ControlsEnabled());
    dlg.ShadowDialog.CheckBox2Click(true);
    EXPECT_TRUE(dlg.ShadowDialog.ControlsEnabled());
    platform.ColorAnswers.push_back(TWinColor(0x00102030));
    dlg.ShadowDialog.SpeedButton4Click();
    EXPECT_EQ(dlg.Bg, 0x00102030u);
    dlg.ShadowDialog.Button4Click();
    // framed 240 x 160, enlarged by round(240 * 0.07) = 17
    EXPECT_EQ(Doc().Base().Width(), 257);
    EXPECT_EQ(Doc().Base().Height(), 177);
    // The corner far from the shadow shows the chosen background (the blur reaches it faintly).
    EXPECT_LE(test::MaxDiff(Uniform(1, 1, Doc().Base().Pixel(256, 0)),
                            Uniform(1, 1, Color32FromWinColor(0x00102030))),
              8);
}

TEST_F(StyleDialogs, OvalPreviewOkAndStaleSettings) {
    TOvalis& dlg = Oval();
    // renders counts the progress callbacks seen while PRG is 13; the test reads that count as the
    // number of renders.
    int renders = 0;
    dlg.OnProgress = [&] { renders += dlg.PRG == 13; };
    dlg.FormActivate();
    // The preview leaves the base as the clean photo. It puts the oval into a new selected, scaled
    // layer equal to RenderOval of the clean photo with tile a.
    dlg.PreviewClick();
    ASSERT_EQ(Doc().Layers().Count(), 1);
    auto* layer = dynamic_cast<TBitmapLayer*>(&Doc().Layers()[0]);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Tag, kTagOvalFrame);
    EXPECT_EQ(Doc().Selection(), layer);
    EXPECT_TRUE(layer->Scaled());
    EXPECT_TRUE(SamePixels(Doc().Base(), Doc().CleanPhoto));
    const TBitmap32 expected = RenderOval(Doc().CleanPhoto, LoadStyleTile(tileA), dlg);
    EXPECT_TRUE(SamePixels(layer->Bitmap, expected));
    dlg.OkClick();
    EXPECT_EQ(renders, 1); // "Просмотр" then OK without changes renders once

    renders = 0;
    dlg.FormActivate();
    dlg.FViewDblClick();
    dlg.OkClick();
    EXPECT_EQ(renders, 2); // a double click leaves the preview stale

    // Every setting makes the preview stale.
    for (auto change : std::initializer_list<std::function<void()>>{
             [&] { dlg.Edit2Change(12); }, [&] { dlg.RFMChange(1); }, [&] { dlg.FViewClick(); },
             [&] {
                 platform.ColorAnswers.push_back(TWinColor(0x000000FF));
                 dlg.SButClick();
             },
             [&] { dlg.PButClick(); }}) {
        // Each change runs after a fresh preview, so PreviewCurrent is true before it and must be
        // false after. The SButClick case queues a colour answer first.
        dlg.PreviewClick();
        EXPECT_TRUE(dlg.PreviewCurrent);
        change();
        EXPECT_FALSE(dlg.PreviewCurrent);
    }
    EXPECT_EQ(dlg.Bg, WinColor(CodedTile(16, 1).Pixel(1, 1))); // PBut: the tile's pixel (1, 1)
}

// A 40 x 20 photo is refused with kOvalTooSmallText. No layer is added and the base stays 40 wide.
TEST_F(StyleDialogs, OvalRefusesATinyPhotoAndChangesNothing) {
    LoadPhoto(Picture(40, 20));
    TOvalis& dlg = Oval();
    dlg.FormActivate();
    EXPECT_EQ(test::ErrorOf([&] { dlg.PreviewClick(); }), kOvalTooSmallText);
    EXPECT_EQ(Doc().Layers().Count(), 0);
    EXPECT_EQ(Doc().Base().Width(), 40);
}

// An empty name gives a.bmp's path, a bare name resolves inside Super, and an absolute path comes
// back as given. Once the folder is removed, an empty name throws Error.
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
