// --caption and --transform give what the "Надпись" and "Geometry" dialogs give when confirmed with
// the same values; the text is drawn by the same QtGui service in both.
#include "adjust/adjust_commands.h"
#include "core/transform.h"
#include "document/history.h"
#include "frames/caption.h"
#include "frames/frame_commands.h"
#include "frames/text/text_raster.h"
#include "tests/app/batch_fixture.h"
#include "tests/support/fake_platform.h"

namespace kv::batchtest {
namespace {

// Routes both text calls of the fake platform to the text raster functions. The editor model then
// measures and draws the caption the same way the batch run does.
struct TextPlatform : FakePlatform {
    void DrawText(TBitmap32& dst, int x, int y, const std::string& t, const TFontSpec& f) override {
        text::DrawText(dst, x, y, t, f);
    }
    TExtent TextExtent(const std::string& t, const TFontSpec& f) override { return text::TextExtent(t, f); }
};

// A window model with the picture opened in it, as the batch tool starts each file.
struct Editor {
    TextPlatform platform;
    // Declared after platform, so the platform already exists when the form is built with a
    // reference to it.
    TMainForm form{platform};
    explicit Editor(const TBitmap32& pic) {
        // A new document is started before its base pixels are set. CleanPhoto is copied from the
        // base only afterwards, so it holds the opened picture.
        form.Doc.StartNewContent();
        form.Doc.SetBasePixels(pic);
        form.Doc.CleanPhoto.Assign(form.Doc.Base());
    }
    // Compose must run before Composite is read. The result is returned by value, so later edits
    // to the form leave it unchanged.
    TBitmap32 Composite() {
        form.Doc.Compose();
        return form.Doc.Composite;
    }
};

TEST_F(BatchTest, CaptionGivesTheConfirmedDialogsPicture) {
    const TBitmap32 src = Opaque(MakePhoto(320, 200, 2));
    codecs::SaveBMP24(src, Path("in.bmp"));
    // Each case gives three things: the command-line argument, the text the dialog should receive
    // and the settings it should confirm.
    const struct {
        std::string arg, text;
        TCaptionSettings s;
    } cases[] = {
        {"Hello", "Hello", {}},
        {"Два\\nслова:Size=24,Color=FF0000,Bg=00FF00,Alpha=0,Pos=BR,Margin=10,Opacity=40,Align=right,Bold=1",
         "Два\nслова",
         [] {
             // Colours on the command line are written RRGGBB, while the settings hold them
             // byte-reversed: Color=FF0000 becomes 0x0000FF. The backslash-n in the argument
             // becomes a real line break in the text.
             TCaptionSettings s;
             s.Size = 24, s.Color = 0x0000FF, s.Bg = 0x00FF00, s.Alpha = false, s.Pos = TCaptionPos::BR;
             s.Margin = 10, s.Opacity = 40, s.Align = TCaptionAlign::Right, s.Bold = true;
             return s;
         }()},
        {"Время: 12:00:Pos=MM,Italic=1,Underline=1,Font=Liberation Serif", "Время: 12:00",
         [] {
             // The text keeps its own colons, and only what follows the last colon is read as
             // settings. A case with no colon at all, like the first, gets default settings.
             TCaptionSettings s;
             s.Pos = TCaptionPos::MM, s.Italic = true, s.Underline = true, s.Font = "Liberation Serif";
             return s;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        // --overwrite lets every case write the same out.bmp in turn.
        RunResult r =
            Run({"--caption", c.arg, "--bmp32", "--overwrite", "-o", Path("out.bmp"), Path("in.bmp")});
        ASSERT_EQ(r.status, 0) << r.err;
        TBitmap32 out;
        out.LoadFromFile(Path("out.bmp"));

        Editor e(src);
        TFrameCommands frames(e.form);
        // The script is queued before the click, so it answers the modal dialog that the click
        // opens. It fills the dialog with this case's settings and confirms with Ok.
        e.platform.ModalScripts.push_back([&](TDialogModel& d) {
            dynamic_cast<TTexter&>(d).ApplySettings(c.s, c.text);
            return TModalResult::Ok;
        });
        frames.EditCaptionClick();
        // The confirmed caption must add exactly one layer to the document.
        ASSERT_EQ(e.form.Doc.Layers().Count(), 1);
        EXPECT_TRUE(SamePixels(out, e.Composite()));
        EXPECT_FALSE(SamePixels(out, src)); // the caption is there
    }
}

TEST_F(BatchTest, CaptionStaysOnTopThroughALaterFrame) {
    const TBitmap32 src = Opaque(MakePhoto(120, 90, 4));
    codecs::SaveBMP24(src, Path("in.bmp"));
    // The frame-only run is the reference for the part of the picture the caption does not cover.
    RunResult a = Run({"--frame", "Thicka=10", "--bmp32", "-o", Path("frame.bmp"), Path("in.bmp")});
    RunResult b = Run({"--caption", "X:Pos=TL,Alpha=0,Bg=0000FF", "--frame", "Thicka=10", "--bmp32", "-o",
                       Path("both.bmp"), Path("in.bmp")});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    TBitmap32 framed, both;
    framed.LoadFromFile(Path("frame.bmp"));
    both.LoadFromFile(Path("both.bmp"));
    // Adding the caption must not change the framed size.
    ASSERT_EQ(both.Width(), framed.Width());
    // The caption is drawn over the frame at the top-left corner (blue background), not burnt into
    // the photo under it.
    EXPECT_EQ(both.Pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
    // The bottom-right corner lies away from the caption and must match the frame-only run, so the
    // frame is left intact.
    EXPECT_EQ(both.Pixel(both.Width() - 1, both.Height() - 1),
              framed.Pixel(framed.Width() - 1, framed.Height() - 1));
}

TEST_F(BatchTest, TransformGivesTheConfirmedDialogsPicture) {
    const TBitmap32 src = Opaque(MakePhoto(60, 40, 1));
    codecs::SaveBMP24(src, Path("in.bmp"));
    // Each case pairs the --transform argument with the corner points, background and bilinear
    // flag the geometry dialog should be given.
    const struct {
        std::string arg;
        TQuad q;
        // Command-line colours are RRGGBB and the dialog's are byte-reversed, so Bg=102030 is
        // 0x302010. With no options the background is 0xFFFFFF and bilinear is on.
        TWinColor bg;
        bool bilinear;
    } cases[] = {
        {"0,0,59,0,59,39,0,39", {TPoint{0, 0}, TPoint{59, 0}, TPoint{59, 39}, TPoint{0, 39}}, 0xFFFFFF, true},
        {"3,0,50,6,57,39,0,33:Bg=102030,Bilinear=0",
         {TPoint{3, 0}, TPoint{50, 6}, TPoint{57, 39}, TPoint{0, 33}},
         0x302010,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        RunResult r =
            Run({"--transform", c.arg, "--bmp32", "--overwrite", "-o", Path("out.bmp"), Path("in.bmp")});
        ASSERT_EQ(r.status, 0) << r.err;
        TBitmap32 out;
        out.LoadFromFile(Path("out.bmp"));

        Editor e(src);
        TAdjustCommands adjust(e.form);
        // The dialog is shown first and its fields are filled afterwards. OkClick then applies it
        // to the editor's document, as a user's confirmation would.
        adjust.ProGeomo.FormShow(640, 480);
        adjust.ProGeomo.Panel1 = c.bg;
        adjust.ProGeomo.CheckBox1 = c.bilinear;
        adjust.ProGeomo.P = c.q;
        adjust.ProGeomo.K = 1.0;
        adjust.ProGeomo.OkClick();
        EXPECT_TRUE(SamePixels(out, e.Composite()));
        // The result must differ from the input even for the first quad, which spans the corners
        // of the whole 60 x 40 picture.
        EXPECT_FALSE(SamePixels(out, src));
    }
    // A degenerate quad fails with the dialog's message and writes nothing.
    RunResult r = Run({"--transform", "0,0,10,0,5,5,0,10", "-o", Path("bad.bmp"), Path("in.bmp")});
    // Only a nonzero status is required here, unlike the status 2 of the argument mistakes below.
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(kDegenerateQuadText), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Path("bad.bmp")));
    // Command-line mistakes.
    for (std::vector<std::string> args : {std::vector<std::string>{"--transform", "1,2,3"},
                                          {"--transform", "0,0,9,0,9,9,0,9:Bg=zz"},
                                          {"--caption", "x:Size=0"},
                                          {"--caption", "x:Pos=XY"},
                                          {"--caption", "x:Colour=FF0000"}}) {
        args.push_back(Path("in.bmp"));
        // Status 2 marks a rejected command line. The five cases are too few numbers, a non-hex
        // colour, a zero size, an unknown position and the unknown key Colour. The input file is
        // added so that only the option is at fault.
        EXPECT_EQ(Run(args).status, 2) << args[1];
    }
}

} // namespace
} // namespace kv::batchtest
