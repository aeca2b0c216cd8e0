// The ornament tiles of the simple-border style, "Patterns/pat1.bmp" .. "pat38.bmp": rosettes,
// Greek keys, ropes, leaves, stars, dots, lattices, scales, waves and interlace, each a relief in
// one or two colours on a ground. Every motif is a function of the tile coordinates that repeats
// with the tile, so the pictures tile without a seam in both directions.
#include "artgen/library.h"
#include "artgen/noise.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kv::artgen {
namespace {

constexpr float kPi = 3.14159265358979f;

// Signed distances in cell units (negative inside).
float Circle(float x, float y, float r) {
    return std::sqrt(x * x + y * y) - r;
}
float Box(float x, float y, float hw, float hh) {
    const float dx = std::fabs(x) - hw, dy = std::fabs(y) - hh;
    const float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0f);
}
float Segment(float x, float y, float ax, float ay, float bx, float by) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float t = Clamp01((px * dx + py * dy) / (dx * dx + dy * dy));
    const float ex = px - dx * t, ey = py - dy * t;
    return std::sqrt(ex * ex + ey * ey);
}
// A star of n points: outer radius r1, inner r2.
float Star(float x, float y, int n, float r1, float r2, float turn = 0) {
    const float a = std::atan2(y, x) + turn;
    const float seg = 2 * kPi / float(n);
    const float t = std::fabs(Frac(a / seg + 0.5f) - 0.5f) * 2; // 0 at a point, 1 between
    const float r = r1 + (r2 - r1) * t;
    return std::sqrt(x * x + y * y) - r;
}
// Petals: a rose curve with k lobes.
float Rose(float x, float y, int k, float r, float depth, float turn = 0) {
    const float a = std::atan2(y, x) + turn;
    const float rr = r * (1 - depth + depth * std::fabs(std::cos(float(k) * a * 0.5f)));
    return std::sqrt(x * x + y * y) - rr;
}
// A pointed leaf along the x axis from -l to l, half width w, turned by angle.
float Leaf(float x, float y, float l, float w, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float lx = c * x + s * y, ly = -s * x + c * y;
    const float t = Clamp01(1 - (lx / l) * (lx / l));
    return std::max(std::fabs(ly) - w * t, std::fabs(lx) - l);
}

// Position inside cell (n x m cells per tile), centred: [-0.5, 0.5).
void CellPos(float u, float v, int n, int m, float& x, float& y) {
    x = Frac(u * float(n)) - 0.5f;
    y = Frac(v * float(m)) - 0.5f;
}

// The coverage of a distance in cell units at `px` pixels per cell (about one pixel of smoothing).
float Cover(float d, float px) {
    return Clamp01(0.5f - d * px);
}

struct Pattern {
    int size = 64;
    int cells = 2; // cells per tile along each side, for the antialiasing width
    RGB ground = {}, motif = {};
    float relief = 3.0f; // height units per pixel for the shading
    float grain = 0.05f; // surface noise
    bool dome = true;    // motifs rounded like carving, or flat like inlay
    std::uint32_t seed = 1;
    // The motif's distance field at (u, v) in cell units, negative inside.
    std::function<float(float u, float v)> dist = {};
};

TBitmap32 MakePattern(const Pattern& p) {
    const int n = p.size;
    const float px = float(n) / float(p.cells);
    std::vector<float> height = Field(n, n, [&](float u, float v) {
        const float d = p.dist(u, v);
        const float cover = Cover(d, px);
        // Carved motifs rise towards their middle; inlay is flat with a soft edge.
        const float rise = p.dome ? Clamp01(-d * px / 3.0f) : 1.0f;
        return cover * (0.6f + 0.4f * rise);
    });
    Light L;
    L.strength = p.relief;
    L.shininess = 24;
    L.specular = 0.25f;
    std::vector<float> diffuse, specular;
    ShadeField(height, n, n, L, diffuse, &specular);
    FImage img = Render(n, n, [&](float u, float v) {
        const int x = std::min(n - 1, int(u * float(n))), y = std::min(n - 1, int(v * float(n)));
        const std::size_t i = std::size_t(y) * std::size_t(n) + std::size_t(x);
        const float cover = Cover(p.dist(u, v), px);
        const float g = p.grain * Fbm(u, v, 8, 8, 3, p.seed);
        RGB c = Mix(p.ground, p.motif, cover) * (diffuse[i] + g);
        return c + RGB{specular[i], specular[i], specular[i]} * (0.3f + 0.7f * cover);
    });
    return ToBitmap(img, p.seed);
}

