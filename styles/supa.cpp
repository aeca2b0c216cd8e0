#include "styles/supa.h"

#include "core/bitmap24.h"
#include "core/error.h"
#include "core/round.h"
#include "effects/effects.h"

#include <algorithm>
#include <cmath>

namespace kv {

std::span<const TParam<TSuperSettings>> TSuperSettings::Params() {
    using K = TParamKind;
    static const TParam<TSuperSettings> rows[] = {
        Param<&TSuperSettings::Tile>({"Tile", "Рамка"}),
        Param<&TSuperSettings::Dal>({"Dal", "Размер рамки (в %)", K::Integer, 1, 35}),
        Param<&TSuperSettings::Interp>({"Interp", "Интерполяция", K::Flag}),
        Param<&TSuperSettings::Shadow>({"Shadow", "Использовать тень", K::Flag}),
        Param<&TSuperSettings::Shada>({"Shada", "Отдалённость тени", K::Integer, 1, 35}),
        Param<&TSuperSettings::Rasm>({"Rasm", "Размытость тени", K::Integer, 1, 35}),
        Param<&TSuperSettings::Bg>({"Bg", "Цвет фона", K::Colour}),
    };
    return rows;
}

TBitmap32 LoadStyleTile(const std::string& fileName) {
    TBitmap32 t;
    t.LoadFromFile(fileName);
    if (t.Empty()) throw Error("The picture \"" + fileName + "\" is empty");
    if (t.Width() == t.Height()) return t;
    TBitmap32 square(t.Height(), t.Height());
    t.SetStretchFilter(sfLinear);
    t.SetDrawMode(dmOpaque);
    StretchTransfer(square, square.BoundsRect(), t, t.BoundsRect());
    return square;
}

TFramingGeometry FramingGeometry(int W, int H, int tileSide, const TSuperSettings& s) {
    if (W < 1 || H < 1 || tileSide < 1) throw Error("Нет изображения для рамки.");
    TFramingGeometry g;
    // Very narrow photos would get no frame at all and an undefined tile scale: at least 1 pixel.
    g.B = std::max(1, RoundRatioI(s.Dal, W, 100));
    const long long fw = (long long)W + 2LL * g.B, fh = (long long)H + 2LL * g.B;
    CheckBitmapSize(fw, fh);
    g.FW = int(fw);
    g.FH = int(fh);
    // The assembly at tile scale grows with photo / thickness; a tile that would make it larger
    // than a bitmap may be is shrunk first (the final scaling shrinks it anyway).
    auto fits = [&](int t) {
        return SizeWithinLimit(RoundRatio(t, fw, g.B), RoundRatio(t, fh, g.B)) &&
               SizeWithinLimit((long long)t * RoundRatio(RoundRatio(t, fw, g.B), t), t) &&
               SizeWithinLimit(t, (long long)t * RoundRatio(RoundRatio(t, fh, g.B), t));
    };
    int t = tileSide;
    if (!fits(t)) {
        const double area = double(RoundRatio(t, fw, g.B)) * double(RoundRatio(t, fh, g.B));
        const double side = double(std::max(RoundRatio(t, fw, g.B), RoundRatio(t, fh, g.B)));
        double f = std::min(std::sqrt(double(kMaxBitmapPixels) / area), double(kMaxBitmapSide) / side);
        t = std::clamp(int(t * f), 1, t);
        while (t > 1 && !fits(t))
            --t;
        if (!fits(t)) CheckBitmapSize(RoundRatio(t, fw, g.B), RoundRatio(t, fh, g.B));
    }
    g.Tile = t;
    g.SW = RoundRatioI(t, fw, g.B);
    g.SH = RoundRatioI(t, fh, g.B);
    if (s.Shadow) {
        // All three figures come from the width only, for portrait pictures too.
        g.E = RoundRatioI(s.Shada, g.FW, 100);
        CheckBitmapSize((long long)g.FW + g.E, (long long)g.FH + g.E);
        g.D1 = RoundRatioI(3LL * s.Shada, g.FW, 500); // (s - s / 2.5) * width
        g.D2 = RoundRatioI(s.Shada, g.FW, 300);       // (s - s / 1.5) * width
    }
    return g;
}

namespace {

// nCopies of piece side by side (horizontal) or stacked (vertical).
TBitmap32 RepeatPiece(const TBitmap32& piece, int n, bool vertical) {
    const int t = piece.Width();
    TBitmap32 strip(vertical ? t : t * n, vertical ? t * n : t);
    for (int k = 0; k < n; ++k)
        BlockTransfer(strip, vertical ? 0 : k * t, vertical ? k * t : 0, piece);
    return strip;
}

void StretchInto(TBitmap32& S, const TRect& r, const TBitmap32& strip) {
    StretchTransfer(S, r, strip, strip.BoundsRect());
}

} // namespace

TBitmap32 Framing(const TBitmap32& photo, const TBitmap32& tileIn, const TSuperSettings& s) {
    if (tileIn.Empty()) throw Error("The tile picture is empty");
    const int W = photo.Width(), H = photo.Height();
    const TFramingGeometry g = FramingGeometry(W, H, tileIn.Width(), s);

    TBitmap32 T;
    if (g.Tile != tileIn.Width() || tileIn.Height() != tileIn.Width()) {
        T.SetSize(g.Tile, g.Tile);
        TBitmap32 src(tileIn);
        src.SetStretchFilter(sfLinear);
        src.SetDrawMode(dmOpaque);
        StretchTransfer(T, T.BoundsRect(), src, src.BoundsRect());
    } else {
        T = tileIn;
        T.SetDrawMode(dmOpaque);
        T.SetStretchFilter(sfNearest);
        T.SetMasterAlpha(255);
    }
    const int t = g.Tile;
    TBitmap32 S(g.SW, g.SH);
    const int sw = g.SW - 2 * t, sh = g.SH - 2 * t;
    const int nx = RoundRatioI(g.SW, t), ny = RoundRatioI(g.SH, t);
    const int SX = g.SW - t, SY = g.SH - t; // corner squares' origins at the right and bottom

    // Top side: the tile itself, its top row the outer edge.
    StretchInto(S, {t, 0, t + sw, t}, RepeatPiece(T, nx, false));

    // Bottom: mirrored top to bottom.
    TBitmap32 R(t, t);
    for (int y = 0; y < t; ++y)
        for (int x = 0; x < t; ++x)
            R.SetPixel(x, y, T.Pixel(x, t - 1 - y));
    for (int i = 0; i < t; ++i)
        for (int j = 0; j <= i; ++j)
            S.SetPixel(SX + j, SY + i, R.Pixel(j, i));
    for (int i = 0; i < t; ++i)
        for (int x = t - 1 - i; x < t; ++x)
            S.SetPixel(x, SY + i, R.Pixel(x, i));
    StretchInto(S, {t, t + sh, t + sw, 2 * t + sh}, RepeatPiece(R, nx, false));

    // Right: a quarter turn clockwise.
    for (int y = 0; y < t; ++y)
        for (int x = 0; x < t; ++x)
            R.SetPixel(x, y, T.Pixel(y, t - 1 - x));
    StretchInto(S, {t + sw, t, 2 * t + sw, t + sh}, RepeatPiece(R, ny, true));
    for (int i = 0; i < t; ++i)
        for (int x = t - 1 - i; x < t; ++x)
            S.SetPixel(SX + x, i, R.Pixel(x, i));
    for (int i = 0; i < t; ++i)
        for (int x = 0; x <= t - 1 - i; ++x)
            S.SetPixel(SX + x, i, T.Pixel(x, i));
    for (int i = 0; i < t; ++i)
        for (int x = i; x < t; ++x)
            S.SetPixel(SX + x, SY + i, R.Pixel(x, i));

    // Left: a quarter turn counter-clockwise.
    for (int y = 0; y < t; ++y)
        for (int x = 0; x < t; ++x)
            R.SetPixel(x, y, T.Pixel(t - 1 - y, x));
    StretchInto(S, {0, t, t, t + sh}, RepeatPiece(R, ny, true));
    for (int i = 0; i < t; ++i)
        for (int x = 0; x <= i; ++x)
            S.SetPixel(x, i, R.Pixel(x, i));
    for (int i = 0; i < t; ++i)
        for (int x = 0; x <= t - 1 - i; ++x)
            S.SetPixel(x, SY + i, R.Pixel(x, i));
    for (int i = 0; i < t; ++i)
        for (int x = i; x < t; ++x)
            S.SetPixel(x, i, T.Pixel(x, i));
    T.Delete();
    R.Delete();
    // The inside stays transparent black and is covered by the photo, but the linear scaling would
    // blend it into the frame's inner edge as a dark, translucent seam: a band of the inside takes
    // the colours of the frame's innermost pixels first.
    {
        const int band = std::min(2 + (t + g.B - 1) / g.B, std::min(sw, sh) / 2);
        for (int k = 0; k < band; ++k) {
            for (int x = t + k; x < SX - k; ++x) {
                S.SetPixel(x, t + k, S.Pixel(x, t - 1));
                S.SetPixel(x, SY - 1 - k, S.Pixel(x, SY));
            }
            for (int y = t + k; y < SY - k; ++y) {
                S.SetPixel(t + k, y, S.Pixel(t - 1, y));
                S.SetPixel(SX - 1 - k, y, S.Pixel(SX, y));
            }
        }
    }

    TBitmap32 F(g.FW, g.FH);
    S.SetStretchFilter(s.Interp ? sfLinear : sfNearest);
    StretchTransfer(F, F.BoundsRect(), S, S.BoundsRect());
    S.Delete();
    if (photo.DrawMode() == dmOpaque) {
        BlockTransfer(F, g.B, g.B, photo);
    } else {
        TBitmap32 p(photo);
        p.SetDrawMode(dmOpaque);
        BlockTransfer(F, g.B, g.B, p);
    }
    if (!s.Shadow) return F;

    TBitmap32 out(g.FW + g.E, g.FH + g.E);
    out.Clear(Color32FromWinColor(s.Bg));
    out.FillRectS(g.D1, g.D1, g.D1 + g.FW, g.D1 + g.FH, 0xFF000000u);
    {
        Bitmap24 work;
        CopyToBitmap24(out, work);
        DiagonalBlurPasses(work, s.Rasm);
        CopyFromBitmap24(work, out);
    }
    BlockTransfer(out, g.D2, g.D2, F);
    return out;
}

} // namespace kv
