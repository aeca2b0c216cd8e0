// The caption around the style command: taken off before every style and made again on top after
// it, whether the style is confirmed or cancelled.
#include "frames/caption.h"
#include "styles/style_registry.h"
#include "tests/styles/style_fixture.h"

#include <filesystem>

namespace kv::testing {
namespace {

struct CaptionStyles : StyleFixture {
    std::vector<TBitmapLayer*> Captions() {
        std::vector<TBitmapLayer*> out;
        for (int i = 0; i < form->Doc.Layers().Count(); ++i)
            if (form->Doc.Layers()[i].Tag == kTagCaption)
                out.push_back(dynamic_cast<TBitmapLayer*>(&form->Doc.Layers()[i]));
        return out;
    }
};

TEST_F(CaptionStyles, CaptionSurvivesEveryStyle) {
    for (const char* map : {"SHADOWG.bmp", "BLIKG.bmp"}) {
        TBitmap32 grey(3, 3);
        grey.Clear(Gray32(128));
        codecs::SaveBMP24(grey, Prog(map));
    }
    // The artistic and oval frames draw from the moulding tiles.
    std::filesystem::create_directories(Prog("Super"));
    TBitmap32 tile(16, 16);
    tile.Clear(Color32(150, 110, 60));
    codecs::SaveBMP24(tile, Prog("Super/a.bmp"));
    // The mask, light and children's frames read a picture of their folders; the vector frames a
    // drawing, which the fake platform paints as a red ring around a green window.
    TBitmap32 picture(40, 30);
    picture.Clear(Color32(0, 0, 200));
    picture.FillRectS(10, 8, 30, 22, Color32(254, 254, 254));
    for (const char* folder : {"Masks", "Lite", "Children"}) {
        std::filesystem::create_directories(Prog(folder));
        codecs::SaveBMP24(picture, Prog(std::string(folder) + "/a.bmp"));
    }
    std::filesystem::create_directories(Prog("Vector/Simple"));
    const std::string drawing = Prog("Vector/Simple/a.wmf");
    codecs::WriteWholeFile(drawing, reinterpret_cast<const std::uint8_t*>("fake"), 4);
    platform.Metafiles[drawing] = TExtent{60, 40};
    platform.MetafileRenderer = [](const std::string&, TBitmap32& b) {
        b.FillRectS(0, 0, b.Width(), b.Height(), 0xFFFF0000u);
        b.FillRectS(6, 6, b.Width() - 6, b.Height() - 6, 0xFF00FF00u);
    };
    StartWith(Picture(90, 60));
    TTexter& t = frames->Texter();
    t.Rtf.SetText("Подпись");
    t.Alpha = false;
    t.LOBR = TCaptionPos::TL;
    frames->NadpisClick(true);
    ASSERT_EQ(Captions().size(), 1u);
    const TBitmap32 caption = Captions()[0]->Bitmap;
    for (const TStyleRow& r : StyleRows()) {
        if (!r.Make) continue;
        for (TModalResult result : {TModalResult::Ok, TModalResult::Cancel}) {
            SCOPED_TRACE(std::string(r.Key) + (result == TModalResult::Ok ? " OK" : " Cancel"));
            bool captionDuringDialog = true;
            Script<TDialogModel>(
                [&](TDialogModel& d) {
                    captionDuringDialog = !Captions().empty();
                    if (result == TModalResult::Ok) dynamic_cast<TStyleDialog&>(d).OkClick();
                },
                result);
            styles->RunStyle(r.Position);
            EXPECT_FALSE(captionDuringDialog); // not burnt into the frame
            const auto after = Captions();
            ASSERT_EQ(after.size(), 1u);
            EXPECT_EQ(after[0]->Index(), form->Doc.Layers().Count() - 1);
            EXPECT_TRUE(SamePixels(after[0]->Bitmap, caption));
            EXPECT_EQ(after[0]->Location().Left, 0);
        }
    }
}

} // namespace
} // namespace kv::testing
