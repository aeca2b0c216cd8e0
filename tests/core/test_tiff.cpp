// TIFF writing: 8-bit RGB, LZW, read back with libtiff.
#include "core/blend.h"
#include "core/codecs/codecs.h"
#include "core/error.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using kv::TBitmap32;
using kv::TColor32;
using kv::codecs::Bytes;

namespace {

// Cursor over an in-memory TIFF for libtiff's client callbacks; data is borrowed and must outlive
// the TIFF handle.
struct Reader {
    const Bytes* data;
    std::uint64_t pos = 0;
};

tmsize_t Read(thandle_t h, void* buf, tmsize_t n) {
    auto* r = static_cast<Reader*>(h);
    // Bytes left after pos, or 0 once a seek has gone past the end, so a read there returns 0
    // bytes.
    const std::uint64_t left = r->pos < r->data->size() ? r->data->size() - r->pos : 0;
    const std::uint64_t k = std::min<std::uint64_t>(left, std::uint64_t(n));
    std::memcpy(buf, r->data->data() + r->pos, k);
    r->pos += k;
    return tmsize_t(k);
}
// The reader only reads; any write reports failure with -1.
tmsize_t NoWrite(thandle_t, void*, tmsize_t) {
    return -1;
}
toff_t Seek(thandle_t h, toff_t off, int whence) {
    auto* r = static_cast<Reader*>(h);
    // The base is the start, the current position, or the end for SEEK_SET, SEEK_CUR and SEEK_END;
    // Read copes with a position past the end.
    r->pos = (whence == SEEK_CUR ? r->pos : whence == SEEK_END ? r->data->size() : 0) + off;
    return r->pos;
}
int Close(thandle_t) {
    return 0;
}
toff_t Size(thandle_t h) {
    return static_cast<Reader*>(h)->data->size();
}
// Returning 0 tells libtiff there is no memory map, so it reads through Read.
int NoMap(thandle_t, void**, toff_t*) {
    return 0;
}
void NoUnmap(thandle_t, void*, toff_t) {}

// The decoded pixels plus the tag values the tests compare against what the encoder should write.
struct Decoded {
    TBitmap32 bmp;
    std::uint16_t compression = 0, photometric = 0, samples = 0, bits = 0, planar = 0;
};

// Reads the first directory of an in-memory TIFF, scanline by scanline, as opaque TColor32.
Decoded ReadTiff(const Bytes& bytes) {
    Decoded d;
    Reader r{&bytes};
    // The handle points at the local r, so the TIFF is closed before this function returns.
    TIFF* tif = TIFFClientOpen("memory", "r", &r, Read, NoWrite, Seek, Close, Size, NoMap, NoUnmap);
    EXPECT_NE(tif, nullptr);
    if (!tif) return d;
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &d.compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &d.photometric);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &d.samples);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &d.bits);
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &d.planar);
    // Only 8-bit three-sample pictures are decoded into pixels; any other layout returns just the
    // tag values with a default bitmap.
    if (d.samples == 3 && d.bits == 8) {
        d.bmp.SetSize(int(w), int(h));
        // Each scanline comes out as packed R, G, B bytes, and Color32 builds opaque pixels from
        // them.
        std::vector<std::uint8_t> row(std::size_t(TIFFScanlineSize(tif)));
        for (std::uint32_t y = 0; y < h; ++y) {
            EXPECT_EQ(TIFFReadScanline(tif, row.data(), y, 0), 1) << "row " << y;
            for (std::uint32_t x = 0; x < w; ++x)
                d.bmp.SetPixel(int(x), int(y), kv::Color32(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]));
        }
    }
    TIFFClose(tif);
    return d;
}

TBitmap32 Fixture(int w, int h) {
    TBitmap32 bmp(w, h);
    // A linear congruential sequence from a fixed start, so every run encodes the same picture.
    std::uint32_t s = 12345;
    for (std::size_t i = 0; i < bmp.PixelCount(); ++i) {
        s = s * 1103515245u + 12345u;
        bmp.Bits()[i] = s; // every alpha value occurs, 0 included
    }
    return bmp;
}

} // namespace

TEST(TiffEncode, RoundTripIsExactOnColours) {
    // One pixel, rows wider than a 64 KiB strip, and a tall picture with many strips.
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{30000, 2}, std::pair{97, 1500}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const TBitmap32 bmp = Fixture(w, h);
        const Decoded d = ReadTiff(kv::codecs::EncodeTIFF(bmp));
        EXPECT_EQ(d.compression, COMPRESSION_LZW);
        EXPECT_EQ(d.photometric, PHOTOMETRIC_RGB);
        EXPECT_EQ(d.samples, 3);
        EXPECT_EQ(d.bits, 8);
        EXPECT_EQ(d.planar, PLANARCONFIG_CONTIG);
        ASSERT_EQ(d.bmp.Width(), w);
        ASSERT_EQ(d.bmp.Height(), h);
        for (std::size_t i = 0; i < bmp.PixelCount(); ++i)
            ASSERT_EQ(d.bmp.Bits()[i], bmp.Bits()[i] | 0xFF000000u) << "pixel " << i;
    }
}

