/*
 * Turns metafile bytes into a format, a natural size and pixels. Prepare recognises EMF or WMF and
 * reads the header; for a WMF without a box it plays the records once to measure one. Play sets
 * the output mapping on a TPlayer and hands the records to that format's player. Render runs every
 * record twice: first through a painter-less player that only counts work, so the limits throw
 * before the bitmap is touched, then through one that paints into an image over the bitmap's
 * memory. The file helpers read the whole file and take the same path.
 */
#include "metafile/metafile.h"

#include "core/codecs/codecs.h"
#include "core/error.h"
#include "metafile/formats.h"

#include <QGuiApplication>

#include <cmath>
#include <mutex>

namespace kv::metafile {

namespace {

// A plain WMF without a window of its own: the extent of what it draws, found by playing it
// without drawing.
QRectF MeasureWmf(TBytes data, const std::string& name, const TWmfHeader& h, const TLimits& limits) {
    // With no painter and CountWork left off, the drawing calls only grow MeasuredBounds with each
    // shape's logical box. The 1x1 output keeps the work budget out of play.
    TPlayer pl(nullptr, limits, 1, 1);
    pl.S.MapMode = 8;
    PlayWmf(data, name, h, pl);
    return pl.MeasuredBounds;
}

struct TPrepared {
    TMetafileInfo Info;
    TEmfHeader Emf;
    TWmfHeader Wmf;
};

TPrepared Prepare(TBytes data, const std::string& name, const TLimits& limits) {
    TPrepared p;
    if (LooksLikeEmf(data)) {
        p.Info.Format = TFormat::Emf;
        p.Emf = ReadEmfHeader(data, name);
        p.Info.Width = p.Emf.Width;
        p.Info.Height = p.Emf.Height;
    } else if (LooksLikeWmf(data)) {
        p.Info.Format = TFormat::Wmf;
        p.Wmf = ReadWmfHeader(data, name, limits);
        if (!p.Wmf.HasBox) {
            const QRectF b = MeasureWmf(data, name, p.Wmf, limits);
            // Measured bounds are used only when they are non-empty and finite. Sizes are capped
            // at 1e6 before rounding so the int conversion cannot overflow, e.g. a width of 3e7
            // units gives Width 1000000.
            if (b.width() > 0 && b.height() > 0 && std::isfinite(b.width()) && std::isfinite(b.height())) {
                p.Wmf.Box = b;
                p.Wmf.HasBox = true;
                p.Wmf.Width = int(std::lround(std::min(b.width(), 1e6)));
                p.Wmf.Height = int(std::lround(std::min(b.height(), 1e6)));
            }
        }
        if (!p.Wmf.HasBox) throw Error(name + ": the metafile has no size");
        p.Info.Width = p.Wmf.Width;
        p.Info.Height = p.Wmf.Height;
    } else
        throw Error(name + ": not a metafile");
    // An EMF header can also yield a zero size, which is refused here. CheckBitmapSize then
    // refuses a natural size too large for a bitmap.
    if (p.Info.Width <= 0 || p.Info.Height <= 0) throw Error(name + ": the metafile has no size");
    CheckBitmapSize(p.Info.Width, p.Info.Height);
    return p;
}

void Play(TBytes data, const std::string& name, const TPrepared& p, TPlayer& pl) {
    if (p.Info.Format == TFormat::Emf) {
        pl.PxPerMmX = p.Emf.PxPerMmX;
        pl.PxPerMmY = p.Emf.PxPerMmY;
        const QRectF f = p.Emf.FrameDevice;
        // Frame device pixels to output pixels: the frame's corner moves to the origin, then the
        // frame is stretched to fill OutW x OutH, e.g. frame (10,20) 200x100 into 400x200 maps
        // (10,20) to (0,0) and (210,120) to (400,200).
        pl.DevToOut = QTransform::fromTranslate(-f.left(), -f.top()) *
                      QTransform::fromScale(pl.OutW / f.width(), pl.OutH / f.height());
        PlayEmf(data, name, pl);
    } else {
        // The window (the placeable box until the file sets one) maps onto the picture.
        const QRectF b = p.Wmf.Box;
        pl.S.MapMode = 8;
        // Window set to the box and viewport to the whole output, so PageTransform's anisotropic
        // scale is OutW over the box width.
        pl.S.WinOrgX = b.left(), pl.S.WinOrgY = b.top(), pl.S.WinExtX = b.width(), pl.S.WinExtY = b.height();
        pl.S.VpOrgX = 0, pl.S.VpOrgY = 0, pl.S.VpExtX = pl.OutW, pl.S.VpExtY = pl.OutH;
        // Output pixels per box unit, e.g. a box 1440 units wide on 480 pixels gives a third of a
        // pixel per unit.
        pl.WmfUnitX = pl.OutW / b.width(), pl.WmfUnitY = pl.OutH / b.height();
        PlayWmf(data, name, p.Wmf, pl);
    }
}

} // namespace

void EnsureGuiApplication() {
    static std::once_flag once;
    std::call_once(once, [] {
        // An existing application object is left alone even when it is not a GUI one; Render then
        // turns text off through TextAllowed.
        if (QCoreApplication::instance()) return;
        // No display is needed to draw into pictures.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication keeps references to argc and argv, so they are statics that outlive it.
        static int argc = 1;
        static char arg0[] = "korvalis";
        static char* argv[] = {arg0, nullptr};
        // Kept for the whole run: fonts and the platform plug-in live as long as it does.
        new QGuiApplication(argc, argv);
    });
}

TMetafileInfo ReadInfo(TBytes data, const std::string& name) {
    // Default limits: usually only the header is read, but a plain WMF without a window is played
    // once to measure it.
    return Prepare(data, name, TLimits{}).Info;
}

void Render(TBytes data, const std::string& name, int width, int height, TBitmap32& dst,
            const TLimits& limits, bool antialias) {
    // Checked before parsing, so a bad target size throws even for a valid file.
    if (width <= 0 || height <= 0) throw Error(name + ": the metafile has no size");
    CheckBitmapSize(width, height);
    const TPrepared p = Prepare(data, name, limits);
    {
        // Every record is read once without drawing first, so a damaged file is refused before a
        // pixel changes.
        TPlayer check(nullptr, limits, width, height);
        check.CountWork = true;
        Play(data, name, p, check);
    }
    EnsureGuiApplication();
    // Only a resize zeroes the bitmap; a bitmap that already has the right size keeps its pixels
    // and is drawn over.
    if (dst.Width() != width || dst.Height() != height) {
        dst.SetSize(width, height);
        dst.Clear(0);
    }
    {
        // The image wraps dst's own pixel memory, so the painter writes straight into the bitmap.
        // The enclosing scope ends the painter before Changed is called.
        QImage img(reinterpret_cast<uchar*>(dst.Bits()), width, height, qsizetype(width) * 4,
                   QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&img);
        TPlayer pl(&painter, limits, width, height);
        // Set after the player's constructor has turned anti-aliasing on, so the caller's choice
        // wins.
        painter.setRenderHint(QPainter::Antialiasing, antialias);
        pl.TextAllowed = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
        Play(data, name, p, pl);
    }
    dst.Changed();
}

TMetafileInfo FileInfo(const std::string& fileName) {
    const codecs::Bytes bytes = codecs::ReadWholeFile(fileName);
    return ReadInfo(bytes, fileName);
}

void RenderFile(const std::string& fileName, int width, int height, TBitmap32& dst) {
    const codecs::Bytes bytes = codecs::ReadWholeFile(fileName);
    Render(bytes, fileName, width, height, dst);
}

TBitmap32 LoadFile(const std::string& fileName) {
    const codecs::Bytes bytes = codecs::ReadWholeFile(fileName);
    const TMetafileInfo info = ReadInfo(bytes, fileName);
    TBitmap32 b(info.Width, info.Height);
    b.Clear(0);
    Render(bytes, fileName, info.Width, info.Height, b);
    // Gives an opaque picture: pixels the drawing left at zero become opaque black.
    b.ResetAlpha(255);
    return b;
}

void InstallPictureLoader() {
    codecs::SetMetafileDecoder(&LoadFile);
}

} // namespace kv::metafile
