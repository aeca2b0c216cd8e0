/*
 * Tests writing and reading project files. The file layout the assertions pin down is as follows:
 * one BMP32 stream per stored bitmap layer in stack order, then the base picture's stream, then a
 * block of fixed-size layer records when there are layers, then a size list with one decimal line
 * per section, each ended by CRLF, then a 4-byte trailer. EncodeProject builds this from a
 * TDocument. DecodeProject parses raw bytes into a TProjectContent and throws Error on any fault.
 * ApplyProject loads that content into a document. Helpers assemble files by hand so that single
 * faults can be planted, and a seeded fuzz loop checks that corrupted files are either rejected or
 * read sensibly.
 */
#include "core/codecs/codecs.h"
#include "core/error.h"
#include "document/document.h"
#include "document/project.h"

#include "tests/support/pixel_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

using namespace kv;

namespace {

using Bytes = codecs::Bytes;

// A picture whose pixels all differ, alpha included.
TBitmap32 Pattern(int w, int h, int seed) {
    TBitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y,
                       TColor32(std::uint32_t(seed * 0x01030507u +
                                              std::uint32_t(x * 0x11 + y * 0x1101) * 2654435761u)));
    return b;
}

using kv::test::SamePixels;

std::int32_t I32(const Bytes& b, std::size_t at) {
    std::int32_t v;
    // memcpy reads the four bytes without alignment or aliasing concerns, in host byte order. The
    // tests assume host byte order matches the file.
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
float F32(const Bytes& b, std::size_t at) {
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The size list of a written project, as text.
std::string SizeList(const Bytes& f) {
    // The trailer counts the list plus its own 4 bytes. For a list "123\r\n" it holds 9, so the
    // list starts 9 bytes before the end and stops 4 before it.
    const std::int32_t L = I32(f, f.size() - 4);
    return std::string(f.end() - L, f.end() - 4);
}

TBitmapLayer& AddLayer(TDocument& doc, TBitmap32 pic, TFloatRect where, int alpha, bool scaled, bool cropped,
                       TStretchFilter filter, int tag = 0) {
    TBitmapLayer& l = doc.Layers().Add<TBitmapLayer>();
    l.Bitmap = std::move(pic);
    // The blend mode is set here only to check that readback gives blend regardless of what was
    // stored.
    l.Bitmap.SetDrawMode(dmBlend);
    l.Bitmap.SetMasterAlpha(alpha);
    l.Bitmap.SetStretchFilter(filter);
    l.SetLocation(where);
    l.SetScaled(scaled);
    l.SetCropped(cropped);
    l.Tag = tag;
    return l;
}

} // namespace

TEST(ProjectFile, BaseOnlyWritesStreamListAndTrailerAndReadsBackBitForBit) {
    TDocument doc;
    doc.Base().Assign(Pattern(5, 3, 1));
    const Bytes f = EncodeProject(doc);
    const Bytes stream = codecs::EncodeBMP32(doc.Base());
    const std::string list = std::to_string(stream.size()) + "\r\n";
    // With only a base picture there is no record block: the file is the stream, a one-line list
    // and the trailer.
    ASSERT_EQ(f.size(), stream.size() + list.size() + 4);
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), f.begin()));
    EXPECT_EQ(SizeList(f), list);
    EXPECT_EQ(I32(f, f.size() - 4), std::int32_t(list.size() + 4));

    // The name is passed only for error messages. Its extension does not affect decoding here.
    TProjectContent c = DecodeProject(f.data(), f.size(), "p.qrv");
    EXPECT_TRUE(SamePixels(c.Base, doc.Base()));
    EXPECT_TRUE(c.Layers.empty());
}