TEST(TiffEncode, EmptyPictureIsAnError) {
    EXPECT_THROW(kv::codecs::EncodeTIFF(TBitmap32()), kv::Error);
}

TEST(TiffFiles, SaveWritesTheEncoding) {
    // A scratch folder under the system temp directory, removed at the end of the test.
    const fs::path dir = fs::temp_directory_path() / ("kv_tiff_" + std::to_string(std::rand()));
    fs::create_directories(dir);
    const TBitmap32 bmp = Fixture(40, 30);
    const std::string name = (dir / "out.tif").string();
    kv::codecs::SaveTIFF(bmp, name);
    std::ifstream in(name, std::ios::binary);
    const Bytes written(std::istreambuf_iterator<char>(in), {});
    // The file must match EncodeTIFF byte for byte, so SaveTIFF adds nothing of its own.
    EXPECT_EQ(written, kv::codecs::EncodeTIFF(bmp));
    const Decoded d = ReadTiff(written);
    ASSERT_EQ(d.bmp.Width(), 40);
    EXPECT_EQ(d.bmp.Pixel(39, 29), bmp.Pixel(39, 29) | 0xFF000000u);
    fs::remove_all(dir);
}

namespace {

// A small picture in one of the layouts other programs write, made with libtiff itself.
struct Layout {
    const char* name;
    std::uint16_t photometric, samples, bits;
    int extra; // -1 none, else the EXTRASAMPLE_ type of the fourth (or second) sample
    bool tiled;
};

// The 4x3 test pixels as straight RGBA: opaque, half and fully transparent, grey ones included.
TColor32 SamplePixel(int x, int y) {
    // Row-major 4x3 pixels in straight colour. Their alphas include 255, 128, 0, 1, 254, 64 and
    // 192, exercising the rounding near both ends.
    static const TColor32 px[12] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF808080u,
                                    0x80C86432u, 0x00FFFFFFu, 0x01FF0000u, 0xFE102030u,
                                    0xFF000000u, 0xFFFFFFFFu, 0x40404040u, 0xC0FFFF00u};
    return px[y * 4 + x];
}

void WriteLayout(const std::string& path, const Layout& l) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    const int w = 4, h = 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, l.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, l.photometric);
    // Deflate compression, where the editor's own files use LZW.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    if (l.extra >= 0) {
        const std::uint16_t type = std::uint16_t(l.extra);
        // One extra sample, typed as associated or unassociated alpha.
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &type);
    }
    // An 8-bit palette has 256 entries per channel. Only the first 12 are filled, each 8-bit value
    // times 257 so 255 becomes 65535.
    std::vector<std::uint16_t> map(256 * 3, 0);
    if (l.photometric == PHOTOMETRIC_PALETTE) {
        for (int i = 0; i < 12; ++i) { // entry i holds pixel i's colour
            const TColor32 c = SamplePixel(i % 4, i / 4);
            map[std::size_t(i)] = std::uint16_t(((c >> 16) & 255) * 257);
            map[256 + std::size_t(i)] = std::uint16_t(((c >> 8) & 255) * 257);
            map[512 + std::size_t(i)] = std::uint16_t((c & 255) * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
    }
    // One row of samples (8 or 16 bits) for the pixels of row y.
    auto rowBytes = [&](int y) {
        std::vector<std::uint8_t> out;
        auto put = [&](int v) {
            if (l.bits == 16) {
                const int v16 = v * 257;
                out.push_back(std::uint8_t(v16 & 255)); // native little-endian
                out.push_back(std::uint8_t(v16 >> 8));
            } else {
                out.push_back(std::uint8_t(v));
            }
        };
        for (int x = 0; x < w; ++x) {
            const TColor32 c = SamplePixel(x, y);
            const int r = int(c >> 16) & 255, g = int(c >> 8) & 255, b = int(c) & 255, a = int(c >> 24);
            const bool assoc = l.extra == EXTRASAMPLE_ASSOCALPHA;
            // Associated alpha stores the colour premultiplied and rounded: 200 at alpha 128 gives
            // (25600 + 127) / 255 = 100.
            auto col = [&](int v) { return assoc ? (v * a + 127) / 255 : v; };
            if (l.photometric == PHOTOMETRIC_PALETTE) {
                // A palette pixel stores its own index, which the map above resolves to the same
                // colour.
                put(y * 4 + x);
            } else if (l.photometric == PHOTOMETRIC_MINISBLACK) {
                put(col(r));
            } else {
                put(col(r));
                put(col(g));
                put(col(b));
            }
            if (l.extra >= 0) put(a);
        }
        return out;
    };
    if (l.tiled) {
        // One 16x16 tile holds the whole 4x3 picture. Rows are copied at the tile's row stride,
        // and the rest of the tile stays zero.
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
        std::vector<std::uint8_t> tile(std::size_t(TIFFTileSize(tif)), 0);
        const std::size_t rowSize = std::size_t(TIFFTileRowSize(tif));
        for (int y = 0; y < h; ++y) {
            const auto r = rowBytes(y);
            std::memcpy(tile.data() + std::size_t(y) * rowSize, r.data(), r.size());
        }
        ASSERT_GE(TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0), 0);
    } else {
        for (int y = 0; y < h; ++y) {
            auto r = rowBytes(y);
            // TIFFWriteScanline returns 1 on success.
            ASSERT_EQ(TIFFWriteScanline(tif, r.data(), std::uint32_t(y), 0), 1);
        }
    }
    TIFFClose(tif);
}

