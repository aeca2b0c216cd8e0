#include "styles/ovaloid.h"

#include "core/error.h"
#include "core/parallel.h"
#include "core/round.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kv {

std::span<const TParam<TOvalisSettings>> TOvalisSettings::Params() {
    using K = TParamKind;
    static const TParam<TOvalisSettings> rows[] = {
        Param<&TOvalisSettings::Tile>({"Tile", "Рамка"}),
        Param<&TOvalisSettings::Dal>({"Dal", "Размер рамки (в %)", K::Integer, 1, 35}),
        Param<&TOvalisSettings::RFM>({"RFM", "Тип рамки", K::Choice, 0, 1, "0|1", "Натуральная|Гладкая"}),
        Param<&TOvalisSettings::Bg>({"Bg", "Цвет фона", K::Colour}),
    };
    return rows;
}

TOvalGeometry OvalGeometry(int W, int H, int dal) {
    if (H < 24 || W < 12) throw Error(kOvalTooSmallText);
    TOvalGeometry g;
    g.R = H / 2.0 - 10;
    g.q = H / 2.0;
    g.s = double(W - 10) / double(H);
    g.p = (W - 2 * g.R * g.s) / 2;
    const long long t = W < H ? RoundRatio((long long)dal * H, H, 200LL * (W - 10)) : RoundRatio(dal, W, 200);
    // Rows up to T + 1 (the opening outline) need a radius of at least R / 2 for the steep part
    // of each arc; beyond floor(R / 2) - 1 the square roots have no real value.
    const int limit = (H - 20) / 4 - 1;
    if (limit < 1) throw Error(kOvalTooSmallText);
    g.T = int(std::clamp<long long>(t, 1, limit));
    return g;
}

TWinColor TileSwatchColor(const TBitmap32& tile) {
    if (tile.Empty()) throw Error("The tile picture is empty");
    return WinColor(tile.Pixel(std::min(1, tile.Width() - 1), std::min(1, tile.Height() - 1)));
}

namespace {

enum class Pen { Natural, Smooth, Fixed };

struct Arcs {
    const TOvalGeometry& g;
    double ox; // whole-pixel shift of the drawing so the quarter lies inside the bitmap

    // One tile row i: a short vertical line from the centre height up to the left vertex, then the
    // upper-left quarter of the ellipse, steep part by rows and flat part by columns.
    void Row(TBitmap32& dst, const TBitmap32* tile, int i, Pen mode, TColor32 fixed) const {
        const double R = g.R, q = g.q, s = g.s, p = g.p, rho = R - i;
        const int T = tile ? tile->Width() : 0;
        int n = 0;
        auto step = [&] {
            if (mode == Pen::Natural) {
                if (n > T - 1) n = 0;
                dst.SetPenColor(tile->Pixel(n, i));
            }
            ++n;
        };
        dst.SetPenColor(mode == Pen::Fixed    ? fixed
                        : mode == Pen::Smooth ? tile->Pixel(std::min(1, T - 1), i)
                                              : dst.PenColor());
        dst.MoveToF(float((i + p) * s - ox), float(q));
        double x = i + p;
        const long long j0 = RoundHalfEven(q), j1 = RoundHalfEven(q + R / 2);
        for (long long j = j0; j <= j1; ++j) {
            step();
            const double d = double(j) - q;
            x = R - std::sqrt(std::max(0.0, rho * rho - d * d)) + p;
            dst.LineToFS(float(x * s - ox), float(std::fabs(R + q - double(j))));
        }
        const long long k0 = RoundHalfEven(x), k1 = RoundHalfEven(R + p);
        for (long long k = k0; k <= k1; ++k) {
            step();
            const double d = double(k) - R - p;
            const double y = std::sqrt(std::max(0.0, rho * rho - d * d)) + q;
            dst.LineToFS(float(double(k) * s - ox), float(std::fabs(R + q - y)));
        }
    }
};

// Moves the drawn quarter so the ellipse centre lands on the picture centre (step of the
// generator shared by the frame and its opening mask), then mirrors it into the other three.
void PlaceQuarter(TBitmap32& dst, TBitmap32& src, const TOvalGeometry& g, int ox) {
    const double R = g.R, s = g.s, p = g.p;
    const int rR = int(RoundHalfEven(R));
    const TRect from{int(RoundHalfEven(p * s)) - ox, 0, int(RoundHalfEven((p + R) * s)) - ox, rR};
    const TRect to{int(RoundHalfEven(p)), 10, int(RoundHalfEven(R * s + p)), rR + 10};
    src.SetStretchFilter(sfNearest);
    src.SetDrawMode(dmOpaque);
    StretchTransfer(dst, to, src, from);

    // Every read and write stays inside the picture: each row's range is clipped once.
    const long long W = dst.Width(), H = dst.Height();
    const long long m = RoundHalfEven(R * s + p), cEnd = RoundHalfEven(R * s);
    const long long cLast = std::min({cEnd, m - 1, W - 1 - m});
    dst.Bits(); // a shared block is copied here, before the bands
    ParallelRows(rR + 1, std::size_t(std::max(0LL, cLast + 1)), [&](int b, int e) {
        for (int y = b; y < e; ++y) {
            if (y + 10 >= H) continue;
            TColor32* row = dst.ScanLine(y + 10);
            for (long long c = std::max(0LL, -m); c <= cLast; ++c)
                row[m + c] = row[m - c - 1];
        }
    });
    const long long x0 = std::max(0LL, RoundHalfEven(p)), x1 = std::min(W - 1, RoundHalfEven(2 * R * s + p));
    if (x1 < x0) return;
    dst.Bits(); // a shared block is copied here, before the bands
    ParallelRows(rR + 1, std::size_t(x1 - x0 + 1), [&](int b, int e) {
        for (int y = b; y < e; ++y) {
            const long long toY = rR + y + 10, fromY = rR - y - 1 + 10;
            if (toY < 0 || toY >= H || fromY < 0 || fromY >= H) continue;
            std::copy_n(dst.ScanLine(int(fromY)) + x0, x1 - x0 + 1, dst.ScanLine(int(toY)) + x0);
        }
    });
}

} // namespace