TEST(ProjectFile, LayersAreWrittenInStackOrderWithTheTopmostIncluded) {
    TDocument doc;
    doc.Base().Assign(Pattern(8, 6, 2));
    AddLayer(doc, Pattern(3, 2, 3), {1.5f, -2.25f, 7.0f, 4.0f}, 200, true, false, sfLinear);
    // This layer has no bitmap. It still gets a record (the "magn" record checked below) but no
    // stream, which is why the list has two layer streams and a 324-byte block, that is 3 × 108.
    TPositionedLayer& other = doc.Layers().Add<TPositionedLayer>();
    other.SetLocation({-1, -2, 3, 4});
    AddLayer(doc, Pattern(2, 4, 4), {0, 0, 8, 6}, 17, false, true, sfNearest, kTagCaption);

    const Bytes f = EncodeProject(doc);
    const Bytes s0 = codecs::EncodeBMP32(static_cast<TBitmapLayer&>(doc.Layers()[0]).Bitmap);
    const Bytes s2 = codecs::EncodeBMP32(static_cast<TBitmapLayer&>(doc.Layers()[2]).Bitmap);
    const Bytes sb = codecs::EncodeBMP32(doc.Base());
    const std::string list = std::to_string(s0.size()) + "\r\n" + std::to_string(s2.size()) + "\r\n" +
                             std::to_string(sb.size()) + "\r\n324\r\n";
    ASSERT_EQ(SizeList(f), list);
    ASSERT_EQ(f.size(), s0.size() + s2.size() + sb.size() + 324 + list.size() + 4);
    EXPECT_TRUE(std::equal(s0.begin(), s0.end(), f.begin()));
    EXPECT_TRUE(std::equal(s2.begin(), s2.end(), f.begin() + std::ptrdiff_t(s0.size())));
    EXPECT_TRUE(std::equal(sb.begin(), sb.end(), f.begin() + std::ptrdiff_t(s0.size() + s2.size())));

    // The record block, byte for byte.
    const std::size_t blk = s0.size() + s2.size() + sb.size();
    // Record layout as checked: byte 0 is the kind's length, the kind text follows, opacity is an
    // int32 at 72, the four location floats are at 76 to 88, the scaled flag is at 92 and the
    // cropped flag at 93. Byte 104 is 1 for the linear-filter layer and 0 for the nearest-filter
    // one.
    EXPECT_EQ(f[blk], 6);
    EXPECT_EQ(std::string(f.begin() + std::ptrdiff_t(blk) + 1, f.begin() + std::ptrdiff_t(blk) + 7),
              "bitmap");
    EXPECT_EQ(I32(f, blk + 72), 200);
    EXPECT_EQ(F32(f, blk + 76), 1.5f);
    EXPECT_EQ(F32(f, blk + 80), -2.25f);
    EXPECT_EQ(F32(f, blk + 84), 7.0f);
    EXPECT_EQ(F32(f, blk + 88), 4.0f);
    EXPECT_EQ(f[blk + 92], 1);
    EXPECT_EQ(f[blk + 93], 0);
    EXPECT_EQ(f[blk + 104], 1);
    for (std::size_t k : {94, 95, 100, 103, 105, 106, 107})
        EXPECT_EQ(f[blk + k], 0) << k;
    // Records follow in the same stack order as the layers, 108 bytes apart.
    const std::size_t r1 = blk + 108;
    EXPECT_EQ(f[r1], 4);
    EXPECT_EQ(std::string(f.begin() + std::ptrdiff_t(r1) + 1, f.begin() + std::ptrdiff_t(r1) + 5), "magn");
    EXPECT_EQ(F32(f, r1 + 76), -1.0f);
    EXPECT_EQ(F32(f, r1 + 88), 4.0f);
    const std::size_t r2 = blk + 216;
    EXPECT_EQ(I32(f, r2 + 72), 17);
    EXPECT_EQ(f[r2 + 92], 0);
    EXPECT_EQ(f[r2 + 93], 1);
    EXPECT_EQ(f[r2 + 104], 0);

    // Read back into a fresh document: the stored base under two bitmap layers, in order.
    TDocument back;
    // The positioned layer is dropped on reading, so the two layers read back come from source
    // positions 0 and 2.
    ApplyProject(back, DecodeProject(f.data(), f.size(), "p.qrv"));
    EXPECT_TRUE(SamePixels(back.Base(), doc.Base()));
    // The base comes back opaque, and every bitmap layer comes back blending, whatever mode was
    // set before writing.
    EXPECT_EQ(back.Base().DrawMode(), dmOpaque);
    ASSERT_EQ(back.Layers().Count(), 2);
    const int from[2] = {0, 2};
    for (int i = 0; i < 2; ++i) {
        auto& want = static_cast<TBitmapLayer&>(doc.Layers()[from[i]]);
        auto* got = dynamic_cast<TBitmapLayer*>(&back.Layers()[i]);
        ASSERT_NE(got, nullptr);
        EXPECT_TRUE(SamePixels(got->Bitmap, want.Bitmap)) << i;
        EXPECT_EQ(got->Bitmap.MasterAlpha(), want.Bitmap.MasterAlpha());
        EXPECT_EQ(got->Bitmap.StretchFilter(), want.Bitmap.StretchFilter());
        EXPECT_EQ(got->Bitmap.DrawMode(), dmBlend);
        EXPECT_EQ(got->Location(), want.Location());
        EXPECT_EQ(got->Scaled(), want.Scaled());
        EXPECT_EQ(got->Cropped(), want.Cropped());
        EXPECT_EQ(got->Tag, kTagOrdinary); // the caption tag is not stored
        EXPECT_TRUE(bool(got->OnMouseDown));
    }
    // After loading, the selection is the last layer added.
    EXPECT_EQ(back.Selection(), &back.Layers()[1]);
}

