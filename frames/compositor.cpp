#include "frames/compositor.h"

#include "core/blend.h"
#include "core/codecs/codecs.h"
#include "core/error.h"
#include "core/fastpaths.h"
#include "core/parallel.h"
#include "core/round.h"
#include "core/turns.h"
#include "document/document.h"
#include "frames/frame_util.h"
#include "frames/mat.h"
#include "frames/textures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace kv {

namespace {

constexpr long long kMitreMaxPixels = 1LL << 24;

bool MitreFits(const TExtent& m) {
    return (long long)m.Width * m.Height <= kMitreMaxPixels && m.Width <= kMaxBitmapSide &&
           m.Height <= kMaxBitmapSide;
}

TBitmap32 StretchedCopy(const TBitmap32& src, int w, int h, TStretchFilter filter) {
    TBitmap32 copy(src);
    copy.SetDrawMode(dmOpaque);
    copy.SetStretchFilter(filter);
    TBitmap32 out(w, h);
    StretchTransfer(out, out.BoundsRect(), copy, copy.BoundsRect());
    return out;
}

// count copies of tile side by side (horizontal) or stacked downward.
TBitmap32 Strip(const TBitmap32& tile, int count, bool horizontal) {
    const int n = tile.Width();
    TBitmap32 strip(horizontal ? count * n : n, horizontal ? n : count * n);
    for (int k = 0; k < count; ++k)
        BlockTransfer(strip, horizontal ? k * n : 0, horizontal ? 0 : k * n, tile);
    strip.SetDrawMode(dmOpaque);
    strip.SetStretchFilter(sfNearest);
    return strip;
}

void Progress(const TFrameEnv& env, int& position) {
    ++position;
    if (env.Progress) env.Progress(position);
    if (env.Platform) env.Platform->ProcessMessages();
}

} // namespace

TRingRows::TRingRows(int W, int H, const std::vector<TRaiseRing>& rings) : Top(H), fW(W) {
    fLive.reserve(rings.size());
    for (const TRaiseRing& r : rings) {
        const int c = r.Contrast;
        if (c == 0 || r.X2 <= r.X1 || r.Y2 <= r.Y1) continue;
        Ring q{r.X1, r.Y1, r.X2, r.Y2, 0, 0};
        if (c > 0) {
            q.light = SetAlpha(clWhite32, Clamp(c * 512 / 100));
            q.dark = SetAlpha(clBlack32, Clamp(c * 255 / 100));
        } else {
            q.light = SetAlpha(clBlack32, Clamp(-c * 255 / 100));
            q.dark = SetAlpha(clWhite32, Clamp(-c * 512 / 100));
        }
        fLive.push_back(q);
        Top = std::min(Top, std::max(r.Y1, 0));
        Bottom = std::max(Bottom, std::min(r.Y2 - 1, H - 1));
    }
    if (fLive.empty()) Top = H, Bottom = -1;
}

void TRingRows::Row(int y, TColor32* row, TColor32* fill) const {
    const int W = fW;
    // A span of one colour goes through the row blend (SIMD, the same bits as BlendReg) from a row
    // filled with that colour.
    const auto span = [W, fill](TColor32* row, int x1, int x2, TColor32 c) {
        x1 = std::max(x1, 0);
        x2 = std::min(x2, W - 1);
        if (AlphaComponent(c) == 0 || x2 < x1) return;
        const std::size_t n = std::size_t(x2 - x1 + 1);
        std::fill_n(fill, n, c);
        BlendLine(fill, row + x1, n);
    };
    const auto dot = [W](TColor32* row, int x, TColor32 c) {
        if (x >= 0 && x < W && AlphaComponent(c) != 0) row[x] = BlendReg(c, row[x]);
    };
    // Per ring in order: top row, left edge (light), bottom row, right edge (dark).
    for (const Ring& q : fLive) {
        if (y < q.y1 || y >= q.y2) continue;
        if (y == q.y1) span(row, q.x1, q.x2 - 1, q.light);
        if (y > q.y1 && y < q.y2 - 1) dot(row, q.x1, q.light);
        if (y == q.y2 - 1) span(row, q.x1, q.x2 - 1, q.dark);
        if (y > q.y1 && y < q.y2 - 1) dot(row, q.x2 - 1, q.dark);
    }
}

