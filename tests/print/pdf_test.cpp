// PDF pages read back with poppler's tools: the picture sits where the layout put it, at its size.
#include "print/layout.h"
#include "print/pdf/pdf_page.h"

#include "core/error.h"
#include "tests/support/pdf_probe.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::PdfImageSizes;
using testing::PdfInkBox;
using testing::ReadPdfInfo;

struct PdfTest : ::testing::Test {
    fs::path dir =
        fs::temp_directory_path() / ("kv_pdf_" + std::to_string(getpid()) + "_" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TBitmap32 Dark(int w, int h) {
    TBitmap32 b(w, h);
    b.Clear(0xFF203040u);
    return b;
}

// The device rectangle in pixels at `dpi` of a rendering (the layout is at 600 dpi).
TRect Scaled(const TRect& r, int dpi) {
    auto s = [dpi](int v) { return int(std::lround(v * double(dpi) / 600)); };
    return TRect{s(r.Left), s(r.Top), s(r.Right), s(r.Bottom)};
}

void ExpectNear(const TRect& got, const TRect& want, int tolerance) {
    EXPECT_NEAR(got.Left, want.Left, tolerance);
    EXPECT_NEAR(got.Top, want.Top, tolerance);
    EXPECT_NEAR(got.Right, want.Right, tolerance);
    EXPECT_NEAR(got.Bottom, want.Bottom, tolerance);
}

TEST_F(PdfTest, PagesHoldThePictureWhereTheLayoutPutIt) {
    const pdf::TPdfPage page; // A4 portrait, 600 dpi
    const std::string file = (dir / "out.pdf").string();
    pdf::TPdfWriter writer(file, page);
    ASSERT_EQ(writer.Area().Width, pdf::PageArea(page).Width);
    const TPrintDevice device{writer.Resolution(), writer.Area()};

    TPrintSettings fit; // defaults: 1 cm margins, centred, fitted
    const TPageLayout a = LayoutPage(fit, device, {1200, 800}, {96, 96});
    TPrintSettings corner;
    corner.Size = TPrintSizeMode::Specified;
    corner.Width = 10 / 2.54;
    corner.Height = 5 / 2.54;
    corner.Horz = THorzPlace::Right;
    corner.Vert = TVertPlace::Bottom;
    const TPageLayout b = LayoutPage(corner, device, {300, 200}, {96, 96});
    writer.AddPage(Dark(1200, 800), a.Pixels);
    writer.AddPage(Dark(300, 200), b.Pixels);
    EXPECT_FALSE(fs::exists(file)); // under a temporary name until finished
    writer.Finish();

    const testing::PdfInfo info = ReadPdfInfo(file);
    ASSERT_EQ(info.Pages, 2) << "is poppler-utils installed?";
    EXPECT_NEAR(info.WidthPt, 595.3, 0.5);
    EXPECT_NEAR(info.HeightPt, 841.9, 0.5);
    const auto sizes = PdfImageSizes(file);
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], (TPoint{1200, 800}));
    EXPECT_EQ(sizes[1], (TPoint{300, 200}));

    // Rendered at 144 dpi (2 pixels per point): the ink lies on the laid-out rectangle.
    ExpectNear(PdfInkBox(file, 1, 144), Scaled(a.Pixels, 144), 1);
    const TRect box = PdfInkBox(file, 2, 144);
    ExpectNear(box, Scaled(b.Pixels, 144), 1);
    // 10 x 5 cm in points, the right and bottom margins 1 cm.
    EXPECT_NEAR(box.Width() / 2.0, 10 / 2.54 * 72, 1);
    EXPECT_NEAR(box.Height() / 2.0, 5 / 2.54 * 72, 1);
    EXPECT_NEAR(info.WidthPt - box.Right / 2.0, 72 / 2.54, 1);
}

TEST_F(PdfTest, AbortLeavesNoFileAndBadPagesAreRefused) {
    const std::string file = (dir / "gone.pdf").string();
    {
        pdf::TPdfWriter writer(file, pdf::TPdfPage{});
        writer.AddPage(Dark(10, 10), TRect{0, 0, 100, 100});
        writer.Abort();
    }
    EXPECT_TRUE(fs::is_empty(dir));
    pdf::TPdfPage odd;
    odd.Paper = "Napkin";
    EXPECT_THROW(pdf::TPdfWriter((dir / "x.pdf").string(), odd), Error);
    EXPECT_THROW(pdf::TPdfWriter((dir / "missing" / "x.pdf").string(), pdf::TPdfPage{}), Error);
    EXPECT_TRUE(pdf::KnownPaper("letter"));
    EXPECT_EQ(pdf::PaperName("a5"), "A5");
    pdf::TPdfPage landscape;
    landscape.Landscape = true;
    landscape.Dpi = 100;
    const TExtent area = pdf::PageArea(landscape);
    EXPECT_NEAR(area.Width, 1169, 1); // 11.69 inches across
    EXPECT_NEAR(area.Height, 827, 1);
}

} // namespace
} // namespace kv