TEST(ProjectFile, SingleLayerAndEmptyLayerPicture) {
    TDocument doc;
    doc.Base().Assign(Pattern(4, 4, 5));
    AddLayer(doc, Pattern(4, 4, 6), {0, 0, 4, 4}, 255, true, false, sfNearest);
    // A layer with an empty picture gets no stream. The block still ends up as 216 bytes, two
    // records, yet decoding yields one layer.
    AddLayer(doc, TBitmap32(), {0, 0, 4, 4}, 255, true, false, sfNearest); // nothing to store
    const Bytes f = EncodeProject(doc);
    // The search starts three characters before the end, skipping the final CRLF, so it finds the
    // newline that ends the line before the last. The substring is then the last line, which is
    // the block size.
    EXPECT_EQ(SizeList(f).substr(SizeList(f).rfind('\n', SizeList(f).size() - 3) + 1), "216\r\n");
    TProjectContent c = DecodeProject(f.data(), f.size(), "p.qrv");
    ASSERT_EQ(c.Layers.size(), 1u);
    EXPECT_TRUE(SamePixels(c.Layers[0].Picture, static_cast<TBitmapLayer&>(doc.Layers()[0]).Bitmap));
}

TEST(ProjectFile, RecordFieldsAreValidated) {
    std::uint8_t rec[kLayerRecordSize];
    TLayerRecord r;
    r.Opacity = 999;
    r.Location = {1, 2, 3, 4};
    // Encoding does not clamp: the 999 is checked only after decoding.
    EncodeLayerRecord(r, rec);
    EXPECT_EQ(DecodeLayerRecord(rec).Opacity, 255);
    // Opacity is clamped on decoding to 0..255 in both directions, so 999 gives 255 and -5 gives
    // 0.
    rec[72] = 0xFB, rec[73] = rec[74] = rec[75] = 0xFF; // -5
    EXPECT_EQ(DecodeLayerRecord(rec).Opacity, 0);

    struct Case {
        const char* what;
        std::size_t at;
        float value;
    } cases[] = {{"NaN", 76, std::nanf("")},
                 {"infinite", 80, INFINITY},
                 {"beyond 2^24", 84, 3.0e7f},
                 {"below -2^24", 88, -3.0e7f}};
    for (const Case& c : cases) {
        EncodeLayerRecord(r, rec);
        std::memcpy(rec + c.at, &c.value, 4);
        // Each case spoils one location float. NaN, infinity, or a magnitude past 2^24 (3e7 is
        // beyond 16777216) makes decoding throw.
        EXPECT_THROW(DecodeLayerRecord(rec), Error) << c.what;
    }
    EncodeLayerRecord(r, rec);
    // A kind length of 72 would run into the opacity field at byte 72, so it is refused.
    rec[0] = 72;
    EXPECT_THROW(DecodeLayerRecord(rec), Error);
}

namespace {

// Builds a project file from its parts so that each fault can be planted alone.
Bytes Assemble(const std::vector<Bytes>& sections, const std::vector<std::string>& lines,
               std::int64_t trailerDelta = 0) {
    Bytes f;
    for (const Bytes& s : sections)
        f.insert(f.end(), s.begin(), s.end());
    std::string list;
    for (const std::string& l : lines)
        list += l + "\r\n";
    f.insert(f.end(), list.begin(), list.end());
    // The sum is done in 64 bits so that large deltas can produce negative or oversized trailers.
    // It is then narrowed to int32, which is the way the "negative trailer" case is planted.
    const std::int32_t L = std::int32_t(std::int64_t(list.size()) + 4 + trailerDelta);
    std::uint8_t t[4];
    std::memcpy(t, &L, 4);
    f.insert(f.end(), t, t + 4);
    return f;
}

Bytes Record(const std::string& kind, float left = 0) {
    Bytes b(kLayerRecordSize);
    TLayerRecord r;
    r.Kind = kind;
    // Only the left edge varies, so a test can tell which record a decoded layer came from.
    r.Location = {left, 0, 2, 2};
    EncodeLayerRecord(r, b.data());
    return b;
}

std::string N(const Bytes& b) {
    return std::to_string(b.size());
}

} // namespace