// Colour pairs of real border work: gilding on lacquer, silver on black, ivory on walnut, ...
struct Palette {
    std::uint32_t ground, motif;
};
const Palette kPalettes[] = {
    {0x5A1A16, 0xD4AF37}, // gold on oxblood
    {0x1B2A4A, 0xE8DCC0}, // ivory on navy
    {0x151515, 0xBFC3C7}, // silver on black
    {0x4A2E1C, 0xC89A5E}, // light oak on walnut
    {0x23432F, 0xD9C27A}, // brass on green
    {0xE9E1CF, 0x6A4A2A}, // sepia on cream
    {0x2F2F3A, 0xB07A4A}, // copper on slate
    {0x7B1E2B, 0xF0E6D0}, // cream on burgundy
};

void Add(std::vector<Item>& out, int& number, Pattern p) {
    const Palette& pal = kPalettes[std::size_t(number - 1) % std::size(kPalettes)];
    p.ground = Hex(pal.ground);
    p.motif = Hex(pal.motif);
    p.seed = std::uint32_t(1000 + number);
    out.push_back(
        {"Patterns/pat" + std::to_string(number) + ".bmp", Tiling::Both, [p] { return MakePattern(p); }});
    ++number;
}

// A Greek key in a 10 x 10 unit cell: the strokes are rectangles on the grid, the running band
// continues across the cell's left and right edges.
float GreekKey(float x, float y) {
    // Units 0..10 across the cell; stroke one unit wide.
    const float X = (x + 0.5f) * 10, Y = (y + 0.5f) * 10;
    auto rect = [&](float x0, float y0, float x1, float y1) {
        return Box(X - (x0 + x1) / 2, Y - (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2);
    };
    float d = rect(0, 8, 10, 9);          // the base line, running on
    d = std::min(d, rect(1, 1, 2, 9));    // up
    d = std::min(d, rect(1, 1, 8, 2));    // across the top
    d = std::min(d, rect(7, 1, 8, 6));    // down
    d = std::min(d, rect(4, 5, 8, 6));    // back
    d = std::min(d, rect(4, 3.5f, 5, 6)); // and in
    return d / 10;                        // to cell units
}

} // namespace