struct TempFolder {
    // Named after the process id, so separate test processes do not share the folder.
    fs::path dir = fs::temp_directory_path() / ("kv_tiffread_" + std::to_string(::getpid()));
    TempFolder() { fs::create_directories(dir); }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when removal fails.
        fs::remove_all(dir, ec);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
};

} // namespace

TEST(TiffDecode, ReadsBackWhatTheEditorWrites) {
    TempFolder tmp;
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{97, 700}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const TBitmap32 bmp = Fixture(w, h);
        const Bytes bytes = kv::codecs::EncodeTIFF(bmp);
        // Decodes from memory; the name only labels error messages, as MalformedFilesAreRefused
        // checks.
        const TBitmap32 back = kv::codecs::DecodeTIFF(bytes.data(), bytes.size(), "mem.tif");
        ASSERT_EQ(back.Width(), w);
        ASSERT_EQ(back.Height(), h);
        for (std::size_t i = 0; i < bmp.PixelCount(); ++i)
            ASSERT_EQ(back.Bits()[i], bmp.Bits()[i] | 0xFF000000u) << "pixel " << i;
    }
    // The generic loader takes both extensions in any case.
    const TBitmap32 bmp = Fixture(5, 4);
    for (const char* name : {"a.tif", "b.TIFF"}) {
        kv::codecs::SaveTIFF(bmp, tmp.Path(name));
        // LoadPicture chooses the decoder from the file name, so a.tif and b.TIFF both go through
        // the TIFF path.
        const TBitmap32 back = kv::codecs::LoadPicture(tmp.Path(name));
        ASSERT_EQ(back.Width(), 5) << name;
        EXPECT_EQ(back.Pixel(4, 3), bmp.Pixel(4, 3) | 0xFF000000u) << name;
    }
}