TEST(ProjectFile, HostileFilesFailWithAnErrorAndNeverCrash) {
    const Bytes base = codecs::EncodeBMP32(Pattern(3, 3, 7));
    const Bytes layer = codecs::EncodeBMP32(Pattern(2, 2, 8));
    const Bytes rec = Record("bitmap");
    Bytes two = rec;
    two.insert(two.end(), rec.begin(), rec.end());
    Bytes many;
    for (int i = 0; i < 1025; ++i) {
        const Bytes m = Record("magn");
        many.insert(many.end(), m.begin(), m.end());
    }
    Bytes notBmp = base;
    notBmp[0] = 'X';
    Bytes shortBmp(base.begin(), base.begin() + 40);
    Bytes longKind = rec;
    longKind[0] = 200;

    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"three bytes", {1, 2, 3}},
        {"trailer below 8", Assemble({base}, {N(base)}, -4)},
        {"trailer beyond the file", Assemble({base}, {N(base)}, 1 << 30)},
        {"negative trailer", Assemble({base}, {N(base)}, -(1LL << 31) - 20)},
        {"size list beyond 64 KiB", Assemble({base, Bytes(70000, '0')}, {N(base)}, 70000)},
        {"line not a number", Assemble({base}, {"12x4"})},
        {"signed line", Assemble({base}, {"+" + N(base)})},
        {"empty line", Assemble({base}, {N(base), ""})},
        {"line beyond the file", Assemble({base}, {"99999999999999999999"})},
        {"sections short of the file", Assemble({Bytes(5, 0), base}, {N(base)})},
        {"sections past the file", Assemble({base}, {std::to_string(base.size() + 1)})},
        {"block not a multiple of 108", Assemble({layer, base, Bytes(100, 0)}, {N(layer), N(base), "100"})},
        {"empty block", Assemble({layer, base}, {N(layer), N(base), "0"})},
        {"more bitmap records than streams", Assemble({layer, base, two}, {N(layer), N(base), "216"})},
        {"more streams than bitmap records",
         Assemble({layer, layer, base, rec}, {N(layer), N(layer), N(base), "108"})},
        {"kind length past its field", Assemble({layer, base, longKind}, {N(layer), N(base), "108"})},
        {"location not finite", Assemble({layer, base, Record("bitmap", NAN)}, {N(layer), N(base), "108"})},
        {"too many layers", Assemble({base, many}, {N(base), N(many)})},
        {"stream not a BMP", Assemble({notBmp}, {N(notBmp)})},
        {"layer stream not a BMP", Assemble({notBmp, base, rec}, {N(notBmp), N(base), "108"})},
        {"truncated stream", Assemble({shortBmp}, {N(shortBmp)})},
    };
    for (const Case& c : cases)
        EXPECT_THROW(DecodeProject(c.file.data(), c.file.size(), "bad.qrv"), Error) << c.what;

    // Every prefix and many random corruptions of a good file either fail cleanly or read.
    const Bytes good = Assemble({layer, base, rec}, {N(layer), N(base), "108"});
    ASSERT_NO_THROW(DecodeProject(good.data(), good.size(), "good.qrv"));
    // Every strict prefix of a valid file, down to zero bytes, must be refused.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_THROW(DecodeProject(good.data(), n, "cut.qrv"), Error) << n;
    // A fixed seed keeps the 2000 corruptions the same on every run.
    std::mt19937 rng(12345);
    for (int i = 0; i < 2000; ++i) {
        Bytes bad = good;
        const int flips = 1 + int(rng() % 4);
        for (int k = 0; k < flips; ++k)
            bad[rng() % bad.size()] = std::uint8_t(rng());
        try {
            TProjectContent c = DecodeProject(bad.data(), bad.size(), "fuzz.qrv");
            // The good file holds one bitmap record, so anything accepted after corruption must
            // still have a base picture and at most one layer.
            EXPECT_FALSE(c.Base.Empty());
            EXPECT_LE(c.Layers.size(), 1u);
        } catch (const Error&) {
        }
    }
}

