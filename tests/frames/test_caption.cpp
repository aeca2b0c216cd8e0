// The caption layer: RenderIt's layout, the layer's place and properties, the dialog's buttons and
// the caption around frame rebuilds, on the scripted platform (its text cells: 3/5 of the size
// wide, 4/3 of it high).
#include "core/codecs/codecs.h"
#include "core/error.h"
#include "document/history.h"
#include "frames/caption.h"
#include "frames/frame_commands.h"
#include "frames/panel.h"
#include "tests/document/form_fixture.h"

#include <gtest/gtest.h>

using namespace kv;
using kv::testing::FormFixture;

namespace {

// SetUp starts the form, builds the frame commands on it and keeps their texter. It then installs
// a 200x100 picture as both CleanPhoto and base pixels, and later expectations rely on that size.
// TearDown destroys the commands.
struct CaptionFixture : FormFixture {
    std::unique_ptr<TFrameCommands> cmd;
    TTexter* t = nullptr;
    void SetUp() override {
        Start();
        cmd = std::make_unique<TFrameCommands>(*form);
        t = &cmd->Texter();
        const TBitmap32 p = kv::testing::Picture(200, 100);
        form->Doc.CleanPhoto = p;
        form->Doc.SetBasePixels(p);
    }
    void TearDown() override { cmd.reset(); }
    // Returns the first layer tagged kTagCaption as a bitmap layer, or null when there is none.
    // CaptionCount counts all such layers, so tests can check that no second one appears.
    TBitmapLayer* Caption() {
        TLayerCollection& l = form->Doc.Layers();
        for (int i = 0; i < l.Count(); ++i)
            if (l[i].Tag == kTagCaption) return dynamic_cast<TBitmapLayer*>(&l[i]);
        return nullptr;
    }
    int CaptionCount() {
        int n = 0;
        for (int i = 0; i < form->Doc.Layers().Count(); ++i)
            n += form->Doc.Layers()[i].Tag == kTagCaption;
        return n;
    }
    // Confirms or cancels the next modal dialog after running fn inside it.
    void Script(TModalResult r, std::function<void()> fn = {}) {
        platform.ModalScripts.push_back([r, fn](TDialogModel&) {
            if (fn) fn();
            return r;
        });
    }
};

// Size 10: cells 6 x 13.
TEST(CaptionLayout, LinesAreAlignedOnTheWidestAndTabsShiftBy10) {
    FakePlatform fake;
    TFontSpec font{"Arial", 10};
    TCaptionText rtf;
    // Both lines are centred, and the wider one, "abcdef" at 6 cells of 6 = 36, sets the layout.
    // Each line's text gains a leading space.
    rtf.SetText("ab\nabcdef");
    rtf.SetAlign(0, TCaptionAlign::Centre);
    rtf.SetAlign(1, TCaptionAlign::Centre);
    TCaptionLayout L = LayoutCaption(rtf, font, fake);
    // As wide as the longer line plus two spaces; two lines of 13 plus 10.
    EXPECT_EQ(L.Width, 36 + 12);
    EXPECT_EQ(L.Height, 2 * 13 + 10);
    ASSERT_EQ(L.Items.size(), 2u);
    EXPECT_EQ(L.Items[0].Text, " ab");
    EXPECT_EQ(L.Items[0].X, 12); // (36 - 12) / 2
    // Lines start 5 down, half of the 10 extra height, and step by the 13-pixel cell height: 5,
    // then 18.
    EXPECT_EQ(L.Items[0].Y, 5);
    EXPECT_EQ(L.Items[1].Text, " abcdef");
    // Offsets are measured against the widest line's 36, not the 48 total, so the widest line
    // starts at 0.
    EXPECT_EQ(L.Items[1].X, 0);
    EXPECT_EQ(L.Items[1].Y, 18);

    const struct {
        const char* text;
        TCaptionAlign align;
        int x;
    } cases[] = {
        {"\t\tab", TCaptionAlign::Left, 21},       // 10 per tab + 1, the tabs not drawn
        {"abc", TCaptionAlign::Left, 1},           //
        {"ab\nabcd", TCaptionAlign::Right, 12},    // 24 - 12
        {"a\nabcd", TCaptionAlign::Centre, 9},     // (24 - 6) / 2
        {"abc\nabcdef", TCaptionAlign::Centre, 9}, // (36 - 18) / 2 = 9
        {"ab\nabcde", TCaptionAlign::Centre, 9},   // (30 - 12) / 2
    };
    // Only the first line is checked: its X, the leading space, and that tabs became an offset
    // rather than text.
    for (const auto& c : cases) {
        TCaptionText r;
        r.SetText(c.text);
        r.SetAlign(0, c.align);
        const TCaptionLayout l = LayoutCaption(r, font, fake);
        EXPECT_EQ(l.Items[0].X, c.x) << c.text;
        EXPECT_EQ(l.Items[0].Text[0], ' ') << c.text;
        EXPECT_EQ(l.Items[0].Text.find('\t'), std::string::npos) << c.text;
    }
}

TEST(CaptionLayout, CentreRoundsHalvesToEven) {
    FakePlatform fake;
    TFontSpec font{"Arial", 10}; // cell 6: differences are multiples of 6, halves of 3
    // The differences 6 and 12 halve exactly to 3 and 6, so no rounding is involved here.
    for (auto [text, x] : {std::pair{"a\nab", 3}, std::pair{"a\nabc", 6}}) {
        TCaptionText r;
        r.SetText(text);
        r.SetAlign(0, TCaptionAlign::Centre);
        EXPECT_EQ(LayoutCaption(r, font, fake).Items[0].X, x) << text;
    }
    // With size 5 (cell 3) a difference of 3 gives 1.5: rounded to 2.
    TCaptionText r;
    r.SetText("a\nab");
    r.SetAlign(0, TCaptionAlign::Centre);
    EXPECT_EQ(LayoutCaption(r, TFontSpec{"Arial", 5}, fake).Items[0].X, 2);
}

TEST(CaptionLayout, ImageBeyondTheBitmapLimitIsRefused) {
    FakePlatform fake;
    TCaptionText r;
    // 40000 cells of 6 pixels make a line over 240000 wide, and LayoutCaption must refuse it with
    // Error.
    r.SetText(std::string(40000, 'x'));
    EXPECT_THROW(LayoutCaption(r, TFontSpec{"Arial", 10}, fake), Error);
}

TEST(CaptionPlace, NinePositionsAroundTheCentre) {
    const double cx = 100, cy = 50;
    const int w = 40, h = 20, m = 10;
    const struct {
        TCaptionPos pos;
        float x, y;
    } cases[] = {
        {TCaptionPos::TL, 0, 10}, {TCaptionPos::TM, 80, 10}, {TCaptionPos::TR, 160, 10},
        {TCaptionPos::ML, 0, 40}, {TCaptionPos::MM, 80, 40}, {TCaptionPos::MR, 160, 40},
        {TCaptionPos::BL, 0, 70}, {TCaptionPos::BM, 80, 70}, {TCaptionPos::BR, 160, 70},
    };
    // The picture spans 2*cx = 200 by 2*cy = 100. Left, middle and right put X at 0, cx - w/2 = 80
    // and 2*cx - w = 160. Top, middle and bottom put Y at m = 10, cy - h/2 = 40 and 2*cy - h - m =
    // 70, so the margin applies only vertically.
    for (const auto& c : cases) {
        const TFloatRect r = CaptionPlace(c.pos, cx, cy, w, h, m);
        EXPECT_EQ(r, (TFloatRect{c.x, c.y, c.x + w, c.y + h})) << int(c.pos);
    }
}

TEST_F(CaptionFixture, VisibleCentreFollowsTheScrolledView) {
    double cx, cy;
    // For the fixture's 200x100 picture, the centre is the picture's own centre.
    VisibleCentre(form->Doc.ImgView, cx, cy);
    EXPECT_EQ(cx, 100);
    EXPECT_EQ(cy, 50);
    // A picture larger than the view, scrolled to its right end: the centre of what shows.
    TBitmap32 big = kv::testing::Picture(2000, 1000);
    form->Doc.SetBasePixels(big);
    TImgView32& v = form->Doc.ImgView;
    // Scrolled fully right at the top, the centre is half a viewport in from the picture's right
    // edge and half a viewport down.
    v.SetScrollPos(v.ScrollMaxX(), 0);
    VisibleCentre(v, cx, cy);
    const TRect vp = v.GetViewportRect();
    EXPECT_DOUBLE_EQ(cx, 2000 - vp.Width() / 2.0);
    EXPECT_DOUBLE_EQ(cy, vp.Height() / 2.0);
}

TEST_F(CaptionFixture, OkBuildsTheCaptionLayerAtBottomRightWithItsProperties) {
    t->Rtf.SetText("Hi");
    t->LOBR = TCaptionPos::BR;
    // With w 72, h 50 and the centre at 100, 50, position BR gives x = 200 - 72 = 128 and y = 100
    // - 50 - 10 = 40. The 10 set here is the gap below the caption.
    t->UpDown1 = 10;
    t->TexOp = 80;
    Script(TModalResult::Ok);
    cmd->EditCaptionClick();
    TBitmapLayer* L = Caption();
    ASSERT_NE(L, nullptr);
    EXPECT_TRUE(t->Nadpis);
    // Size 30: cells 18 x 40; "  " + "Hi" is 72 wide, one line 40 + 10 high.
    EXPECT_EQ(L->Bitmap.Width(), 72);
    EXPECT_EQ(L->Bitmap.Height(), 50);
    // Right edge on the picture's right edge, bottom 10 above its bottom.
    EXPECT_EQ(L->Location(), (TFloatRect{128, 40, 200, 90}));
    EXPECT_TRUE(L->Scaled());
    EXPECT_EQ(L->Bitmap.DrawMode(), dmBlend);
    EXPECT_EQ(L->Bitmap.MasterAlpha(), 51); // 255 - round(0.8 * 255)
    EXPECT_EQ(L->Bitmap.StretchFilter(), sfLinear);
    EXPECT_EQ(form->Doc.Selection(), L);
    // Transparent background: the text colour everywhere, alpha from the text's shape (some
    // glyph cells opaque, the margins transparent).
    EXPECT_EQ(L->Bitmap.Pixel(0, 0), 0x00000000u);
    int opaque = 0;
    for (std::size_t i = 0; i < L->Bitmap.PixelCount(); ++i) {
        // RGB must be 0 in every pixel, and only alpha carries the text shape.
        ASSERT_EQ(L->Bitmap.Bits()[i] & 0xFFFFFF, 0u);
        opaque += (L->Bitmap.Bits()[i] >> 24) == 255;
    }
    EXPECT_GT(opaque, 0);

    // Opacity 0 gives 255; an opaque background keeps the background colour.
    t->TexOp = 0;
    t->Alpha = false;
    t->BcColo = 0x0000FF00;
    t->SetParams();
    // Preview replaces the caption layer instead of adding one, so the count stays at 1.
    t->PreviewClick();
    L = Caption();
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(CaptionCount(), 1);
    EXPECT_EQ(L->Bitmap.MasterAlpha(), 255);
    // Alpha 255 over the background colour 0x0000FF00.
    EXPECT_EQ(L->Bitmap.Pixel(0, 0), 0xFF00FF00u);
}

TEST_F(CaptionFixture, CancelAfterPreviewLeavesNoCaptionOrBringsTheOldOneBack) {
    // The preview inside the dialog creates a caption layer, and Cancel must remove it and clear
    // Nadpis.
    Script(TModalResult::Cancel, [this] { t->PreviewClick(); });
    cmd->EditCaptionClick();
    EXPECT_EQ(CaptionCount(), 0);
    EXPECT_FALSE(t->Nadpis);

    // An existing caption survives a cancelled edit exactly: picture, place, alpha, filter, index.
    auto& below = form->Doc.Layers().Add<TBitmapLayer>();
    below.Bitmap.SetSize(4, 4);
    t->LOBR = TCaptionPos::TL;
    Script(TModalResult::Ok);
    cmd->EditCaptionClick();
    auto& above = form->Doc.Layers().Add<TBitmapLayer>();
    above.Bitmap.SetSize(4, 4);
    TBitmapLayer* old = Caption();
    ASSERT_NE(old, nullptr);
    // Alpha and filter are changed after creation, so Cancel must restore the layer's own state
    // rather than values rebuilt from the texter.
    old->Bitmap.SetMasterAlpha(77);
    old->Bitmap.SetStretchFilter(sfNearest);
    const TBitmap32 oldPicture = old->Bitmap;
    const TFloatRect oldPlace = old->Location();
    ASSERT_EQ(old->Index(), 1);
    // This cancelled session changes the text and position and previews them before cancelling.
    Script(TModalResult::Cancel, [this] {
        t->Rtf.SetText("Something else entirely");
        t->LOBR = TCaptionPos::BR;
        t->PreviewClick();
    });
    cmd->EditCaptionClick();
    TBitmapLayer* back = Caption();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(CaptionCount(), 1);
    EXPECT_EQ(back->Index(), 1);
    EXPECT_EQ(back->Location(), oldPlace);
    EXPECT_EQ(back->Bitmap.MasterAlpha(), 77);
    EXPECT_EQ(back->Bitmap.StretchFilter(), sfNearest);
    EXPECT_EQ(back->Bitmap.DrawMode(), dmBlend);
    EXPECT_TRUE(kv::testing::SamePixels(back->Bitmap, oldPicture));
    // Three layers remain: the one below, the restored caption and the one above, with no
    // duplicate left by the preview.
    EXPECT_EQ(form->Doc.Layers().Count(), 3);
}

TEST_F(CaptionFixture, NadpisTogglesTheCaptionAndItSurvivesFrameRebuilds) {
    t->Rtf.SetText("Old");
    cmd->NadpisClick(true);
    ASSERT_NE(Caption(), nullptr);
    // At size 30 a cell is 18 wide. "Old" plus two padding spaces is 5 cells, and "Newer" is 7.
    EXPECT_EQ(Caption()->Bitmap.Width(), 18 * 5);
    cmd->NadpisClick(false);
    EXPECT_EQ(Caption(), nullptr);
    // Checking it renders the current editor text again.
    t->Rtf.SetText("Newer");
    cmd->NadpisClick(true);
    ASSERT_NE(Caption(), nullptr);
    EXPECT_EQ(Caption()->Bitmap.Width(), 18 * 7);

    // "Поля под рамкой" and "Вдавливание фото" run the toggle too.
    form->Doc.RemoveCaptionLayer();
    cmd->Panel().Press1Click(true);
    EXPECT_NE(Caption(), nullptr);

    // A frame build with shading flattens the layers; the caption comes back on top, not burnt in.
    for (const char* map : {"SHADOWG.bmp", "BLIKG.bmp"}) {
        TBitmap32 grey(3, 3);
        grey.Clear(Gray32(128));
        codecs::SaveBMP24(grey, Prog(map));
    }
    TFramePanel& p = cmd->Panel();
    p.S.InShad = true;
    p.S.InBliks = true;
    p.S.Press1 = false;
    p.S.Matte = false;
    // Button6Click builds the frame, which makes Base wider than the 200-pixel picture.
    cmd->Button6Click();
    EXPECT_GT(form->Doc.Base().Width(), 200);
    ASSERT_NE(Caption(), nullptr);
    EXPECT_EQ(CaptionCount(), 1);
    const TBitmap32 framed = form->Doc.Base();
    // A second build from the same settings must give identical base pixels; a caption flattened
    // into the first build would change them.
    cmd->Button6Click();
    EXPECT_TRUE(kv::testing::SamePixels(framed, form->Doc.Base())); // nothing burnt in
    // Removing the frame restores the 200-wide picture and keeps the single caption.
    cmd->RemoveFrameClick();
    EXPECT_EQ(CaptionCount(), 1);
    EXPECT_EQ(form->Doc.Base().Width(), 200);
}

TEST_F(CaptionFixture, FontSizeKeepsTheLastValidWholeNumber) {
    const struct {
        const char* text;
        int size;
    } cases[] = {{"12", 12},   {"0", 12}, {"1001", 12},   {"abc", 12},
                 {"12.5", 12}, {"", 12},  {"1000", 1000}, {"1", 1}};
    // Only whole numbers from 1 to 1000 are taken. "0", "1001", letters, decimals and empty text
    // keep the last valid size, while FoSize still records the raw text.
    for (const auto& c : cases) {
        t->FoSizeChange(c.text);
        EXPECT_EQ(t->FoSizeValue, c.size) << c.text;
        EXPECT_EQ(t->Rtf.Font.Size, c.size) << c.text;
        EXPECT_EQ(t->FoSize, c.text);
    }
}

TEST_F(CaptionFixture, TooLargeCaptionIsRefusedAndTheOldOneStays) {
    cmd->NadpisClick(true);
    const TFloatRect place = Caption()->Location();
    // At size 1000 a cell is 600 wide, so 20000 cells far exceed what LayoutCaption accepts.
    t->Rtf.SetText(std::string(20000, 'x'));
    t->FoSizeChange("1000");
    // A refused preview must leave the existing caption at its old place.
    EXPECT_THROW(t->PreviewClick(), Error);
    ASSERT_NE(Caption(), nullptr);
    EXPECT_EQ(Caption()->Location(), place);
    // The dialog still opens with that text, so it can be shortened; OK refuses it and the old
    // caption stays.
    Script(TModalResult::Ok);
    EXPECT_THROW(cmd->EditCaptionClick(), Error);
    ASSERT_EQ(CaptionCount(), 1);
    EXPECT_EQ(Caption()->Location(), place);
}

TEST_F(CaptionFixture, PlainTextAndHtmlRoundTrip) {
    t->Rtf.SetText("Первая\n\tвторая & <третья>");
    t->Rtf.SetAlign(1, TCaptionAlign::Right);
    t->FontosChange("Liberation Serif");
    t->FoSizeChange("44");
    t->ItButClick();
    // A save answer pairs a path with a filter index. Index 1 with no extension produces cap.html,
    // and index 2 writes plain text.
    platform.SaveAnswers.push_back(TFileDialogResult{Path("cap"), 1});
    t->SaveTextClick();
    ASSERT_TRUE(Exists(Path("cap.html")));
    platform.SaveAnswers.push_back(TFileDialogResult{Path("cap.txt"), 2});
    t->SaveTextClick();
    // The plain text keeps the tab, "&" and "<>" literally.
    EXPECT_EQ(ReadText(Path("cap.txt")), "Первая\n\tвторая & <третья>");

    // The editor is cleared and its font changed, so reading the HTML back must restore the text,
    // per-line alignment and font from the file alone.
    t->ClearClick();
    t->FontosChange("Arial");
    t->FoSizeChange("30");
    t->ItButClick();
    EXPECT_EQ(t->Rtf.Text(), "");
    platform.OpenAnswers.push_back(TFileDialogResult{Path("cap.html"), 1});
    t->OpenTextClick();
    EXPECT_EQ(t->Rtf.Text(), "Первая\n\tвторая & <третья>");
    EXPECT_EQ(t->Rtf.AlignOf(0), TCaptionAlign::Left);
    EXPECT_EQ(t->Rtf.AlignOf(1), TCaptionAlign::Right);
    EXPECT_EQ(t->Rtf.Font.Family, "Liberation Serif");
    EXPECT_EQ(t->Rtf.Font.Size, 44);
    EXPECT_TRUE(t->Rtf.Font.Italic);

    // CRLF line ends split into separate lines with no trailing carriage return.
    WriteText(Path("plain.txt"), "a\r\nb");
    platform.OpenAnswers.push_back(TFileDialogResult{Path("plain.txt"), 1});
    t->OpenTextClick();
    EXPECT_EQ(t->Rtf.Lines, (std::vector<std::string>{"a", "b"}));
}

} // namespace
