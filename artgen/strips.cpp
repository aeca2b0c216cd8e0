// Strip mouldings for the mitred frame: a square tile whose top row is the outer edge of the
// moulding and whose bottom row meets the photo. Each tile is a height profile across the
// moulding (bead, cove, ogee, scoop, reeds, pearls, rope...) lit from the outer edge and covered
// with a finish; everything along the moulding wraps so the tile repeats seamlessly.
#include "artgen/library.h"
#include "artgen/materials.h"
#include "artgen/noise.h"

#include <algorithm>
#include <cmath>

namespace kv::artgen {
namespace {

// Tile edge in pixels. Pearls use it to turn span and cell fractions into pixels, so they stay
// round.
constexpr int kTile = 256;
constexpr float kPi = 3.14159265358979f;

// The profile of one span across the moulding, evaluated by SegHeight.
enum class Shape { Flat, Bead, Cove, Ogee, Scoop, Reeds, Pearls, Rope };

// Segments are meant to run in order over 0 to 1. A row takes the first span containing it, and
// rows outside every span fall to the last one. A negative amp inverts the shape: the Олово scoop
// at -0.07 bulges instead of dipping.
struct Seg {
    float y0, y1; // span across the moulding, 0 = outer edge, 1 = photo edge
    Shape shape;
    float h0, h1;  // base height at both ends of the span (tile units)
    float amp = 0; // height of the bead, depth of the cove, ...
    int mat = 0;   // finish index
    int count = 0; // reeds across the span, pearls or rope twists along the tile
};

enum class Kind { Wood, Metal, Paint };
struct Finish {
    Kind kind = Kind::Paint;
    RGB base;
    RGB sheen{1, 1, 1};
    float shininess = 20, specular = 0.2f;
    Wood wood{};
    float rub = 0; // worn highlights showing the ground (gilding over red bole)
    RGB ground{};
    float brush = 0; // brushed streaks along the moulding
    std::uint32_t seed = 1;
};

// Every mat index used by segs must have an entry in finishes, because MakeStrip indexes finishes
// without a check.
struct Strip {
    const char* name;
    std::vector<Seg> segs;
    std::vector<Finish> finishes;
    float depth = 0.55f; // height to pixel slope scale
};

// t runs 0 to 1 across the span and u 0 to 1 along the tile. arc is a semicircle: 0 at both span
// edges and 1 at the middle, so t=0.25 gives sqrt(0.75)≈0.87.
float SegHeight(const Seg& s, float u, float t) {
    float base = Lerp(s.h0, s.h1, t);
    float arc = std::sqrt(std::max(0.0f, 1 - (2 * t - 1) * (2 * t - 1)));
    switch (s.shape) {
    case Shape::Flat:
        return base;
    case Shape::Bead:
        return base + s.amp * arc;
    case Shape::Cove:
        return base - s.amp * arc;
    case Shape::Ogee:
        // A cosine ease from h0 to h1 plus one full sine wave, so a positive amp rises in the
        // first half and dips in the second. At t=0.25 this is h0+0.146(h1−h0)+amp.
        return s.h0 + (s.h1 - s.h0) * (0.5f - 0.5f * std::cos(kPi * t)) + s.amp * std::sin(2 * kPi * t);
    case Shape::Scoop:
        // A sine dip that meets the span edges at a slope, unlike the steep-walled Cove.
        return base - s.amp * std::sin(kPi * t);
    case Shape::Reeds: {
        // count semicircular ridges across the span; with count 6, each reed fills a sixth of it.
        float r = Frac(t * float(s.count));
        return base + s.amp * std::sqrt(std::max(0.0f, 1 - (2 * r - 1) * (2 * r - 1)));
    }
    case Shape::Pearls: {
        // cx is the offset from the nearest pearl centre along the tile, in cells. dx rescales it
        // so distances along and across match in pixels. With count 9 and span 0.17: spanPx≈43.5,
        // cellPx≈28.4. Dividing by 0.8 gives pearls a radius of about 0.89 of the half-span, and
        // the gaps sit 0.02 below base.
        float cx = Frac(u * float(s.count)) - 0.5f;
        float spanPx = (s.y1 - s.y0) * kTile, cellPx = float(kTile) / float(s.count);
        float dx = cx * 2 * cellPx / spanPx, dy = 2 * t - 1;
        float d2 = (dx * dx + dy * dy) / 0.8f;
        return base + (d2 < 1 ? s.amp * std::sqrt(1 - d2) : -0.02f);
    }
    case Shape::Rope: {
        // Adding t to the phase slants each strand across the span. An integer count keeps u*count
        // whole at u=1, so the twist meets itself at the tile's ends.
        float phase = Frac(u * float(s.count) + t * 0.9f);
        float strand = std::sqrt(std::max(0.0f, 1 - (2 * phase - 1) * (2 * phase - 1)));
        return base + s.amp * arc * (0.55f + 0.45f * strand);
    }
    }
    return base;
}

// Two passes: the first stores a height and a finish index per pixel; the second shades each pixel
// from its neighbours' heights, which the first pass must have completed.
TBitmap32 MakeStrip(const Strip& st, std::uint32_t dither) {
    const int n = kTile;
    std::vector<float> height(std::size_t(n) * n);
    std::vector<int> matOf(std::size_t(n) * n);
    for (int y = 0; y < n; ++y) {
        float v = (float(y) + 0.5f) / float(n);
        // The fallback for rows no span contains; the loop's break keeps the first match.
        const Seg* seg = &st.segs.back();
        for (const Seg& s : st.segs)
            if (v >= s.y0 && v < s.y1) {
                seg = &s;
                break;
            }
        float t = (v - seg->y0) / (seg->y1 - seg->y0);
        for (int x = 0; x < n; ++x) {
            float u = (float(x) + 0.5f) / float(n);
            std::size_t i = std::size_t(y) * n + std::size_t(x);
            height[i] = SegHeight(*seg, u, t);
            matOf[i] = seg->mat;
        }
    }
    // Light from the outer edge, slightly from the left, viewer straight above.
    float lx = -0.2f, ly = -0.62f, lz = 0.76f;
    float ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    lx /= ll, ly /= ll, lz /= ll;
    float hx = lx, hy = ly, hz = lz + 1;
    float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    hx /= hl, hy /= hl, hz /= hl;
    // x wraps because the tile repeats along the moulding. y clamps because the wall and photo
    // edges don't continue.
    auto H = [&](int x, int y) {
        x = (x % n + n) % n;
        y = std::clamp(y, 0, n - 1);
        return height[std::size_t(y) * n + std::size_t(x)];
    };
    FImage img(n, n);
    // Converts height differences in tile units into slopes per pixel, scaled by depth.
    const float scale = st.depth * float(n);
    for (int y = 0; y < n; ++y) {
        float v = (float(y) + 0.5f) / float(n);
        for (int x = 0; x < n; ++x) {
            float u = (float(x) + 0.5f) / float(n);
            std::size_t i = std::size_t(y) * n + std::size_t(x);
            const Finish& f = st.finishes[std::size_t(matOf[i])];
            // Surface micro-relief of the finish.
            float micro = f.kind == Kind::Metal ? 0.0007f * GradientNoise(u * 4, v * 160, 4, 160, f.seed + 1)
                                                : 0.0004f * GradientNoise(u * 24, v * 24, 24, 24, f.seed + 2);
            // Central differences. The micro-relief is added only to the slope across the
            // moulding.
            float dx = (H(x + 1, y) - H(x - 1, y)) * 0.5f * scale;
            float dy = (H(x, y + 1) - H(x, y - 1)) * 0.5f * scale + micro * scale;
            float nx = -dx, ny = -dy, nz = 1;
            float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= nl, ny /= nl, nz /= nl;
            float diff = std::max(0.0f, nx * lx + ny * ly + nz * lz);
            // The highlight is f.specular at most when the normal meets the half-vector, narrowing
            // as shininess grows.
            float sheen = std::pow(std::max(0.0f, nx * hx + ny * hy + nz * hz), f.shininess) * f.specular;
            // Occlusion: darker where the surface lies below its surroundings across the moulding.
            float around = 0;
            // Nine samples from y−8 to y+8 in steps of 2 across the moulding, averaged.
            for (int k = -8; k <= 8; k += 2)
                around += H(x, y + k);
            around /= 9;
            // Darkening grows 9× with depth below the average and stops at 45%: 0.02 below gives
            // 0.82, and 0.05 or more gives 0.55.
            float ao = 1 - std::clamp((around - height[i]) * 9.0f, 0.0f, 0.45f);
            RGB base;
            if (f.kind == Kind::Wood) {
                // Wood ignores f.base and its colour noise; the grain comes from WoodAt.
                base = WoodAt(f.wood, u, v);
            } else {
                // ±3% mottling so flat metal or paint isn't a single colour.
                base = f.base * (1 + 0.03f * Fbm(u, v, 8, 3, 3, f.seed + 3));
                if (f.brush > 0)
                    base = base * (1 + f.brush * GradientNoise(u * 3, v * 160, 3, 160, f.seed + 4));
            }
            if (f.rub > 0) {
                // Wear shows on the high, proud edges that hands and cloths reach, in small scuffs:
                // never as large patches that would repeat along the frame.
                float proud = Clamp01((height[i] - around) * 40.0f);
                float scuff = Smoothstep(0.1f, 0.6f, Fbm(u, v, 16, 12, 3, f.seed + 5));
                base = Mix(base, f.ground, proud * scuff * f.rub);
            }
            RGB c;
            // Metal gets less ambient light and more diffuse than paint or wood.
            if (f.kind == Kind::Metal)
                c = base * (0.28f + 0.95f * diff) + f.sheen * sheen;
            else
                c = base * (0.45f + 0.7f * diff) + f.sheen * sheen;
            // Occlusion is applied after the highlight, so recesses dim their sheen too.
            c = c * ao;
            // Dark hairlines where the moulding meets the wall and where it meets the photo.
            if (y == 0 || y == n - 1)
                c = c * 0.55f;
            else if (y == 1 || y == n - 2)
                c = c * 0.8f;
            img.At(x, y) = c;
        }
    }
    // Each strip gets its own dither seed from AddStripTextures.
    return ToBitmap(img, dither);
}

// f.base stays default; wood colour comes from WoodAt.
Finish WoodFinish(Wood w, float specular = 0.12f) {
    Finish f;
    f.kind = Kind::Wood;
    f.wood = w;
    f.specular = specular;
    f.shininess = 30;
    f.sheen = {1, 0.95f, 0.85f};
    f.seed = w.seed;
    return f;
}
// A nonzero brush adds streaks stretched along the moulding.
Finish Metal(RGB base, RGB sheen, float shininess, float specular, std::uint32_t seed, float brush = 0) {
    Finish f;
    f.kind = Kind::Metal;
    f.base = base;
    f.sheen = sheen;
    f.shininess = shininess;
    f.specular = specular;
    f.brush = brush;
    f.seed = seed;
    return f;
}
Finish Paint(RGB base, float specular, std::uint32_t seed) {
    Finish f;
    f.kind = Kind::Paint;
    f.base = base;
    f.specular = specular;
    f.shininess = 40;
    f.seed = seed;
    return f;
}

} // namespace

// Appends one horizontally tiling item per strip, named "STextures/<name>.jpg". The preset
// textures refer to these names. Each generator runs MakeStrip only when called.
void AddStripTextures(std::vector<Item>& out) {
    // Along a moulding the grain runs straight with the stick; the rings lie close.
    const Wood walnut{.early = Hex(0x74503a),
                      .late = Hex(0x3a2414),
                      .pore = Hex(0x1e120a),
                      .rings = 22,
                      .warp = 0.6f,
                      .contrast = 0.8f,
                      .pores = 0.4f,
                      .streaks = 0.45f,
                      .seed = 401};
    const Wood oak{.early = Hex(0xc8a268),
                   .late = Hex(0x8a6436),
                   .pore = Hex(0x4a3218),
                   .rings = 24,
                   .warp = 0.6f,
                   .contrast = 0.7f,
                   .pores = 0.8f,
                   .streaks = 0.35f,
                   .seed = 402};
    const Wood cherry{.early = Hex(0xa85e36),
                      .late = Hex(0x7e3e22),
                      .pore = Hex(0x5a2a16),
                      .rings = 20,
                      .warp = 0.5f,
                      .contrast = 0.5f,
                      .pores = 0.1f,
                      .streaks = 0.3f,
                      .seed = 403};
    const Wood ebony{.early = Hex(0x2e2420),
                     .late = Hex(0x100c0a),
                     .pore = Hex(0x080606),
                     .rings = 30,
                     .warp = 0.5f,
                     .contrast = 0.8f,
                     .pores = 0.05f,
                     .streaks = 0.5f,
                     .seed = 404};
    const Wood pine{.early = Hex(0xdcb880),
                    .late = Hex(0xa87236),
                    .pore = Hex(0x6a4218),
                    .rings = 10,
                    .warp = 0.6f,
                    .contrast = 0.85f,
                    .streaks = 0.2f,
                    .seed = 405};
    const Wood mahogany{.early = Hex(0x7e3620),
                        .late = Hex(0x561f12),
                        .pore = Hex(0x3a160c),
                        .rings = 26,
                        .warp = 0.5f,
                        .contrast = 0.5f,
                        .pores = 0.3f,
                        .streaks = 0.35f,
                        .ribbon = 0.05f,
                        .seed = 406};
    const Finish gold = Metal(Hex(0xb8892e), Hex(0xfff0b0), 26, 0.7f, 411);
    const Finish silver = Metal(Hex(0xa8acb2), Hex(0xffffff), 30, 0.7f, 412);
    const Finish bronze = Metal(Hex(0x8a5e2e), Hex(0xffd8a0), 22, 0.55f, 413);
    const Finish pewter = Metal(Hex(0x8c9094), Hex(0xe8ecf0), 16, 0.35f, 414, 0.06f);
    // Rub wears the gilding toward the dark brown ground on proud edges.
    Finish antique = Metal(Hex(0xa8782a), Hex(0xffe8a0), 20, 0.55f, 415);
    antique.rub = 0.35f;
    antique.ground = Hex(0x4a2c18);
    Finish agedWhite = Paint(Hex(0xece6d8), 0.12f, 416);
    agedWhite.rub = 0.35f;
    agedWhite.ground = Hex(0x9a8a70);
    Finish rusticPine = WoodFinish(pine, 0.06f);
    rusticPine.rub = 0.3f;
    rusticPine.ground = Hex(0x5a3a1a);

    // Each list of spans is followed by its finishes; a span's last number before a count is its
    // index into them. Вишнёвый is built from sloping flats that step down in tiers.
    std::vector<Strip> strips = {
        {"Орех с золотом",
         {{0.0f, 0.07f, Shape::Bead, 0.42f, 0.42f, 0.05f, 0},
          {0.07f, 0.62f, Shape::Ogee, 0.42f, 0.14f, 0.03f, 0},
          {0.62f, 0.86f, Shape::Flat, 0.14f, 0.12f, 0, 0},
          {0.86f, 0.95f, Shape::Bead, 0.12f, 0.12f, 0.04f, 1},
          {0.95f, 1.0f, Shape::Flat, 0.08f, 0.06f, 0, 0}},
         {WoodFinish(walnut), gold}},
        {"Жемчужник",
         {{0.0f, 0.09f, Shape::Bead, 0.45f, 0.45f, 0.05f, 0},
          {0.09f, 0.14f, Shape::Flat, 0.42f, 0.42f, 0, 0},
          {0.14f, 0.62f, Shape::Cove, 0.42f, 0.24f, 0.14f, 0},
          {0.62f, 0.67f, Shape::Flat, 0.24f, 0.24f, 0, 0},
          {0.67f, 0.84f, Shape::Pearls, 0.22f, 0.22f, 0.07f, 0, 9},
          {0.84f, 1.0f, Shape::Ogee, 0.22f, 0.08f, 0.02f, 0}},
         {gold}},
        {"Чёрный с золотом",
         {{0.0f, 0.06f, Shape::Bead, 0.4f, 0.4f, 0.04f, 0},
          {0.06f, 0.78f, Shape::Scoop, 0.4f, 0.34f, 0.03f, 0},
          {0.78f, 0.83f, Shape::Flat, 0.3f, 0.3f, 0, 0},
          {0.83f, 0.95f, Shape::Bead, 0.26f, 0.26f, 0.05f, 1},
          {0.95f, 1.0f, Shape::Flat, 0.2f, 0.2f, 0, 0}},
         {Paint(Hex(0x16161a), 0.5f, 421), gold}},
        {"Дуб с валиком",
         {{0.0f, 0.3f, Shape::Bead, 0.3f, 0.3f, 0.13f, 0},
          {0.3f, 0.36f, Shape::Cove, 0.28f, 0.28f, 0.04f, 0},
          {0.36f, 0.9f, Shape::Scoop, 0.28f, 0.18f, 0.06f, 0},
          {0.9f, 1.0f, Shape::Flat, 0.16f, 0.08f, 0, 0}},
         {WoodFinish(oak)}},
        {"Серебряный шнур",
         {{0.0f, 0.1f, Shape::Flat, 0.3f, 0.44f, 0, 0},
          {0.1f, 0.32f, Shape::Rope, 0.44f, 0.44f, 0.1f, 0, 7},
          {0.32f, 0.8f, Shape::Cove, 0.42f, 0.2f, 0.1f, 0},
          {0.8f, 1.0f, Shape::Bead, 0.18f, 0.14f, 0.05f, 0}},
         {silver}},
        {"Вишнёвый",
         {{0.0f, 0.16f, Shape::Bead, 0.46f, 0.46f, 0.04f, 0},
          {0.16f, 0.2f, Shape::Flat, 0.46f, 0.38f, 0, 0},
          {0.2f, 0.42f, Shape::Flat, 0.38f, 0.37f, 0, 0},
          {0.42f, 0.46f, Shape::Flat, 0.37f, 0.28f, 0, 0},
          {0.46f, 0.7f, Shape::Flat, 0.28f, 0.27f, 0, 0},
          {0.7f, 0.74f, Shape::Flat, 0.27f, 0.18f, 0, 0},
          {0.74f, 1.0f, Shape::Scoop, 0.18f, 0.12f, 0.03f, 0}},
         {WoodFinish(cherry, 0.18f)}},
        {"Белый с золотом",
         {{0.0f, 0.08f, Shape::Bead, 0.44f, 0.44f, 0.05f, 0},
          {0.08f, 0.66f, Shape::Ogee, 0.44f, 0.18f, 0.04f, 0},
          {0.66f, 0.88f, Shape::Flat, 0.18f, 0.16f, 0, 0},
          {0.88f, 1.0f, Shape::Bead, 0.14f, 0.1f, 0.05f, 1}},
         {agedWhite, gold}},
        {"Бронза рифлёная",
         {{0.0f, 0.1f, Shape::Bead, 0.42f, 0.42f, 0.05f, 0},
          {0.1f, 0.68f, Shape::Reeds, 0.4f, 0.3f, 0.035f, 0, 6},
          {0.68f, 1.0f, Shape::Cove, 0.3f, 0.1f, 0.08f, 0}},
         {bronze}},
        {"Эбен с серебром",
         {{0.0f, 0.12f, Shape::Bead, 0.45f, 0.45f, 0.06f, 0},
          {0.12f, 0.78f, Shape::Cove, 0.45f, 0.2f, 0.22f, 0},
          {0.78f, 0.9f, Shape::Flat, 0.2f, 0.19f, 0, 0},
          {0.9f, 1.0f, Shape::Bead, 0.16f, 0.12f, 0.04f, 1}},
         {WoodFinish(ebony, 0.25f), silver}},
        {"Сосна старая",
         {{0.0f, 0.12f, Shape::Bead, 0.3f, 0.3f, 0.06f, 0},
          {0.12f, 0.88f, Shape::Scoop, 0.32f, 0.28f, 0.05f, 0},
          {0.88f, 1.0f, Shape::Bead, 0.24f, 0.2f, 0.04f, 0}},
         {rusticPine}},
        {"Золото старинное",
         {{0.0f, 0.12f, Shape::Rope, 0.44f, 0.44f, 0.06f, 0, 10},
          {0.12f, 0.4f, Shape::Ogee, 0.44f, 0.3f, 0.03f, 0},
          {0.4f, 0.56f, Shape::Pearls, 0.3f, 0.3f, 0.06f, 0, 10},
          {0.56f, 0.88f, Shape::Cove, 0.3f, 0.16f, 0.09f, 0},
          {0.88f, 1.0f, Shape::Bead, 0.14f, 0.12f, 0.04f, 0}},
         {antique}},
        {"Олово",
         {{0.0f, 0.1f, Shape::Bead, 0.36f, 0.36f, 0.04f, 0},
          {0.1f, 0.86f, Shape::Scoop, 0.36f, 0.24f, -0.07f, 0},
          {0.86f, 0.9f, Shape::Flat, 0.2f, 0.2f, 0, 0},
          {0.9f, 1.0f, Shape::Flat, 0.14f, 0.12f, 0, 0}},
         {pewter}},
        {"Махагони",
         {{0.0f, 0.08f, Shape::Bead, 0.4f, 0.4f, 0.04f, 0},
          {0.08f, 0.2f, Shape::Bead, 0.38f, 0.38f, 0.05f, 1},
          {0.2f, 0.86f, Shape::Ogee, 0.36f, 0.14f, -0.03f, 0},
          {0.86f, 1.0f, Shape::Cove, 0.14f, 0.08f, 0.03f, 0}},
         {WoodFinish(mahogany, 0.2f), gold}},
    };
    // Counting from 1, so the first strip is dithered with seed 701.
    std::uint32_t k = 0;
    for (const Strip& s : strips) {
        ++k;
        // The lambda copies s: strips is local to this function, and a reference into it would
        // dangle once the generator runs.
        out.push_back(Item{std::string("STextures/") + s.name + ".jpg", Tiling::Horizontal,
                           [s, k] { return MakeStrip(s, 700 + k); }});
    }
}

} // namespace kv::artgen
