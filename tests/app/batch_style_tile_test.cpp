// korvalis-batch --style artistic and oval: the tool's picture is the one the dialog makes in the
// editor with the same values, bit for bit (the oval frame is a layer: the composed picture).
#include "document/mainform.h"
#include "frames/frame_commands.h"
#include "styles/oval_dialog.h"
#include "styles/style_commands.h"
#include "styles/super_dialog.h"
#include "tests/app/batch_fixture.h"
#include "tests/support/fake_platform.h"

#include <functional>

namespace kv::batchtest {
namespace {

// The same comparison as for the other styles, without frame settings or metafile setup. The
// tool's output is set against the editor's composed picture after a scripted dialog.
class BatchTileStyle : public BatchTest {
  protected:
    template <class D>
    TBitmap32 Editor(const std::string& photo, int position, std::function<void(D&)> script) {
        FakePlatform platform;
        platform.ProgramDir = std::string(KV_BIN_DIR) + "/";
        TMainForm form(platform);
        TFrameCommands frames(form);
        TStyleCommands styles(form, frames);
        platform.OpenAnswers.push_back(TFileDialogResult{photo, 1});
        form.Files.OpenClick();
        // The script must be queued before RunStyle; the reference dynamic_cast throws if the
        // dialog opened is not a D.
        platform.ModalScripts.push_back([&](TDialogModel& d) {
            auto& m = dynamic_cast<D&>(d);
            script(m);
            m.OkClick();
            return TModalResult::Ok;
        });
        EXPECT_TRUE(styles.RunStyle(position));
        form.Doc.Compose();
        return form.Doc.Composite;
    }
    TBitmap32 Batch(const std::vector<std::string>& steps, const std::string& in) {
        std::vector<std::string> args = steps;
        const std::string out = Path("out.bmp");
        fs::remove(out);
        // Each argument is copied into a std::string, so out and in are appended after the steps.
        for (const std::string a : {"--bmp32", "-o", out.c_str(), in.c_str()})
            args.push_back(a);
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        TBitmap32 b;
        if (fs::exists(out)) b.LoadFromFile(out);
        return b;
    }
    std::string Photo(int w, int h) {
        const std::string in = Path("in.bmp");
        codecs::SaveBMP24(MakePhoto(w, h, 3), in);
        return in;
    }
    // Selects the browser entry of a "Super" file by name.
    static void Select(TTHumbview& view, const std::string& name) {
        // The last entry whose title matches ends up selected, and the assertion fails if none
        // matched. An ASSERT in a helper returns only from the helper, so the calling script
        // carries on.
        for (int i = 0; i < view.Count(); ++i)
            if (view.Entry(i).Title == name) view.SetSelected(i);
        ASSERT_EQ(view.Entry(view.Selected()).Title, name);
    }
};

TEST_F(BatchTileStyle, ArtisticFramesMatchTheDialog) {
    const std::string in = Photo(120, 80);
    // The default artistic frame, at position 5.
    EXPECT_TRUE(SamePixels(Batch({"--style", "artistic"}, in), Editor<TSuper>(in, 5, [](TSuper&) {})));
    const TBitmap32 batch = Batch(
        {"--style", "artistic:Tile=05-walnut-pearls.bmp,Dal=15,Interp=0,Shadow=1,Shada=9,Rasm=3,Bg=203040"},
        in);
    // 156 is the framed width 120 + 2 × 18. Shada=9 supplies the 0.09, so 14.04 rounds to 14,
    // added once.
    EXPECT_EQ(batch.Width(), 120 + 2 * 18 + 14); // B = 18; shadow round(156 * 0.09) = 14
    EXPECT_TRUE(SamePixels(batch, Editor<TSuper>(in, 5, [](TSuper& d) {
                               Select(d.FView, "05-walnut-pearls.bmp");
                               d.Dal = 15;
                               d.Interp = false;
                               // Shadow=1 corresponds to ticking the shadow box in the shadow
                               // sub-dialog.
                               d.ShadowDialog.CheckBox2Click(true);
                               d.Shada = 9;
                               d.Rasm = 3;
                               // 203040 is stored with red in the low byte: 0x00403020.
                               d.Bg = 0x00403020;
                           })));
}

TEST_F(BatchTileStyle, OvalFramesMatchTheDialog) {
    const std::string in = Photo(110, 90);
    EXPECT_TRUE(SamePixels(Batch({"--style", "oval"}, in), Editor<TOvalis>(in, 6, [](TOvalis&) {})));
    EXPECT_TRUE(SamePixels(Batch({"--style", "oval:Tile=18-gilt-rosettes.bmp,Dal=20,RFM=1,Bg=102030"}, in),
                           Editor<TOvalis>(in, 6, [](TOvalis& d) {
                               Select(d.FView, "18-gilt-rosettes.bmp");
                               d.Edit2Change(20);
                               d.RFMChange(1);
                               // Bg=102030 becomes 0x00302010 in the same way, and RFM=1 goes
                               // through its change handler.
                               d.Bg = 0x00302010;
                           })));
}

TEST_F(BatchTileStyle, MistakesNameTheKeyOrTheFile) {
    const std::string in = Photo(60, 40), out = Path("o.bmp");
    // RFM=2 is refused as a usage error whose message names the key.
    RunResult r = Run({"--style", "oval:RFM=2", "-o", out, in});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("RFM"), std::string::npos) << r.err;
    // Dal=36 is refused for artistic as a usage error.
    r = Run({"--style", "artistic:Dal=36", "-o", out, in});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Dal expects"), std::string::npos) << r.err;
    // A tile that does not exist passes the key checks but fails that file, and no output is
    // written.
    r = Run({"--style", "artistic:Tile=no-such-tile.bmp", "-o", out, in});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no-such-tile.bmp"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
    // Too low for a ring.
    const std::string low = Path("low.bmp");
    // 60 × 20 is too low for the oval ring. The resulting message is matched by a fragment of its
    // text.
    codecs::SaveBMP24(MakePhoto(60, 20, 3), low);
    r = Run({"--style", "oval", "-o", out, low});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("овальной"), std::string::npos) << r.err;
}

} // namespace
} // namespace kv::batchtest
