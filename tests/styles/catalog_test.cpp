// The style catalog, its one-shot dispatch, the style command and the whole-document Cancel.
#include "styles/borders.h"
#include "styles/master_frame.h"
#include "styles/style_registry.h"
#include "tests/styles/style_fixture.h"

namespace kv::testing {
namespace {

using Catalog = StyleFixture;

// The catalog is confirmed twice, yet only one 100 ms timer is queued. Firing that timer opens the
// simple-borders dialog, which the script cancels. That makes two modal shows in all, and the
// catalog's timer ends disabled.
TEST_F(Catalog, OkWithNothingSelectedOpensSimpleBordersOnceAfterTheCatalogCloses) {
    StartWith(Picture(40, 30));
    bool catalogOpen = false;
    Script<TMasterFrame>(
        [&](TMasterFrame& m) {
            catalogOpen = true;
            m.Button4Click();
            m.Button4Click(); // a second confirmation does not queue a second dialog
        },
        TModalResult::Ok);
    form->HandleShortcut("Ctrl+Shift+K");
    ASSERT_TRUE(catalogOpen);
    EXPECT_EQ(platform.Timers.size(), 1u);
    EXPECT_EQ(platform.Timers[0].Milliseconds, 100);
    // The simple-borders script has to be queued before FireTimers, because the timer callback is
    // what shows that dialog.
    Script<TSbor>(nullptr, TModalResult::Cancel);
    EXPECT_EQ(platform.FireTimers(), 1);
    EXPECT_FALSE(styles->Master.MasTime.Enabled);
    EXPECT_EQ(platform.CountOf("ShowModal"), 2);
    EXPECT_EQ(styles->Master.FView.Selected(), -1); // an empty "MASTER": position 0 all the same
}

// Cancelling the catalog must not start the dispatch timer. Once the photo is replaced by an empty
// bitmap, the same command shows no dialog at all.
TEST_F(Catalog, CancelLeavesTheTimerOffAndAnEmptyDocumentOpensNothing) {
    StartWith(Picture(40, 30));
    Script<TMasterFrame>(nullptr, TModalResult::Cancel);
    styles->LbButton2Click();
    EXPECT_FALSE(styles->Master.MasTime.Enabled);
    EXPECT_TRUE(platform.Timers.empty());

    LoadPhoto(TBitmap32());
    // ClearCalls empties the call log, so the ShowModal count below covers only the click on the
    // empty document and not the catalog shown earlier.
    platform.ClearCalls();
    styles->LbButton2Click();
    EXPECT_EQ(platform.CountOf("ShowModal"), 0);
}

TEST_F(Catalog, TitlesGoToThePicturesTheFolderHasAndAStyleNotBuiltSaysSo) {
    // Seven pictures in MASTER give the catalog seven entries, whose titles are checked at
    // positions 0 and 2.
    std::filesystem::create_directories(dir / "prog" / "MASTER");
    for (const char* n : {"m1.bmp", "m2.bmp", "m3.bmp", "m4.bmp", "m5.bmp", "m6.bmp", "m7.bmp"})
        codecs::SaveBMP24(Picture(8, 8), Prog(std::string("MASTER/") + n));
    // A style of a later version, while there is one.
    int later = -1;
    // The loop picks the first row below position 7 whose Make flag is off. If there is none,
    // later stays -1, the script selects position 2, and the test ends after the title checks.
    for (const TStyleRow& r : StyleRows())
        if (!r.Make && r.Position < 7 && later < 0) later = r.Position;
    StartWith(Picture(40, 30));
    Script<TMasterFrame>(
        [later](TMasterFrame& m) {
            m.FView.SetSelected(later < 0 ? 2 : later);
            m.Button4Click();
        },
        TModalResult::Ok);
    styles->LbButton2Click();
    ASSERT_EQ(styles->Master.FView.Count(), 7);
    EXPECT_EQ(styles->Master.FView.Entry(0).Title, "Простые границы");
    EXPECT_EQ(styles->Master.FView.Entry(2).Title, "Лёгкие рамки");
    if (later < 0) return;
    platform.MessageAnswers.push_back(TMsgAnswer::Ok);
    // Firing the timer dispatches the selected unbuilt style, which answers with the
    // kStyleComingText message box; the queued Ok closes it.
    platform.FireTimers();
    EXPECT_EQ(platform.TextsOf("MessageBox"), std::vector<std::string>{kStyleComingText});
}

// Each row's Position equals its index. StyleKeyList joins the keys in that order with the given
// separator, and an unknown key finds nothing.
TEST(StyleRegistry, NineRowsInCatalogOrderWithTheBuiltOnesReachableByKey) {
    ASSERT_EQ(StyleRows().size(), 9u);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(StyleRows()[std::size_t(i)].Position, i);
    EXPECT_EQ(StyleAt(8)->Dialog, "TReFrames");
    EXPECT_EQ(FindStyle("borders")->Position, 0);
    EXPECT_EQ(FindStyle("nonesuch"), nullptr);
    EXPECT_EQ(StyleKeyList(" "), "borders button lite mask vector artistic oval children realistic");
}

// A document with everything a Cancel must bring back.
void Populate(TDocument& doc) {
    // Every property that ExpectRestored checks gets a non-default value here. Layer a has master
    // alpha, linear filter, blend mode, a fractional left edge, scaled and cropped flags and the
    // oval-frame tag. Layer b is hidden, tagged as the caption and selected. The base is marked
    // framed.
    TLayerCollection& layers = doc.Layers();
    auto& a = layers.Add<TBitmapLayer>();
    a.Bitmap = Picture(5, 4, 3);
    a.Bitmap.SetMasterAlpha(120);
    a.Bitmap.SetStretchFilter(sfLinear);
    a.Bitmap.SetDrawMode(dmBlend);
    a.SetLocation(TFloatRect{1.5f, 2, 9, 7});
    a.SetScaled(true);
    a.SetCropped(true);
    a.Tag = kTagOvalFrame;
    auto& b = layers.Add<TBitmapLayer>();
    b.Bitmap = Picture(3, 3, 9);
    b.SetLocation(TFloatRect{0, 0, 3, 3});
    b.SetVisible(false);
    b.Tag = kTagCaption;
    doc.Select(&b);
    doc.MarkBaseFramed();
}

// The selected flag says whether layer b or nothing should be selected. The style command
// deselects before its dialog, while a snapshot restore keeps the selection.
void ExpectRestored(TDocument& doc, const TBitmap32& base, bool selected) {
    EXPECT_TRUE(SamePixels(doc.Base(), base));
    ASSERT_EQ(doc.Layers().Count(), 2);
    auto& a = dynamic_cast<TBitmapLayer&>(doc.Layers()[0]);
    auto& b = dynamic_cast<TBitmapLayer&>(doc.Layers()[1]);
    EXPECT_TRUE(SamePixels(a.Bitmap, Picture(5, 4, 3)));
    EXPECT_EQ(a.Bitmap.MasterAlpha(), 120);
    EXPECT_EQ(a.Bitmap.StretchFilter(), sfLinear);
    EXPECT_EQ(a.Bitmap.DrawMode(), dmBlend);
    EXPECT_EQ(a.Location().Left, 1.5f);
    EXPECT_TRUE(a.Scaled());
    EXPECT_TRUE(a.Cropped());
    EXPECT_TRUE(a.Visible());
    EXPECT_EQ(a.Tag, kTagOvalFrame);
    EXPECT_FALSE(b.Visible());
    EXPECT_EQ(b.Tag, kTagCaption);
    EXPECT_EQ(doc.Selection(), selected ? &b : nullptr);
    EXPECT_TRUE(doc.BaseFramed());
}

TEST_F(Catalog, CancelAndTheCloseBoxRestoreTheWholeDocument) {
    StartWith(Picture(40, 30));
    TDocument& doc = form->Doc;
    // The 44 x 33 base differs from the 40 x 30 clean photo, so a restore that fell back to the
    // clean photo would fail the base comparison.
    doc.SetBasePixels(Picture(44, 33, 5)); // a framed picture, not the clean photo
    Populate(doc);
    const TBitmap32 base = doc.Base();
    // The caption check box is on: the style command takes the caption layer off and would put
    // it back after; Cancel brings the document back as it was before the command.
    for (bool closeBox : {false, true}) {
        // The loop runs twice: once with the Cancel button, and once with the close box, which
        // clicks nothing but still returns Cancel.
        Script<TSbor>(
            [closeBox](TSbor& s) {
                s.PreviewClick();
                // The preview width follows the 40-pixel clean photo, not the 44-pixel base set
                // above.
                EXPECT_EQ(s.Form.Doc.Base().Width(), 40 + 2 * s.Wd);
                if (!closeBox) s.CancelClick();
            },
            TModalResult::Cancel);
        // RunStyle returns false for a non-OK modal result.
        EXPECT_FALSE(styles->RunStyle(0));
        // The command deselected before the dialog became active.
        ExpectRestored(doc, base, false);
    }
}

// Selection, layers, framed mark and base are all wiped after Take. Restore must bring every one
// of them back, the selection included.
TEST_F(Catalog, TheSnapshotKeepsTheSelection) {
    StartWith(Picture(40, 30));
    TDocument& doc = form->Doc;
    Populate(doc);
    const TBitmap32 base = doc.Base();
    TDocumentSnapshot snap;
    snap.Take(doc);
    doc.Select(nullptr);
    doc.Layers().Clear();
    doc.ClearBaseFramed();
    doc.SetBasePixels(Picture(3, 3));
    snap.Restore(doc);
    ExpectRestored(doc, base, true);
}

// Both history kinds start as kHistEffect so that clearing them is visible. Style 1 leaves both at
// kHistNone. Style 0 records kHistHolst and, with the caption box reading as checked, renders the
// caption layer once.
TEST_F(Catalog, OkClearsRedoAndKeepsOnlyTheStepTheStyleRecorded) {
    StartWith(Picture(40, 30));
    TDocument& doc = form->Doc;
    doc.History.UndoKind = kHistEffect;
    doc.History.RedoKind = kHistEffect;
    Script<TDialogModel>([](TDialogModel& d) { dynamic_cast<TStyleDialog&>(d).OkClick(); }, TModalResult::Ok);
    EXPECT_TRUE(styles->RunStyle(1)); // button effect: no step of its own
    EXPECT_EQ(doc.History.UndoKind, kHistNone);
    EXPECT_EQ(doc.History.RedoKind, kHistNone);

    int captions = 0;
    // Both hooks are replaced: the caption check box reads as on, and each caption render is
    // counted instead of drawn.
    styles->NadpisChecked = [] { return true; };
    styles->RenderCaptionLayer = [&] { ++captions; };
    Script<TDialogModel>([](TDialogModel& d) { dynamic_cast<TStyleDialog&>(d).OkClick(); }, TModalResult::Ok);
    EXPECT_TRUE(styles->RunStyle(0)); // simple borders record "holst"
    EXPECT_EQ(doc.History.UndoKind, kHistHolst);
    EXPECT_EQ(captions, 1);
}

} // namespace
} // namespace kv::testing