void RaiseRings(TBitmap32& pic, const std::vector<TRaiseRing>& rings) {
    if (pic.Empty()) return;
    const int W = pic.Width(), H = pic.Height();
    const TRingRows rows(W, H, rings);
    if (rows.Top > rows.Bottom) return;
    pic.BeginUpdate();
    pic.Bits(); // a shared block is copied here, before the bands
    ParallelRows(
        rows.Bottom - rows.Top + 1, std::size_t(W),
        [&](int r0, int r1) {
            std::vector<TColor32> fill(static_cast<std::size_t>(W));
            for (int y = rows.Top + r0; y < rows.Top + r1; ++y)
                rows.Row(y, pic.ScanLine(y), fill.data());
        },
        1u << 16);
    pic.Changed();
    pic.EndUpdate();
}

TExtent MitreAssemblySize(int n, int wb, int hb, int t) {
    if (t < 1) return {0, 0};
    return {RoundRatioI(n, wb + 2LL * t, t), RoundRatioI(n, hb + 2LL * t, t)};
}

std::vector<TRaiseRing> ProfileRings(int W, int H, int T, int DWF, int FDE) {
    // g = round(W/100 * DWF/10); the contrast step h = 2400/W * FDE/50 = 48 FDE / W exactly.
    const int g = RoundRatioI(W, DWF, 1000);
    const long long h = 48LL * FDE;
    std::vector<TRaiseRing> rings;
    rings.reserve(std::size_t(std::max(g, 0)) * 2);
    for (int l = 0; l < g; ++l)
        rings.push_back({l, l, W - l, H - l, RoundRatioI(g - l, h, W)});
    for (int m = 0; m < g; ++m)
        rings.push_back({T + m - g, T + m - g, W - T - m + g, H - T - m + g, -RoundRatioI(m, h, W)});
    return rings;
}

void RaisedProfile(TBitmap32& pic, int T, int DWF, int FDE) {
    if (pic.Empty()) return;
    RaiseRings(pic, ProfileRings(pic.Width(), pic.Height(), T, DWF, FDE));
}

void MitreIt(TBitmap32& canvas, const TBitmap32& tileIn, int wb, int hb, int T, bool linear) {
    if (tileIn.Empty() || T < 1 || wb < 1 || hb < 1) return;
    // A tile that is not square is first made square, of side its height.
    TBitmap32 S = tileIn.Width() == tileIn.Height()
                      ? TBitmap32(tileIn)
                      : StretchedCopy(tileIn, tileIn.Height(), tileIn.Height(), sfLinear);
    S.SetDrawMode(dmOpaque);
    int n = S.Height();
    const int t = T;
    TExtent sz = MitreAssemblySize(n, wb, hb, t);
    if (!MitreFits(sz) && n > 1) {
        // Shrink the tile so the assembly at its scale fits.
        const double area = double(sz.Width) * double(sz.Height);
        int m = int(std::floor(n * std::sqrt(double(kMitreMaxPixels) / area)));
        m = std::clamp(m, 1, n - 1);
        while (m > 1 && !MitreFits(MitreAssemblySize(m, wb, hb, t)))
            --m;
        S = StretchedCopy(S, m, m, sfLinear2);
        n = m;
        sz = MitreAssemblySize(n, wb, hb, t);
    }
    const int BW = sz.Width, BH = sz.Height;
    const int LX = BW - 2 * n, LY = BH - 2 * n;
    const int nx = RoundRatioI(BW, n), ny = RoundRatioI(BH, n);
    TBitmap32 B(BW, BH);

    // Top.
    StretchTransfer(B, TRect{n, 0, n + LX, n}, Strip(S, nx, true), TRect{0, 0, nx * n, n});

    // V: the tile flipped top to bottom.
    TBitmap32 V(S);
    MirrorVertical(V);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x <= y; ++x)
            B.SetPixel(BW - n + x, BH - n + y, V.Pixel(x, y));
    for (int y = 0; y < n; ++y)
        for (int x = n - 1 - y; x <= n - 1; ++x)
            B.SetPixel(x, BH - n + y, V.Pixel(x, y));
    StretchTransfer(B, TRect{n, n + LY, n + LX, 2 * n + LY}, Strip(V, nx, true), TRect{0, 0, nx * n, n});

    // R: the tile turned a quarter turn clockwise, R(n−1−y, x) = S(x, y).
    TBitmap32 R(S);
    TurnClockwise(R);
    StretchTransfer(B, TRect{n + LX, n, 2 * n + LX, n + LY}, Strip(R, ny, false), TRect{0, 0, n, ny * n});
    for (int y = 0; y < n; ++y)
        for (int x = n - 1 - y; x <= n - 1; ++x)
            B.SetPixel(BW - n + x, y, R.Pixel(x, y));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x <= n - 1 - y; ++x)
            B.SetPixel(BW - n + x, y, S.Pixel(x, y));
    for (int y = 0; y < n; ++y)
        for (int x = y; x <= n - 1; ++x)
            B.SetPixel(BW - n + x, BH - n + y, R.Pixel(x, y));

    // Q: the tile turned a quarter turn counter-clockwise, Q(y, n−1−x) = S(x, y).
    TBitmap32 Q(S);
    TurnCounterClockwise(Q);
    StretchTransfer(B, TRect{0, n, n, n + LY}, Strip(Q, ny, false), TRect{0, 0, n, ny * n});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x <= y; ++x)
            B.SetPixel(x, y, Q.Pixel(x, y));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x <= n - 1 - y; ++x)
            B.SetPixel(x, BH - n + y, Q.Pixel(x, y));
    for (int y = 0; y < n; ++y)
        for (int x = y; x <= n - 1; ++x)
            B.SetPixel(x, y, S.Pixel(x, y));

    B.SetDrawMode(dmOpaque);
    B.SetStretchFilter(linear ? sfLinear : sfNearest);
    TBitmap32 O(wb + 2 * t, hb + 2 * t);
    StretchTransfer(O, O.BoundsRect(), B, B.BoundsRect());
    canvas.SwapPixels(O);
}