void AddPatterns(std::vector<Item>& out) {
    int k = 1;
    // 1-4 rosettes
    for (int petals : {6, 8, 5, 12})
        Add(out, k, {.size = 64, .cells = 2, .dist = [petals](float u, float v) {
                         float x, y;
                         CellPos(u, v, 2, 2, x, y);
                         float d = Rose(x, y, petals, 0.42f, 0.45f);
                         d = std::max(d, -Circle(x, y, 0.10f)); // the eye cut out
                         return std::min(d, Circle(x, y, 0.06f));
                     }});
    // 5-8 Greek keys, single and doubled, upright and mirrored
    for (int variant = 0; variant < 4; ++variant)
        Add(out, k, {.size = 60, .cells = 1, .dome = false, .dist = [variant](float u, float v) {
                         float x, y;
                         CellPos(u, v, 1, variant >= 2 ? 2 : 1, x, y);
                         if (variant % 2) x = -x;
                         return GreekKey(x, y);
                     }});
    // 9-11 ropes: twisted strands
    for (int strands : {2, 3, 4})
        Add(out, k, {.size = 64, .cells = 4, .relief = 4, .dist = [strands](float u, float v) {
                         // Diagonal strands, bounded by the rope's band in each of two rows.
                         const float row = Frac(v * 2) - 0.5f;
                         const float s = Frac((u * 4 + v * 2 * float(strands) * 0.5f) * 1.0f);
                         const float twist = std::fabs(s - 0.5f) - 0.42f;
                         return std::max(std::fabs(row) - 0.36f, twist * 0.5f);
                     }});
    // 12-15 leaves: laurel pairs, a vine, a wreath, scattered leaves
    Add(out, k, {.size = 64, .cells = 2, .dist = [](float u, float v) {
                     float x, y;
                     CellPos(u, v, 2, 2, x, y);
                     float d = Leaf(x - 0.1f, y + 0.12f, 0.3f, 0.1f, -0.5f);
                     d = std::min(d, Leaf(x - 0.1f, y - 0.12f, 0.3f, 0.1f, 0.5f));
                     return std::min(d, Box(x, y, 0.5f, 0.025f));
                 }});
    Add(out, k, {.size = 72, .cells = 2, .dist = [](float u, float v) {
                     float x, y;
                     CellPos(u, v, 2, 2, x, y);
                     const float stem = std::fabs(y - 0.18f * std::sin(2 * kPi * (x + 0.5f))) - 0.025f;
                     float d = std::min(stem, Leaf(x + 0.2f, y + 0.2f, 0.18f, 0.08f, 0.9f));
                     return std::min(d, Leaf(x - 0.15f, y - 0.22f, 0.18f, 0.08f, -0.7f));
                 }});
    Add(out, k, {.size = 64, .cells = 1, .dist = [](float u, float v) {
                     float x, y;
                     CellPos(u, v, 1, 1, x, y);
                     float d = 1;
                     for (int i = 0; i < 8; ++i) {
                         const float a = 2 * kPi * float(i) / 8;
                         const float cx = 0.3f * std::cos(a), cy = 0.3f * std::sin(a);
                         d = std::min(d, Leaf(x - cx, y - cy, 0.11f, 0.05f, a + kPi / 2));
                     }
                     return std::min(d, Circle(x, y, 0.07f));
                 }});
    Add(out, k, {.size = 80, .cells = 3, .dist = [](float u, float v) {
                     float x, y;
                     CellPos(u, v, 3, 3, x, y);
                     const float a = 2 * kPi * HashF(int(u * 3), int(v * 3), 77);
                     return Leaf(x, y, 0.36f, 0.13f, a);
                 }});
    // 16-18 stars
    for (int points : {5, 6, 8})
        Add(out, k, {.size = 64, .cells = 2, .dist = [points](float u, float v) {
                         float x, y;
                         CellPos(u, v, 2, 2, x, y);
                         return Star(x, y, points, 0.42f, 0.18f, kPi / 2);
                     }});
    // 19-21 dots: square, staggered, graded
    Add(out, k, {.size = 48, .cells = 3, .dist = [](float u, float v) {
                     float x, y;
                     CellPos(u, v, 3, 3, x, y);
                     return Circle(x, y, 0.28f);
                 }});
    Add(out, k, {.size = 64, .cells = 4, .dist = [](float u, float v) {
                     float x, y;
                     const float shift = int(Frac(v) * 4) % 2 ? 0.125f : 0.0f;
                     CellPos(u + shift, v, 4, 4, x, y);
                     return Circle(x, y, 0.3f);
                 }});
    Add(out, k, {.size = 64, .cells = 4, .dist = [](float u, float v) {
                     float x, y;
                     CellPos(u, v, 4, 4, x, y);
                     const float r = 0.12f + 0.26f * (0.5f + 0.5f * std::cos(2 * kPi * u));
                     return Circle(x, y, r);
                 }});
    // 22-25 lattices: diagonal trellis, square grid, basket weave, hexagons
    Add(out, k, {.size = 64, .cells = 2, .dome = false, .dist = [](float u, float v) {
                     const float a = Frac(u * 2 + v * 2) - 0.5f, b = Frac(u * 2 - v * 2) - 0.5f;
                     return (std::min(std::fabs(a), std::fabs(b)) - 0.06f) * 0.7f;
                 }});
    Add(out, k, {.size = 48, .cells = 2, .dist = [](float u, float v) {
                     float x, y;
                     CellPos(u, v, 2, 2, x, y);
                     return -Box(x, y, 0.38f, 0.38f); // the bars between square panels
                 }});
    Add(out, k, {.size = 64, .cells = 4, .relief = 4, .dist = [](float u, float v) {
                     float x, y;
                     CellPos(u, v, 4, 4, x, y);
                     const bool across = (int(Frac(u) * 4) + int(Frac(v) * 4)) % 2 == 0;
                     const float slat = Frac((across ? y : x) * 3 + 0.5f) - 0.5f;
                     return std::fabs(slat) - 0.36f + 0.1f * (std::fabs(across ? x : y));
                 }});
    Add(out, k, {.size = 70, .cells = 2, .dome = false, .dist = [](float u, float v) {
                     // Hexagon outlines from the two nearest centres of a hexagonal lattice.
                     const float sx = 2, sy = 2;
                     float best = 9, second = 9;
                     for (int j = -1; j <= 2; ++j)
                         for (int i = -1; i <= 2; ++i) {
                             const float cx = (float(i) + (j % 2 ? 0.5f : 0)) / sx, cy = float(j) / sy;
                             const float dx = u - cx, dy = (v - cy) * 0.866f;
                             const float d = std::sqrt(dx * dx + dy * dy);
                             if (d < best)
                                 second = best, best = d;
                             else if (d < second)
                                 second = d;
                         }
                     return (second - best) * 2 - 0.06f;
                 }});
    // 26-28 scales, running waves, chevrons
    Add(out, k, {.size = 64, .cells = 4, .dist = [](float u, float v) {
                     const float row = std::floor(Frac(v) * 4);
                     float x, y;
                     CellPos(u + (int(row) % 2 ? 0.125f : 0), v, 4, 4, x, y);
                     return std::fabs(Circle(x, y - 0.5f, 0.62f)) - 0.07f;
                 }});
    Add(out, k, {.size = 64, .cells = 2, .dist = [](float u, float v) {
                     float x, y;
                     CellPos(u, v, 2, 2, x, y);
                     // A running scroll: a spiral in each cell joined to the next by the wave.
                     const float r = std::sqrt(x * x + y * y), a = std::atan2(y, x);
                     const float spiral =
                         std::fabs(Frac((r - a / (2 * kPi) * 0.18f) / 0.18f) - 0.5f) * 0.18f - 0.035f;
                     const float wave = std::fabs(y - 0.3f * std::sin(2 * kPi * (x + 0.5f))) - 0.04f;
                     return r < 0.32f ? spiral : wave;
                 }});
    Add(out, k, {.size = 48, .cells = 2, .dome = false, .dist = [](float u, float v) {
                     const float y = Frac(v * 2 + 2 * std::fabs(Frac(u * 2) - 0.5f));
                     return (std::fabs(y - 0.5f) - 0.18f) * 0.5f;
                 }});
    // 29-31 quatrefoils, trefoils, fleurons
    Add(out, k, {.size = 64, .cells = 2, .dist = [](float u, float v) {
                     float x, y;
                     CellPos(u, v, 2, 2, x, y);
                     float d = 1;
                     for (int i = 0; i < 4; ++i) {
                         const float a = kPi / 2 * float(i);
                         d = std::min(d, Circle(x - 0.18f * std::cos(a), y - 0.18f * std::sin(a), 0.16f));
                     }
                     return std::max(d, -Circle(x, y, 0.06f));
                 }});
    Add(out, k, {.size = 64, .cells = 2, .dist = [](float u, float v) {
                     float x, y;
                     CellPos(u, v, 2, 2, x, y);
                     float d = 1;
                     for (int i = 0; i < 3; ++i) {
                         const float a = 2 * kPi / 3 * float(i) - kPi / 2;
                         d = std::min(d, Circle(x - 0.17f * std::cos(a), y - 0.17f * std::sin(a), 0.17f));
                     }
                     return d;
                 }});
    Add(out, k, {.size = 72, .cells = 2, .dist = [](float u, float v) {
                     float x, y;
                     CellPos(u, v, 2, 2, x, y);
                     float d = Leaf(x, y + 0.08f, 0.3f, 0.1f, kPi / 2);
                     d = std::min(d, Leaf(x - 0.16f, y + 0.02f, 0.2f, 0.07f, kPi / 2 + 0.8f));
                     d = std::min(d, Leaf(x + 0.16f, y + 0.02f, 0.2f, 0.07f, kPi / 2 - 0.8f));
                     return std::min(d, Box(x, y + 0.26f, 0.2f, 0.035f));
                 }});
    // 32-34 chain, herringbone, bevelled chequer
    Add(out, k, {.size = 64, .cells = 2, .relief = 4, .dist = [](float u, float v) {
                     float x, y;
                     CellPos(u, v, 2, 2, x, y);
                     const float link = std::fabs(Box(x, y, 0.3f, 0.12f) - 0.08f) - 0.05f;
                     float x2, y2;
                     CellPos(u + 0.25f, v + 0.25f, 2, 2, x2, y2);
                     const float cross = std::fabs(Box(x2, y2, 0.12f, 0.3f) - 0.08f) - 0.05f;
                     return std::min(link, cross);
                 }});
    Add(out, k, {.size = 64, .cells = 4, .dist = [](float u, float v) {
                     const int col = int(Frac(u) * 4);
                     const float s = Frac(v * 4 + (col % 2 ? 1 : -1) * Frac(u * 4));
                     return std::fabs(s - 0.5f) - 0.38f;
                 }});
    Add(out, k, {.size = 48, .cells = 2, .relief = 5, .dome = true, .dist = [](float u, float v) {
                     float x, y;
                     CellPos(u, v, 2, 2, x, y);
                     const bool on = (int(Frac(u) * 2) + int(Frac(v) * 2)) % 2 == 0;
                     return on ? Box(x, y, 0.44f, 0.44f) : 1.0f;
                 }});
    // 35-38 interlaced rings, egg and dart, beads, braid
    Add(out, k, {.size = 64, .cells = 2, .relief = 4, .dist = [](float u, float v) {
                     float x, y;
                     CellPos(u, v, 2, 2, x, y);
                     float x2, y2;
                     CellPos(u + 0.25f, v, 2, 2, x2, y2);
                     return std::min(std::fabs(Circle(x, y, 0.3f)) - 0.05f,
                                     std::fabs(Circle(x2, y2, 0.3f)) - 0.05f);
                 }});
    Add(out, k, {.size = 64, .cells = 2, .dist = [](float u, float v) {
                     float x, y;
                     CellPos(u, v, 2, 1, x, y);
                     const float ex = x / 0.26f, ey = (y - 0.02f) / 0.38f;
                     const float egg = (std::sqrt(ex * ex + ey * ey) - 1) * 0.26f;
                     const float rim = std::fabs(egg - 0.05f) - 0.02f;
                     const float dart = Segment(x, y, 0.5f, -0.3f, 0.5f, 0.35f) - 0.03f;
                     float x2, y2;
                     CellPos(u + 0.25f, v, 2, 1, x2, y2);
                     const float dart2 = Star(x2, y2 + 0.2f, 3, 0.14f, 0.04f, kPi / 2);
                     return std::min({egg, rim, dart, dart2});
                 }});
    Add(out, k, {.size = 48, .cells = 4, .relief = 5, .dist = [](float u, float v) {
                     float x, y;
                     CellPos(u, v, 4, 2, x, y);
                     // Bead and reel: round beads and flat reels along each row.
                     const bool bead = int(Frac(u) * 4) % 2 == 0;
                     return bead ? Circle(x, y * 0.9f, 0.4f) : Box(x, y, 0.12f, 0.28f);
                 }});
    Add(out, k,
        {.size = 72, .cells = 2, .relief = 4, .dist = [](float u, float v) {
             // Two sine strands crossing, each a rounded band.
             const float a = std::fabs(Frac(v * 2) - 0.5f - 0.25f * std::sin(2 * kPi * u * 2)) - 0.08f;
             const float b = std::fabs(Frac(v * 2) - 0.5f + 0.25f * std::sin(2 * kPi * u * 2)) - 0.08f;
             return std::min(a, b);
         }});
}

} // namespace kv::artgen