// A BMP stream with 8-bit RLE (compression 1) or another compression code: an empty palette
// entry and "end of bitmap", a few dozen bytes whatever size the header claims.
Bytes CompressedBmp(std::int32_t w, std::int32_t h, std::uint32_t compression) {
    // The buffer is 60 bytes: a 14-byte file header, a 40-byte info header, one 4-byte palette
    // entry and the two-byte end-of-bitmap code. The claimed width and height do not change the
    // size.
    Bytes b(14 + 40 + 4 + 2, 0);
    auto put = [&](std::size_t at, std::uint32_t v, int n) {
        for (int k = 0; k < n; ++k)
            b[at + std::size_t(k)] = std::uint8_t(v >> (8 * k));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, std::uint32_t(b.size()), 4);
    // The pixel data starts at 58, straight after the palette. The fields written at 26, 28, 30,
    // 34 and 46 are planes, bit depth, compression, image size and palette colour count.
    put(10, 14 + 40 + 4, 4);
    put(14, 40, 4);
    put(18, std::uint32_t(w), 4);
    put(22, std::uint32_t(h), 4);
    put(26, 1, 2);
    put(28, 8, 2);
    put(30, compression, 4);
    put(34, 2, 4);
    put(46, 1, 4);       // one palette entry
    b[b.size() - 1] = 1; // 00 01: end of bitmap
    return b;
}

// Projects are written with uncompressed streams. A compressed one lets a few bytes claim a
// picture at the size limit, per layer, so it is refused before anything is decoded.
TEST(ProjectFile, CompressedStreamsAreRefusedBeforeDecoding) {
    const Bytes base = codecs::EncodeBMP32(Pattern(3, 3, 7));
    const Bytes rec = Record("bitmap");
    // A 30000 × 4000 picture is 120 million pixels claimed by 60 bytes, and three such layers are
    // added below.
    const Bytes huge = CompressedBmp(30000, 4000, 1);
    const Bytes small = CompressedBmp(4, 4, 1), png = CompressedBmp(4, 4, 5);
    // This checks that the small stream decodes as a plain BMP, so its refusal inside a project
    // comes from the project reader and not from the stream itself.
    ASSERT_NO_THROW(codecs::DecodeBMP(small.data(), small.size(), "rle.bmp"))
        << "the fixture is a sound RLE picture on its own";
    Bytes block;
    std::vector<std::string> lines;
    std::vector<Bytes> sections;
    for (int i = 0; i < 3; ++i) {
        sections.push_back(huge);
        lines.push_back(N(huge));
        block.insert(block.end(), rec.begin(), rec.end());
    }
    sections.push_back(base);
    lines.push_back(N(base));
    sections.push_back(block);
    lines.push_back(N(block));
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"RLE base picture at the size limit", Assemble({huge}, {N(huge)})},
        {"RLE layers at the size limit", Assemble(sections, lines)},
        {"small RLE layer", Assemble({small, base, rec}, {N(small), N(base), "108"})},
        {"embedded PNG base picture", Assemble({png}, {N(png)})},
    };
    for (const Case& c : cases)
        EXPECT_THROW(DecodeProject(c.file.data(), c.file.size(), "rle.qrv"), Error) << c.what;
}

TEST(ProjectFile, MagnRecordsAreSkippedAndAllMagnBlockIsValid) {
    const Bytes base = codecs::EncodeBMP32(Pattern(3, 3, 9));
    const Bytes layer = codecs::EncodeBMP32(Pattern(2, 2, 10));
    Bytes block = Record("magn");
    const Bytes b = Record("bitmap", 1.0f);
    block.insert(block.end(), b.begin(), b.end());
    // The block has a "magn" record before the bitmap record. The single layer stream pairs with
    // the bitmap record, which the left edge of 1.0 confirms.
    const Bytes f = Assemble({layer, base, block}, {N(layer), N(base), "216"});
    TProjectContent c = DecodeProject(f.data(), f.size(), "m.qrv");
    ASSERT_EQ(c.Layers.size(), 1u);
    EXPECT_EQ(c.Layers[0].Record.Location.Left, 1.0f);
    // A block holding only "magn" records is valid and gives no layers.
    const Bytes onlyMagn = Assemble({base, Record("magn")}, {N(base), "108"});
    EXPECT_TRUE(DecodeProject(onlyMagn.data(), onlyMagn.size(), "m.qrv").Layers.empty());
}
