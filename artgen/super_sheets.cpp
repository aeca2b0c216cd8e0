// Review sheets of the artistic and oval frames, made by the styles' own generators, so what is
// reviewed is what the editor draws.
#include "artgen/library.h"

#include "core/codecs/codecs.h"
#include "styles/ovaloid.h"
#include "styles/supa.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace kv::artgen {
namespace {

namespace fs = std::filesystem;

// Builds review contact sheets by running the real frame generators, Framing for the artistic
// style and RenderOval for the oval one, over sample photos. WriteSuperSheets gets the library's
// "Super/" tiles from SuperTiles and shrinks each photo with Resized. It renders one cell per tile
// and setting through Artistic or Oval, then hands the list to WriteSheet, which lays the cells in
// a grid and writes a .png with a matching .txt legend. If no Super tile is listed, or the first
// one is missing from libDir, nothing is written; photos that are missing are skipped one by one.
TBitmap32 Resized(const TBitmap32& src, int width) {
    // An empty source or one already at the target width comes back as an unchanged copy; the
    // empty check also guards the division by Width below.
    if (src.Empty() || src.Width() == width) return src;
    // The height keeps the aspect ratio, e.g. 1040x780 to width 520 gives 520*780/1040 = 390. The
    // product is taken in long long so large bitmaps cannot overflow int, and at least one row is
    // kept.
    const int h = std::max(1, int((long long)src.Height() * width / src.Width()));
    TBitmap32 in(src), out(width, h);
    in.SetDrawMode(dmOpaque);
    // Shrinking by halves first keeps the linear filter from skipping pixels.
    while (in.Width() >= 2 * width && in.Height() >= 4) {
        // Each pass halves both sides while the image is still at least twice the target width,
        // e.g. 2080 wide to 520 goes 2080, 1040, then one final stretch from 1040. An upscale
        // never enters this loop.
        TBitmap32 half(in.Width() / 2, in.Height() / 2);
        in.SetStretchFilter(sfLinear);
        StretchTransfer(half, half.BoundsRect(), in, in.BoundsRect());
        in = std::move(half);
        // The moved-in bitmap carries its own draw mode, so opaque mode is set again before it
        // serves as the source of the next transfer.
        in.SetDrawMode(dmOpaque);
    }
    in.SetStretchFilter(sfLinear);
    StretchTransfer(out, out.BoundsRect(), in, in.BoundsRect());
    return out;
}

TBitmap32 Artistic(const TBitmap32& photo, const std::string& tileFile, const TSuperSettings& s) {
    // The tile is loaded from disk on every call; nothing is cached between cells.
    return Framing(photo, LoadStyleTile(tileFile), s);
}

// The photo with the oval frame layer over it, as the editor composes them.
TBitmap32 Oval(const TBitmap32& photo, const std::string& tileFile, const TOvalisSettings& s) {
    TBitmap32 out(photo);
    // The photo is forced fully opaque so that, wherever the oval layer is transparent, the photo
    // shows through at full strength.
    out.ResetAlpha(255);
    const TBitmap32 layer = RenderOval(photo, LoadStyleTile(tileFile), s);
    // The layer goes at the top-left corner, so it only lines up with the photo when RenderOval
    // returns a bitmap of the photo's size.
    BlockTransfer(out, 0, 0, layer);
    return out;
}

void Place(TBitmap32& sheet, const TBitmap32& pic, int x, int y) {
    // The copy gets opaque draw mode without changing the caller's bitmap, so the picture's
    // pixels, alpha included, replace the sheet's pixels instead of blending with them.
    TBitmap32 p(pic);
    p.SetDrawMode(dmOpaque);
    BlockTransfer(sheet, x, y, p);
}

// Cells of cellW x cellH on a dark sheet, in rows of `cols`, with a legend beside the picture.
void WriteSheet(const fs::path& base, const std::vector<std::pair<std::string, TBitmap32>>& cells, int cellW,
                int cellH, int cols) {
    const int gap = 10;
    // This is a ceiling division, e.g. 8 cells in 4 columns gives 2 rows and a sheet of
    // 4*(420+10)+10 = 1730 by 2*(320+10)+10 = 670. cols must be positive.
    const int rows = int((cells.size() + cols - 1) / cols);
    TBitmap32 sheet(cols * (cellW + gap) + gap, rows * (cellH + gap) + gap);
    sheet.Clear(Color32(48, 48, 48));
    std::ofstream legend(base.string() + ".txt");
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const int ox = gap + int(k % cols) * (cellW + gap), oy = gap + int(k / cols) * (cellH + gap);
        const TBitmap32& pic = cells[k].second;
        // Cross-multiplying compares aspect ratios without division. A picture wider than the cell
        // is fitted to cellW; otherwise it is fitted to cellH. E.g. 640x480 in 440x340: 217600 >
        // 211200, so it is fitted to width 440 and height 330.
        const TBitmap32 fit = pic.Width() * cellH > pic.Height() * cellW
                                  ? Resized(pic, cellW)
                                  : Resized(pic, std::max(1, pic.Width() * cellH / pic.Height()));
        // The fitted picture is centred in its cell, leaving the dark sheet showing in the spare
        // margin.
        Place(sheet, fit, ox + (cellW - fit.Width()) / 2, oy + (cellH - fit.Height()) / 2);
        // The legend counts rows and columns from 1, in the same row-major order used to place the
        // cells.
        legend << "row " << (k / cols + 1) << ", column " << (k % cols + 1) << ": " << cells[k].first << "\n";
    }
    codecs::SavePNG(sheet, base.string() + ".png");
}

