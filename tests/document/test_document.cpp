/*
 * Tests TDocument: composing the layer stack over the base picture, picking the bitmap for saving,
 * flattening, removing helper and caption layers, keeping history indices right when a layer is
 * deleted, tracking the selection, removing a frame and fitting the view, and the layer property
 * controls. DocFixture builds a 6 x 4 base whose pixels all differ and marks it clean, and
 * AddLayer stacks scaled 2 x 2 blend layers that Tags() identifies. The last tests check
 * FakePlatform, which the command tests script. Its answers are used up in order, empty scripts
 * answer cancel, and each call is recorded by name and text.
 */
#include "core/blend.h"
#include "document/document.h"
#include "document/zoom.h"
#include "tests/support/fake_platform.h"

#include "tests/support/pixel_compare.h"
#include <gtest/gtest-spi.h>

#include <gtest/gtest.h>

#include <functional>

using namespace kv;

namespace {

// A document with a 6 x 4 base picture whose pixels are all different (alpha included).
struct DocFixture {
    TDocument doc;
    // Zoom model that RemoveFrame updates along with the view's scale.
    TZoomModel zoom;
    DocFixture() {
        doc.ImgView.SetClientSize(217, 117);
        doc.Base().SetSize(6, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                doc.Base().SetPixel(x, y, Color32(10 * x, 20 * y, 7, 40 * x + y));
        // Setting up the base marks the document modified, so the mark is reset and each test
        // starts clean.
        doc.Modified = kMarkClean;
    }
    // The 2 x 2 bitmap is stretched over where, which is the whole 6 x 4 picture by default, and
    // drawn in blend mode. Tag tells layers apart in Tags().
    TBitmapLayer& AddLayer(int tag, TColor32 colour, TFloatRect where = {0, 0, 6, 4}) {
        TBitmapLayer& l = doc.Layers().Add<TBitmapLayer>();
        l.Bitmap.SetSize(2, 2);
        l.Bitmap.Clear(colour);
        l.Bitmap.SetDrawMode(dmBlend);
        l.SetScaled(true);
        l.SetLocation(where);
        l.Tag = tag;
        return l;
    }
    // Tags in stack order, from index 0 upward.
    std::vector<int> Tags() {
        std::vector<int> t;
        for (int i = 0; i < doc.Layers().Count(); ++i)
            t.push_back(doc.Layers()[i].Tag);
        return t;
    }
};

using kv::test::SamePixels;

} // namespace

TEST(Document, StartsCleanAndEmpty) {
    TDocument doc;
    EXPECT_TRUE(doc.Empty());
    EXPECT_EQ(doc.Modified, kMarkClean);
    EXPECT_EQ(doc.Selection(), nullptr);
    EXPECT_EQ(doc.FramedBaseMarker, "");
    EXPECT_EQ(doc.History.UndoKind, "none");
    EXPECT_EQ(doc.History.RedoKind, "none");
    // Pins the caption tag that RemoveTemporaryAndCaptionLayers uses as 159.
    EXPECT_EQ(kTagCaption, 159);
}

TEST(Document, ViewChangesMarkModified) {
    DocFixture f;
    f.AddLayer(kTagOrdinary, clWhite32);
    EXPECT_EQ(f.doc.Modified, kMarkModified);
    f.doc.Modified = kMarkClean;
    f.doc.Base().SetPixel(0, 0, 0);
    // A pixel change alone is not enough; the Changed() notice is what makes the document report
    // itself modified.
    f.doc.Base().Changed();
    EXPECT_TRUE(f.doc.IsModified());
}

TEST(Document, ComposeWithoutLayersCopiesTheBaseWithAlpha) {
    DocFixture f;
    f.doc.ImgView.SetScale(3.0f); // what the screen shows is not what is composed
    f.doc.Compose();
    EXPECT_TRUE(SamePixels(f.doc.Composite, f.doc.Base()));
    f.doc.Base().SetPixel(5, 3, 0x00000000u);
    f.doc.Compose(); // again, into the same memory
    EXPECT_TRUE(SamePixels(f.doc.Composite, f.doc.Base()));
}

// The picture for saving is the base picture itself (no copy) only while it alone makes the
// composite; any visible layer, a blending base picture or a stage drawing into renders makes the
// composite, and both ways give the bits Compose() gives.
TEST(Document, ComposeForOutputIsTheBaseOnlyWhenItAloneMakesTheComposite) {
    struct Case {
        const char* name;
        std::function<void(DocFixture&)> setUp;
        bool base;
    };
    const Case cases[] = {
        {"no layers", [](DocFixture&) {}, true},
        {"hidden layer", [](DocFixture& f) { f.AddLayer(kTagOrdinary, 0xFF00FF00u).SetVisible(false); },
         true},
        {"screen-only stage", [](DocFixture& f) { InstallCustomPaintStage(f.doc.ImgView); }, true},
        {"visible layer", [](DocFixture& f) { f.AddLayer(kTagOrdinary, 0x80FFFFFFu); }, false},
        {"blending base", [](DocFixture& f) { f.doc.Base().SetDrawMode(dmBlend); }, false},
        {"stage drawing into renders",
         [](DocFixture& f) {
             // A stage that overwrites whatever it is given, so it changes the composed bits as
             // well.
             f.doc.ImgView.SetCustomStage([](TBitmap32& dst, bool) { dst.Clear(0xFF123456u); });
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocFixture f;
        c.setUp(f);
        f.doc.Compose();
        const TBitmap32 composed = f.doc.Composite;
        // Dropping the composite forces ComposeForOutput to build it afresh rather than return the
        // old one.
        f.doc.Composite.Delete();
        // A selected layer, when there is one, so the test can check that ComposeForOutput clears
        // it.
        f.doc.Select(f.doc.Layers().Count() ? &f.doc.Layers()[0] : nullptr);
        const TBitmap32& out = f.doc.ComposeForOutput();
        // Compared by address: only the no-copy path hands back Base() itself.
        EXPECT_EQ(&out == &f.doc.Base(), c.base);
        EXPECT_TRUE(SamePixels(out, composed));
        EXPECT_EQ(f.doc.Selection(), nullptr);
    }
}

TEST(Document, ComposeLayers) {
    DocFixture f;
    TBitmapLayer& hidden = f.AddLayer(kTagOrdinary, 0xFF00FF00u);
    // Alpha 0 with an opaque fill, so any trace of green in the result would be a mistake.
    hidden.Bitmap.SetMasterAlpha(0);                       // contributes nothing
    // The 2 x 2 bitmap is stretched over 4 x 4, and only x < 1 and y < 2 of it fall on the
    // picture.
    f.AddLayer(kTagOrdinary, 0xFFFF0000u, {-3, -2, 1, 2}); // only its corner (0..1, 0..2) is on the picture
    f.doc.Select(&hidden);
    f.doc.Compose();
    // Compose drops the selection.
    EXPECT_EQ(f.doc.Selection(), nullptr);
    // The composite takes the base picture's size; layers hanging off the edge do not widen it.
    ASSERT_EQ(f.doc.Composite.Width(), 6);
    ASSERT_EQ(f.doc.Composite.Height(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            TColor32 want = (x < 1 && y < 2) ? 0xFFFF0000u : f.doc.Base().Pixel(x, y);
            ASSERT_EQ(f.doc.Composite.Pixel(x, y), want) << x << "," << y;
        }
}

TEST(Document, ComposeBlendsHalfTransparentLayers) {
    DocFixture f;
    f.AddLayer(kTagOrdinary, 0x80FFFFFFu);
    f.doc.Compose();
    // A half-transparent layer over one base pixel must give exactly the BlendReg result.
    EXPECT_EQ(f.doc.Composite.Pixel(2, 1), BlendReg(0x80FFFFFFu, f.doc.Base().Pixel(2, 1)));
}

TEST(Document, FlattenBurnsTheCaptionAndEmptiesTheStack) {
    DocFixture f;
    // Removed before the burn-in, so its colour never reaches the base and pixel (4, 3) keeps its
    // value.
    f.AddLayer(kTagTemporary1, 0xFF0000FFu); // removed first, so never burnt in
    f.AddLayer(kTagCaption, 0xFFFF0000u, {0, 0, 2, 2});
    f.doc.History.UndoKind = kHistEffect;
    f.doc.History.RedoKind = kHistHolst;
    f.doc.Base().SetStretchFilter(sfLinear);
    const TColor32 untouched = f.doc.Base().Pixel(4, 3);
    f.doc.Flatten();
    EXPECT_EQ(f.doc.Layers().Count(), 0);
    EXPECT_EQ(f.doc.Base().Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(f.doc.Base().Pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(f.doc.Base().Pixel(4, 3), untouched);
    // Flattening resets both history kinds, so no old undo step can refer to the removed layers.
    EXPECT_EQ(f.doc.History.UndoKind, "none");
    EXPECT_EQ(f.doc.History.RedoKind, "none");
    // The base picture keeps its own drawing properties.
    EXPECT_EQ(f.doc.Base().OuterColor(), 0x7FFFFFFFu);
    EXPECT_EQ(f.doc.Base().StretchFilter(), sfLinear);
    // No caption layer is left, and the pixels already burnt into the base stay.
    f.doc.RemoveCaptionLayer();
    EXPECT_EQ(f.doc.Base().Pixel(0, 0), 0xFFFF0000u);
}

TEST(Document, RemoveTemporaryAndCaptionLayers) {
    DocFixture f;
    // Tags 3 and 4 count as helper layers here, and each RemoveTemporaryLayers call takes out only
    // the lowest one still in the stack.
    for (int tag : {0, 4, 159, 3, 159})
        f.AddLayer(tag, clWhite32);
    f.doc.Select(&f.doc.Layers()[0]);
    f.doc.RemoveTemporaryLayers(); // only the lowest helper layer
    EXPECT_EQ(f.Tags(), (std::vector<int>{0, 159, 3, 159}));
    EXPECT_EQ(f.doc.Selection(), nullptr);
    f.doc.RemoveCaptionLayer();
    EXPECT_EQ(f.Tags(), (std::vector<int>{0, 3, 159}));
    f.doc.RemoveTemporaryLayers();
    // With tag 3 gone by the first call, this second call finds no helper layer.
    f.doc.RemoveTemporaryLayers(); // none left: nothing happens
    EXPECT_EQ(f.Tags(), (std::vector<int>{0, 159}));
}

TEST(Document, DeleteSelectedLayerKeepsHistoryIndicesConsistent) {
    struct Case {
        const char* name;
        int selected;
        std::string undoKind;
        int undoLayer;
        std::string redoKind;
        int redoLayer;
        std::string undoKindAfter;
        int undoLayerAfter;
        std::string redoKindAfter;
        // The cases show how deletion treats history. An index above the deleted layer moves down
        // by one. A step on the deleted layer becomes "none" but keeps its index. Indices below
        // the deleted layer are left alone. 777 is never changed. The "holst" step keeps both its
        // kind and its index 1 even when layer 1 is deleted.
        int redoLayerAfter;
    } cases[] = {
        {"below redo layer", 1, "effect", 0, "effect", 2, "effect", 0, "effect", 1},
        {"the undo layer", 1, "effect", 1, "geom", 2, "none", 1, "geom", 1},
        {"the redo layer", 2, "geom", 0, "effect", 2, "geom", 0, "none", 2},
        {"above both", 2, "effect", 0, "geom", 1, "effect", 0, "geom", 1},
        {"base picture steps", 0, "effect", 777, "effect", 777, "effect", 777, "effect", 777},
        {"canvas step with an old index", 1, "holst", 1, "size", 2, "holst", 1, "size", 1},
    };
    for (const Case& k : cases) {
        DocFixture f;
        for (int t = 0; t < 3; ++t)
            f.AddLayer(10 + t, clWhite32);
        f.doc.History.UndoKind = k.undoKind;
        f.doc.History.UndoLayer = k.undoLayer;
        f.doc.History.RedoKind = k.redoKind;
        f.doc.History.RedoLayer = k.redoLayer;
        f.doc.Select(&f.doc.Layers()[k.selected]);
        f.doc.DeleteSelectedLayer();
        EXPECT_EQ(f.doc.Layers().Count(), 2) << k.name;
        EXPECT_EQ(f.doc.Selection(), nullptr) << k.name;
        EXPECT_EQ(f.doc.History.UndoKind, k.undoKindAfter) << k.name;
        EXPECT_EQ(f.doc.History.UndoLayer, k.undoLayerAfter) << k.name;
        EXPECT_EQ(f.doc.History.RedoKind, k.redoKindAfter) << k.name;
        EXPECT_EQ(f.doc.History.RedoLayer, k.redoLayerAfter) << k.name;
    }
    DocFixture f;
    f.AddLayer(0, clWhite32);
    // With nothing selected, DeleteSelectedLayer removes nothing.
    f.doc.DeleteSelectedLayer(); // nothing selected
    EXPECT_EQ(f.doc.Layers().Count(), 1);
}

TEST(Document, SelectionFollowsTheStack) {
    DocFixture f;
    TBitmapLayer& l = f.AddLayer(0, clWhite32);
    f.doc.Select(&l);
    EXPECT_EQ(f.doc.SelectedBitmapLayer(), &l);
    // Deleting the layer directly from the stack still clears the document's selection.
    f.doc.Layers().Delete(&l); // destroyed behind the document's back
    EXPECT_EQ(f.doc.Selection(), nullptr);
    TLayerCollection elsewhere;
    // Select refuses a layer from another collection, and the selection stays empty.
    f.doc.Select(&elsewhere.Add<TBitmapLayer>()); // not a layer of this stack
    EXPECT_EQ(f.doc.Selection(), nullptr);
}

TEST(Document, RemoveFrame) {
    DocFixture f;
    f.doc.ImgView.SetClientSize(617, 417); // a 600 x 400 viewport
    f.AddLayer(0, clWhite32);
    // With no clean photo, removing the frame leaves an empty document with no layers.
    f.doc.RemoveFrame(f.zoom); // CleanPhoto is empty
    EXPECT_TRUE(f.doc.Empty());
    EXPECT_EQ(f.doc.Layers().Count(), 0);

    DocFixture g;
    g.doc.ImgView.SetClientSize(600, 400);
    g.doc.CleanPhoto.SetSize(300, 100);
    g.doc.CleanPhoto.Clear(0xFF445566u);
    g.AddLayer(0, clWhite32);
    g.doc.Select(&g.doc.Layers()[0]);
    g.doc.RemoveFrame(g.zoom);
    EXPECT_TRUE(SamePixels(g.doc.Base(), g.doc.CleanPhoto));
    EXPECT_EQ(g.doc.Base().OuterColor(), 0x7FFFFFFFu);
    EXPECT_EQ(g.doc.Layers().Count(), 0);
    EXPECT_EQ(g.doc.Selection(), nullptr);
    // The view is fitted to the restored 300 x 100 picture: a scale of 2 / 1.1, about 1.818, which
    // the zoom model shows rounded as 182%.
    EXPECT_NEAR(g.doc.ImgView.Scale(), 2.0 / 1.1, 1e-5); // fitted
    EXPECT_EQ(g.zoom.Text, "182%");
}

TEST(Document, NewContentClearsLayersAndScale) {
    DocFixture f;
    f.AddLayer(0, clWhite32);
    f.doc.Select(&f.doc.Layers()[0]);
    f.doc.ImgView.SetScale(2.0f);
    // Pasted content clears the layers and the selection but keeps the current scale.
    f.doc.PasteAsNewContent();
    EXPECT_EQ(f.doc.Layers().Count(), 0);
    EXPECT_EQ(f.doc.Selection(), nullptr);
    EXPECT_EQ(f.doc.ImgView.Scale(), 2.0f);
    f.AddLayer(0, clWhite32);
    // New content also puts the scale back to 1.
    f.doc.StartNewContent();
    EXPECT_EQ(f.doc.Layers().Count(), 0);
    EXPECT_EQ(f.doc.ImgView.Scale(), 1.0f);
}

TEST(Document, RefreshCleanPhotoObeysTheFramedBaseMarker) {
    DocFixture f;
    f.doc.MarkBaseFramed();
    EXPECT_EQ(f.doc.FramedBaseMarker, "mon");
    // While the base is marked as framed, RefreshCleanPhoto does not copy it, so CleanPhoto stays
    // empty.
    f.doc.RefreshCleanPhoto();
    EXPECT_TRUE(f.doc.CleanPhoto.Empty());
    f.doc.ClearBaseFramed();
    f.doc.RefreshCleanPhoto();
    // Once the mark is cleared, CleanPhoto becomes a pixel copy of the base.
    EXPECT_TRUE(SamePixels(f.doc.CleanPhoto, f.doc.Base()));
}

TEST(Document, LayerPropertyControls) {
    DocFixture f;
    TBitmapLayer& l = f.AddLayer(0, clWhite32);
    f.doc.Modified = kMarkClean;
    // With no layer selected, the opacity control changes no layer but still marks the document
    // modified.
    f.doc.LayerOpacityChange(77); // no selection: the mark still changes
    EXPECT_EQ(l.Bitmap.MasterAlpha(), 255);
    EXPECT_TRUE(f.doc.IsModified());
    f.doc.Select(&l);
    f.doc.Modified = kMarkClean;
    f.doc.LayerOpacityChange(77);
    EXPECT_EQ(l.Bitmap.MasterAlpha(), 77);
    EXPECT_TRUE(f.doc.IsModified());
    f.doc.LayerInterpolateClick(true);
    EXPECT_EQ(l.Bitmap.StretchFilter(), sfLinear);
    // The mark is reset first so the next check shows that switching the filter back also marks
    // the document modified.
    f.doc.Modified = kMarkClean;
    f.doc.LayerInterpolateClick(false);
    EXPECT_EQ(l.Bitmap.StretchFilter(), sfNearest);
    EXPECT_TRUE(f.doc.IsModified());
    f.doc.ImageInterpolateClick(true);
    EXPECT_EQ(f.doc.Base().StretchFilter(), sfLinear);
    f.doc.ImageInterpolateClick(false);
    EXPECT_EQ(f.doc.Base().StretchFilter(), sfNearest);
}

// ---- The scripted platform used by every command test -------------------------------------------

namespace {
struct NamedDialog : TDialogModel {
    // The dialog name is what ShowModal records as the call's text.
    std::string DialogName() const override { return "TGamma"; }
    int Value = 0;
};
} // namespace

TEST(FakePlatform, AnswersFromScriptsAndRecordsCalls) {
    FakePlatform p;
    p.MessageAnswers = {TMsgAnswer::No};
    p.SaveAnswers.push_back(TFileDialogResult{"/tmp/a.png", 4});
    p.ModalScripts.push_back([](TDialogModel& d) {
        // The script reaches the concrete dialog through a cast, and only this test's dialog type
        // is shown to it.
        static_cast<NamedDialog&>(d).Value = 5;
        return TModalResult::Ok;
    });
    NamedDialog dlg;
    EXPECT_EQ(p.MessageBox("Изображение было изменено. Сохранить?", TMsgButtons::YesNoCancel),
              TMsgAnswer::No);
    // The file dialog's options do not matter here; the scripted answer comes back, filter index 4
    // included.
    auto saved = p.SaveFileDialog({"", "PNG (*.png)|*.png", 1, "", "", ""});
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->FilterIndex, 4);
    EXPECT_EQ(p.ShowModal(dlg), TModalResult::Ok);
    EXPECT_EQ(dlg.Value, 5);
    // Empty scripts: the cancel answer.
    EXPECT_EQ(p.MessageBox("?", TMsgButtons::OkCancel), TMsgAnswer::Cancel);
    // An unscripted colour dialog gives no result.
    EXPECT_FALSE(p.ColorDialog(0x00FF0000u));
    EXPECT_EQ(p.CallNames(), (std::vector<std::string>{"MessageBox", "SaveFileDialog", "ShowModal",
                                                       "MessageBox", "ColorDialog"}));
    EXPECT_EQ(p.TextsOf("MessageBox")[0], "Изображение было изменено. Сохранить?");
    EXPECT_EQ(p.TextsOf("ShowModal")[0], "TGamma");
}

TEST(FakePlatform, StrictFailsOnUnscriptedQuestions) {
    // EXPECT_NONFATAL_FAILURE requires exactly one non-fatal failure whose message contains the
    // unscripted question. The plain Ok notice before it must add none.
    EXPECT_NONFATAL_FAILURE(
        {
            FakePlatform p;
            p.Strict = true;
            p.MessageBox("Пожалуйста, выберите рамку.", TMsgButtons::Ok); // a notice is fine
            p.MessageBox("Сохранить?", TMsgButtons::YesNoCancel);
        },
        "Сохранить?");
}

TEST(FakePlatform, DevicesAndTimers) {
    FakePlatform p;
    TBitmap32 pic(3, 2);
    pic.Clear(0x10203040u);
    p.ClipboardPutBitmap(pic);
    TBitmap32 got;
    ASSERT_TRUE(p.ClipboardGetBitmap(got));
    // The colour channels survive the clipboard round trip, but alpha comes back as 0xFF.
    EXPECT_EQ(got.Pixel(2, 1), 0xFF203040u);
    p.BeginPrintJob("Korvalis");
    p.PrintPicture(pic, {0, 0, 300, 200});
    p.EndPrintJob();
    ASSERT_EQ(p.Printed.size(), 1u);
    // The print job records the device rectangle each picture was printed into.
    EXPECT_EQ(p.Printed[0].DeviceRect, (TRect{0, 0, 300, 200}));
    // Program folder paths end with a slash, which the fixture's ProgramDir also ends with.
    EXPECT_EQ(p.ProgramFolder().back(), '/');
}
