// korvalis-batch --style: each style built by the tool is the picture its dialog makes in the
// editor with the same values, bit for bit; mistakes in the keys are usage errors naming them.
#include "document/mainform.h"
#include "frames/frame_commands.h"
#include "frames/frame_settings.h"
#include "frames/panel.h"
#include "metafile/metafile.h"
#include "styles/borders.h"
#include "styles/button.h"
#include "styles/lite.h"
#include "styles/masks.h"
#include "styles/realistic.h"
#include "styles/style_commands.h"
#include "styles/vector.h"
#include "tests/app/batch_fixture.h"
#include "tests/support/fake_platform.h"

#include <functional>

namespace kv::batchtest {
namespace {

// Each test builds the same picture twice and compares them pixel for pixel. One copy comes from
// running the tool. The other comes from the editor's own commands, with a scripted dialog.
class BatchStyle : public BatchTest {
  protected:
    // The editor's picture: the photo opened, the panel set, the style's dialog scripted to OK.
    template <class D>
    TBitmap32 Editor(const std::string& photo, int position, const std::string& frameList,
                     std::function<void(D&)> script) {
        // A headless platform: file pickers, dialogs and metafile drawing are all answered by the
        // fields set here.
        FakePlatform platform;
        platform.ProgramDir = std::string(KV_BIN_DIR) + "/";
        // The editor's metafiles: the same renderer the tool uses.
        platform.MetafileRenderer = [](const std::string& file, TBitmap32& b) {
            metafile::RenderFile(file, b.Width(), b.Height(), b);
        };
        // Every regular file under the program's Vector folder is registered with the extent its
        // header reports, so the editor sees the same metafile sizes as the tool. Directories met
        // by the recursive walk are skipped.
        for (const auto& e : fs::recursive_directory_iterator(std::string(KV_BIN_DIR) + "/Vector")) {
            const std::string f = e.path().string();
            if (!e.is_regular_file()) continue;
            const metafile::TMetafileInfo info = metafile::FileInfo(f);
            platform.Metafiles[f] = TExtent{info.Width, info.Height};
        }
        TMainForm form(platform);
        TFrameCommands frames(form);
        TStyleCommands styles(form, frames);
        // OpenClick consumes this queued answer, so it must be pushed first.
        platform.OpenAnswers.push_back(TFileDialogResult{photo, 1});
        form.Files.OpenClick();
        // An empty list keeps the panel's defaults. Otherwise the same settings string given to
        // --frame is parsed into the panel, and the panel rules are applied to it.
        if (!frameList.empty()) {
            SetFrameParams(frames.Panel().S, frameList);
            ApplyPanelRules(frames.Panel().S);
        }
        // The script is queued before RunStyle, so the dialog that RunStyle opens is driven by it
        // and closed with OK. The reference dynamic_cast throws std::bad_cast if the position
        // opens a dialog other than D. Capturing script by reference holds because the lambda runs
        // inside RunStyle below.
        platform.ModalScripts.push_back([&](TDialogModel& d) {
            auto& m = dynamic_cast<D&>(d);
            script(m);
            m.OkClick();
            return TModalResult::Ok;
        });
        // Positions follow the order of the names in the unknown-style message: borders 0, button
        // 1, lite 2, mask 3, vector 4, artistic 5, oval 6, children 7, realistic 8.
        EXPECT_TRUE(styles.RunStyle(position));
        // Layer styles reach Composite only after Compose, so the compared picture is the composed
        // one.
        form.Doc.Compose();
        return form.Doc.Composite;
    }
    TBitmap32 Batch(const std::vector<std::string>& steps) {
        std::vector<std::string> args = steps;
        const std::string out = Path("out.bmp");
        // Any out.bmp from an earlier case is removed, so a failed run cannot be compared against
        // the previous picture.
        fs::remove(out);
        // The output is written as a 32-bit BMP, loaded into the same TBitmap32 type the editor
        // yields. The input is always in.bmp, so Photo must run first.
        for (const char* a : {"--bmp32", "-o"})
            args.push_back(a);
        args.push_back(out);
        args.push_back(Path("in.bmp"));
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        TBitmap32 b;
        // If the tool wrote no file, a default-constructed bitmap is returned.
        if (fs::exists(out)) b.LoadFromFile(out);
        return b;
    }
    std::string Photo() {
        const std::string in = Path("in.bmp");
        // A fixed 90 × 64 photo, saved at the path Batch always reads.
        codecs::SaveBMP24(MakePhoto(90, 64, 3), in);
        return in;
    }
};

TEST_F(BatchStyle, SimpleBordersMatchTheDialog) {
    const std::string in = Photo();
    const std::string tile = Path("tile.bmp");
    codecs::SaveBMP24(MakePhoto(7, 5, 1), tile);
    // The defaults the dialog's activation sets.
    EXPECT_TRUE(SamePixels(Batch({"--style", "borders"}), Editor<TSbor>(in, 0, "", [](TSbor&) {})));
    EXPECT_TRUE(SamePixels(
        Batch({"--style", "borders:Wd=11,Cont=3,Fill=Ornament,Pattern=" + tile + ",Color=20C040,Relief=1"}),
        Editor<TSbor>(in, 0, "", [&](TSbor& s) {
            // Each key in the tool's string has a dialog step here: Wd and Cont go through the
            // edit handlers, Fill through the fill buttons, and Relief=1 becomes true.
            s.Edit1Change(11);
            s.Edit2Change(3);
            s.FillClick(TBorderFill::Ornament);
            s.Pattern = tile;
            // Colours are written RRGGBB on the command line but stored with red in the low byte:
            // 20C040 becomes 0x0040C020, and FF0000 below becomes 0x000000FF.
            s.Color = 0x0040C020;
            s.Relief = true;
        })));
    EXPECT_TRUE(SamePixels(Batch({"--style", "borders:Wd=14,k1=FF0000,k2=0000FF"}),
                           Editor<TSbor>(in, 0, "", [&](TSbor& s) {
                               s.Edit1Change(14);
                               // No Cont is given to the tool. The dialog is therefore set by hand
                               // to the value for Wd=14, which is 1.
                               s.Edit2Change(1); // round(14 / 14)
                               s.k1 = 0x000000FF;
                               s.k2 = 0x00FF0000;
                           })));
}

TEST_F(BatchStyle, ButtonAndRealisticMatchTheDialog) {
    const std::string in = Photo();
    EXPECT_TRUE(
        SamePixels(Batch({"--style", "button:PDM=5,RCNT=1"}), Editor<TEButos>(in, 1, "", [](TEButos& b) {
                       b.PDM = 5;
                       b.RCNT = true;
                   })));
    // The same look goes to --frame for the tool and into the panel for the editor, so both start
    // from the same frame settings.
    const std::string look = "Fill=Gradient,k1=FF0000,k2=0000FF";
    EXPECT_TRUE(SamePixels(Batch({"--frame", look, "--style", "realistic:Cont=15"}),
                           Editor<TReFrames>(in, 8, look, [](TReFrames& r) { r.Cont = 15; })));
}

TEST_F(BatchStyle, LayerStylesMatchTheDialog) {
    const std::string in = Photo();
    EXPECT_TRUE(SamePixels(Batch({"--style", "children:Picture=04-train.png,Dal=5"}),
                           Editor<TClasa>(in, 7, "", [](TClasa& c) {
                               // The numbered file names count from 1, while the browser counts
                               // from 0, so 04-train.png is entry 3.
                               c.FView.SetSelected(3);
                               c.Edit2Change(5);
                           })));
    EXPECT_TRUE(SamePixels(Batch({"--style", "lite"}), Editor<TLites>(in, 2, "", [](TLites&) {})));
    EXPECT_TRUE(SamePixels(Batch({"--style", "mask:Mask=03-torn.png,Fill=Ornament,Pattern=7"}),
                           Editor<TMaski>(in, 3, "", [](TMaski& m) {
                               // In the same way, 03-torn.png is entry 2, and Pattern=7 is list
                               // item 6.
                               m.View.SetSelected(2);
                               m.FillClick(TMaskFill::Ornament);
                               m.ListView1Select(6);
                           })));
    EXPECT_TRUE(SamePixels(Batch({"--style", "mask:Fill=Texture,Texture=Лазурит.jpg,k1=000000"}),
                           Editor<TMaski>(in, 3, "", [](TMaski& m) {
                               m.FillClick(TMaskFill::Texture);
                               // The tool takes a bare texture name that matches the file in the
                               // program's Textures folder. The dialog field gets the full path.
                               m.Texture = std::string(KV_BIN_DIR) + "/Textures/Лазурит.jpg";
                           })));
    EXPECT_TRUE(SamePixels(Batch({"--style", "vector:Category=Oval,Dal=4"}),
                           Editor<TVectora>(in, 4, "", [](TVectora& v) {
                               v.CategoryClick(TVectorCategory::Oval);
                               v.Edit2Change(4);
                           })));
}

TEST_F(BatchStyle, KeyMistakesAreUsageErrorsNamingThem) {
    Photo();
    const std::string out = Path("o.bmp"), in = Path("in.bmp");
    // Each case pairs the arguments with the exact first line of the error they must produce.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--style", "nonesuch", "-o", out, in},
         "korvalis-batch: unknown style \"nonesuch\" (use borders, button, lite, mask, vector, artistic, "
         "oval, children, realistic)\n"},
        {{"--style", "borders:Wd=0", "-o", out, in},
         "korvalis-batch: --style borders: Wd expects a whole number 1..1000, got \"0\"\n"},
        {{"--style", "button:Depth=3", "-o", out, in},
         "korvalis-batch: --style button: unknown parameter \"Depth\"\n"},
        {{"--style", "borders:Pattern=39", "-o", out, in},
         "korvalis-batch: --style borders: Pattern expects a whole number 1..38, got \"39\"\n"},
        {{"--style", "vector:Category=Round", "-o", out, in},
         "korvalis-batch: --style vector: Category expects one of Simple Horiz Vert Oval Huge Other, got "
         "\"Round\"\n"},
        {{"--style", "lite:Dal=31", "-o", out, in},
         "korvalis-batch: --style lite: Dal expects a whole number 0..30, got \"31\"\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 2);
        // Only the first line of stderr is compared: find gives the index of the first newline,
        // and +1 keeps that newline. If there is no newline, npos + 1 wraps to 0, and the empty
        // prefix fails the check.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err);
    }
    // A mask that is not there fails that file, naming it.
    const RunResult m = Run({"--style", "mask:Mask=nonesuch.png", "-o", out, in});
    // A missing mask file gives status 1, a failure of that file, not a usage error.
    EXPECT_EQ(m.status, 1);
    EXPECT_NE(m.err.find("nonesuch.png"), std::string::npos) << m.err;
    // A contour wider than the band is found once the picture is known: that file fails.
    const RunResult r = Run({"--style", "borders:Wd=4,Cont=4", "-o", out, in});
    // Wd=4 and Cont=4 each pass the key checks, so the run starts, and the file then fails with
    // status 1 rather than 2.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Cont expects"), std::string::npos) << r.err;
}

} // namespace
} // namespace kv::batchtest
