// TIFF with libtiff, through its client callbacks on memory. Writing: 8-bit RGB, LZW with the
// horizontal predictor, written to the file in one piece. Reading: the first image of the file;
// 8-bit RGB and grey strips (with or without alpha) are read row by row, every other kind through
// libtiff's RGBA reader. Transparency is composed over black like the other decoders do.
#include "core/blend.h"
#include "core/codecs/codecs.h"
#include "core/error.h"
#include "core/progress.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>

namespace kv::codecs {

namespace {

// A growable in-memory file with a position, as libtiff's client I/O expects.
struct MemoryTiff {
    Bytes data;
    std::uint64_t pos = 0;
    std::string error;
};

// The encoded bytes being read; never written.
struct TiffSource {
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
    std::uint64_t pos = 0;
};

tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t size) {
    auto* m = static_cast<MemoryTiff*>(h);
    if (size <= 0 || m->pos >= m->data.size()) return 0;
    const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(size), m->data.size() - m->pos);
    std::memcpy(buf, m->data.data() + m->pos, n);
    m->pos += n;
    return tmsize_t(n);
}

tmsize_t TiffWrite(thandle_t h, void* buf, tmsize_t size) {
    auto* m = static_cast<MemoryTiff*>(h);
    if (size < 0) return -1;
    try {
        const std::uint64_t end = m->pos + std::uint64_t(size);
        if (end > m->data.size()) m->data.resize(end);
        std::memcpy(m->data.data() + m->pos, buf, std::size_t(size));
        m->pos = end;
    } catch (...) {
        return -1;
    }
    return size;
}

toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<MemoryTiff*>(h);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = m->pos;
    else if (whence == SEEK_END)
        base = m->data.size();
    m->pos = base + off;
    return m->pos;
}

int TiffClose(thandle_t) {
    return 0;
}
toff_t TiffSize(thandle_t h) {
    return static_cast<MemoryTiff*>(h)->data.size();
}
int TiffMap(thandle_t, void**, toff_t*) {
    return 0;
}
void TiffUnmap(thandle_t, void*, toff_t) {}

tmsize_t SourceRead(thandle_t h, void* buf, tmsize_t size) {
    auto* s = static_cast<TiffSource*>(h);
    if (size <= 0 || s->pos >= s->size) return 0;
    const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(size), s->size - s->pos);
    std::memcpy(buf, s->data + s->pos, n);
    s->pos += n;
    return tmsize_t(n);
}

tmsize_t SourceWrite(thandle_t, void*, tmsize_t) {
    return -1;
}

toff_t SourceSeek(thandle_t h, toff_t off, int whence) {
    auto* s = static_cast<TiffSource*>(h);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = s->pos;
    else if (whence == SEEK_END)
        base = s->size;
    s->pos = base + off;
    return s->pos;
}

toff_t SourceSize(thandle_t h) {
    return static_cast<TiffSource*>(h)->size;
}

// The first error message of one file, kept in the std::string the handler was given.
int TiffOnError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    auto* error = static_cast<std::string*>(user);
    if (error->empty()) {
        char text[512];
        std::vsnprintf(text, sizeof(text), fmt, ap);
        *error = text;
    }
    return 1;
}

int TiffOnWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffCloser {
    TIFF* tif = nullptr;
    ~TiffCloser() {
        if (tif) TIFFClose(tif);
    }
};

struct OptionsFree {
    TIFFOpenOptions* opts;
    ~OptionsFree() { TIFFOpenOptionsFree(opts); }
};

// One 8-bit sample per channel, interleaved, in strips: read row by row with the alpha exact.
struct PlainLayout {
    int colours = 0;    // 3 (RGB) or 1 (grey)
    int stride = 0;     // samples per pixel
    bool alpha = false; // the sample after the colours is alpha
    bool assoc = false; // the colours are already multiplied by it
};

bool PlainLayoutOf(TIFF* tif, std::uint32_t w, PlainLayout& out) {
    std::uint16_t spp = 0, bps = 0, planar = 0, format = 0, photometric = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
    if (TIFFIsTiled(tif) || bps != 8 || planar != PLANARCONFIG_CONTIG || format != SAMPLEFORMAT_UINT)
        return false;
    if (photometric == PHOTOMETRIC_RGB)
        out.colours = 3;
    else if (photometric == PHOTOMETRIC_MINISBLACK)
        out.colours = 1;
    else
        return false;
    if (spp == out.colours) {
        out.alpha = false;
    } else if (spp == out.colours + 1) {
        std::uint16_t extra = 0;
        std::uint16_t* types = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &types) || extra != 1 || !types) return false;
        // An unspecified extra sample is left to the RGBA reader, which knows its conventions.
        if (types[0] != EXTRASAMPLE_ASSOCALPHA && types[0] != EXTRASAMPLE_UNASSALPHA) return false;
        out.alpha = true;
        out.assoc = types[0] == EXTRASAMPLE_ASSOCALPHA;
    } else {
        return false;
    }
    out.stride = spp;
    return TIFFScanlineSize64(tif) == std::uint64_t(w) * spp;
}

void ReadPlainRows(TIFF* tif, const PlainLayout& l, TBitmap32& bmp,
                   const std::function<Error(const char*)>& fail) {
    const int w = bmp.Width();
    std::vector<std::uint8_t> row(std::size_t(w) * std::size_t(l.stride));
    for (int y = 0; y < bmp.Height(); ++y) {
        progress::Report(double(y) / bmp.Height());
        if (TIFFReadScanline(tif, row.data(), std::uint32_t(y), 0) < 0)
            throw fail("cannot read the pixel rows");
        TColor32* d = bmp.ScanLine(y);
        const std::uint8_t* p = row.data();
        for (int x = 0; x < w; ++x, p += l.stride) {
            const int r = p[0], g = l.colours == 3 ? p[1] : p[0], b = l.colours == 3 ? p[2] : p[0];
            const int a = l.alpha ? p[l.colours] : 255;
            if (a == 255 || l.assoc)
                d[x] = Color32(r, g, b, 255); // associated colours are already composed over black
            else
                d[x] = BlendReg(Color32(r, g, b, a), clBlack32) | 0xFF000000u;
        }
    }
}

} // namespace

