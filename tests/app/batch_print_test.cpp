// korvalis-batch --print-pdf: one page per input, in input order, read back with poppler's tools.
#include "tests/app/batch_fixture.h"
#include "tests/support/pdf_probe.h"

namespace kv::batchtest {
namespace {

using kv::testing::PdfImageSizes;
using kv::testing::PdfInkBox;
using kv::testing::ReadPdfInfo;

// Points per centimetre, about 28.35. PDF sizes are read back in points (72 per inch), while the
// print settings are given in centimetres.
constexpr double kPtPerCm = 72 / 2.54;

TEST_F(BatchTest, PrintPdfLaysOutAFolderInOrder) {
    fs::create_directories(dir / "photos");
    codecs::SavePNG(MakePhoto(40, 30, 1), Path("photos/a.png"));
    codecs::SavePNG(MakePhoto(50, 20, 2), Path("photos/b.png"));
    codecs::SaveBMP24(MakePhoto(30, 60, 3), Path("photos/c.bmp"));
    const std::string pdf = Path("album.pdf");
    // Two jobs run at once, yet the pages must still come out in the folder's order a, b, c. The
    // settings follow the output path after a colon and are separated by commas.
    const RunResult r =
        Run({"--jobs", "2", "--print-pdf",
             pdf + ":Size=specified,Width=10,Height=5,Pos=BR,Paper=a5,Top=2,Right=1,5", Path("photos")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The inputs are only read: nothing is added to or renamed in the photo folder.
    EXPECT_EQ(FolderNames(dir / "photos"), (std::vector<std::string>{"a.png", "b.png", "c.bmp"}));

    const auto info = ReadPdfInfo(pdf);
    ASSERT_EQ(info.Pages, 3) << "is poppler-utils installed?";
    // 14.8 cm × 28.35 ≈ 419.5 pt; the height is 21 cm ≈ 595.3 pt.
    EXPECT_NEAR(info.WidthPt, 419.5, 0.6); // A5
    EXPECT_NEAR(info.HeightPt, 595.3, 0.6);
    // Each picture is embedded at its own pixel size, in page order, even though all three are
    // printed at the same size.
    EXPECT_EQ(PdfImageSizes(pdf), (std::vector<TPoint>{{40, 30}, {50, 20}, {30, 60}}));
    for (int page = 1; page <= 3; ++page) {
        // Rendering at 144 dpi gives 2 pixels per point, so every ink measurement is halved to get
        // points.
        const TRect box = PdfInkBox(pdf, page, 144); // 2 pixels per point
        // With Size=specified each picture is drawn at exactly 10 × 5 cm (283.5 × 141.7 pt),
        // whatever its own proportions: 40×30, 50×20 and 30×60 all give the same box.
        EXPECT_NEAR(box.Width() / 2.0, 10 * kPtPerCm, 1) << page;
        EXPECT_NEAR(box.Height() / 2.0, 5 * kPtPerCm, 1) << page;
        EXPECT_NEAR(info.WidthPt - box.Right / 2.0, 1.5 * kPtPerCm, 1) << page; // "1,5" read as 1.5
        // Pos=BR puts the box against the bottom and right margins. No Bottom is given, so the gap
        // measured here is 1 cm, the same margin the next test sees by default.
        EXPECT_NEAR(info.HeightPt - box.Bottom / 2.0, 1 * kPtPerCm, 1) << page;
    }
}

TEST_F(BatchTest, PrintPdfDefaultsFitTheCentreOfA4) {
    codecs::SavePNG(MakePhoto(120, 80, 1), Path("wide.png"));
    const std::string pdf = Path("one.pdf");
    ASSERT_EQ(Run({"--print-pdf", pdf, Path("wide.png")}).status, 0);
    const auto info = ReadPdfInfo(pdf);
    ASSERT_EQ(info.Pages, 1);
    // At 72 dpi one pixel is one point, so the box compares directly with the page size.
    const TRect box = PdfInkBox(pdf, 1, 72);
    // Fitted to the width between 1 cm margins, centred vertically.
    EXPECT_NEAR(box.Left, kPtPerCm, 1);
    EXPECT_NEAR(box.Right, info.WidthPt - kPtPerCm, 1);
    EXPECT_NEAR((box.Top + box.Bottom) / 2.0, info.HeightPt / 2, 1);
    // A4 is 21 × 29.7 cm. Inside 1 cm margins the 3:2 picture is limited by the 19 cm width
    // (≈538.6 pt), which gives a height of ≈359 pt, well under the 27.7 cm available. The
    // tolerance is wider because the height follows from the rounded width.
    EXPECT_NEAR(box.Height(), box.Width() * 80 / 120.0, 1.5);
}

TEST_F(BatchTest, PrintPdfKeepsGoodPagesAndExistingFiles) {
    codecs::SavePNG(MakePhoto(20, 20, 1), Path("good.png"));
    const std::string pdf = Path("out.pdf");
    // A missing input fails alone; the other's page is written.
    RunResult r = Run({"--print-pdf", pdf, Path("missing.png"), Path("good.png")});
    // Status 1 reports that an input failed. Usage errors, checked in the last test, give status 2
    // instead.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadPdfInfo(pdf).Pages, 1);

    // The file is there: kept without --overwrite, replaced with it.
    const std::string before = ReadText(pdf);
    // Paper=Letter would change the output, so any overwrite would show up.
    r = Run({"--print-pdf", pdf + ":Paper=Letter", Path("good.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--overwrite"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(pdf), before);
    ASSERT_EQ(Run({"--overwrite", "--print-pdf", pdf + ":Paper=Letter", Path("good.png")}).status, 0);
    // Letter is 8.5 in = 612 pt wide, so the A4 file from the first run has really been replaced.
    EXPECT_NEAR(ReadPdfInfo(pdf).WidthPt, 612, 0.5);

    // Margins that leave no room print nothing, and no file is made.
    const std::string none = Path("none.pdf");
    // Margins of 15 + 15 cm are more than the 21 cm width of the default A4 page.
    r = Run({"--print-pdf", none + ":Left=15,Right=15", Path("good.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no room"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(none));
    // Neither none.pdf nor any other file appears beside the two expected ones.
    EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"good.png", "out.pdf"}));
}

TEST_F(BatchTest, PrintPdfRejectsBadSettings) {
    codecs::SavePNG(MakePhoto(20, 20, 1), Path("p.png"));
    // Each case has one bad setting or option: an output name without .pdf, an unknown Pos, a
    // negative margin, a zero or non-numeric size, an unknown Size or Paper, a refused Dpi, an
    // unknown key, -o together with --print-pdf, and a second --print-pdf.
    const std::vector<std::vector<std::string>> cases = {
        {"--print-pdf", "p.png"},
        {"--print-pdf", "a.pdf:Pos=XX"},
        {"--print-pdf", "a.pdf:Top=-1"},
        {"--print-pdf", "a.pdf:Width=0"},
        {"--print-pdf", "a.pdf:Height=abc"},
        {"--print-pdf", "a.pdf:Size=huge"},
        {"--print-pdf", "a.pdf:Paper=Napkin"},
        {"--print-pdf", "a.pdf:Dpi=10"},
        {"--print-pdf", "a.pdf:Colour=1"},
        {"--print-pdf", "a.pdf", "-o", "out/"},
        {"--print-pdf", "a.pdf", "--print-pdf", "b.pdf"},
    };
    for (auto args : cases) {
        // A valid input is appended, so the setting is the only thing at fault.
        args.push_back(Path("p.png"));
        const RunResult r = Run(args);
        // Status 2 marks a usage error; args[1] names the case that failed.
        EXPECT_EQ(r.status, 2) << args[1] << ": " << r.err;
    }
    // Rejected runs leave nothing in the test folder beside the photo.
    EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"p.png"}));
}

} // namespace
} // namespace kv::batchtest
