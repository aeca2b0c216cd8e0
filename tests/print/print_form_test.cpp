#include "print/print_form.h"

#include "core/error.h"
#include "tests/document/form_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kv {
namespace {

using testing::FormFixture;

TBitmap32 Solid(int w, int h, TColor32 c) {
    TBitmap32 b(w, h);
    b.Clear(c);
    return b;
}

struct PrintFixture : FormFixture {
    TMainForm* f = nullptr;
    std::unique_ptr<TPrintCommands> commands;
    void SetUp() override {
        f = &Start();
        commands = std::make_unique<TPrintCommands>(*f);
    }
    void TearDown() override { commands.reset(); }
    void Load(const TBitmap32& pic) {
        f->Doc.Base().Assign(pic);
        f->Doc.CleanPhoto.Assign(pic);
        f->Doc.Base().Changed();
    }
};

// ---- The dialog ---------------------------------------------------------------------------------

TEST_F(PrintFixture, DefaultsAndSizeEnabling) {
    TPrintForm d(platform, Solid(10, 10, clWhite32));
    EXPECT_EQ(d.DialogName(), "TPrintForm");
    EXPECT_EQ((std::vector<std::string>{d.Edit1, d.Edit2, d.Edit3, d.Edit4, d.Edit5, d.Edit6, d.Edit7}),
              (std::vector<std::string>{"1", "1", "1", "1", "6", "4", "1"}));
    EXPECT_EQ(d.Position, 5);
    d.ComboBox1 = 0;
    d.FormActivate();
    EXPECT_EQ(d.ComboBox1, 1); // "Fit to page" on activation
    EXPECT_FALSE(d.SizeEnabled());
    d.ComboBox1Change(3);
    EXPECT_TRUE(d.SizeEnabled());
    d.ComboBox1Change(2);
    EXPECT_FALSE(d.SizeEnabled());
}

TEST_F(PrintFixture, ArrowsStepAndStopAtZero) {
    TPrintForm d(platform, Solid(10, 10, clWhite32));
    struct Case {
        int updown;
        std::string text;
        bool up;
        std::string want;
    } cases[] = {
        {1, "1", true, "1.01"},    {2, "0", false, "0"},   {3, "0,005", false, "0"}, {4, "1,5", true, "1.51"},
        {5, "1000", true, "1000"}, {6, "x", true, "1.01"}, {1, "x", true, "0.01"},   {7, "1", true, "1.1"},
        {7, "0.05", false, "0"},   {7, "2", false, "1.9"},
    };
    for (const Case& c : cases) {
        d.EditText(c.updown) = c.text;
        d.UpDownClick(c.updown, c.up);
        EXPECT_EQ(d.EditText(c.updown), c.want) << c.updown << " " << c.text;
    }
}

TEST_F(PrintFixture, TypedValuesAreReadAndLimited) {
    TPrintForm d(platform, Solid(10, 10, clWhite32));
    d.Edit1 = "1,5";
    d.Edit2 = "-3";   // never negative
    d.Edit3 = "junk"; // margin fallback 0
    d.Edit4 = "5000"; // at most 1000 cm
    d.Edit5 = "0";    // sizes from 0.01 cm
    d.Edit6 = "1e300";
    d.Edit7 = "junk"; // gamma fallback 1
    d.Position = 3;
    const TPrintSettings s = d.Settings();
    EXPECT_DOUBLE_EQ(s.Top, 1.5 / 2.54);
    EXPECT_DOUBLE_EQ(s.Left, 0);
    EXPECT_DOUBLE_EQ(s.Right, 0);
    EXPECT_DOUBLE_EQ(s.Bottom, 1000 / 2.54);
    EXPECT_DOUBLE_EQ(s.Width, 0.01 / 2.54);
    EXPECT_DOUBLE_EQ(s.Height, 1000 / 2.54);
    EXPECT_DOUBLE_EQ(s.Gamma, 1);
    EXPECT_EQ(s.Horz, THorzPlace::Right);
    EXPECT_EQ(s.Vert, TVertPlace::Top);
}

// OK prints one page with the printer's resolution and area, the gamma applied to a copy.
TEST_F(PrintFixture, OkPrintsTheLaidOutPage) {
    platform.PrinterArea = TExtent{4962, 7014};
    TPrintForm d(platform, Solid(1200, 800, 0xFF808080u));
    d.FormActivate();
    d.EditChange(7, "2");
    ASSERT_TRUE(d.Button1Click());
    ASSERT_EQ(platform.Printed.size(), 1u);
    EXPECT_EQ(platform.Printed[0].DeviceRect, (TRect{236, 2010, 236 + 4489, 2010 + 2993}));
    EXPECT_EQ(platform.Printed[0].Picture.Pixel(5, 5), 0xFFB5B5B5u); // 128 -> 181
    EXPECT_EQ(d.Picture.Pixel(5, 5), 0xFF808080u);                   // the dialog's picture unchanged
    EXPECT_EQ(platform.CountOf("EndPrintJob"), 1);
    EXPECT_FALSE(platform.PrintJobOpen);
}

TEST_F(PrintFixture, OkWithoutRoomPrintsNothing) {
    TPrintForm d(platform, Solid(100, 100, clBlack32));
    d.Edit2 = "15";
    d.Edit3 = "15"; // 30 cm of side margins on a 20 cm page
    platform.MessageAnswers.push_back(TMsgAnswer::Ok);
    EXPECT_FALSE(d.Button1Click());
    EXPECT_EQ(platform.TextsOf("MessageBox"),
              std::vector<std::string>{"The margins leave no room for the picture on the page."});
    EXPECT_EQ(platform.CountOf("BeginPrintJob"), 0);

    // Nowhere to print at all: an error, and still no job.
    platform.Target = TPrintTarget{};
    EXPECT_THROW(d.Button1Click(), Error);
    EXPECT_EQ(platform.CountOf("BeginPrintJob"), 0);
}

// Printer 600 dpi, 4800 x 6600 pixels; a 53 x 100 box gives z = 0.01: a 48 x 66 page at 6 dpi.
TEST_F(PrintFixture, PreviewFollowsTheSettings) {
    TPrintForm d(platform, Solid(1200, 800, 0xFFFF0000u));
    int shown = 0;
    d.OnPreview = [&] { ++shown; };
    d.PreviewBoxResize(53, 100);
    d.FormActivate();
    ASSERT_EQ(d.PreviewPage.Width(), 48);
    ASSERT_EQ(d.PreviewPage.Height(), 66);
    EXPECT_GE(shown, 2);
    // Fitted: pixels (2, 18) to (45, 46); the margin line runs at 2 pixels from each edge.
    EXPECT_EQ(d.PreviewPage.Pixel(20, 30), 0xFFFF0000u);
    EXPECT_EQ(d.PreviewPage.Pixel(20, 10), clWhite32);
    EXPECT_EQ(d.PreviewPage.Pixel(10, 2), 0xFF000000u); // dashed, inverted white
    EXPECT_EQ(d.PreviewPage.Pixel(20, 2), clWhite32);   // a gap of the dash

    d.SpeedButtonClick(1); // top left
    EXPECT_EQ(d.PreviewPage.Pixel(20, 10), 0xFFFF0000u);
    EXPECT_EQ(d.PreviewPage.Pixel(20, 40), clWhite32);

    d.EditChange(7, "2"); // the preview shows the gamma too: red stays 255, green and blue 0
    EXPECT_EQ(d.PreviewPage.Pixel(20, 10), 0xFFFF0000u);

    // Margins that leave no room: the page without the picture.
    d.EditChange(1, "40");
    ASSERT_FALSE(d.PreviewPage.Empty());
    for (int y = 3; y < 63; y += 7)
        for (int x = 3; x < 45; x += 5)
            ASSERT_EQ(d.PreviewPage.Pixel(x, y) & 0xFFFFFFu, 0xFFFFFFu) << x << "," << y;
}

TEST_F(PrintFixture, PreviewWithoutPrintableAreaShowsNothing) {
    platform.PrinterArea = TExtent{0, 0};
    TPrintForm d(platform, Solid(10, 10, clBlack32));
    d.PreviewBoxResize(200, 300);
    d.FormActivate();
    EXPECT_TRUE(d.PreviewPage.Empty());
}

// ---- The command --------------------------------------------------------------------------------

TEST_F(PrintFixture, PrintItemFollowsThePicture) {
    f->MenuOpened("Файл");
    EXPECT_FALSE(f->ItemEnabled("Файл", "Печать"));
    Load(Solid(4, 4, clBlack32));
    EXPECT_TRUE(f->ItemEnabled("Файл", "Печать")); // a view change, no menu opened
    f->MenuOpened("Файл");
    EXPECT_TRUE(f->ItemEnabled("Файл", "Печать"));
    EXPECT_EQ(f->FindItem("Файл", "Печать")->Shortcut, "Ctrl+P");
}

// The composed picture (layers included, alpha ignored) goes to the dialog in memory; no file is
// written to the working folder.
TEST_F(PrintFixture, PrintShowsTheComposedPicture) {
    platform.WorkingDir = (dir / "work").string() + "/";
    std::filesystem::create_directories(dir / "work");
    TBitmap32 base = Solid(20, 10, 0x40102030u);
    Load(base);
    auto& layer = f->Doc.Layers().Add<TBitmapLayer>();
    layer.Bitmap.Assign(Solid(5, 5, 0xFF00FF00u));
    layer.SetLocation(TFloatRect{0, 0, 5, 5});
    layer.SetScaled(true);
    f->Doc.Select(&layer);

    TBitmap32 shown;
    platform.ModalScripts.push_back([&](TDialogModel& m) {
        auto* d = dynamic_cast<TPrintForm*>(&m);
        EXPECT_NE(d, nullptr);
        if (d) shown.Assign(d->Picture);
        return TModalResult::Cancel;
    });
    f->HandleShortcut("Ctrl+P");
    ASSERT_EQ(shown.Width(), 20);
    EXPECT_EQ(shown.Pixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(shown.Pixel(10, 5) >> 24, 0xFFu);
    EXPECT_EQ(f->Doc.Selection(), nullptr);
    EXPECT_TRUE(f->Doc.Composite.Empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir / "work"));
    EXPECT_EQ(platform.CountOf("BeginPrintJob"), 0); // cancelled
}

TEST_F(PrintFixture, NoPrinterOffersAPdfFile) {
    Load(Solid(4, 4, clBlack32));
    platform.Target = TPrintTarget{};
    // Declined: no dialog.
    platform.MessageAnswers.push_back(TMsgAnswer::Cancel);
    commands->PrintClick();
    EXPECT_EQ(platform.CountOf("ShowModal"), 0);

    // Accepted: the file named (".pdf" added) becomes the target, then the dialog shows.
    platform.MessageAnswers.push_back(TMsgAnswer::Ok);
    platform.SaveAnswers.push_back(TFileDialogResult{(dir / "page").string(), 1});
    platform.ModalScripts.push_back([](TDialogModel&) { return TModalResult::Cancel; });
    commands->PrintClick();
    EXPECT_EQ(platform.TextsOf("SetPdfTarget"), std::vector<std::string>{(dir / "page.pdf").string()});
    EXPECT_EQ(platform.CountOf("ShowModal"), 1);
    ASSERT_EQ(platform.SaveOptions.size(), 1u);
    EXPECT_EQ(platform.SaveOptions[0].Filter, "Документ PDF (*.pdf)|*.pdf");
}

} // namespace
} // namespace kv