std::vector<std::string> SuperTiles() {
    std::vector<std::string> names;
    // rfind at position 0 works as a starts-with test; the names keep the order Library lists them
    // in.
    for (const Item& it : Library())
        if (it.path.rfind("Super/", 0) == 0) names.push_back(it.path);
    return names;
}

} // namespace

void WriteSuperSheets(const std::string& libDir, const std::string& outDir) {
    // Appending an empty element gives the folder a trailing separator, so tile paths such as
    // "Super/x.bmp" can be joined by plain string concatenation.
    const std::string folder = (fs::path(libDir) / "").string();
    const std::vector<std::string> tiles = SuperTiles();
    // The whole run stops unless at least one Super tile exists and the first one is already
    // present on disk.
    if (tiles.empty() || !fs::exists(folder + tiles.front())) return;

    // Every tile mitred around one photo at the thickness a user would pick.
    const fs::path coffee = fs::path(libDir) / "coffee.png";
    if (fs::exists(coffee)) {
        // Every mitred cell uses this one 520-wide photo, so the frames are compared at the same
        // scale.
        const TBitmap32 photo = Resized(codecs::LoadPicture(coffee.string()), 520);
        std::vector<std::pair<std::string, TBitmap32>> cells;
        TSuperSettings s;
        s.Dal = 15;
        for (const std::string& t : tiles)
            cells.push_back({t + " at 15 %", Artistic(photo, folder + t, s)});
        WriteSheet(fs::path(outDir) / "Super-mitred", cells, 420, 320, 4);
    }

    // Both styles on every sample photo: artistic frames with and without shadow at 10-20 %, oval
    // frames natural and smooth.
    std::vector<std::string> photos = {"coffee.png"};
    for (const char* p : kSamplePhotos)
        photos.push_back(p);
    for (const std::string& name : photos) {
        const fs::path file = fs::path(libDir) / name;
        if (!fs::exists(file)) continue;
        // The per-photo sheets work at 640 wide, which is larger than the 440x340 cells they are
        // later fitted into.
        const TBitmap32 photo = Resized(codecs::LoadPicture(file.string()), 640);
        std::vector<std::pair<std::string, TBitmap32>> cells;
        const struct {
            const char* tile;
            int dal;
            bool shadow;
        } artistic[] = {{"Super/02-baroque-scrolls.bmp", 12, false},
                        {"Super/05-walnut-pearls.bmp", 10, true},
                        {"Super/10-white-distressed.bmp", 15, false},
                        {"Super/14-chrome-step.bmp", 8, true}};
        for (const auto& a : artistic) {
            TSuperSettings s;
            s.Dal = a.dal;
            s.Shadow = a.shadow;
            cells.push_back({std::string("artistic ") + a.tile + " " + std::to_string(a.dal) + " %" +
                                 (a.shadow ? " with shadow" : ""),
                             Artistic(photo, folder + a.tile, s)});
        }
        const struct {
            const char* tile;
            TOvalKind kind;
            TWinColor bg;
        } ovals[] = {{"Super/03-egg-and-dart.bmp", okNatural, 0x00FFFFFF},
                     {"Super/07-oak-carved-leaves.bmp", okNatural, 0x00203040},
                     {"Super/18-gilt-rosettes.bmp", okSmooth, 0x00E0E8F0},
                     {"Super/15-black-lacquer-silver.bmp", okNatural, 0x00D8DCE0}};
        for (const auto& o : ovals) {
            TOvalisSettings s;
            s.RFM = o.kind;
            s.Bg = o.bg;
            cells.push_back({std::string("oval ") + o.tile + (o.kind == okSmooth ? " smooth" : " natural"),
                             Oval(photo, folder + o.tile, s)});
        }
        // Each photo gets its own sheet, named after the photo file's stem.
        WriteSheet(fs::path(outDir) / ("Super-styles-" + file.stem().string()), cells, 440, 340, 4);
    }
}

} // namespace kv::artgen
