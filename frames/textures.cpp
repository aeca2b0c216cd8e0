#include "frames/textures.h"

#include "core/codecs/codecs.h"
#include "core/error.h"
#include "core/parallel.h"
#include "core/round.h"
#include "document/platform.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

namespace kv {

std::string TextureFolderName(int tab) {
    switch (tab) {
    case kTabSpecial:
        return "STextures";
    case kTabMono:
        return "MTextures";
    default:
        return "NTextures";
    }
}

void GradientDown(TWinColor c1, TWinColor c2, TBitmap32& img) {
    if (img.Empty()) return;
    const int H = img.Height(), W = img.Width();
    img.BeginUpdate();
    img.Bits(); // a shared block is copied here, before the bands
    ParallelRows(H, std::size_t(W), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            std::fill_n(img.ScanLine(y), W, GradientRowColor(c1, c2, y, H));
    });
    img.Changed();
    img.EndUpdate();
}

TColor32 GradientRowColor(TWinColor c1, TWinColor c2, int y, int H) {
    const int r1 = int(c1 & 255), g1 = int((c1 >> 8) & 255), b1 = int((c1 >> 16) & 255);
    const int dr = r1 - int(c2 & 255), dg = g1 - int((c2 >> 8) & 255), db = b1 - int((c2 >> 16) & 255);
    return Color32(r1 - RoundRatioI(y, dr, H), g1 - RoundRatioI(y, dg, H), b1 - RoundRatioI(y, db, H), 255);
}

void TintMono(TBitmap32& img, TWinColor colour) {
    if (img.Empty()) return;
    const int rc = int(colour & 255), gc = int((colour >> 8) & 255), bc = int((colour >> 16) & 255);
    // The factor depends only on R + G + B, so the three results are looked up per sum.
    std::array<TColor32, 766> table{};
    // x = sum/765 + 1/2 = (2 sum + 765) / 1530, so channel * x is rounded as an exact ratio.
    for (int sum = 0; sum <= 765; ++sum) {
        const long long x = 2LL * sum + 765;
        table[std::size_t(sum)] = Color32(Clamp(RoundRatioI(rc, x, 1530)), Clamp(RoundRatioI(gc, x, 1530)),
                                          Clamp(RoundRatioI(bc, x, 1530)), 255);
    }
    img.BeginUpdate();
    img.Bits(); // a shared block is copied here, before the bands
    ParallelRows(img.Height(), std::size_t(img.Width()), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            TColor32* p = img.ScanLine(y);
            for (int x = 0, w = img.Width(); x < w; ++x) {
                const TColor32 c = p[x];
                p[x] = table[std::size_t(RedComponent(c) + GreenComponent(c) + BlueComponent(c))];
            }
        }
    });
    img.Changed();
    img.EndUpdate();
}

void TileBitmap(const TBitmap32& tile, TBitmap32& target) {
    if (tile.Empty() || target.Empty() || &tile == &target) return;
    const int tw = tile.Width(), th = tile.Height(), W = target.Width();
    target.BeginUpdate();
    // Opaque copies of non-overlapping tiles: the visiting order does not change the result.
    target.Bits(); // a shared block is copied here, before the bands
    ParallelRows(target.Height(), std::size_t(W), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const TColor32* src = tile.ScanLine(y % th);
            TColor32* dst = target.ScanLine(y);
            for (int x = 0; x < W; x += tw)
                std::memcpy(dst + x, src, sizeof(TColor32) * std::size_t(std::min(tw, W - x)));
        }
    });
    target.Changed();
    target.EndUpdate();
}

bool TileFile(const std::string& fileName, TBitmap32& target) {
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec)) return false;
    const TBitmap32 tile = codecs::LoadPicture(fileName);
    TileBitmap(tile, target);
    return true;
}

int RtxTileWidth(int rtx, int targetWidth, int pictureWidth) {
    int tw = 0;
    switch (rtx) {
    case 1:
        tw = RoundRatioI(targetWidth, 10);
        break;
    case 2:
        tw = RoundRatioI(pictureWidth, 10, 67); // / 6.7
        break;
    case 3:
        tw = RoundRatioI(pictureWidth, 5);
        break;
    case 4:
        tw = RoundRatioI(pictureWidth, 4);
        break;
    default:
        return 0;
    }
    return std::max(tw, 1);
}