namespace {

// The map's intensities once, then the nearest-neighbour picks of an unclipped opaque stretch of
// the map over dw × dh: source index = (i · ((s · 65536) div d)) >> 16.
struct TMapPicks {
    std::vector<std::uint8_t> Alpha;
    std::vector<int> Column;
    long long StepY = 0;
    int SW = 0;
    TMapPicks(const TBitmap32& invertedMap, int dw, int dh) : SW(invertedMap.Width()) {
        const int sh = invertedMap.Height();
        Alpha.resize(std::size_t(SW) * std::size_t(sh));
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < SW; ++x)
                Alpha[std::size_t(y) * std::size_t(SW) + std::size_t(x)] =
                    std::uint8_t(Intensity(invertedMap.Pixel(x, y)));
        const long long stepX = ((long long)SW << 16) / dw;
        StepY = ((long long)sh << 16) / dh;
        Column.resize(std::size_t(dw));
        for (int x = 0; x < dw; ++x)
            Column[std::size_t(x)] = int(((long long)x * stepX) >> 16);
    }
    // The map row picked for row y.
    const std::uint8_t* Row(int y) const {
        return Alpha.data() + std::size_t(((long long)y * StepY) >> 16) * std::size_t(SW);
    }
};

// The shading map as FrameIt uses it: loaded, alpha 255, colours inverted.
TBitmap32 LoadShadingMap(TShadeKind kind, const std::string& programFolder) {
    TBitmap32 map =
        codecs::LoadPicture(programFolder + (kind == TShadeKind::Shadow ? "SHADOWG.bmp" : "BLIKG.bmp"));
    map.ResetAlpha(255);
    InvertRGB(&map, &map);
    return map;
}

// The layer rectangle of ShadeIt: the whole picture, or for an inner frame the middle inside the
// band of width T (empty when the band covers it).
TRect ShadeRect(int Ws, int Hs, const FrameSettings& s, int T) {
    if (!s.InFrama) return TRect{0, 0, Ws, Hs};
    const int t = std::max(T, 0);
    if (Ws - 2 * t <= 0 || Hs - 2 * t <= 0) return TRect{0, 0, 0, 0};
    return TRect{t, t, Ws - t, Hs - t};
}

} // namespace