TBitmap32 DecodeTIFF(const std::uint8_t* data, std::size_t n, const std::string& name) {
    TiffSource src{data, n};
    std::string error;
    OptionsFree opts{TIFFOpenOptionsAlloc()};
    TIFFOpenOptionsSetErrorHandlerExtR(opts.opts, TiffOnError, &error);
    TIFFOpenOptionsSetWarningHandlerExtR(opts.opts, TiffOnWarning, nullptr);
    // A damaged header must not make libtiff reserve memory far beyond the largest picture.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts.opts, tmsize_t(kMaxBitmapPixels) * 8);
    const std::function<Error(const char*)> fail = [&](const char* what) {
        return Error(name + ": " + (error.empty() ? std::string(what) : error));
    };

    TiffCloser t;
    t.tif = TIFFClientOpenExt(name.c_str(), "r", &src, SourceRead, SourceWrite, SourceSeek, TiffClose,
                              SourceSize, TiffMap, TiffUnmap, opts.opts);
    if (!t.tif) throw fail("not a TIFF file");
    std::uint32_t w = 0, h = 0;
    if (!TIFFGetField(t.tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t.tif, TIFFTAG_IMAGELENGTH, &h) ||
        w == 0 || h == 0)
        throw fail("the picture has no size");
    if (!SizeWithinLimit(w, h))
        throw Error(name + ": the picture size " + std::to_string(w) + "x" + std::to_string(h) +
                    " is beyond the size limit");

    PlainLayout layout;
    if (PlainLayoutOf(t.tif, w, layout)) {
        TBitmap32 bmp{int(w), int(h)};
        ReadPlainRows(t.tif, layout, bmp, fail);
        return bmp;
    }
    char why[1024] = {};
    if (!TIFFRGBAImageOK(t.tif, why)) {
        throw Error(name + ": this kind of TIFF cannot be read (" + why + ")");
    }
    TBitmap32 bmp{int(w), int(h)};
    // The RGBA reader gives R, G, B, A from the low byte up, its colours multiplied by alpha: that is
    // the picture composed over black already.
    auto* raster = reinterpret_cast<std::uint32_t*>(bmp.Bits());
    if (!TIFFReadRGBAImageOriented(t.tif, w, h, raster, ORIENTATION_TOPLEFT, 1))
        throw fail("cannot read the pixels");
    const std::size_t count = bmp.PixelCount();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t v = raster[i];
        raster[i] = 0xFF000000u | ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
    }
    return bmp;
}

Bytes EncodeTIFF(const TBitmap32& bmp) {
    if (bmp.Empty()) throw Error("Cannot write an empty picture as TIFF");
    MemoryTiff mem;
    OptionsFree opts{TIFFOpenOptionsAlloc()};
    // Messages go to this file's handler, not to libtiff's process-wide one.
    TIFFOpenOptionsSetErrorHandlerExtR(opts.opts, TiffOnError, &mem.error);
    TIFFOpenOptionsSetWarningHandlerExtR(opts.opts, TiffOnWarning, nullptr);
    auto fail = [&](const char* what) -> Error {
        return Error(std::string("TIFF encoder: ") + (mem.error.empty() ? what : mem.error));
    };

    TiffCloser t;
    t.tif = TIFFClientOpenExt("memory", "w", &mem, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                              TiffMap, TiffUnmap, opts.opts);
    if (!t.tif) throw fail("cannot start the file");

    const auto w = std::uint32_t(bmp.Width()), h = std::uint32_t(bmp.Height());
    TIFFSetField(t.tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t.tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t.tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t.tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t.tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    TIFFSetField(t.tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t.tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t.tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t.tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t.tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t.tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t.tif, TIFFTAG_XRESOLUTION, 96.0f);
    TIFFSetField(t.tif, TIFFTAG_YRESOLUTION, 96.0f);
    // Strips of about 64 KiB of uncompressed rows.
    TIFFSetField(t.tif, TIFFTAG_ROWSPERSTRIP, std::max<std::uint32_t>(1, 65536 / (w * 3)));

    std::vector<std::uint8_t> row(std::size_t(w) * 3);
    for (std::uint32_t y = 0; y < h; ++y) {
        const TColor32* src = bmp.ScanLine(int(y));
        std::uint8_t* d = row.data();
        for (std::uint32_t x = 0; x < w; ++x, d += 3) {
            const TColor32 c = src[x];
            d[0] = std::uint8_t(c >> 16);
            d[1] = std::uint8_t(c >> 8);
            d[2] = std::uint8_t(c);
        }
        if (TIFFWriteScanline(t.tif, row.data(), y, 0) < 0) throw fail("cannot write the pixel rows");
        progress::Report(double(y) / h);
    }
    if (!TIFFWriteDirectory(t.tif)) throw fail("cannot write the directory");
    TIFFClose(t.tif);
    t.tif = nullptr;
    if (!mem.error.empty()) throw fail("");
    return std::move(mem.data);
}

void SaveTIFF(const TBitmap32& bmp, const std::string& fileName) {
    const Bytes bytes = EncodeTIFF(bmp);
    WriteWholeFile(fileName, bytes.data(), bytes.size());
}

} // namespace kv::codecs
