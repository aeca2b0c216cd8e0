// The metafile renderer: drawings written with the writer come back where they were drawn, the
// corpus draws close to its references, and damaged or hostile files are refused cleanly.
#include "core/codecs/codecs.h"
#include "core/error.h"
#include "document/thumbview.h"
#include "metafile/metafile.h"
#include "metafile/writer.h"
#include "tests/support/image_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using namespace kv;
using namespace kv::metafile;
using kv::test::ErrorOf;
using kv::test::kCorpus;

namespace {

fs::path TempFile(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / "kv_metafile_tests";
    fs::create_directories(dir);
    return dir / name;
}

TBitmap32 Draw(const codecs::Bytes& bytes, int w, int h, const TLimits& limits = {}) {
    TBitmap32 b(w, h);
    b.Clear(0);
    Render(bytes, "test", w, h, b, limits);
    return b;
}

int ChannelDiff(TColor32 a, TColor32 b) {
    int d = 0;
    for (int s : {0, 8, 16, 24})
        d = std::max(d, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
    return d;
}

// A frame-like drawing: an orange frame around a window, a blue Bézier leaf on it, a green bead
// and nothing around the frame.
codecs::Bytes FrameDrawing(TFormat format, const std::string& name) {
    const fs::path p = TempFile(name);
    {
        TWriter w(format, p.string(), 200, 100);
        w.SetNullPen();
        w.SetBrush(0xFFFF8000u);
        w.SetWindingFill(false);
        w.PolyPolygon(
            {{{10, 10}, {190, 10}, {190, 90}, {10, 90}}, {{40, 30}, {160, 30}, {160, 70}, {40, 70}}});
        w.SetBrush(0xFF00FF00u);
        w.Ellipse(170, 14, 186, 28);
        w.SetPen(0xFF000000u, 1);
        w.SetBrush(0xFF0000FFu);
        w.BezierShape({{12, 80}, {14, 60}, {30, 60}, {34, 80}, {30, 88}, {16, 88}, {12, 80}});
        w.Finish();
    }
    return codecs::ReadWholeFile(p.string());
}

} // namespace

// Both formats keep their natural size and draw each shape where it was put, at any scale; the
// window and the surround stay unpainted.
TEST(MetafileRender, WrittenDrawingsComeBackInPlace) {
    for (TFormat format : {TFormat::Emf, TFormat::Wmf}) {
        const bool emf = format == TFormat::Emf;
        SCOPED_TRACE(emf ? "EMF" : "WMF");
        const codecs::Bytes bytes = FrameDrawing(format, emf ? "frame.emf" : "frame.wmf");
        const TMetafileInfo info = ReadInfo(bytes, "frame");
        EXPECT_EQ(info.Format, format);
        EXPECT_EQ(info.Width, 200);
        EXPECT_EQ(info.Height, 100);
        for (int scale : {1, 3}) {
            const TBitmap32 b = Draw(bytes, 200 * scale, 100 * scale);
            auto at = [&](int x, int y) { return b.Pixel(x * scale, y * scale); };
            EXPECT_EQ(at(25, 20), 0xFFFF8000u) << "frame";
            EXPECT_EQ(at(100, 50), 0u) << "window";
            EXPECT_EQ(at(3, 3), 0u) << "surround";
            EXPECT_EQ(at(195, 95), 0u) << "surround";
            EXPECT_EQ(at(178, 21), 0xFF00FF00u) << "bead";
            EXPECT_EQ(at(22, 78), 0xFF0000FFu) << "leaf";
            EXPECT_EQ(b.Pixel(0, 0), 0u);
        }
    }
}

// A gradient runs between its colours in the EMF's own fill and in the WMF's bands alike.
TEST(MetafileRender, GradientsRunBetweenTheirColours) {
    for (TFormat format : {TFormat::Emf, TFormat::Wmf}) {
        SCOPED_TRACE(format == TFormat::Emf ? "EMF" : "WMF");
        const fs::path p = TempFile(format == TFormat::Emf ? "grad.emf" : "grad.wmf");
        {
            TWriter w(format, p.string(), 100, 20);
            w.GradientRect(0, 0, 100, 20, 0xFFFF0000u, 0xFF0000FFu, false);
            w.Finish();
        }
        const TBitmap32 b = Draw(codecs::ReadWholeFile(p.string()), 100, 20);
        EXPECT_LE(ChannelDiff(b.Pixel(1, 10), 0xFFFF0000u), 12);
        EXPECT_LE(ChannelDiff(b.Pixel(98, 10), 0xFF0000FFu), 12);
        const TColor32 mid = b.Pixel(50, 10);
        EXPECT_NEAR(int((mid >> 16) & 255), 128, 16);
        EXPECT_NEAR(int(mid & 255), 128, 16);
    }
}

// Every corpus metafile draws close to its reference rendering (another renderer: anti-aliasing
// and text differ, so 8 x 8 blocks are compared by their mean colour).
TEST(MetafileRender, CorpusDrawsCloseToItsReferences) {
    int files = 0;
    double sum = 0;
    for (const char* sub : {"wmf", "emf"})
        for (const auto& e : fs::recursive_directory_iterator(kCorpus / sub)) {
            const std::string rel = fs::relative(e.path(), kCorpus).string();
            const std::string ext = codecs::ExtensionOf(rel);
            if ((ext != ".wmf" && ext != ".emf") || rel.find("corrupted") != std::string::npos) continue;
            SCOPED_TRACE(rel);
            const TBitmap32 ref = kv::test::ReferenceOverBlack(fs::path("ref") / (rel + ".png"));
            TBitmap32 ours;
            ASSERT_NO_THROW(ours = Draw(codecs::ReadWholeFile(e.path().string()), ref.Width(), ref.Height()));
            ours.ResetAlpha(255);
            long blocks = 0, agree = 0;
            for (int by = 0; by < ref.Height(); by += 8)
                for (int bx = 0; bx < ref.Width(); bx += 8) {
                    double a[3] = {}, b[3] = {};
                    int n = 0;
                    for (int y = by; y < std::min(ref.Height(), by + 8); ++y)
                        for (int x = bx; x < std::min(ref.Width(), bx + 8); ++x, ++n)
                            for (int k = 0; k < 3; ++k) {
                                a[k] += (ref.Pixel(x, y) >> (8 * k)) & 255;
                                b[k] += (ours.Pixel(x, y) >> (8 * k)) & 255;
                            }
                    bool ok = true;
                    for (int k = 0; k < 3; ++k)
                        ok = ok && std::abs(a[k] - b[k]) / n <= 24;
                    ++blocks, agree += ok;
                }
            const double score = 100.0 * agree / double(blocks);
            EXPECT_GE(score, 55.0);
            sum += score, ++files;
        }
    EXPECT_GE(files, 25);
    EXPECT_GE(sum / files, 90.0);
}

// Opening gives the natural size (an EMF's frame at 96 per inch, a placeable WMF's box) and
// alpha 255 everywhere; the generic loader draws metafiles once the renderer is installed, in
// any letter case, and so do thumbnails.
TEST(MetafileRender, LoadFileAndThePictureLoader) {
    const fs::path wmf = kCorpus / "wmf/libgdiplus/test.wmf", emf = kCorpus / "emf/libemf2svg/test-001.emf";
    const TBitmap32 a = LoadFile(wmf.string());
    EXPECT_EQ(a.Width(), 770);
    EXPECT_EQ(a.Height(), 649);
    const TBitmap32 b = LoadFile(emf.string());
    EXPECT_EQ(b.Width(), 623);
    EXPECT_EQ(b.Height(), 467);
    for (const TBitmap32* p : {&a, &b})
        for (std::size_t i = 0; i < p->PixelCount(); ++i)
            ASSERT_EQ(p->Bits()[i] >> 24, 255u);

    InstallPictureLoader();
    const fs::path copy = TempFile("Crown.WMF");
    fs::copy_file(wmf, copy, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(kv::test::SamePixels(codecs::LoadPicture(copy.string()), a));
    const TBitmap32 thumb = TTHumbview::MakeThumbnail(copy.string(), 100, 100);
    EXPECT_NEAR(thumb.Width(), 100, 1);
    EXPECT_EQ(thumb.Height(), 84);
    std::size_t painted = 0;
    for (std::size_t i = 0; i < thumb.PixelCount(); ++i)
        painted += (thumb.Bits()[i] & 0xFFFFFF) != 0;
    EXPECT_GT(painted, thumb.PixelCount() / 4);
}

// The damaged corpus files are refused with the file's name first, or drawn; a refusal leaves
// the picture as it was.
TEST(MetafileSafety, CorruptedCorpusFilesAreRefusedOrDrawn) {
    int refused = 0;
    for (const auto& e : fs::directory_iterator(kCorpus / "emf/libemf2svg/corrupted")) {
        SCOPED_TRACE(e.path().string());
        const codecs::Bytes bytes = codecs::ReadWholeFile(e.path().string());
        TBitmap32 b(40, 30);
        b.Clear(0x12345678u);
        const std::string err = ErrorOf([&] { Render(bytes, e.path().string(), 40, 30, b); });
        if (err.empty()) continue;
        ++refused;
        EXPECT_EQ(err.rfind(e.path().string() + ": ", 0), 0u) << err;
        for (std::size_t i = 0; i < b.PixelCount(); ++i)
            ASSERT_EQ(b.Bits()[i], 0x12345678u);
    }
    EXPECT_GE(refused, 4);
}

// Hostile headers and records: sizes beyond the file, sizes beyond the bitmap limit, too many
// records, too many path points, runaway saved states, a second header. None crashes; each
// refusal says what is wrong.
TEST(MetafileSafety, HostileFilesAreRefusedCleanly) {
    const codecs::Bytes good = FrameDrawing(TFormat::Emf, "hostile.emf");
    const codecs::Bytes goodWmf = FrameDrawing(TFormat::Wmf, "hostile.wmf");
    auto refuse = [](const codecs::Bytes& b, const std::string& about, const TLimits& limits = {}) {
        const std::string err = ErrorOf([&] { Draw(b, 20, 10, limits); });
        EXPECT_NE(err.find(about), std::string::npos) << "got \"" << err << "\", wanted " << about;
    };
    // Cut short inside the header, and inside a record.
    refuse(kv::test::Prefix(good, 60), "damaged metafile header");
    refuse(kv::test::Prefix(good, good.size() - 30), "wrong size");
    refuse(kv::test::Prefix(goodWmf, goodWmf.size() - 10), "wrong size");
    // A record that claims more than is left of the file.
    codecs::Bytes big = good;
    const std::uint32_t headerSize = good[4] | (good[5] << 8);
    kv::test::Put32(big, headerSize + 4, 0x7FFFFFF0u);
    refuse(big, "wrong size");
    // A frame far beyond the bitmap limit is refused before anything is allocated.
    codecs::Bytes huge = good;
    kv::test::Put32(huge, 32, 0x7FFFFFFFu);
    kv::test::Put32(huge, 36, 0x7FFFFFFFu);
    EXPECT_NE(ErrorOf([&] { ReadInfo(huge, "huge"); }), "");
    codecs::Bytes hugeWmf = goodWmf; // placeable box 1/96 inch per unit: 32767 x 32767 pixels
    hugeWmf[10] = 0xFF, hugeWmf[11] = 0x7F, hugeWmf[12] = 0xFF, hugeWmf[13] = 0x7F, hugeWmf[14] = 1,
    hugeWmf[15] = 0;
    EXPECT_NE(ErrorOf([&] { ReadInfo(hugeWmf, "huge"); }), "");
    // Work bounds.
    TLimits few;
    few.MaxRecords = 5;
    refuse(good, "too many records", few);
    TLimits shortPaths;
    shortPaths.MaxPathElements = 8;
    refuse(good, "too many path points", shortPaths);
    // Drawing that would take too long at the size asked is refused before a pixel changes.
    TLimits lazy;
    lazy.MaxWorkPictures = 0.05;
    TBitmap32 large(4000, 2000);
    large.Clear(0);
    EXPECT_NE(ErrorOf([&] { Render(good, "large", 4000, 2000, large, lazy); }).find("draws too much"),
              std::string::npos);
    EXPECT_EQ(large.Pixel(100, 80), 0u);
    EXPECT_NO_THROW(Render(good, "large", 400, 200, large, lazy)); // small enough
    // Not a metafile at all.
    refuse(codecs::Bytes(100, 0x41), "not a metafile");
    // A second header in the middle.
    codecs::Bytes twice = good;
    twice.insert(twice.begin() + headerSize, good.begin(), good.begin() + headerSize);
    refuse(twice, "second header");
}

// A record shorter than its type needs is refused by name, and deep SaveDC nesting is bounded
// without breaking the drawing.
TEST(MetafileSafety, ShortRecordsAndDeepNesting) {
    const codecs::Bytes good = FrameDrawing(TFormat::Emf, "nest.emf");
    const std::size_t headerSize = good[4] | (good[5] << 8);
    auto record = [](std::uint32_t type, std::uint32_t size) {
        codecs::Bytes r(size, 0);
        kv::test::Put32(r, 0, type);
        kv::test::Put32(r, 4, size);
        return r;
    };
    codecs::Bytes shortRect(good.begin(), good.begin() + std::ptrdiff_t(headerSize));
    const codecs::Bytes rect = record(43, 16); // EMR_RECTANGLE needs 24 bytes
    shortRect.insert(shortRect.end(), rect.begin(), rect.end());
    EXPECT_NE(ErrorOf([&] { Draw(shortRect, 10, 10); }).find("of type 43 is too short"), std::string::npos);

    codecs::Bytes nested(good.begin(), good.begin() + std::ptrdiff_t(headerSize));
    const codecs::Bytes save = record(33, 8);
    for (int i = 0; i < 5000; ++i)
        nested.insert(nested.end(), save.begin(), save.end());
    nested.insert(nested.end(), good.begin() + std::ptrdiff_t(headerSize), good.end());
    TLimits limits;
    limits.MaxSavedStates = 100;
    const TBitmap32 b = Draw(nested, 200, 100, limits);
    EXPECT_EQ(b.Pixel(25, 20), 0xFFFF8000u);
}

// The inputs the fuzzers found problems with (fuzz/regressions) are refused or drawn without harm.
TEST(MetafileSafety, FuzzerRegressionsStayHarmless) {
    const fs::path dir = fs::path(KV_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "regressions";
    int n = 0;
    for (const char* sub : {"wmf", "emf"}) {
        if (!fs::is_directory(dir / sub)) continue;
        for (const auto& e : fs::directory_iterator(dir / sub)) {
            SCOPED_TRACE(e.path().string());
            const codecs::Bytes bytes = codecs::ReadWholeFile(e.path().string());
            TMetafileInfo info;
            if (!ErrorOf([&] { info = ReadInfo(bytes, "fuzz"); }).empty()) continue;
            TBitmap32 b(std::min(info.Width, 64), std::min(info.Height, 64));
            b.Clear(0);
            ErrorOf([&] { Render(bytes, "fuzz", b.Width(), b.Height(), b); });
            ++n;
        }
    }
    EXPECT_GE(n, 1);
}