TBitmap32 RenderOval(const TBitmap32& photo, const TBitmap32& tileIn, const TOvalisSettings& s,
                     const std::function<void(int)>& progress) {
    auto prg = [&](int k) {
        if (progress) progress(k);
    };
    if (tileIn.Empty()) throw Error("The tile picture is empty");
    const int W = photo.Width(), H = photo.Height();
    const TOvalGeometry g = OvalGeometry(W, H, s.Dal);
    const int T = g.T;
    const TColor32 bg = Color32FromWinColor(s.Bg);

    TBitmap32 tile(T, T);
    {
        TBitmap32 src(tileIn);
        src.SetStretchFilter(sfLinear);
        src.SetDrawMode(dmOpaque);
        StretchTransfer(tile, tile.BoundsRect(), src, src.BoundsRect());
    }
    // Wide panoramas would draw the quarter past the right edge: shift it by whole pixels to where
    // it is moved anyway (the antialiasing is the same on a shifted pixel grid).
    const long long right = RoundHalfEven((g.p + g.R) * g.s);
    const int ox = right <= W ? 0 : int(RoundHalfEven(g.p * g.s) - RoundHalfEven(g.p));
    const Arcs arcs{g, double(ox)};

    TBitmap32 A(W, H);
    A.Clear(bg);
    prg(1);
    const Pen mode = s.RFM == okSmooth ? Pen::Smooth : Pen::Natural;
    for (int pass = 0; pass < 5; ++pass) {
        for (int i = 0; i < T; ++i)
            arcs.Row(A, &tile, i, mode, 0);
        prg(2 + pass);
    }
    prg(7);
    TBitmap32 Q(W, H);
    Q.Clear(bg);
    PlaceQuarter(Q, A, g, ox);
    prg(8);
    TBitmap32 layer(Q);
    layer.ResetAlpha(255);
    layer.SetDrawMode(dmBlend);
    layer.SetStretchFilter(sfLinear);
    prg(9);

    // The opening: its outline (rows T - 1 .. T + 1 in black), then filled downwards from the
    // outline to the centre line in every column from the left end of the outline on.
    const TColor32 white = 0xFFFFFFFFu, black = 0xFF000000u;
    Q.Clear(white);
    for (int pass = 0; pass < 4; ++pass)
        for (int i = T - 1; i <= T + 1; ++i)
            arcs.Row(Q, nullptr, i, Pen::Fixed, black);
    prg(10);
    {
        const int mid = std::min(H - 1, int(RoundHalfEven(H / 2.0)));
        // The quarter ends at the ellipse's centre column; columns up to W / 1.8 cover it except on
        // wide panoramas, where the fill goes on to that column.
        const int xEnd = std::min<long long>(
            W - 1, std::max<long long>(RoundHalfEven(W / 1.8), RoundHalfEven((g.p + g.R) * g.s) - ox));
        int x0 = 0;
        while (x0 <= xEnd && Q.Pixel(x0, mid) == white)
            ++x0;
        if (x0 <= xEnd) {
            std::vector<char> in(std::size_t(xEnd - x0 + 1), 0);
            for (int y = 0; y <= mid; ++y) {
                TColor32* row = Q.ScanLine(y);
                for (int x = x0; x <= xEnd; ++x) {
                    char& f = in[std::size_t(x - x0)];
                    if (!f && row[x] != white) f = 1;
                    if (f) row[x] = black;
                }
            }
        }
    }
    prg(11);
    A.Clear(white);
    PlaceQuarter(A, Q, g, ox);
    prg(12);
    IntensityToAlpha(&layer, &A);
    prg(13);
    return layer;
}

} // namespace kv
