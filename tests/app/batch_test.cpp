// korvalis-batch on one picture: resizing, the formats, quality, threads, the command-line
// mistakes, failures and projects.
#include "tests/app/batch_fixture.h"

#include "document/document.h"
#include "document/project.h"

using namespace kv;
using namespace kv::batchtest;

namespace {

// What the image-size command produces: the filter set on the picture, then a dmOpaque stretch into
// a fresh W x H picture.
TBitmap32 ExpectedResize(TBitmap32 src, int w, int h, TStretchFilter f) {
    // The destination starts as a fresh W x H bitmap, so every one of its pixels comes from the
    // stretch below rather than from earlier contents.
    TBitmap32 dst(w, h);
    src.SetStretchFilter(f);
    src.SetDrawMode(dmOpaque);
    // Drawing into the destination's own bounds stretches the whole source over all W x H pixels
    // with the filter set above.
    src.DrawTo(dst, dst.BoundsRect());
    return dst;
}

} // namespace

// "Размер изображения": the resampling items nearest, linear2 and spline; linear2 by default.
TEST_F(BatchTest, ResizeUsesTheNamedFilterAndDefaultsToLinear2) {
    // Neither target size is a whole multiple of 23 x 17 (9/23 shrinks, 50/23 enlarges), so both
    // are non-integer scales.
    const TBitmap32 src = MakePicture(23, 17);
    src.SaveToFile(Path("in.bmp"));
    struct Case {
        std::string suffix;
        TStretchFilter filter;
    };
    // The last case has no suffix and expects sfLinear2, which tests the default. Results are
    // pushed in case order, so indexes 0, 1 and 2 hold nearest, linear2 and spline at 9 x 7.
    const Case cases[] = {
        {":nearest", sfNearest}, {":linear2", sfLinear2}, {":spline", sfSpline}, {"", sfLinear2}};
    std::vector<TBitmap32> results;
    // One shrinking and one enlarging size; four cases each give eight runs, all written to the
    // same out.bmp with --overwrite.
    for (const auto& [w, h] : {std::pair{9, 7}, std::pair{50, 31}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + c.suffix);
            RunResult r = Run({"--resize", std::to_string(w) + "x" + std::to_string(h) + c.suffix, "--bmp32",
                               "--overwrite", "-o", Path("out.bmp"), Path("in.bmp")});
            // A failed run ends the whole test here, so the comparison loop below never indexes a
            // short results vector.
            ASSERT_EQ(r.status, 0) << r.err;
            TBitmap32 out;
            out.LoadFromFile(Path("out.bmp"));
            EXPECT_TRUE(SamePixels(out, ExpectedResize(src, w, h, c.filter)));
            results.push_back(out);
        }
    }
    // The three filters really differ on this picture, so the comparison above tells them apart.
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            EXPECT_FALSE(SamePixels(results[i], results[j])) << i << " vs " << j;
}

TEST_F(BatchTest, NearestDoublingRepeatsEachPixel) {
    // 5 x 4 to 10 x 8 is an exact factor of 2 in both directions.
    const TBitmap32 src = MakePicture(5, 4);
    src.SaveToFile(Path("in.bmp"));
    // The --resize=VALUE form is used here, where other tests pass the value as a separate
    // argument.
    RunResult r = Run({"--resize=10x8:nearest", "--bmp32", "-o", Path("out.bmp"), Path("in.bmp")});
    ASSERT_EQ(r.status, 0) << r.err;
    TBitmap32 out;
    out.LoadFromFile(Path("out.bmp"));
    ASSERT_EQ(out.Width(), 10);
    ASSERT_EQ(out.Height(), 8);
    // Output pixel (x, y) maps to source (x/2, y/2) by integer division; for example (7, 3) maps
    // to (3, 1), so each source pixel fills a 2 x 2 block.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(out.Pixel(x, y), src.Pixel(x / 2, y / 2)) << x << "," << y;
}