void ShadingAlpha(TBitmap32& layer, const TBitmap32& invertedMap) {
    if (layer.Empty() || invertedMap.Empty()) return;
    const int dw = layer.Width(), dh = layer.Height();
    const TMapPicks picks(invertedMap, dw, dh);
    layer.BeginUpdate();
    layer.Bits(); // a shared block is copied here, before the bands
    ParallelRows(dh, std::size_t(dw), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* a = picks.Row(y);
            TColor32* p = layer.ScanLine(y);
            for (int x = 0; x < dw; ++x)
                p[x] = (p[x] & 0x00FFFFFFu) | (TColor32(a[picks.Column[std::size_t(x)]]) << 24);
        }
    });
    layer.Changed();
    layer.EndUpdate();
}

void ShadeIt(TDocument& doc, TShadeKind kind, const FrameSettings& s, int T,
             const std::string& programFolder) {
    TBitmap32& base = doc.Base();
    // The map first: a map that cannot be read stops the build before anything changes.
    TBitmap32 map = LoadShadingMap(kind, programFolder);
    map.SetDrawMode(dmOpaque);
    map.SetStretchFilter(sfNearest);

    doc.Select(nullptr);
    doc.Layers().Clear();
    const int Ws = base.Width(), Hs = base.Height();
    if (base.Empty()) return;
    TBitmap32 C;
    TFloatRect where{0, 0, float(Ws), float(Hs)};
    if (s.InFrama) {
        // The middle rectangle inside the band; nothing to shade when it is empty.
        const TRect r = ShadeRect(Ws, Hs, s, T);
        if (r.IsEmpty()) return;
        C.SetSize(r.Width(), r.Height());
        BlockTransfer(C, 0, 0, base, r);
        where = TFloatRect{float(r.Left), float(r.Top), float(r.Right), float(r.Bottom)};
    } else {
        C.Assign(base);
    }
    Brighten(C, kind == TShadeKind::Glare ? 170 : -170);
    ShadingAlpha(C, map);
    C.SetDrawMode(dmBlend);
    C.SetMasterAlpha(255);
    C.SetStretchFilter(sfLinear);

    TBitmapLayer& L = doc.Layers().Add<TBitmapLayer>();
    L.Bitmap.Swap(C);
    L.SetLocation(where);
    L.SetScaled(true);
    doc.Select(&L);
}

namespace {

// The shading of an opaque picture row by row: per pixel the brightened colour with the map's
// intensity as alpha is blended over the pixel, exactly as ShadeIt's layer is drawn (same size, so
// a block blend) over the composite's copy of the opaque base. The brightening is Brighten's row
// (the layer is made with Brighten), the blend BlendLine.
struct TShadeRows {
    TMapPicks Picks;
    int Amount;
    int Width;
    TShadeRows(TShadeKind kind, const TBitmap32& invertedMap, int dw, int dh)
        : Picks(invertedMap, dw, dh), Amount(kind == TShadeKind::Glare ? 170 : -170), Width(dw) {}
    // Scratch room of one thread: a row of pixels and the alpha row of the last map row picked
    // (map rows repeat over neighbouring rows when the map is stretched up).
    struct TScratch {
        std::vector<TColor32> Pixels;
        std::vector<std::uint8_t> Alpha;
        const std::uint8_t* AlphaOf = nullptr;
        explicit TScratch(int w) : Pixels(std::size_t(w)), Alpha(std::size_t(w)) {}
    };
    // Row y of the shaded rectangle at p.
    void Row(int y, TColor32* p, TScratch& scratch) const {
        static const FastOp brighten("BrightenRow");
        const std::uint8_t* am = Picks.Row(y);
        std::uint8_t* alpha = scratch.Alpha.data();
        if (scratch.AlphaOf != am) {
            const int* column = Picks.Column.data();
            for (int x = 0; x < Width; ++x)
                alpha[x] = am[column[x]];
            scratch.AlphaOf = am;
        }
        TColor32* q = scratch.Pixels.data();
        std::memcpy(q, p, sizeof(TColor32) * std::size_t(Width));
        brighten({.out = q, .n = std::size_t(Width), .p = {Amount}});
        for (int x = 0; x < Width; ++x)
            q[x] = (q[x] & 0x00FFFFFFu) | (TColor32(alpha[x]) << 24);
        BlendLine(q, p, std::size_t(Width));
    }
};

// ShadeIt's changes to the document besides the pixels, as Flatten leaves them.
void ShadeDocument(TDocument& doc) {
    doc.Select(nullptr);
    doc.Layers().Clear();
    doc.History.ClearSteps(); // as Flatten does
}

// ShadeIt followed by Flatten on an opaque base picture, without the layer and the composite: one
// pass and no full-size working picture.
void ShadeInPlace(TBitmap32& base, TShadeKind kind, const TBitmap32& map, const FrameSettings& s, int T) {
    if (base.Empty() || map.Empty()) return;
    const TRect r = ShadeRect(base.Width(), base.Height(), s, T);
    const int dw = r.Width(), dh = r.Height();
    if (dw <= 0 || dh <= 0) return;
    const TShadeRows shade(kind, map, dw, dh);
    base.BeginUpdate();
    base.Bits(); // a shared block is copied here, before the bands
    ParallelRows(dh, std::size_t(dw), [&](int y0, int y1) {
        TShadeRows::TScratch scratch(dw);
        for (int y = y0; y < y1; ++y)
            shade.Row(y, base.ScanLine(r.Top + y) + r.Left, scratch);
    });
    base.Changed();
    base.EndUpdate();
}

void ShadeAndFlattenInPlace(TDocument& doc, TShadeKind kind, const FrameSettings& s, int T,
                            const std::string& programFolder) {
    const TBitmap32 map = LoadShadingMap(kind, programFolder);
    ShadeDocument(doc);
    ShadeInPlace(doc.Base(), kind, map, s, T);
}

} // namespace

