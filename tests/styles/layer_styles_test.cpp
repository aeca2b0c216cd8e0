// Mask, children's, light and vector frames: the layer each builds over the clean photo, the
// orientation rule, the window colour, the margin, Cancel and OK with the marker, and inputs that
// are missing or unreadable leaving the document as it was.
#include "core/color32.h"
#include "document/snapshot.h"
#include "frames/preset_catalog.h"
#include "frames/texture_picker.h"
#include "styles/lite.h"
#include "styles/masks.h"
#include "styles/vector.h"
#include "tests/styles/style_fixture.h"

namespace kv::testing {
namespace {

using LayerStyles = StyleFixture;
constexpr int kLite = 2, kMask = 3, kVector = 4, kChildren = 7;

// The document as a test compares it: base pixels, layers with pictures and locations, marker.
struct DocState {
    TBitmap32 base;
    std::vector<TBitmap32> layers;
    std::vector<TFloatRect> where;
    std::string marker;
    explicit DocState(TDocument& d) : base(d.Base()), marker(d.FramedBaseMarker) {
        for (int i = 0; i < d.Layers().Count(); ++i) {
            auto* b = dynamic_cast<TBitmapLayer*>(&d.Layers()[i]);
            layers.push_back(b ? b->Bitmap : TBitmap32());
            where.push_back(b ? b->Location() : TFloatRect{});
        }
    }
    void ExpectSame(TDocument& d) const {
        EXPECT_TRUE(SamePixels(d.Base(), base));
        ASSERT_EQ(d.Layers().Count(), int(layers.size()));
        for (int i = 0; i < d.Layers().Count(); ++i) {
            auto* b = dynamic_cast<TBitmapLayer*>(&d.Layers()[i]);
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(SamePixels(b->Bitmap, layers[std::size_t(i)]));
            EXPECT_EQ(b->Location(), where[std::size_t(i)]);
        }
        EXPECT_EQ(d.FramedBaseMarker, marker);
    }
};

TBitmapLayer& OnlyLayer(TDocument& d) {
    EXPECT_EQ(d.Layers().Count(), 1);
    auto* b = dynamic_cast<TBitmapLayer*>(&d.Layers()[0]);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(d.Selection(), b);
    return *b;
}

TBitmap32 Flat(int w, int h, TColor32 c) {
    TBitmap32 b(w, h);
    b.Clear(c);
    return b;
}

// ---- mask frames ----

// A 2 x 2 mask: black, white / grey 100, white.
TBitmap32 SmallMask() {
    TBitmap32 m(2, 2);
    m.SetPixel(0, 0, Color32(0, 0, 0));
    m.SetPixel(1, 0, Color32(255, 255, 255));
    m.SetPixel(0, 1, Color32(100, 100, 100));
    m.SetPixel(1, 1, Color32(255, 255, 255));
    return m;
}

TEST_F(LayerStyles, MaskFrameStretchesTheMaskNearestAndGivesTheFillItsInverseAsAlpha) {
    std::filesystem::create_directories(dir / "prog" / "Masks");
    codecs::SaveBMP24(SmallMask(), Prog("Masks/a.bmp"));
    const TBitmap32 photo = Picture(60, 40);
    StartWith(photo);
    TDocument& doc = form->Doc;
    // A style drew its frame into the base picture before: the fill takes that larger size.
    doc.SetBasePixels(Picture(70, 50, 3));
    doc.MarkBaseFramed();
    Script<TMaski>(
        [](TMaski& m) {
            m.k1 = m.k2 = 0x000000FF; // one flat red
            m.OkClick();
        },
        TModalResult::Ok);
    ASSERT_TRUE(styles->RunStyle(kMask));
    EXPECT_TRUE(SamePixels(doc.Base(), photo));
    TBitmapLayer& L = OnlyLayer(doc);
    EXPECT_EQ(L.Location(), (TFloatRect{0, 0, 60, 40}));
    EXPECT_TRUE(L.Scaled());
    ASSERT_EQ(L.Bitmap.Width(), 70);
    ASSERT_EQ(L.Bitmap.Height(), 50);
    EXPECT_EQ(L.Bitmap.DrawMode(), dmBlend);
    // Nearest neighbour (the opaque stretch's steps: column 36 and row 26 are the first of the
    // second source column and row): the quarters keep the mask's hard values.
    EXPECT_EQ(L.Bitmap.Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(L.Bitmap.Pixel(35, 25), 0xFFFF0000u);
    EXPECT_EQ(L.Bitmap.Pixel(36, 0), 0x00FF0000u);
    EXPECT_EQ(AlphaComponent(L.Bitmap.Pixel(0, 26)), 155); // grey 100 inverted
    EXPECT_EQ(AlphaComponent(L.Bitmap.Pixel(69, 49)), 0);
    EXPECT_FALSE(doc.BaseFramed()); // the frame lives in the layer
    EXPECT_EQ(doc.History.UndoKind, kHistNone);
}

TEST_F(LayerStyles, MaskFrameInputsAreCheckedBeforeAnythingChanges) {
    std::filesystem::create_directories(dir / "prog" / "Masks");
    codecs::SaveBMP24(SmallMask(), Prog("Masks/a.bmp"));
    StartWith(Picture(30, 20));
    TDocument& doc = form->Doc;
    doc.Layers().Add<TBitmapLayer>().Bitmap = Picture(4, 4, 2);
    doc.MarkBaseFramed();
    auto& m = styles->DialogOf<TMaski>(kMask);
    m.FormActivate();
    const DocState before(doc);
    // No texture chosen yet (Edit3 starts empty): the message, and nothing changes.
    m.FillClick(TMaskFill::Texture);
    EXPECT_TRUE(m.TextureButtonEnabled);
    EXPECT_FALSE(m.ListEnabled);
    platform.MessageAnswers.push_back(TMsgAnswer::Ok);
    m.OkClick();
    EXPECT_FALSE(m.OkCloses());
    EXPECT_EQ(platform.TextsOf("MessageBox"), std::vector<std::string>{"Пожалуйста, выберите текстуру."});
    before.ExpectSame(doc);
    // A texture, ornament or mask file that is missing: the loader's error, nothing changes.
    m.Texture = Prog("Textures/none.jpg");
    EXPECT_ANY_THROW(m.PreviewClick());
    before.ExpectSame(doc);
    m.FillClick(TMaskFill::Ornament);
    m.ListView1Select(4); // no Patterns folder at all
    EXPECT_ANY_THROW(m.PreviewClick());
    before.ExpectSame(doc);
    m.FillClick(TMaskFill::Gradient);
    std::filesystem::remove(Prog("Masks/a.bmp"));
    EXPECT_ANY_THROW(m.PreviewClick());
    before.ExpectSame(doc);
    // Cancel after a preview brings everything back, the marker included.
    codecs::SaveBMP24(SmallMask(), Prog("Masks/a.bmp"));
    m.PreviewClick();
    EXPECT_EQ(doc.Layers().Count(), 1);
    m.CancelClick();
    before.ExpectSame(doc);
    m.FormClose();
}

TEST_F(LayerStyles, MaskTexturePickerChoiceIsTakenOnlyOnOk) {
    std::filesystem::create_directories(dir / "prog" / "Textures");
    codecs::SaveBMP24(Picture(8, 8), Prog("Textures/t.bmp"));
    StartWith(Picture(30, 20));
    auto& m = styles->DialogOf<TMaski>(kMask);
    m.FormActivate();
    EXPECT_EQ(m.Texture, "");
    Script<TTextur>([](TTextur& t) { t.View.SetSelected(0); }, TModalResult::Cancel);
    m.Button4Click();
    EXPECT_EQ(m.Texture, "");
    Script<TTextur>(
        [](TTextur& t) {
            t.View.SetSelected(0);
            t.OKClick();
        },
        TModalResult::Ok);
    m.Button4Click();
    EXPECT_EQ(m.Texture, Prog("Textures/t.bmp"));
    m.CancelClick();
    m.FormClose();
}

// ---- children's and light frames ----

TEST(LiteFrames, TurnRuleAndQuarterTurnClockwise) {
    const struct {
        int pw, ph, bw, bh;
        bool turn;
    } cases[] = {
        {40, 30, 30, 40, true}, {40, 30, 40, 30, false}, {30, 40, 30, 40, false}, {30, 40, 40, 30, true},
        {30, 30, 30, 30, true}, {30, 30, 40, 30, true},  {40, 30, 30, 30, true},  {30, 40, 30, 30, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameNeedsTurn(c.pw, c.ph, c.bw, c.bh), c.turn)
            << c.pw << "x" << c.ph << " on " << c.bw << "x" << c.bh;
    TBitmap32 p = Picture(3, 2);
    const TBitmap32 t = TurnClockwise(p);
    ASSERT_EQ(t.Width(), 2);
    ASSERT_EQ(t.Height(), 3);
    EXPECT_EQ(t.Pixel(1, 0), p.Pixel(0, 0)); // the top-left corner goes to the top right
    EXPECT_EQ(t.Pixel(0, 2), p.Pixel(2, 1));
}

// A frame picture: a blue band, a window of one colour with a ring of a near colour around it,
// and a marker pixel in the top-left corner.
TBitmap32 FramePicture(int w, int h) {
    TBitmap32 p = Flat(w, h, Color32(0, 0, 200));
    p.FillRectS(w / 4, h / 4, w - w / 4, h - h / 4, Color32(250, 250, 250));
    p.FillRectS(w / 4 + 1, h / 4 + 1, w - w / 4 - 1, h - h / 4 - 1, Color32(254, 254, 254));
    p.SetPixel(0, 0, Color32(255, 0, 0));
    return p;
}

TEST_F(LayerStyles, ChildrensFrameOn1000x800WithMargin3TurnsNothingAndCutsOnlyTheExactWindowColour) {
    std::filesystem::create_directories(dir / "prog" / "Children");
    codecs::SaveBMP24(FramePicture(40, 30), Prog("Children/a.bmp"));
    const TBitmap32 photo = Picture(1000, 800);
    StartWith(photo);
    TDocument& doc = form->Doc;
    doc.MarkBaseFramed();
    Script<TClasa>(
        [this](TClasa& c) {
            EXPECT_EQ(form->Shell.StatusPanel1, "1000x800"); // shown on activation
            c.OkClick();
        },
        TModalResult::Ok);
    ASSERT_TRUE(styles->RunStyle(kChildren));
    ASSERT_EQ(doc.Base().Width(), 1060);
    ASSERT_EQ(doc.Base().Height(), 860);
    EXPECT_EQ(doc.Base().Pixel(29, 29), 0xFFFFFFFFu);
    EXPECT_EQ(doc.Base().Pixel(30, 30), photo.Pixel(0, 0));
    EXPECT_EQ(doc.Base().Pixel(1029, 829), photo.Pixel(999, 799));
    EXPECT_TRUE(SamePixels(doc.CleanPhoto, photo));
    TBitmapLayer& L = OnlyLayer(doc);
    EXPECT_EQ(L.Location(), (TFloatRect{0, 0, 1060, 860}));
    EXPECT_EQ(L.Bitmap.StretchFilter(), sfLinear);
    EXPECT_EQ(L.Bitmap.Pixel(0, 0), 0xFFFF0000u); // not turned
    EXPECT_EQ(L.Bitmap.Pixel(20, 15), 0x00FEFEFEu);
    EXPECT_EQ(L.Bitmap.Pixel(10, 7), 0xFFFAFAFAu); // the near colour stays opaque
    EXPECT_EQ(L.Bitmap.Pixel(5, 5), Color32(0, 0, 200));
    EXPECT_FALSE(doc.BaseFramed());
}

TEST_F(LayerStyles, LightAndChildrensFramesGiveTheSameBitsAndTurnForAPortraitPhoto) {
    for (const char* folder : {"Children", "Lite"}) {
        std::filesystem::create_directories(dir / "prog" / folder);
        codecs::SaveBMP24(FramePicture(40, 30), Prog(std::string(folder) + "/a.bmp"));
    }
    StartWith(Picture(80, 120));
    TDocument& doc = form->Doc;
    auto run = [&](int position) {
        Script<TLiteDialog>(
            [](TLiteDialog& d) {
                d.Edit2Change(0);
                d.OkClick();
            },
            TModalResult::Ok);
        EXPECT_TRUE(styles->RunStyle(position));
        return TBitmap32(OnlyLayer(doc).Bitmap);
    };
    const TBitmap32 kids = run(kChildren);
    const TBitmap32 base = doc.Base();
    const TBitmap32 lite = run(kLite);
    EXPECT_TRUE(SamePixels(kids, lite));
    EXPECT_TRUE(SamePixels(doc.Base(), base));
    EXPECT_TRUE(SamePixels(doc.Base(), doc.CleanPhoto)); // margin 0
    ASSERT_EQ(lite.Width(), 30);
    EXPECT_EQ(lite.Pixel(29, 0), 0xFFFF0000u); // turned clockwise: the corner went to the top right
}

TEST_F(LayerStyles, LightFrameCancelKeepsTheMarkerAndAnEmptyFolderChangesNothing) {
    std::filesystem::create_directories(dir / "prog" / "Lite");
    StartWith(Picture(50, 40));
    TDocument& doc = form->Doc;
    doc.Layers().Add<TBitmapLayer>().Bitmap = Picture(4, 4, 2);
    doc.MarkBaseFramed();
    const DocState before(doc);
    auto& d = styles->DialogOf<TLites>(kLite);
    d.FormActivate();
    EXPECT_TRUE(doc.BaseFramed());
    EXPECT_ANY_THROW(d.PreviewClick()); // no picture in the folder
    before.ExpectSame(doc);
    codecs::SaveBMP24(FramePicture(40, 30), Prog("Lite/a.bmp"));
    d.FView.SetDirectory(Prog("Lite"));
    d.PreviewClick();
    EXPECT_EQ(doc.Layers().Count(), 1);
    d.CancelClick();
    before.ExpectSame(doc);
    d.FormClose();
}

// ---- vector frames ----

// Metafiles of the fake platform: a ring of red around the edge (inset 2), the centre filled
// with green or left unpainted, a black stroke; the rest unpainted.
struct VectorFixture : StyleFixture {
    void Drawings(int w, int h, bool filledCentre) {
        std::filesystem::create_directories(dir / "prog" / "Vector" / "Simple");
        const std::string f = Prog("Vector/Simple/a.wmf");
        WriteText(f, "fake");
        platform.Metafiles[f] = TExtent{w, h};
        platform.MetafileRenderer = [filledCentre](const std::string&, TBitmap32& b) {
            const int W = b.Width(), H = b.Height();
            b.FillRectS(2, 2, W - 2, H - 2, 0xFFFF0000u);
            b.FillRectS(6, 6, W - 6, H - 6, filledCentre ? 0xFF00FF00u : 0u);
            b.FillRectS(3, 3, 5, 4, 0xFF000000u); // a black stroke of the drawing
            b.SetPixel(2, 2, 0xFF0000FFu);        // marks the drawing's top-left corner
        };
    }
};

TEST_F(VectorFixture, LandscapeDrawingOnAPortraitPhotoIsRenderedSwappedAndTurned) {
    Drawings(200, 100, true);
    StartWith(Picture(40, 60));
    TDocument& doc = form->Doc;
    Script<TVectora>(
        [](TVectora& v) {
            EXPECT_FALSE(v.Enabled[int(TVectorCategory::Horiz)]);
            EXPECT_TRUE(v.Enabled[int(TVectorCategory::Vert)]);
            v.OkClick();
        },
        TModalResult::Ok);
    ASSERT_TRUE(styles->RunStyle(kVector));
    EXPECT_EQ(platform.CountOf("RenderMetafile"), 1);
    TBitmapLayer& L = OnlyLayer(doc);
    ASSERT_EQ(L.Bitmap.Width(), 40);
    ASSERT_EQ(L.Bitmap.Height(), 60);
    EXPECT_EQ(L.Location(), (TFloatRect{0, 0, 40, 60}));
    EXPECT_EQ(L.Bitmap.Pixel(37, 2), 0xFF0000FFu);  // rendered 60 x 40, turned clockwise
    EXPECT_EQ(L.Bitmap.Pixel(20, 30), 0x00FFFFFFu); // the filled window
    EXPECT_EQ(L.Bitmap.Pixel(0, 0), 0xFFFFFFFFu);   // the unpainted surround turns white
    EXPECT_EQ(L.Bitmap.Pixel(36, 3), 0xFFFFFFFFu);  // and so does the black stroke
    EXPECT_EQ(L.Bitmap.Pixel(35, 10), 0xFFFF0000u);
    EXPECT_EQ(form->Shell.StatusPanel1, "40x60");
}

TEST_F(VectorFixture, AnUnpaintedCentreMakesEveryUnpaintedPixelTransparentAndTheMarginIsWhite) {
    Drawings(100, 100, false);
    StartWith(Picture(100, 50));
    auto& v = styles->DialogOf<TVectora>(kVector);
    v.FormActivate();
    EXPECT_TRUE(v.Enabled[int(TVectorCategory::Horiz)]);
    EXPECT_FALSE(v.Enabled[int(TVectorCategory::Vert)]);
    v.Edit2Change(10);
    v.PreviewClick();
    TDocument& doc = form->Doc;
    ASSERT_EQ(doc.Base().Width(), 120);
    ASSERT_EQ(doc.Base().Height(), 70);
    EXPECT_EQ(doc.Base().Pixel(5, 5), 0xFFFFFFFFu);
    TBitmapLayer& L = OnlyLayer(doc);
    ASSERT_EQ(L.Bitmap.Width(), 120);
    EXPECT_EQ(L.Bitmap.Pixel(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(L.Bitmap.Pixel(60, 35), 0x00FFFFFFu);
    v.CancelClick();
    v.FormClose();
}

// The vector dialog and the preset catalog ask for a frame in two spellings; in one program each
// keeps its own (they once shared one name, and whichever was made first spoke for both).
TEST_F(VectorFixture, TheVectorDialogAndThePresetCatalogKeepTheirOwnChooseFrameTexts) {
    std::filesystem::create_directories(dir / "prog" / "Vector" / "Simple");
    StartWith(Picture(60, 40));
    auto& v = styles->DialogOf<TVectora>(kVector);
    v.FormActivate();
    v.OkClick();
    frames->Presety().View.SetSelected(-1);
    frames->Presety().LoadClick();
    EXPECT_EQ(platform.TextsOf("MessageBox"),
              (std::vector<std::string>{"Пожалуйста,выберите рамку.", "Пожалуйста, выберите рамку."}));
}

TEST_F(VectorFixture, NoDrawingOrAnUnreadableOneChangesNothingAndOkStaysOpen) {
    std::filesystem::create_directories(dir / "prog" / "Vector" / "Simple");
    StartWith(Picture(60, 40));
    TDocument& doc = form->Doc;
    doc.Layers().Add<TBitmapLayer>().Bitmap = Picture(4, 4, 2);
    doc.MarkBaseFramed();
    const DocState before(doc);
    auto& v = styles->DialogOf<TVectora>(kVector);
    v.FormActivate();
    platform.MessageAnswers.push_back(TMsgAnswer::Ok);
    v.OkClick();
    EXPECT_FALSE(v.OkCloses());
    EXPECT_EQ(platform.TextsOf("MessageBox"), std::vector<std::string>{"Пожалуйста,выберите рамку."});
    before.ExpectSame(doc);
    // A file the renderer refuses (the fake platform knows no such metafile).
    WriteText(Prog("Vector/Simple/b.emf"), "not a metafile");
    v.CheckBut();
    EXPECT_ANY_THROW(v.PreviewClick());
    before.ExpectSame(doc);
    v.CancelClick();
    v.FormClose();
}

} // namespace
} // namespace kv::testing
