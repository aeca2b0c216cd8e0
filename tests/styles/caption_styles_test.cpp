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