TEST(TiffDecode, OtherLayoutsComposeTransparencyOverBlack) {
    TempFolder tmp;
    const Layout layouts[] = {
        {"rgb-unassociated-alpha", PHOTOMETRIC_RGB, 4, 8, EXTRASAMPLE_UNASSALPHA, false},
        {"rgb-associated-alpha", PHOTOMETRIC_RGB, 4, 8, EXTRASAMPLE_ASSOCALPHA, false},
        {"grey", PHOTOMETRIC_MINISBLACK, 1, 8, -1, false},
        {"grey-alpha", PHOTOMETRIC_MINISBLACK, 2, 8, EXTRASAMPLE_UNASSALPHA, false},
        {"rgb-16-bit", PHOTOMETRIC_RGB, 3, 16, -1, false},
        {"palette", PHOTOMETRIC_PALETTE, 1, 8, -1, false},
        {"rgb-tiled", PHOTOMETRIC_RGB, 3, 8, -1, true},
        {"rgba-tiled", PHOTOMETRIC_RGB, 4, 8, EXTRASAMPLE_UNASSALPHA, true},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        const std::string path = tmp.Path(std::string(l.name) + ".tif");
        WriteLayout(path, l);
        const TBitmap32 got = kv::codecs::LoadPicture(path);
        ASSERT_EQ(got.Width(), 4);
        ASSERT_EQ(got.Height(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                TColor32 c = SamplePixel(x, y);
                // Grey layouts store only the red channel, so the expected colour repeats red in
                // all three channels.
                if (l.photometric == PHOTOMETRIC_MINISBLACK)
                    c = (c & 0xFF000000u) | ((c >> 16) & 255) * 0x010101u;
                // Without an alpha sample the pixels are expected opaque.
                if (l.extra < 0) c |= 0xFF000000u;
                const int a = int(c >> 24);
                TColor32 want;
                // Associated alpha, and any alpha read through the tiled path, come back
                // premultiplied; straight alpha read from strips is blended over black with
                // BlendReg.
                if (l.extra == EXTRASAMPLE_ASSOCALPHA || (l.extra >= 0 && l.tiled)) {
                    // Stored multiplied (or multiplied by libtiff's reader): the colour over black.
                    auto mul = [&](int v) { return (v * a + 127) / 255; };
                    want = kv::Color32(mul(int(c >> 16) & 255), mul(int(c >> 8) & 255), mul(int(c) & 255));
                } else {
                    want = kv::BlendReg(c, kv::clBlack32) | 0xFF000000u;
                }
                // libtiff multiplies with its own rounding; the exact row reader uses BlendReg.
                const int tolerance = l.extra >= 0 && l.tiled ? 1 : 0;
                const TColor32 g = got.Pixel(x, y);
                for (int shift : {0, 8, 16})
                    EXPECT_NEAR(int(g >> shift) & 255, int(want >> shift) & 255, tolerance)
                        << "pixel " << x << "," << y << " got " << std::hex << g << " want " << want;
                // Every decoded pixel is opaque, whatever the layout.
                EXPECT_EQ(g >> 24, 255u);
            }
    }
}

// A little-endian TIFF of one directory with these (tag, type, value) entries, all of count 1.
Bytes MinimalTiff(const std::vector<std::array<std::uint32_t, 3>>& entries) {
    // II marks little-endian order, 42 follows, and the first directory starts at offset 8, right
    // after this header.
    Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back(std::uint8_t(v >> (8 * i)));
    };
    // Entry count, then 12-byte entries of tag, type, count 1 and a four-byte value field.
    put(std::uint32_t(entries.size()), 2);
    for (const auto& [tag, type, value] : entries) {
        put(tag, 2);
        put(type, 2);
        put(1, 4);
        put(value, 4);
    }
    // A next-directory offset of 0 ends the chain, and 64 zero bytes of padding follow.
    put(0, 4);
    b.resize(b.size() + 64, 0);
    return b;
}

TEST(TiffDecode, MalformedFilesAreRefused) {
    const Bytes good = kv::codecs::EncodeTIFF(Fixture(64, 64));
    const char raw[] = "II*\0this is not a directory at all";
    // sizeof raw counts the terminating zero, hence - 1; the zero written after II* stays part of
    // the header.
    const Bytes header(raw, raw + sizeof raw - 1);
    // A picture whose one strip lies past the end of the file.
    auto strip = [](std::uint32_t offset, std::uint32_t width, std::uint32_t height) {
        // Standard TIFF tags: 256 and 257 width and height, 258 bits per sample, 262 photometric,
        // 273 strip offset, 277 samples per pixel, 278 rows per strip, 279 strip byte count.
        return MinimalTiff({{256, TIFF_LONG, width},
                            {257, TIFF_LONG, height},
                            {258, TIFF_SHORT, 8},
                            {262, TIFF_SHORT, PHOTOMETRIC_MINISBLACK},
                            {273, TIFF_LONG, offset},
                            {277, TIFF_SHORT, 1},
                            {278, TIFF_LONG, height},
                            {279, TIFF_LONG, width * height}});
    };
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message; // part of the error text besides the name
    };
    const Case cases[] = {
        {"empty", {}, ""},
        {"not a TIFF", Bytes(header.begin() + 4, header.end()), ""},
        {"first directory out of the file", header, ""},
        {"cut in half", Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)), ""},
        {"pixel data past the end", strip(4000, 16, 16), ""},
        {"beyond the size limit", strip(200, 40000, 40000), "40000x40000"},
    };
    // The well-formed twin of the strip case reads (a black 16x16 picture), so the refusals above
    // come from the faults and not from the way the files are made.
    Bytes fine = strip(200, 16, 16);
    // Padding to offset 200 plus 256 bytes puts the whole 16x16 strip inside the file.
    fine.resize(200 + 256, 0);
    EXPECT_EQ(kv::codecs::DecodeTIFF(fine.data(), fine.size(), "fine.tif").Pixel(15, 15), 0xFF000000u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            kv::codecs::DecodeTIFF(c.bytes.data(), c.bytes.size(), "bad.tif");
            ADD_FAILURE() << "accepted";
        } catch (const kv::Error& e) {
            const std::string text = e.what();
            // Every message must begin with the given file name followed by a colon and a space.
            EXPECT_EQ(text.rfind("bad.tif: ", 0), 0u) << text;
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
        }
    }
}