void ShadeStage(TDocument& doc, TShadeKind kind, const FrameSettings& s, int T,
                const std::string& programFolder) {
    if (doc.Base().DrawMode() == dmOpaque) {
        ShadeAndFlattenInPlace(doc, kind, s, T, programFolder);
    } else {
        ShadeIt(doc, kind, s, T, programFolder);
        doc.Flatten();
    }
}

TExtent FramedSize(int w, int h, int cleanWidth, const FrameSettings& s, int T) {
    long long W = w, H = h;
    if (s.MatBuilt()) {
        const int P = MatMargin(cleanWidth, s.Pole);
        W = (long long)cleanWidth + P;
        H = (long long)h + P;
    }
    if (!s.InFrama) {
        W += 2LL * std::max(T, 0);
        H += 2LL * std::max(T, 0);
    }
    const auto clampInt = [](long long v) { return int(std::min<long long>(v, 0x7FFFFFFF)); };
    return TExtent{clampInt(W), clampInt(H)};
}

namespace {

// The moulding row by row, for the one-pass builds: only the pixels it shows are made.
struct TRowFill {
    enum class TKind { Ready, Solid, Gradient, Tile };
    TKind Kind = TKind::Ready; // Ready: the canvas holds the moulding already (or stays clear)
    TColor32 Solid = 0;
    TWinColor K1 = 0, K2 = 0;
    int Height = 0;
    TBitmap32 TilePic;
    // Pixels x0 .. x1 - 1 of row y into row[x0 .. x1).
    void Fill(int y, TColor32* row, int x0, int x1) const {
        if (x1 > x0) Span(y, x0, x1, row + x0);
    }
    // Pixels x0 .. x1 - 1 (x0 < x1) of row y into out[0 .. x1 - x0).
    void Span(int y, int x0, int x1, TColor32* out) const {
        switch (Kind) {
        case TKind::Ready:
            return;
        case TKind::Solid:
            std::fill(out, out + (x1 - x0), Solid);
            return;
        case TKind::Gradient:
            std::fill(out, out + (x1 - x0), GradientRowColor(K1, K2, y, Height));
            return;
        case TKind::Tile: {
            const int tw = TilePic.Width();
            const TColor32* src = TilePic.ScanLine(y % TilePic.Height());
            for (int x = x0; x < x1;) {
                const int m = x % tw, n = std::min(tw - m, x1 - x);
                std::memcpy(out + (x - x0), src + m, sizeof(TColor32) * std::size_t(n));
                x += n;
            }
            return;
        }
        }
    }
};

// The moulding of a canvas W × H as the fill stage makes it (every filling but the mitred strip):
// the same message and errors. pictureWidth is the base picture's width.
void PrepareRowFill(TRowFill& fill, const FrameSettings& s, int W, int H, int pictureWidth,
                    TMessageService& platform) {
    switch (s.Fill) {
    case TFrameFill::Cola:
        fill.Kind = TRowFill::TKind::Solid;
        fill.Solid = Color32FromWinColor(s.SColor);
        break;
    case TFrameFill::Gradient:
        fill.Kind = TRowFill::TKind::Gradient;
        fill.K1 = s.k1, fill.K2 = s.k2, fill.Height = H;
        break;
    case TFrameFill::Textura:
        if (TextureTile(fill.TilePic, s, TTextureContext{}, W, pictureWidth, platform))
            fill.Kind = TRowFill::TKind::Tile;
        break;
    }
}

// The fused builds' first two stages: the glare and shadow maps the settings ask for are read,
// and the document is made ready for shading. False (nothing changed) when a map cannot be read.
bool PrepareShading(TDocument& doc, const FrameSettings& s, const TFrameEnv& env, int& position,
                    TBitmap32& glareMap, TBitmap32& shadowMap) {
    try {
        if (s.InBliks) glareMap = LoadShadingMap(TShadeKind::Glare, env.ProgramFolder);
        if (s.InShad) shadowMap = LoadShadingMap(TShadeKind::Shadow, env.ProgramFolder);
    } catch (...) {
        return false;
    }
    if (s.InBliks || s.InShad) ShadeDocument(doc);
    Progress(env, position);
    Progress(env, position);
    return true;
}

// The outer frame over an opaque photo in one pass over the framed rows: each row gets the
// moulding in its margins, the photo row with glare and shadow, and the profile's rings, while it
// is in cache. The same bits, messages, errors and progress reports as the stages one by one.
// False (nothing changed) when a shading map cannot be read: the stages one by one then stop
// where they meet it.
bool FusedOuterFrame(TDocument& doc, const FrameSettings& s, int T, const TFrameEnv& env, int& position) {
    TPlatform& platform = *env.Platform;
    TBitmap32 glareMap, shadowMap;
    if (!PrepareShading(doc, s, env, position, glareMap, shadowMap)) return false;

    TBitmap32& base = doc.Base();
    const int Wb = base.Width(), Hb = base.Height(), W = Wb + 2 * T, H = Hb + 2 * T;
    TRowFill fill;
    TBitmap32 F;
    try {
        if (s.Fill == TFrameFill::Textura && s.Tab == kTabSpecial) {
            if (T > 0 && s.Texture.empty()) platform.MessageBox(kChooseTextureText, TMsgButtons::Ok);
            if (T > 0 && !s.Texture.empty()) MitreIt(F, LoadTexture(s.Texture), Wb, Hb, T, s.CheckBox1);
        } else {
            PrepareRowFill(fill, s, W, H, Wb, platform);
        }
        if (F.Empty()) F.SetSize(W, H);
    } catch (...) {
        // One by one, the stages would have shaded the photo before the moulding failed.
        if (!glareMap.Empty()) ShadeInPlace(base, TShadeKind::Glare, glareMap, s, T);
        if (!shadowMap.Empty()) ShadeInPlace(base, TShadeKind::Shadow, shadowMap, s, T);
        throw;
    }
    Progress(env, position);

    std::optional<TShadeRows> glare, shadow;
    if (!glareMap.Empty()) glare.emplace(TShadeKind::Glare, glareMap, Wb, Hb);
    if (!shadowMap.Empty()) shadow.emplace(TShadeKind::Shadow, shadowMap, Wb, Hb);
    const TRingRows rings(W, H, ProfileRings(W, H, T, s.DWF, s.FDE));
    F.BeginUpdate();
    F.Bits();    // a shared block is copied here, before the bands
    base.Bits(); // the photo rows are read through ScanLine in the bands: its own block first
    ParallelRows(H, std::size_t(W), [&](int y0, int y1) {
        std::vector<TColor32> scratch(static_cast<std::size_t>(W));
        std::optional<TShadeRows::TScratch> glareScratch, shadowScratch;
        if (glare) glareScratch.emplace(Wb);
        if (shadow) shadowScratch.emplace(Wb);
        for (int y = y0; y < y1; ++y) {
            TColor32* row = F.ScanLine(y);
            const int py = y - T;
            if (py >= 0 && py < Hb) {
                fill.Fill(y, row, 0, T);
                fill.Fill(y, row, T + Wb, W);
                TColor32* p = row + T;
                std::memcpy(p, base.ScanLine(py), sizeof(TColor32) * std::size_t(Wb));
                if (glare) glare->Row(py, p, *glareScratch);
                if (shadow) shadow->Row(py, p, *shadowScratch);
            } else {
                fill.Fill(y, row, 0, W);
            }
            if (y >= rings.Top && y <= rings.Bottom) rings.Row(y, row, scratch.data());
        }
    });
    F.Changed();
    F.EndUpdate();
    frames_detail::TakeBasePixels(doc, F);
    Progress(env, position);
    Progress(env, position);
    Progress(env, position);
    return true;
}

// The inner frame in one pass over the picture's rows: glare and shadow over the middle, the
// moulding blended with Mixer over the band around it, and the profile's rings, with no canvas
// of the picture's size. The same bits, messages, errors and progress reports as the stages one
// by one; false (nothing changed) when a shading map cannot be read.
bool FusedInnerFrame(TDocument& doc, const FrameSettings& s, int T, const TFrameEnv& env, int& position) {
    TPlatform& platform = *env.Platform;
    const bool skipShading = s.Fill == TFrameFill::Textura && s.Tab == kTabMono;
    TBitmap32 glareMap, shadowMap;
    if (!skipShading && !PrepareShading(doc, s, env, position, glareMap, shadowMap)) return false;

    TBitmap32& base = doc.Base();
    const int Wb = base.Width(), Hb = base.Height();
    TRowFill fill;
    try {
        PrepareRowFill(fill, s, Wb, Hb, Wb, platform);
    } catch (...) {
        // One by one, the stages would have shaded the middle before the moulding failed.
        if (!glareMap.Empty()) ShadeInPlace(base, TShadeKind::Glare, glareMap, s, T);
        if (!shadowMap.Empty()) ShadeInPlace(base, TShadeKind::Shadow, shadowMap, s, T);
        throw;
    }
    Progress(env, position);

    // The middle: shaded, and a hole in the moulding (clear pixels, which the blend leaves alone).
    const TRect mid = ShadeRect(Wb, Hb, s, T);
    const bool hole = !mid.IsEmpty();
    const int master = s.Mixer;
    std::optional<TShadeRows> glare, shadow;
    if (hole && !glareMap.Empty()) glare.emplace(TShadeKind::Glare, glareMap, mid.Width(), mid.Height());
    if (hole && !shadowMap.Empty()) shadow.emplace(TShadeKind::Shadow, shadowMap, mid.Width(), mid.Height());
    const TRingRows rings(Wb, Hb, ProfileRings(Wb, Hb, T, s.DWF, s.FDE));
    base.BeginUpdate();
    base.Bits(); // a shared block is copied here, before the bands
    ParallelRows(Hb, std::size_t(Wb), [&](int y0, int y1) {
        std::vector<TColor32> scratch(static_cast<std::size_t>(Wb));
        std::optional<TShadeRows::TScratch> glareScratch, shadowScratch;
        if (glare) glareScratch.emplace(mid.Width());
        if (shadow) shadowScratch.emplace(mid.Width());
        // The moulding over pixels x0 .. x1 - 1 of row y, as the block transfer blends it.
        const auto band = [&](int y, TColor32* row, int x0, int x1) {
            if (x1 <= x0 || master <= 0 || fill.Kind == TRowFill::TKind::Ready) return;
            fill.Span(y, x0, x1, scratch.data());
            if (master >= 255)
                BlendLine(scratch.data(), row + x0, std::size_t(x1 - x0));
            else
                BlendLineEx(scratch.data(), row + x0, std::size_t(x1 - x0), master);
        };
        for (int y = y0; y < y1; ++y) {
            TColor32* row = base.ScanLine(y);
            if (hole && y >= mid.Top && y < mid.Bottom) {
                if (glare) glare->Row(y - mid.Top, row + mid.Left, *glareScratch);
                if (shadow) shadow->Row(y - mid.Top, row + mid.Left, *shadowScratch);
                band(y, row, 0, mid.Left);
                band(y, row, mid.Right, Wb);
            } else {
                band(y, row, 0, Wb);
            }
            if (y >= rings.Top && y <= rings.Bottom) rings.Row(y, row, scratch.data());
        }
    });
    base.Changed();
    base.EndUpdate();
    Progress(env, position);
    Progress(env, position);
    Progress(env, position);
    return true;
}

} // namespace