TEST_F(BatchTest, StepsRunInCommandLineOrder) {
    const TBitmap32 src = MakePicture(20, 14);
    src.SaveToFile(Path("in.bmp"));
    // In the other order the output would be 7 x 5, not 16 x 16, so both the size and the pixels
    // check the order.
    RunResult r = Run({"--resize", "7x5:spline", "--resize", "16x16:nearest", "--bmp32", "-o",
                       Path("out.bmp"), Path("in.bmp")});
    ASSERT_EQ(r.status, 0) << r.err;
    TBitmap32 out;
    out.LoadFromFile(Path("out.bmp"));
    // The inner call is the first step on the command line.
    EXPECT_TRUE(SamePixels(out, ExpectedResize(ExpectedResize(src, 7, 5, sfSpline), 16, 16, sfNearest)));
}

TEST_F(BatchTest, Bmp32KeepsAlphaAndWritesTheBitmapStream) {
    const TBitmap32 src = MakePicture(13, 9);
    src.SaveToFile(Path("in.bmp"));
    // --bmp32 wins over the output's extension.
    RunResult r = Run({"--bmp32", "-o", Path("copy.png"), Path("in.bmp")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The file's bytes equal the 32-bit bitmap encoder's output even though the name ends in .png.
    codecs::Bytes bytes = codecs::ReadWholeFile(Path("copy.png"));
    EXPECT_EQ(bytes, codecs::EncodeBMP32(src));
    // src is compared without Opaque, so the alpha channel must survive the round trip.
    EXPECT_TRUE(SamePixels(codecs::DecodeBMP(bytes.data(), bytes.size(), "copy.png"), src));
}

TEST_F(BatchTest, WritesEachFormatByItsExtension) {
    TBitmap32 src = MakePicture(12, 10);
    src.SaveToFile(Path("in.bmp"));
    // Per the lossless field's rule, lossless outputs decode to the picture's colours with alpha
    // 255, so they are compared with this opaque copy.
    const TBitmap32 opaque = Opaque(src);
    struct Case {
        std::string name;
        bool lossless; // decodes back to the picture's colours with alpha 255
        std::string magic;
    };
    // The mixed-case names check that the extension is matched without regard to case.
    const Case cases[] = {
        {"o.bmp", true, "BM"},
        {"o.BMP", true, "BM"},
        {"o.png", true, "\x89PNG"},
        {"o.PnG", true, "\x89PNG"},
        {"o.jpg", false, "\xFF\xD8\xFF"},
        {"o.JPEG", false, "\xFF\xD8\xFF"},
        {"o.Jpe", false, "\xFF\xD8\xFF"},
        {"o.gif", false, "GIF8"},
        {"o.tif", false, "II*"},
        {"o.TIFF", false, "II*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = Run({"-o", Path(c.name), Path("in.bmp")});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string bytes = ReadText(Path(c.name));
        // A TIFF starting with the other byte-order mark is also accepted. rfind(x, 0) == 0 is a
        // starts-with test.
        bool tiffBigEndian = c.magic == "II*" && bytes.rfind(std::string("MM\0*", 4), 0) == 0;
        EXPECT_TRUE(bytes.rfind(c.magic, 0) == 0 || tiffBigEndian) << "wrong file type";
        if (c.magic == "II*") continue; // the loader does not read TIFF
        TBitmap32 back = codecs::LoadPicture(Path(c.name));
        ASSERT_EQ(back.Width(), 12);
        ASSERT_EQ(back.Height(), 10);
        if (c.lossless) {
            EXPECT_TRUE(SamePixels(back, opaque));
        } else {
            // JPEG and a quantised GIF stay close to the picture.
            long long diff = 0;
            // diff sums the absolute differences of the three low bytes of each pixel (shifts 0, 8
            // and 16), leaving the top byte out.
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 12; ++x)
                    for (int sh = 0; sh < 24; sh += 8)
                        diff += std::abs(int((back.Pixel(x, y) >> sh) & 255) -
                                         int((opaque.Pixel(x, y) >> sh) & 255));
            // There are 12*10*3 = 360 samples, and integer division rounds the mean down. A diff
            // of 4319 gives 11 and passes; 4320 gives 12 and fails.
            EXPECT_LT(diff / (12 * 10 * 3), 12);
        }
    }
}

TEST_F(BatchTest, QualityControlsJpegSize) {
    TBitmap32 src = MakePicture(64, 48);
    src.SaveToFile(Path("in.bmp"));
    // 100 is the top of the accepted 1..100 range (the mistakes test rejects 0 and 101). Both the
    // separate and the = forms of the option are used.
    ASSERT_EQ(Run({"--quality", "100", "-o", Path("hi.jpg"), Path("in.bmp")}).status, 0);
    ASSERT_EQ(Run({"--quality=5", "-o", Path("lo.jpg"), Path("in.bmp")}).status, 0);
    ASSERT_EQ(Run({"-o", Path("default.jpg"), Path("in.bmp")}).status, 0);
    auto hi = fs::file_size(Path("hi.jpg")), lo = fs::file_size(Path("lo.jpg")),
         def = fs::file_size(Path("default.jpg"));
    // Only the ordering of the three sizes is checked, so the default quality must lie strictly
    // between 5 and 100 in effect.
    EXPECT_LT(lo, def);
    EXPECT_LT(def, hi);
}

TEST_F(BatchTest, ThreadLimitGivesTheSameBits) {
    MakePicture(300, 200).SaveToFile(Path("in.bmp"));
    for (const char* f : {"linear2", "spline", "nearest"}) {
        SCOPED_TRACE(f);
        std::string size = std::string("1100x700:") + f;
        // The second Run argument sets the environment. Only KV_THREADS differs between the two
        // runs.
        ASSERT_EQ(Run({"--resize", size, "--bmp32", "--overwrite", "-o", Path("one.bmp"), Path("in.bmp")},
                      "KV_THREADS=1")
                      .status,
                  0);
        ASSERT_EQ(Run({"--resize", size, "--bmp32", "--overwrite", "-o", Path("many.bmp"), Path("in.bmp")},
                      "KV_THREADS=4")
                      .status,
                  0);
        // Byte-equal files show that the work split over four threads gives the same bits as one
        // thread, for each filter.
        EXPECT_TRUE(codecs::ReadWholeFile(Path("one.bmp")) == codecs::ReadWholeFile(Path("many.bmp")));
    }
}

TEST_F(BatchTest, HelpPrintsUsage) {
    RunResult r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    // The usage text goes to standard output, and standard error stays empty, unlike the mistakes
    // below.
    EXPECT_NE(r.out.find("Usage: korvalis-batch"), std::string::npos);
    EXPECT_EQ(r.err, "");
}

TEST_F(BatchTest, CommandLineMistakesExitWithUsage) {
    MakePicture(4, 4).SaveToFile(Path("in.bmp"));
    const std::string in = Path("in.bmp"), out = Path("out.bmp");
    struct Case {
        std::vector<std::string> args;
        std::string message;
        // Empty by default; only the last case sets an environment, a KV_THREADS value that is not
        // a number.
        std::string env = "";
    };
    const Case cases[] = {
        {{}, "no INPUT given"},
        {{"-o"}, "-o needs a value"},
        {{"-o", out, "-o", out, in}, "only one output"},
        {{"--resize", "12", "-o", out, in}, "--resize expects WxH"},
        {{"--resize", "axb", "-o", out, in}, "--resize expects WxH"},
        {{"--resize", "10x", "-o", out, in}, "--resize expects WxH"},
        {{"--resize", "-3x4", "-o", out, in}, "--resize expects WxH"},
        {{"--resize", "10x10:cubic", "-o", out, in}, "unknown resize filter \"cubic\""},
        {{"--resize", "10x10:linear", "-o", out, in}, "unknown resize filter \"linear\""},
        {{"--resize", "0x0", "-o", out, in}, "1..10000"},
        {{"--resize", "5x0", "-o", out, in}, "1..10000"},
        {{"--resize", "10001x2", "-o", out, in}, "1..10000"},
        {{"--resize"}, "--resize needs a value"},
        {{"--quality", "0", "-o", out, in}, "--quality expects"},
        {{"--quality", "101", "-o", out, in}, "--quality expects"},
        {{"--jobs", "0", "-o", out, in}, "--jobs expects"},
        {{"--format", "webp", "-o", out, in}, "--format expects"},
        {{"--format", "png", "-o", out, in}, "does not match the output name"},
        {{"--name", "{stem}_{size}", "-o", Path("o/"), in}, "unknown placeholder {size}"},
        {{"--name", "sub/{stem}", "-o", Path("o/"), in}, "not a path"},
        {{"--name", "x", "-o", out, in}, "--name needs an output folder"},
        {{"-o", Path("out.xyz"), in}, "unknown picture file extension (.xyz)"},
        {{"-o", Path("out"), in}, "the name has no extension"},
        {{"--overwrite=yes", in}, "--overwrite takes no value"},
        {{"--frobnicate", "-o", out, in}, "unknown option \"--frobnicate\""},
        {{"--preset", "999", "-o", out, in}, "holds 20 presets (0..19)"},
        // The option is named once, right after the program's name.
        {{"--frame", "Thicka=99", "-o", out, in},
         "korvalis-batch: --frame: Thicka expects a whole number 1..35, got \"99\"\n"},
        {{"--frame", "Colour=FF0000", "-o", out, in},
         "korvalis-batch: --frame: unknown parameter \"Colour\"\n"},
        {{"--effect", "sparkle", "-o", out, in}, "unknown effect \"sparkle\""},
        {{"--effect", "wave", "--param", "TWaves.Value=999", "-o", out, in}, "TWaves.Value"},
        {{"--effect", "wave", "--param", "TWaves.Speed=1", "-o", out, in}, "TWaves.Speed"},
        {{"--param", "TWaves.Value=3", "-o", out, in}, "must follow an --effect"},
        {{"--noise", "pink", "-o", out, in}, "--noise expects color or mona"},
        {{"--rotate", "45", "-o", out, in}, "--rotate expects 90, -90 or 180"},
        {{"--flip", "d", "-o", out, in}, "--flip expects h or v"},
        {{"--balance", "1,2", "-o", out, in}, "--balance expects SR,SG,SB"},
        {{"--balance", "60,0,0", "-o", out, in}, "-50..50"},
        {{"--balance", "1,2,3:slow", "-o", out, in}, "speed or quality"},
        {{"--brightness", "300", "-o", out, in}, "-200..200"},
        {{"--tint", "GG0000", "-o", out, in}, "--tint expects a colour RRGGBB"},
        {{"--sharpen", "1", "-o", out, in}, "--sharpen expects a whole number 2..5"},
        {{"--blur", "0", "-o", out, in}, "--blur expects a whole number 1..100"},
        {{"--blur", "3:soft", "-o", out, in}, "--blur expects N[:defocus]"},
        {{"-o", out, in}, "KV_THREADS must be", "KV_THREADS=zero"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        RunResult r = Run(c.args, c.env);
        // Status 2 marks a command-line mistake, as opposed to status 1 for a file that fails in
        // FailuresReportTheErrorText.
        EXPECT_EQ(r.status, 2);
        // Every message starts with the program name and a colon (a starts-with test at offset 0).
        EXPECT_EQ(r.err.rfind("korvalis-batch: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos);
        // Neither the output nor the o/ folder may exist, so each mistake is reported before
        // anything is written.
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(Path("o")));
    }
}

// A file that fails is reported with its error text in the summary, and the exit status says so.
TEST_F(BatchTest, FailuresReportTheErrorText) {
    MakePicture(4, 4).SaveToFile(Path("in.bmp"));
    WriteText(Path("broken.bmp"), std::string("BM\x10\x00", 4)); // a truncated header
    WriteText(Path("notes.txt"), "hello");
    struct Case {
        std::vector<std::string> args;
        std::string mentions; // the message names this
    };
    const Case cases[] = {
        {{"-o", Path("out.bmp"), Path("missing.bmp")}, "missing.bmp: файл или папка не найдены"},
        {{"-o", Path("out.bmp"), Path("broken.bmp")}, "broken.bmp"},
        {{"-o", Path("out.bmp"), Path("notes.txt")}, "Unknown picture file extension (.txt)"},
        {{"-o", Path("no/such/folder/out.bmp"), Path("in.bmp")}, "out.bmp"},
        // A message box of the editor becomes the file's error.
        {{"--frame", "Fill=Textura", "-o", Path("out.bmp"), Path("in.bmp")},
         "Пожалуйста, выберите текстуру."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mentions);
        RunResult r = Run(c.args);
        // Status 1 means a file failed while the command line was sound, which is why no --help
        // hint may appear.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("0 обработано, 1 с ошибками"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("--help"), std::string::npos);
        // Every case targets out.bmp, directly or under a folder that does not exist, and none of
        // them may leave it.
        EXPECT_FALSE(fs::exists(Path("out.bmp")));
    }
    // No temporary file is left behind, and the missing folder of a single output was not made.
    EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"broken.bmp", "in.bmp", "notes.txt"}));
}

TEST_F(BatchTest, ProjectsRoundTripFromTheShell) {
    // A project with one half-transparent layer over the base picture.
    TDocument doc;
    // The base is made opaque, so any transparency in the composite comes from the layer.
    doc.Base().Assign(Opaque(MakePicture(10, 8)));
    TBitmapLayer& layer = doc.Layers().Add<TBitmapLayer>();
    layer.Bitmap.Assign(MakePicture(4, 4));
    layer.Bitmap.SetDrawMode(dmBlend);
    // A master alpha of 150 out of 255 lets the base show through the blended layer.
    layer.Bitmap.SetMasterAlpha(150);
    layer.SetLocation({2, 1, 6, 5});
    layer.SetScaled(true);
    WriteProject(doc, Path("in.qrv"));

    // Project to project keeps every byte.
    RunResult r = Run({"-o", Path("copy.QRV"), Path("in.qrv")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The upper-case .QRV name is still treated as a project, and with no steps the bytes match
    // the input exactly.
    EXPECT_EQ(ReadText(Path("copy.QRV")), ReadText(Path("in.qrv")));

    // Project to picture writes the composite.
    r = Run({"-o", Path("flat.png"), Path("in.qrv")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Compose fills the test's own document's Composite, which is the expected picture. The PNG
    // decodes opaque, as WritesEachFormatByItsExtension shows, hence Opaque.
    doc.Compose();
    EXPECT_TRUE(SamePixels(codecs::LoadPicture(Path("flat.png")), Opaque(doc.Composite)));

    // A picture becomes a project of its base picture alone, and comes back unchanged.
    MakePicture(5, 3).SaveToFile(Path("pic.bmp"));
    r = Run({"--resize", "6x4:nearest", "-o", Path("pic.qrv"), Path("pic.bmp")});
    ASSERT_EQ(r.status, 0) << r.err;
    const codecs::Bytes bytes = codecs::ReadWholeFile(Path("pic.qrv"));
    TProjectContent back = DecodeProject(bytes.data(), bytes.size(), "pic.qrv");
    // The picture becomes a project with no layers, only the resized base.
    EXPECT_TRUE(back.Layers.empty());
    EXPECT_TRUE(SamePixels(back.Base, ExpectedResize(MakePicture(5, 3), 6, 4, sfNearest)));

    // With steps a project is its composite: the layers are burnt in before the steps, so nothing of
    // them is lost, and the result is the same as the steps on the composite as a picture.
    doc.Composite.SaveToFile(Path("composite.bmp")); // the 32-bit stream keeps the composite's alpha
    for (const char* format : {"qrv", "bmp"}) {
        SCOPED_TRACE(format);
        const std::string x = Path(std::string("x.") + format), y = Path(std::string("y.") + format);
        // For bmp output, --bmp32 keeps alpha so the two files can be compared byte for byte. For
        // qrv, this variable holds --overwrite instead.
        const std::string bmp32 = format == std::string("bmp") ? "--bmp32" : "--overwrite";
        r = Run({"--resize", "60x48:nearest", "--preset", "0", bmp32, "-o", x, Path("in.qrv")});
        ASSERT_EQ(r.status, 0) << r.err;
        r = Run({"--resize", "60x48:nearest", "--preset", "0", bmp32, "-o", y, Path("composite.bmp")});
        ASSERT_EQ(r.status, 0) << r.err;
        // The project run (x) and the composite-as-picture run (y) must give byte-identical files
        // in both formats.
        EXPECT_TRUE(ReadText(x) == ReadText(y));
    }
    // A damaged project fails with its error.
    {
        std::ofstream f(Path("bad.qrv"), std::ios::binary);
        f << "not a project";
    }
    r = Run({"-o", Path("z.bmp"), Path("bad.qrv")});
    EXPECT_EQ(r.status, 1);
    // The damaged project fails with status 1, and its decoder's message reaches standard error.
    EXPECT_NE(r.err.find("Bitmap image is not valid"), std::string::npos) << r.err;
}

// A frame that would pass the size limit is refused from the JPEG header before the picture is
// decoded: this file states 20000 x 2000 but ends after its frame header, so decoding it fails.
TEST_F(BatchTest, OversizedFrameIsRefusedFromTheHeader) {
    codecs::Bytes jpeg = codecs::EncodeJPEG(MakePicture(16, 16), 90);
    // The scan starts at offset 2, past the start marker, and moves one segment at a time. Each
    // segment's big-endian 16-bit length follows its 2-byte marker and counts itself but not the
    // marker, so the next segment begins at sof + 2 + length.
    std::size_t sof = 2;
    while (!(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0))
        sof += 2 + (std::size_t(jpeg[sof + 2]) << 8 | jpeg[sof + 3]);
    // In this frame header, precision sits at sof+4, then height at sof+5..6 and width at
    // sof+7..8, both big-endian. For example, 2000 becomes the bytes 0x07 and 0xD0.
    jpeg[sof + 5] = 2000 >> 8, jpeg[sof + 6] = 2000 & 255;   // height
    jpeg[sof + 7] = 20000 >> 8, jpeg[sof + 8] = 20000 & 255; // width
    // The stream is cut right after the frame header segment, so the stated size can be read but
    // no image data follows.
    jpeg.resize(sof + 2 + (std::size_t(jpeg[sof + 2]) << 8 | jpeg[sof + 3]));
    codecs::WriteWholeFile(Path("wide.jpg"), jpeg.data(), jpeg.size());

    // 35 is the top of the Thicka range (the mistakes test rejects 99). With a frame, the size is
    // refused from the header dimensions.
    RunResult framed = Run({"--frame", "Thicka=35", "-o", Path("out.jpg"), Path("wide.jpg")});
    EXPECT_EQ(framed.status, 1);
    EXPECT_NE(framed.err.find("Рамка слишком велика"), std::string::npos) << framed.err;
    // Without a frame the same file reaches the decoder, which rejects it.
    RunResult plain = Run({"-o", Path("out.jpg"), Path("wide.jpg")});
    EXPECT_EQ(plain.status, 1);
    // This run fails for another reason, so the frame message must be absent.
    EXPECT_EQ(plain.err.find("Рамка слишком велика"), std::string::npos) << plain.err;
    // Neither run may leave out.jpg behind.
    EXPECT_FALSE(fs::exists(Path("out.jpg")));
}