TBitmap32 LoadTexture(const std::string& fileName) {
    TBitmap32 x = codecs::LoadPicture(fileName);
    if (x.Empty()) throw Error(fileName + ": the picture has no pixels");
    x.SetDrawMode(dmOpaque);
    x.SetMasterAlpha(255);
    return x;
}

namespace {

// Which texture TextureIt reads, whether it is tinted as monochrome, and with which colour.
struct TTextureChoice {
    const std::string* File;
    bool Mono;
    TWinColor Tint;
};

TTextureChoice ChooseTexture(const FrameSettings& s, const TTextureContext& ctx) {
    // The settings are read only, so the mono colour of the frame needs no restoring afterwards
    // whatever happens.
    bool mono = false;
    TWinColor tint = s.MoColor;
    bool useFrameTexture = true;
    if (!ctx.Mat) {
        mono = s.Fill == TFrameFill::Textura && s.Tab == kTabMono;
    } else if (s.Mat == TMatFill::Prolong) {
        if (s.MatteTone != 0) tint = ctx.TonedMono;
        mono = s.Fill == TFrameFill::Textura && s.Tab == kTabMono;
    } else {
        tint = s.Panel12;
        mono = s.Mat == TMatFill::MatTexture && s.MatTab == kTabMono;
        useFrameTexture = false;
    }
    return {useFrameTexture ? &s.Texture : &s.MatTexture, mono, tint};
}

// The stretched tile of RTX items 1..4.
TBitmap32 ScaledTile(const std::string& file, const FrameSettings& s, const TTextureContext& ctx,
                     const TTextureChoice& c, int targetWidth, int pictureWidth) {
    TBitmap32 x = LoadTexture(file);
    if (s.RTX == 2 && ctx.Mat && s.MatteTone != 0) Brighten(x, 2 * s.MatteTone);
    if (c.Mono) TintMono(x, c.Tint);
    x.SetStretchFilter(sfLinear2);
    const int tw = RtxTileWidth(s.RTX, targetWidth, pictureWidth);
    const int th = std::max(1, RoundRatioI(x.Height(), tw, x.Width()));
    TBitmap32 tile(tw, th);
    StretchTransfer(tile, tile.BoundsRect(), x, x.BoundsRect());
    return tile;
}

} // namespace

bool TextureIt(TBitmap32& target, const FrameSettings& s, const TTextureContext& ctx, int pictureWidth,
               TMessageService& platform) {
    const TTextureChoice c = ChooseTexture(s, ctx);
    const std::string& file = *c.File;
    if (file.empty()) {
        platform.MessageBox(kChooseTextureText, TMsgButtons::Ok);
        return false;
    }
    if (target.Empty()) return true;

    if (s.RTX <= 0 || s.RTX > 4) {
        // Item 0: the picture at its own size. A missing file is the loader's error.
        TileBitmap(LoadTexture(file), target);
        if (c.Mono) TintMono(target, c.Tint);
        return true;
    }
    TileBitmap(ScaledTile(file, s, ctx, c, target.Width(), pictureWidth), target);
    return true;
}

bool TextureTile(TBitmap32& tile, const FrameSettings& s, const TTextureContext& ctx, int targetWidth,
                 int pictureWidth, TMessageService& platform) {
    const TTextureChoice c = ChooseTexture(s, ctx);
    if (c.File->empty()) {
        platform.MessageBox(kChooseTextureText, TMsgButtons::Ok);
        return false;
    }
    if (s.RTX <= 0 || s.RTX > 4) {
        // The tint maps each pixel on its own: tinting the tile gives the tinted target's pixels.
        TBitmap32 x = LoadTexture(*c.File);
        if (c.Mono) TintMono(x, c.Tint);
        tile.Swap(x);
        return true;
    }
    TBitmap32 x = ScaledTile(*c.File, s, ctx, c, targetWidth, pictureWidth);
    tile.Swap(x);
    return true;
}

} // namespace kv