void FrameIt(TDocument& doc, const FrameSettings& s, int T, const TFrameEnv& env) {
    if (!env.Platform) throw Error("FrameIt: no platform");
    TPlatform& platform = *env.Platform;
    if (doc.Base().Empty()) return;
    T = std::max(T, 0);
    {
        // The mat uses CleanPhoto's size; the photo keeps its own height otherwise.
        const int cleanW = doc.CleanPhoto.Empty() ? doc.Base().Width() : doc.CleanPhoto.Width();
        const int cleanH = doc.CleanPhoto.Empty() ? doc.Base().Height() : doc.CleanPhoto.Height();
        const TExtent e = s.MatBuilt() ? FramedSize(cleanW, cleanH, cleanW, s, T)
                                       : FramedSize(doc.Base().Width(), doc.Base().Height(), cleanW, s, T);
        if (!SizeWithinLimit(e.Width, e.Height)) throw Error(kFrameTooLargeText);
    }
    int position = 0;

    if (doc.Layers().Count() > 0) doc.Layers()[0].SetVisible(false);

    if (s.MatBuilt()) MatIt(doc, s, env.ProgramFolder, platform);
    Progress(env, position);

    const bool shading = s.InBliks || s.InShad;
    if (env.Fused && (!shading || doc.Base().DrawMode() == dmOpaque) &&
        (s.InFrama ? FusedInnerFrame(doc, s, T, env, position) : FusedOuterFrame(doc, s, T, env, position)))
        return;

    const bool skipShading = s.InFrama && s.Fill == TFrameFill::Textura && s.Tab == kTabMono;
    if (!skipShading) {
        if (s.InBliks) ShadeStage(doc, TShadeKind::Glare, s, T, env.ProgramFolder);
        Progress(env, position);
        if (s.InShad) ShadeStage(doc, TShadeKind::Shadow, s, T, env.ProgramFolder);
        Progress(env, position);
    }

    TBitmap32& base = doc.Base();
    const int Wb = base.Width(), Hb = base.Height();
    // Fills the canvas with the moulding.
    const auto fill = [&](TBitmap32& F) {
        switch (s.Fill) {
        case TFrameFill::Cola:
            F.Clear(Color32FromWinColor(s.SColor));
            break;
        case TFrameFill::Gradient:
            GradientDown(s.k1, s.k2, F);
            break;
        case TFrameFill::Textura:
            if (s.Tab == kTabSpecial && !s.InFrama) {
                // F arrives empty here: the strip builder makes its own canvas.
                if (T > 0 && s.Texture.empty()) platform.MessageBox(kChooseTextureText, TMsgButtons::Ok);
                if (T > 0 && !s.Texture.empty())
                    MitreIt(F, LoadTexture(s.Texture), Wb, Hb, T, s.CheckBox1);
                else
                    F.SetSize(Wb + 2 * T, Hb + 2 * T); // no moulding: T is 0 or no texture
            } else {
                TextureIt(F, s, TTextureContext{}, base.Width(), platform);
            }
            break;
        }
    };

    if (!s.InFrama) {
        const bool strip = s.Fill == TFrameFill::Textura && s.Tab == kTabSpecial;
        TBitmap32 F;
        if (!strip) F.SetSize(Wb + 2 * T, Hb + 2 * T);
        fill(F);
        Progress(env, position);
        F.SetDrawMode(dmOpaque);
        // The photo replaces the filling, alpha included.
        const TDrawMode mode = base.DrawMode();
        base.SetDrawMode(dmOpaque);
        BlockTransfer(F, T, T, base);
        base.SetDrawMode(mode);
        frames_detail::TakeBasePixels(doc, F);
        Progress(env, position);
    } else {
        TBitmap32 F(Wb, Hb);
        fill(F);
        Progress(env, position);
        if (Wb - 2 * T > 0 && Hb - 2 * T > 0) F.FillRect(T, T, Wb - T, Hb - T, 0x0000FF00u);
        F.SetDrawMode(dmBlend);
        F.SetMasterAlpha(s.Mixer);
        BlockTransfer(base, 0, 0, F);
        Progress(env, position);
    }

    RaisedProfile(doc.Base(), T, s.DWF, s.FDE);
    Progress(env, position);
    Progress(env, position);
}

} // namespace kv
