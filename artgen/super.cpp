// Moulding tiles of the artistic and oval frames ("Super"): square tiles whose top row is the
// outer edge of the frame and whose bottom row meets the photo. Each tile is a height field (a
// profile across the moulding plus carved ornament repeating a whole number of times along it)
// rendered at twice the size with two lights, cavity shading and a finish (gilding over bole,
// silver leaf, wood, paint worn to the wood, metals), then halved. Along the moulding everything
// wraps, so the tile repeats without a seam.
#include "artgen/library.h"
#include "artgen/materials.h"
#include "artgen/noise.h"

#include <algorithm>
#include <cmath>

namespace kv::artgen {
namespace {

// Output tile side in pixels; the tile is rendered at kSide * kSS = 512 and averaged down 2x2 at
// the end of MakeTile.
constexpr int kSide = 256;
constexpr int kSS = 2; // supersampling factor
constexpr float kPi = 3.14159265358979f;

// Ornament chosen per band; BandHeight turns each value into a height at (u, t), and the repeat
// count along the tile comes from Band::count.
enum class Orn {
    None,
    Bead,     // half round across the band
    Cove,     // hollow across the band
    Ogee,     // S curve from h0 to h1
    Pearls,   // row of spheres
    Rope,     // twisted strands
    Egg,      // egg and dart
    Leaf,     // leaf and tongue (acanthus)
    Scroll,   // baroque C and S scrolls with leafy ends
    Dentil,   // square blocks
    Gadroon,  // slanted lobes
    Flutes,   // hollows across the band
    Reel,     // bead and reel
    Rosette,  // flowers in square panels
    Hammered, // hammered dimples
    Reeds,    // parallel rounds along the moulding
};

enum class Fin { Gold, Silver, Wood, Paint, Metal, Lacquer, Bronze };

// Surface treatment that Shade applies to every pixel whose band points at it; rub, brush and
// chips only act when above zero.
struct Finish {
    Fin kind = Fin::Gold;
    RGB base{0.8f, 0.6f, 0.2f};
    RGB ground{0.45f, 0.16f, 0.08f}; // bole under gilding, wood under paint
    float rub = 0;                   // wear on high points and edges showing the ground
    float grime = 0.3f;              // dark deposit in the hollows
    float brush = 0;                 // brushed streaks along the moulding
    Wood wood{};                     // Fin::Wood, and the ground of worn paint when groundWood
    bool groundWood = false;
    float chips = 0; // distressed paint: flakes showing the ground
    std::uint32_t seed = 1;
};

// Horizontal strip of the tile, from v0 to v1. MakeTile picks the first band that holds a row, and
// fin indexes Tile::fins, so it must stay below fins.size().
struct Band {
    float v0, v1; // across the moulding: 0 outer edge, 1 photo edge
    Orn orn;
    float h0, h1;  // base heights at both ends
    float amp = 0; // ornament height
    int count = 0; // repeats along one tile
    int fin = 0;
};

// Bands should cover v in [0, 1) with v1 > v0 and be non-empty, since MakeTile falls back to
// bands.back() and divides by v1 - v0.
struct Tile {
    const char* name;
    std::vector<Band> bands;
    std::vector<Finish> fins;
    float relief = 0.5f; // height to slope scale
};

float Arc(float t) {
    float d = 2 * t - 1;
    return std::sqrt(std::max(0.0f, 1 - d * d));
}
// Hemisphere height from a squared distance: d2 = 0.36 gives 0.8, and d2 >= 1 gives 0, so shapes
// have no skirt.
float Dome(float d2) { // d2: squared normalised distance
    return d2 < 1 ? std::sqrt(1 - d2) : 0.0f;
}
// Ramp centred on edge that spans ±width. The callers pass width in pixels, which keeps block
// edges about equally soft at any cell size.
float SoftStep(float edge, float width, float x) {
    return Smoothstep(edge - width, edge + width, x);
}

// Height of a band at (u along the tile, t across the band); px and py are the band's cell size
// in pixels so shapes keep their proportions.
float BandHeight(const Band& b, float u, float t) {
    // Band profile under the ornament, going linearly from h0 at the band's outer side to h1 at
    // its photo side; Ogee ignores it and builds its own curve.
    const float base = Lerp(b.h0, b.h1, t);
    // Both sizes are in output pixels (kSide, not the supersampled size), so cx and cy share one
    // unit and round shapes stay round whatever the band width.
    const float bandPx = (b.v1 - b.v0) * kSide;
    // count 0 (the plain profiles) is treated as one cell per tile, so cellPx never divides by
    // zero.
    const int n = std::max(1, b.count);
    const float cellPx = float(kSide) / float(n);
    const float a = Frac(u * float(n));
    // Index of the repeat along the tile; Scroll uses its parity to mirror every second cell.
    const int cell = int(std::floor(u * float(n))) % n;
    // Example: count 4 gives cellPx = 64, and a = 0.25 gives cx = -16 px, that is, left of the
    // cell centre.
    const float cx = (a - 0.5f) * cellPx, cy = (t - 0.5f) * bandPx; // pixels from the cell centre
    switch (b.orn) {
    case Orn::None:
        return base;
    case Orn::Bead:
        return base + b.amp * Arc(t);
    case Orn::Cove:
        return base - b.amp * Arc(t);
    case Orn::Ogee:
        // The cosine eases from h0 to h1, and the sine adds an S that is zero at both ends, so the
        // band still meets its neighbours at h0 and h1; a negative amp flips the S.
        return b.h0 + (b.h1 - b.h0) * (0.5f - 0.5f * std::cos(kPi * t)) + b.amp * std::sin(2 * kPi * t);
    case Orn::Reeds: {
        // Reeds repeat across the band, not along it: count is the number of parallel rounds, each
        // 1/count of the band wide, and none of them depends on u.
        float r = Frac(t * float(n));
        return base + b.amp * Arc(r);
    }
    case Orn::Pearls: {
        // Radius is 46% of the smaller cell side, so neighbouring pearls leave a small gap.
        // Example: count 12 over a 0.1 band gives cellPx 21.3 and bandPx 25.6, so r is about 9.8
        // px.
        float r = 0.46f * std::min(cellPx, bandPx);
        // Between pearls the surface sits 0.15 amp below base; at a pearl centre it reaches base +
        // amp.
        return base - 0.15f * b.amp + b.amp * 1.15f * Dome((cx * cx + cy * cy) / (r * r));
    }
    case Orn::Rope: {
        // Adding 0.85 t to the phase slants each strand by 0.85 of a cell across the band, which
        // gives the twist; groove dips where the phase is within 0.12 of a strand boundary.
        float phase = Frac(a + t * 0.85f);
        float strand = Arc(phase);
        float groove = 1 - Smoothstep(0.0f, 0.12f, std::min(phase, 1 - phase));
        return base + b.amp * Arc(t) * (0.45f + 0.55f * strand) - b.amp * 0.2f * groove;
    }
    case Orn::Egg: {
        // Egg in a raised shell, darts between the eggs pointing to the photo.
        float rx = 0.33f * cellPx, ry = 0.4f * bandPx;
        // The egg centre is shifted 0.05 of the band towards the outer edge. Where ey <= 0 (the
        // outer side) the y term is scaled by 0.8, which lengthens the egg on that side.
        float ey = cy + 0.05f * bandPx;
        float d2 = (cx * cx) / (rx * rx) + (ey * ey) / (ry * ry) * (ey > 0 ? 1.0f : 0.8f);
        float egg = Dome(d2);
        // Shell is a raised ring for d2 between about 1.15 and 1.95 around the egg; d2 < 1 is the
        // egg itself.
        float shell = Smoothstep(1.15f, 1.35f, d2) * (1 - Smoothstep(1.6f, 1.95f, d2));
        // Distance from the cell boundary, where the darts sit. The dart width shrinks to zero at
        // t = 1, so it narrows towards the photo, and no dart is drawn for t <= 0.15.
        float edgeDist = std::fabs(std::fabs(cx) - 0.5f * cellPx);
        float dartW = 0.09f * cellPx * (1 - t);
        float dart = t > 0.15f ? (1 - Smoothstep(dartW * 0.4f, dartW + 0.5f, edgeDist)) : 0.0f;
        // rim is near 1 across the band interior and falls to 0 in the outer 8% at each side, so
        // the 0.35 amp drop sinks the field and leaves raised edges.
        float rim = Smoothstep(0.0f, 0.08f, t) * (1 - Smoothstep(0.92f, 1.0f, t));
        return base - 0.35f * b.amp * rim + b.amp * (0.9f * egg + 0.45f * shell + 0.55f * dart);
    }
    case Orn::Leaf: {
        // A leaf from the outer edge towards the photo: lobed outline, midrib, veins; tongues between.
        float s = t; // along the leaf
        // Half-width runs from 0.125 cell at s = 0 to a widest point near s = 0.4 (where s^0.75 =
        // 0.5), then narrows to 0.125 cell again at s = 1.
        float half = 0.5f * cellPx * (0.25f + 0.7f * std::sin(kPi * std::pow(s, 0.75f)));
        // Five waves along the leaf; their amplitude grows with s, so the outline is smooth at the
        // outer edge and more lobed towards the photo.
        float lobes = 1 + 0.16f * std::sin(s * 5 * 2 * kPi + 0.6f) * s;
        half *= lobes;
        float x = std::fabs(cx);
        float inside = 1 - Smoothstep(half - 1.5f, half + 0.5f, x);
        // Rounded cross-section; the max(1, ...) keeps the division finite where half is under 1
        // px.
        float cross = Dome(std::min(1.0f, (x * x) / std::max(1.0f, half * half)));
        float midrib = 1 - Smoothstep(0.0f, 0.08f * cellPx, x);
        float veins = 0.5f + 0.5f * std::cos((x / std::max(1.0f, half) * 2.2f - s * 6) * 2 * kPi * 0.5f);
        float leaf = inside * (0.55f + 0.45f * cross) * (0.8f + 0.2f * Smoothstep(0.0f, 0.25f, s)) *
                     (1 - 0.15f * veins);
        // The midrib is raised near x = 0, and the flanks away from it are dropped slightly for a
        // dished leaf; max(leaf, 0) below stops that dip from going under the field.
        leaf += 0.18f * midrib * inside - 0.1f * inside * (1 - cross) * (1 - midrib);
        // Tongue between two leaves.
        float tx = 0.5f * cellPx - x;
        float tongueHalf = 0.13f * cellPx * std::sin(kPi * std::min(1.0f, s * 1.1f));
        float tongue = (1 - Smoothstep(tongueHalf - 1, tongueHalf + 1, tx)) *
                       Dome((tx * tx) / (tongueHalf * tongueHalf + 1)) * Smoothstep(0.1f, 0.3f, s);
        return base - 0.25f * b.amp + b.amp * (std::max(leaf, 0.0f) + 0.6f * tongue);
    }
    case Orn::Scroll: {
        // A volute in every cell, turning the other way in every second one (S curves).
        float sx = (cell % 2 ? -cx : cx) / (0.5f * std::min(cellPx, bandPx * 1.3f));
        float sy = cy / (0.5f * bandPx);
        float r = std::sqrt(sx * sx + sy * sy);
        float th = std::atan2(sy, sx) / (2 * kPi) + 0.5f; // 0..1
        float turns = 2.3f;
        // Frac(r * turns - th) is constant along r = (th + k) / turns, so the ridges follow a
        // spiral with 2.3 turns out to r = 1. Ridge is an arc over sp from 0.1 to 0.7 and 0
        // elsewhere, which leaves a groove between turns.
        float sp = Frac(r * turns - th);
        float ridge = Arc(std::clamp((sp - 0.1f) / 0.6f, 0.0f, 1.0f));
        float fade = 1 - Smoothstep(0.85f, 1.0f, r);
        // Boss at the spiral centre, radius sqrt(0.05), about 0.22 of the normalised size.
        float eye = Dome((r * r) / 0.05f);
        // Leafy ribbon joining the volutes along the band's middle.
        float stem = Dome((cy * cy) / (0.09f * bandPx * bandPx)) * (1 - fade * 0.8f);
        float wave = std::sin(2 * kPi * (a * 2 + 0.25f)) * 0.22f * bandPx;
        float leafy = Dome(((cy - wave) * (cy - wave)) / (0.03f * bandPx * bandPx)) * (1 - fade);
        // Taking the max of the parts lets ridges, eye and ribbon overlap without stacking their
        // heights.
        return base - 0.3f * b.amp + b.amp * std::max({ridge * fade, eye * 1.1f, 0.55f * stem, 0.7f * leafy});
    }
    case Orn::Dentil: {
        // Blocks are 64% of the cell wide and 80% of the band tall, with edges softened over ±0.8
        // px.
        float hx = 0.32f * cellPx, hy = 0.4f * bandPx;
        float block = (1 - SoftStep(hx, 0.8f, std::fabs(cx))) * (1 - SoftStep(hy, 0.8f, std::fabs(cy)));
        return base + b.amp * block;
    }
    case Orn::Gadroon: {
        // Lobes are slanted by 0.6 of a cell across the band and raised by Arc(t), so they swell
        // in the middle of the band and die out at its edges.
        float phase = Frac(a + (t - 0.5f) * 0.6f);
        float lobe = Arc(phase);
        float env = Arc(t);
        return base + b.amp * env * (0.35f + 0.65f * lobe);
    }
    case Orn::Flutes: {
        float hx = 0.36f * cellPx;
        float d = std::fabs(cx) / hx;
        // Flutes fade in between t 0.05 and 0.2 and out between 0.8 and 0.95, so they stop short
        // of both band edges.
        float ends = Smoothstep(0.05f, 0.2f, t) * (1 - Smoothstep(0.8f, 0.95f, t));
        return base - b.amp * ends * Dome(d * d);
    }
    case Orn::Reel: {
        // A long bead, then two thin discs.
        float bead = Dome((cx / (0.3f * cellPx)) * (cx / (0.3f * cellPx)) +
                          (cy / (0.45f * bandPx)) * (cy / (0.45f * bandPx)));
        // Discs sit 0.41 cell from each centre, so the two discs of neighbouring cells face each
        // other 0.18 cell apart across the cell boundary.
        float dx = std::fabs(std::fabs(cx) - 0.41f * cellPx);
        float disc = (1 - SoftStep(0.035f * cellPx, 0.6f, dx)) * Dome((cy * cy) / (0.16f * bandPx * bandPx));
        return base - 0.1f * b.amp + b.amp * std::max(bead, 0.75f * disc);
    }
    case Orn::Rosette: {
        float r = std::sqrt(cx * cx + cy * cy) / (0.42f * std::min(cellPx, bandPx));
        float ang = std::atan2(cy, cx);
        float petal = 0.5f + 0.5f * std::cos(8 * ang);
        // The petal radius varies from sqrt(0.55) to 1 with the angle, giving eight petals; centre
        // is a boss of radius sqrt(0.08), about 0.28.
        float shape = Dome(std::min(1.0f, r * r / (0.55f + 0.45f * petal)));
        float centre = Dome(r * r / 0.08f);
        // Sinks a panel out to 0.46 cell on each side, leaving a thin raised divider at the cell
        // boundaries.
        float panel = 1 - SoftStep(0.46f * cellPx, 1, std::fabs(cx));
        return base - 0.25f * b.amp * panel + b.amp * std::max(0.8f * shape, centre);
    }
    case Orn::Hammered: {
        // t is scaled by the band height and rows are set to 24 per full tile height, so the cells
        // stay roughly square; the seed includes count, which varies the pattern per band.
        Cell c = Cellular(u, t * (b.v1 - b.v0), 24, std::max(1, int(24 * (b.v1 - b.v0))),
                          9917u + std::uint32_t(b.count));
        // Dimple depth comes from c.f1; clamping to 1 makes Dome return 0 beyond that, so the
        // dimples only cut down and never rise above base.
        return base - b.amp * Dome(std::min(1.0f, c.f1 * c.f1 * 1.6f));
    }
    }
    // Reached only for an Orn value without a case above.
    return base;
}

// Lighting terms MakeTile works out per supersampled pixel. cavity is how far the pixel lies below
// its blurred neighbourhood, and high is how far it stands out (local rise plus a share of overall
// height).
struct Lit {
    float diffuse, fill, specular, cavity, high, normalY;
};

RGB Shade(const Finish& f, float u, float v, const Lit& L) {
    RGB c;
    // Wear is driven by noise plus L.high: the 0.3 to 0.6 ramp means n = 0 with high = 0.3 (0.42)
    // is 40% of the way up the ramp, so the raised, exposed parts wear first.
    auto wear = [&](float amount) {
        // Worn where the surface stands out (rubbed by hands and cloths) and where noise says so.
        float n = Fbm(u, v, 12, 12, 4, f.seed + 5);
        return Clamp01(amount * Smoothstep(0.3f, 0.6f, n * 0.5f + L.high * 1.4f));
    };
    switch (f.kind) {
    case Fin::Gold:
    case Fin::Silver:
    case Fin::Bronze:
    case Fin::Metal: {
        RGB base = f.base * (1 + 0.05f * Fbm(u, v, 3, 3, 3, f.seed + 3));
        // brush modulates brightness with noise stretched 200 times finer in v than in u, which
        // gives streaks running along the moulding.
        if (f.brush > 0) base = base * (1 + f.brush * GradientNoise(u * 3, v * 200, 3, 200, f.seed + 4));
        // A metal mirrors its surroundings: dark below the horizon, bright towards the light.
        float env = 0.12f + 1.15f * std::pow(L.diffuse, 2.0f) + 0.22f * L.fill;
        // The highlight is tinted halfway between the base colour and white.
        c = base * env + Mix(base, RGB{1, 1, 1}, 0.5f) * L.specular;
        if (f.rub > 0) {
            float w = wear(f.rub);
            // Exposed ground is lit by diffuse alone, so worn patches carry no metallic highlight.
            RGB g = f.ground * (0.5f + 0.6f * L.diffuse);
            c = Mix(c, g, w);
        }
        // Bronze only: a fixed patina colour settles in the hollows, fully mixed to 0.7 once
        // cavity reaches about 0.71.
        if (f.kind == Fin::Bronze) c = Mix(c, RGB{0.25f, 0.42f, 0.36f}, Clamp01(L.cavity * 1.4f) * 0.7f);
        break;
    }
    case Fin::Wood: {
        RGB base = WoodAt(f.wood, u, v);
        c = base * (0.42f + 0.72f * L.diffuse + 0.1f * L.fill) + RGB{1, 0.95f, 0.85f} * (0.35f * L.specular);
        break;
    }
    case Fin::Paint:
    case Fin::Lacquer: {
        RGB base = f.base * (1 + 0.03f * Fbm(u, v, 6, 6, 3, f.seed + 3));
        // Lacquer's highlight is five times stronger than paint's.
        float gloss = f.kind == Fin::Lacquer ? 0.9f : 0.18f;
        c = base * (0.45f + 0.68f * L.diffuse + 0.08f * L.fill) + RGB{1, 1, 1} * (gloss * L.specular);
        // Wear and chips both feed w, and the larger one wins, so rubbed areas and flakes show the
        // same ground.
        float w = f.rub > 0 ? wear(f.rub) : 0.0f;
        if (f.chips > 0) {
            // Small flakes, gathered where the frame was knocked most.
            float n = Fbm(u, v, 16, 16, 4, f.seed + 9);
            float cluster = Smoothstep(0.0f, 0.45f, Fbm(u, v, 3, 3, 2, f.seed + 10));
            // The narrow 0.26 to 0.3 threshold gives flakes with hard edges, and cluster
            // (low-frequency noise) limits them to patches.
            w = std::max(w, f.chips * cluster * Smoothstep(0.26f, 0.3f, n));
        }
        if (w > 0) {
            // Painted finishes from PaintFin set groundWood, so wear shows the wood texture;
            // otherwise the flat ground colour shows.
            RGB g = f.groundWood ? WoodAt(f.wood, u, v) : f.ground;
            g = g * (0.45f + 0.7f * L.diffuse);
            c = Mix(c, g, w);
        }
        break;
    }
    }
    // Dirt settles in the hollows; the hollows also get less light.
    c = c * (1 - 0.55f * Clamp01(L.cavity * 2.5f));
    c = Mix(c, RGB{0.12f, 0.08f, 0.05f}, Clamp01(L.cavity * 3) * f.grime);
    return c;
}

TBitmap32 MakeTile(const Tile& tile, std::uint32_t dither) {
    // Working resolution: 512 x 512 supersampled pixels.
    const int n = kSide * kSS;
    std::vector<float> h(std::size_t(n) * n);
    std::vector<int> fin(std::size_t(n) * n);
    for (int y = 0; y < n; ++y) {
        float v = (float(y) + 0.5f) / float(n);
        // Rows outside every band (gaps, or rows beyond the last v1) fall back to the last band,
        // where t can leave [0, 1]; if bands overlap, the first match wins.
        const Band* band = &tile.bands.back();
        for (const Band& b : tile.bands)
            if (v >= b.v0 && v < b.v1) {
                band = &b;
                break;
            }
        float t = (v - band->v0) / (band->v1 - band->v0);
        for (int x = 0; x < n; ++x) {
            float u = (float(x) + 0.5f) / float(n);
            std::size_t i = std::size_t(y) * n + std::size_t(x);
            // Band lookup is per row, because bands are horizontal strips; only u changes along a
            // row.
            h[i] = BandHeight(*band, u, t);
            fin[i] = band->fin;
        }
    }
    // Height lookup that wraps x, so neighbouring tiles join without a seam, and clamps y, so the
    // top and bottom edges repeat their edge row. For example x = -1 gives (-1 + 512) % 512 = 511.
    auto H = [&](int x, int y) {
        x = (x % n + n) % n;
        y = std::clamp(y, 0, n - 1);
        return h[std::size_t(y) * n + std::size_t(x)];
    };
    // Blurred heights for the hollows (wrapping along the moulding).
    std::vector<float> blur(h.size()), tmp(h.size());
    // Radius of 20 supersampled pixels, that is 10 output pixels, for a 41-pixel window.
    const int r = 10 * kSS;
    for (int y = 0; y < n; ++y) {
        // Running-sum box blur: it starts with the window centred on x = 0, then each step adds
        // the pixel entering on the right and drops the one leaving on the left, with wrapping
        // through H.
        float s = 0;
        for (int k = -r; k <= r; ++k)
            s += H(k, y);
        for (int x = 0; x < n; ++x) {
            tmp[std::size_t(y) * n + std::size_t(x)] = s / float(2 * r + 1);
            s += H(x + r + 1, y) - H(x - r, y);
        }
    }
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) {
            float s = 0;
            int c = 0;
            // The vertical pass clamps its window to the image and divides by the pixel count c.
            // At y = 0 only rows 0..20 are summed, so c = 21 and the edge rows are not pulled
            // towards zero.
            for (int k = std::max(0, y - r); k <= std::min(n - 1, y + r); ++k, ++c)
                s += tmp[std::size_t(k) * n + std::size_t(x)];
            blur[std::size_t(y) * n + std::size_t(x)] = s / float(c);
        }
    // The height range over the whole tile feeds the 0.3 share of L.high as a height normalised to
    // 0..1.
    float hmin = 1e9f, hmax = -1e9f;
    for (float e : h)
        hmin = std::min(hmin, e), hmax = std::max(hmax, e);

    auto norm3 = [](float& x, float& y, float& z) {
        float l = std::sqrt(x * x + y * y + z * z);
        x /= l, y /= l, z /= l;
    };
    // Image y grows towards the photo, so a negative ly means the light comes from the outer edge.
    float lx = -0.3f, ly = -0.62f, lz = 0.72f; // key light: from the outer edge, a little left
    norm3(lx, ly, lz);
    float fx = 0.5f, fy = 0.5f, fz = 0.7f; // weak fill from the other side
    norm3(fx, fy, fz);
    // Half vector between the key light and a viewer looking straight down (0, 0, 1), used for the
    // specular term.
    float hx = lx, hy = ly, hz = lz + 1;
    norm3(hx, hy, hz);
    // Converts height differences to slopes. With relief 0.5 the scale is 128, so a height step of
    // 0.01 over the two-pixel central difference gives dx = 0.64.
    const float scale = tile.relief * float(kSide);
    FImage big(n, n);
    for (int y = 0; y < n; ++y) {
        float v = (float(y) + 0.5f) / float(n);
        for (int x = 0; x < n; ++x) {
            float u = (float(x) + 0.5f) / float(n);
            std::size_t i = std::size_t(y) * n + std::size_t(x);
            // fin[i] must be a valid index into tile.fins, since it is used without a check.
            const Finish& f = tile.fins[std::size_t(fin[i])];
            float dx = (H(x + 1, y) - H(x - 1, y)) * 0.5f * scale;
            float dy = (H(x, y + 1) - H(x, y - 1)) * 0.5f * scale;
            float nx = -dx, ny = -dy, nz = 1;
            norm3(nx, ny, nz);
            Lit L;
            L.diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
            L.fill = std::max(0.0f, nx * fx + ny * fy + nz * fz);
            // Exponents: paint 25, wood 30, all metals and lacquer 45; paint also has its
            // highlight scaled to 0.4.
            float shin = f.kind == Fin::Paint ? 25.0f : (f.kind == Fin::Wood ? 30.0f : 45.0f);
            L.specular = std::pow(std::max(0.0f, nx * hx + ny * hy + nz * hz), shin) *
                         (f.kind == Fin::Paint ? 0.4f : 1.0f);
            // Positive only where the surface lies below its blurred surroundings; this drives the
            // darkening and grime in Shade.
            L.cavity = std::max(0.0f, blur[i] - h[i]);
            // Local rise is scaled by 8 so that a 0.02 step above the surroundings adds 0.16; the
            // global part adds up to 0.3 for the highest point on the tile.
            L.high = (h[i] - blur[i]) * 8 + 0.3f * (h[i] - hmin) / std::max(1e-4f, hmax - hmin);
            L.normalY = ny;
            RGB c = Shade(f, u, v, L);
            // Hairlines: the dark gap at the wall and the shadow line on the photo.
            if (y < kSS) c = c * 0.5f;
            // Of the last four supersampled rows, the first two become output row 254 at 0.6 and
            // the last two become row 255 at 0.35.
            if (y >= n - 2 * kSS) c = c * (y >= n - kSS ? 0.35f : 0.6f);
            big.At(x, y) = c;
        }
    }
    FImage img(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            RGB s{};
            // Box-averages each 2x2 block of supersampled pixels into one output pixel.
            for (int j = 0; j < kSS; ++j)
                for (int k = 0; k < kSS; ++k)
                    s = s + big.At(x * kSS + k, y * kSS + j);
            img.At(x, y) = s * (1.0f / float(kSS * kSS));
        }
    // dither is passed on to ToBitmap; AddSuperTiles gives each tile its own value.
    return ToBitmap(img, dither);
}

// Default gilding: rub and seed can be overridden per tile, and the ground is the bole that wear
// reveals.
Finish Gold(float rub = 0.25f, std::uint32_t seed = 11) {
    Finish f;
    f.kind = Fin::Gold;
    f.base = Hex(0xc8962e);
    f.ground = Hex(0x7a2e1a);
    f.rub = rub;
    f.grime = 0.35f;
    f.seed = seed;
    return f;
}
Finish PaleGold(std::uint32_t seed) {
    // Lighter gilding with less wear and less grime than Gold.
    Finish f = Gold(0.12f, seed);
    f.base = Hex(0xd8b462);
    f.grime = 0.2f;
    return f;
}
Finish SilverLeaf(std::uint32_t seed) {
    Finish f;
    f.kind = Fin::Silver;
    f.base = Hex(0xb4b8bc);
    f.ground = Hex(0x3a3430);
    f.rub = 0.15f;
    f.grime = 0.4f;
    f.seed = seed;
    return f;
}
// Takes its noise seed from the wood, so the grain and any finish noise vary together.
Finish WoodFin(const Wood& w) {
    Finish f;
    f.kind = Fin::Wood;
    f.wood = w;
    f.grime = 0.25f;
    f.seed = w.seed;
    return f;
}
// groundWood is set, so wear and chips reveal the wood passed as under rather than a flat colour.
Finish PaintFin(std::uint32_t rgb, float rub, float chips, const Wood& under, std::uint32_t seed) {
    Finish f;
    f.kind = Fin::Paint;
    f.base = Hex(rgb);
    f.rub = rub;
    f.chips = chips;
    f.wood = under;
    f.groundWood = true;
    f.grime = 0.25f;
    f.seed = seed;
    return f;
}
// rub is left at 0, so Shade applies no wear; brush adds streaks along the moulding.
Finish MetalFin(std::uint32_t rgb, float brush, std::uint32_t seed) {
    Finish f;
    f.kind = Fin::Metal;
    f.base = Hex(rgb);
    f.brush = brush;
    f.grime = 0.05f;
    f.seed = seed;
    return f;
}
// rub and chips stay 0, so lacquer shows no wear; only its gloss and the cavity terms act.
Finish LacquerFin(std::uint32_t rgb, std::uint32_t seed) {
    Finish f;
    f.kind = Fin::Lacquer;
    f.base = Hex(rgb);
    f.grime = 0.1f;
    f.seed = seed;
    return f;
}
Finish BronzeFin(std::uint32_t seed) {
    Finish f;
    f.kind = Fin::Bronze;
    f.base = Hex(0x8c6232);
    f.grime = 0.2f;
    f.seed = seed;
    return f;
}

// Each tile lists its bands from the outer edge (v = 0) to the photo edge (v = 1) and then its
// finishes. A band's last value picks the finish (0 by default), and ornament counts are whole
// repeats per tile, so every tile wraps along u.
std::vector<Tile> Tiles() {
    const Wood walnut{Hex(0x6e4a2e), Hex(0x3a2414), Hex(0x1e120a), 12, 0.15f, 0.0f,
                      0.8f,          0.3f,          0.2f,          0,  false, 501};
    const Wood oak{Hex(0xc09a62), Hex(0x8a6436), Hex(0x4a3218), 14, 0.15f, 0.0f,
                   0.7f,          0.6f,          0.2f,          0,  false, 502};
    const Wood mahogany{Hex(0x7e3620), Hex(0x561f12), Hex(0x3a160c), 16,    0.15f, 0.0f,
                        0.5f,          0.2f,          0.15f,         0.05f, false, 503};
    const Wood ebony{Hex(0x2e2420), Hex(0x100c0a), Hex(0x080606), 18, 0.15f, 0.0f,
                     0.8f,          0.05f,         0.25f,         0,  false, 504};
    const Wood pine{Hex(0xdcb880), Hex(0xa87236), Hex(0x6a4218), 8, 0.15f, 0.0f,
                    0.85f,         0.0f,          0.12f,         0, false, 505};
    const Wood cherry{Hex(0xa85e36), Hex(0x7e3e22), Hex(0x5a2a16), 12, 0.15f, 0.0f,
                      0.5f,          0.1f,          0.15f,         0,  false, 506};
    const Wood barn{Hex(0x8a7a66), Hex(0x5a4c3e), Hex(0x2e2620), 10, 0.3f, 0.0f,
                    0.9f,          0.1f,          0.35f,         0,  true, 507};

    using O = Orn;
    return {
        {"01-gilt-acanthus",
         {{0.0f, 0.06f, O::Bead, 0.46f, 0.46f, 0.04f, 0},
          {0.06f, 0.16f, O::Pearls, 0.44f, 0.44f, 0.05f, 12},
          {0.16f, 0.2f, O::None, 0.42f, 0.42f},
          {0.2f, 0.62f, O::Leaf, 0.4f, 0.3f, 0.12f, 4},
          {0.62f, 0.68f, O::None, 0.28f, 0.26f},
          {0.68f, 0.88f, O::Cove, 0.26f, 0.14f, 0.06f},
          {0.88f, 1.0f, O::Bead, 0.12f, 0.1f, 0.04f}},
         {Gold(0.22f, 21)}},
        {"02-baroque-scrolls",
         {{0.0f, 0.08f, O::Bead, 0.48f, 0.48f, 0.05f, 0},
          {0.08f, 0.62f, O::Scroll, 0.44f, 0.34f, 0.12f, 3},
          {0.62f, 0.7f, O::Rope, 0.3f, 0.3f, 0.05f, 10},
          {0.7f, 0.92f, O::Ogee, 0.28f, 0.12f, 0.03f},
          {0.92f, 1.0f, O::Bead, 0.1f, 0.08f, 0.03f}},
         {Gold(0.3f, 22)}},
        {"03-egg-and-dart",
         {{0.0f, 0.08f, O::Bead, 0.44f, 0.44f, 0.05f, 0},
          {0.08f, 0.14f, O::Dentil, 0.4f, 0.4f, 0.03f, 24},
          {0.14f, 0.5f, O::Egg, 0.36f, 0.36f, 0.11f, 6},
          {0.5f, 0.56f, O::Pearls, 0.3f, 0.3f, 0.04f, 16},
          {0.56f, 0.9f, O::Cove, 0.3f, 0.14f, 0.1f},
          {0.9f, 1.0f, O::Bead, 0.12f, 0.1f, 0.04f}},
         {PaleGold(23)}},
        {"04-louis-silver",
         {{0.0f, 0.1f, O::Rope, 0.44f, 0.44f, 0.06f, 10},
          {0.1f, 0.5f, O::Leaf, 0.4f, 0.32f, 0.1f, 5},
          {0.5f, 0.58f, O::Reel, 0.3f, 0.3f, 0.05f, 8},
          {0.58f, 0.9f, O::Ogee, 0.3f, 0.12f, -0.03f},
          {0.9f, 1.0f, O::Bead, 0.1f, 0.08f, 0.03f}},
         {SilverLeaf(24)}},
        {"05-walnut-pearls",
         {{0.0f, 0.1f, O::Bead, 0.42f, 0.42f, 0.05f, 0},
          {0.1f, 0.58f, O::Ogee, 0.42f, 0.18f, 0.03f, 0},
          {0.58f, 0.66f, O::Pearls, 0.18f, 0.18f, 0.05f, 14, 1},
          {0.66f, 0.9f, O::None, 0.16f, 0.14f},
          {0.9f, 1.0f, O::Bead, 0.12f, 0.1f, 0.04f, 0, 1}},
         {WoodFin(walnut), Gold(0.1f, 25)}},
        {"06-gilt-rope",
         {{0.0f, 0.06f, O::Bead, 0.4f, 0.4f, 0.03f, 0},
          {0.06f, 0.36f, O::Rope, 0.42f, 0.42f, 0.12f, 5},
          {0.36f, 0.84f, O::Cove, 0.36f, 0.18f, 0.14f},
          {0.84f, 1.0f, O::Reeds, 0.16f, 0.1f, 0.025f, 3}},
         {Gold(0.18f, 26)}},
        {"07-oak-carved-leaves",
         {{0.0f, 0.12f, O::Bead, 0.4f, 0.4f, 0.06f, 0},
          {0.12f, 0.56f, O::Leaf, 0.36f, 0.28f, 0.1f, 3},
          {0.56f, 0.94f, O::Cove, 0.26f, 0.12f, 0.07f},
          {0.94f, 1.0f, O::None, 0.1f, 0.08f}},
         {WoodFin(oak)}},
        {"08-mahogany-gadroon",
         {{0.0f, 0.08f, O::Bead, 0.44f, 0.44f, 0.04f, 0},
          {0.08f, 0.46f, O::Gadroon, 0.36f, 0.36f, 0.12f, 7},
          {0.46f, 0.54f, O::None, 0.3f, 0.3f},
          {0.54f, 0.88f, O::Ogee, 0.3f, 0.14f, 0.02f},
          {0.88f, 1.0f, O::Bead, 0.12f, 0.1f, 0.04f, 0, 1}},
         {WoodFin(mahogany), Gold(0.1f, 28)}},
        {"09-ebony-gilt-lip",
         {{0.0f, 0.08f, O::Bead, 0.44f, 0.44f, 0.05f, 0},
          {0.08f, 0.8f, O::Cove, 0.44f, 0.22f, 0.18f},
          {0.8f, 0.86f, O::None, 0.2f, 0.2f},
          {0.86f, 1.0f, O::Pearls, 0.16f, 0.16f, 0.06f, 16, 1}},
         {WoodFin(ebony), Gold(0.05f, 29)}},
        {"10-white-distressed",
         {{0.0f, 0.12f, O::Bead, 0.36f, 0.36f, 0.05f, 0},
          {0.12f, 0.86f, O::Cove, 0.34f, 0.22f, 0.06f},
          {0.86f, 1.0f, O::Bead, 0.2f, 0.16f, 0.04f}},
         {PaintFin(0xece6d6, 0.55f, 0.45f, pine, 30)}},
        {"11-blue-painted-barn",
         {{0.0f, 0.1f, O::None, 0.36f, 0.36f},
          {0.1f, 0.9f, O::Reeds, 0.34f, 0.28f, 0.02f, 4},
          {0.9f, 1.0f, O::None, 0.22f, 0.2f}},
         {PaintFin(0x4e6e86, 0.6f, 0.6f, barn, 31)}},
        {"12-green-painted-bead",
         {{0.0f, 0.24f, O::Bead, 0.34f, 0.34f, 0.08f, 0},
          {0.24f, 0.3f, O::Cove, 0.3f, 0.3f, 0.03f},
          {0.3f, 0.9f, O::None, 0.3f, 0.24f},
          {0.9f, 1.0f, O::Bead, 0.2f, 0.16f, 0.03f}},
         {PaintFin(0x5e7a52, 0.45f, 0.25f, oak, 32)}},
        {"13-brushed-aluminium",
         {{0.0f, 0.08f, O::Bead, 0.4f, 0.4f, 0.03f, 0},
          {0.08f, 0.84f, O::None, 0.4f, 0.36f},
          {0.84f, 0.9f, O::Cove, 0.34f, 0.3f, 0.02f},
          {0.9f, 1.0f, O::None, 0.22f, 0.14f}},
         {MetalFin(0xb8bcc2, 0.08f, 33)}},
        {"14-chrome-step",
         {{0.0f, 0.18f, O::Bead, 0.44f, 0.44f, 0.08f, 0},
          {0.18f, 0.42f, O::None, 0.36f, 0.34f},
          {0.42f, 0.66f, O::Bead, 0.3f, 0.3f, 0.07f},
          {0.66f, 1.0f, O::Cove, 0.24f, 0.12f, 0.08f}},
         {MetalFin(0xd4d8de, 0.0f, 34)}},
        {"15-black-lacquer-silver",
         {{0.0f, 0.06f, O::Bead, 0.42f, 0.42f, 0.03f, 0, 1},
          {0.06f, 0.84f, O::Cove, 0.42f, 0.2f, 0.05f},
          {0.84f, 1.0f, O::Bead, 0.18f, 0.12f, 0.05f, 0, 1}},
         {LacquerFin(0x141416, 35), SilverLeaf(36)}},
        {"16-hammered-bronze",
         {{0.0f, 0.1f, O::Bead, 0.42f, 0.42f, 0.05f, 0},
          {0.1f, 0.86f, O::Hammered, 0.4f, 0.3f, 0.025f, 1},
          {0.86f, 1.0f, O::Bead, 0.22f, 0.16f, 0.05f}},
         {BronzeFin(37)}},
        {"17-cherry-flutes",
         {{0.0f, 0.1f, O::Bead, 0.42f, 0.42f, 0.05f, 0},
          {0.1f, 0.7f, O::Flutes, 0.38f, 0.32f, 0.06f, 12},
          {0.7f, 0.78f, O::None, 0.3f, 0.28f},
          {0.78f, 1.0f, O::Ogee, 0.28f, 0.12f, 0.02f}},
         {WoodFin(cherry)}},
        {"18-gilt-rosettes",
         {{0.0f, 0.08f, O::Rope, 0.44f, 0.44f, 0.04f, 12},
          {0.08f, 0.48f, O::Rosette, 0.38f, 0.38f, 0.1f, 5},
          {0.48f, 0.56f, O::Pearls, 0.32f, 0.32f, 0.04f, 18},
          {0.56f, 0.9f, O::Cove, 0.3f, 0.14f, 0.1f},
          {0.9f, 1.0f, O::Bead, 0.12f, 0.1f, 0.04f}},
         {Gold(0.2f, 38)}},
        {"19-antique-gold-scroll",
         {{0.0f, 0.1f, O::Gadroon, 0.46f, 0.46f, 0.05f, 12},
          {0.1f, 0.16f, O::None, 0.42f, 0.42f},
          {0.16f, 0.7f, O::Scroll, 0.4f, 0.3f, 0.11f, 2},
          {0.7f, 0.92f, O::Cove, 0.28f, 0.14f, 0.06f},
          {0.92f, 1.0f, O::Reel, 0.12f, 0.1f, 0.03f, 10}},
         {Gold(0.45f, 39)}},
        {"20-dentil-cornice",
         {{0.0f, 0.12f, O::Bead, 0.44f, 0.44f, 0.05f, 0},
          {0.12f, 0.34f, O::Dentil, 0.36f, 0.36f, 0.07f, 10},
          {0.34f, 0.4f, O::None, 0.3f, 0.3f},
          {0.4f, 0.92f, O::Ogee, 0.3f, 0.12f, 0.03f},
          {0.92f, 1.0f, O::Bead, 0.1f, 0.08f, 0.03f}},
         {PaintFin(0xe8e0cc, 0.2f, 0.05f, pine, 40)}},
        {"21-pewter-reeded",
         {{0.0f, 0.1f, O::Bead, 0.4f, 0.4f, 0.04f, 0},
          {0.1f, 0.7f, O::Reeds, 0.38f, 0.28f, 0.03f, 6},
          {0.7f, 1.0f, O::Cove, 0.28f, 0.1f, 0.08f}},
         {MetalFin(0x8c9094, 0.05f, 41)}},
        {"22-pine-rustic",
         {{0.0f, 0.14f, O::Bead, 0.32f, 0.32f, 0.06f, 0},
          {0.14f, 0.88f, O::Cove, 0.32f, 0.26f, 0.04f},
          {0.88f, 1.0f, O::Bead, 0.24f, 0.2f, 0.04f}},
         {WoodFin(pine)}},
        {"23-red-lacquer-gold",
         {{0.0f, 0.08f, O::Bead, 0.42f, 0.42f, 0.04f, 0, 1},
          {0.08f, 0.6f, O::Cove, 0.4f, 0.24f, 0.06f},
          {0.6f, 0.72f, O::Reel, 0.24f, 0.24f, 0.05f, 9, 1},
          {0.72f, 1.0f, O::Ogee, 0.22f, 0.1f, 0.02f}},
         {LacquerFin(0x7a1414, 42), PaleGold(43)}},
        {"24-silver-egg-and-dart",
         {{0.0f, 0.06f, O::Bead, 0.42f, 0.42f, 0.03f, 0},
          {0.06f, 0.4f, O::Egg, 0.38f, 0.36f, 0.1f, 5},
          {0.4f, 0.48f, O::Rope, 0.32f, 0.32f, 0.04f, 12},
          {0.48f, 0.9f, O::Scroll, 0.3f, 0.16f, 0.06f, 4},
          {0.9f, 1.0f, O::Bead, 0.12f, 0.1f, 0.03f}},
         {SilverLeaf(44)}},
    };
}

} // namespace

// Numbering starts at 1, so tiles get dither seeds 901 to 924. The lambda holds its own copy of
// the Tile, which lets rendering run later, after the vector returned by Tiles() is gone; tiles
// are registered with Tiling::Horizontal, the direction in which they wrap.
void AddSuperTiles(std::vector<Item>& out) {
    std::uint32_t k = 0;
    for (const Tile& t : Tiles()) {
        ++k;
        out.push_back(Item{std::string("Super/") + t.name + ".bmp", Tiling::Horizontal,
                           [t, k] { return MakeTile(t, 900 + k); }});
    }
}

} // namespace kv::artgen
