// Plain, picker and mono textures: wood, stone, cloth, leather, metal, leaf and paper, each a
// function of the tile coordinates built from wrapping noise so every tile repeats without a seam.
#include "artgen/library.h"
#include "artgen/materials.h"
#include "artgen/natural.h"
#include "artgen/noise.h"

#include <cmath>
#include <filesystem>
#include <set>

namespace kv::artgen {
namespace {

// Renders 512x512 material tiles procedurally and registers each one in the item list as a
// build-on-demand entry. Every maker computes colour from the unit tile coordinates (u, v) through
// Render, or a height field through Field. In the noise calls, the integer arguments after the
// coordinates match the coordinate scale. Several makers shade a height field with ShadeField and
// then multiply the colour image by the resulting per-pixel factors. Add wraps each maker in a
// closure that builds it and converts it with ToBitmap only when the item is called.
// RemoveStaleMaterials deletes image files in the output folders that no library item produces.
constexpr int kSize = 512;
constexpr float kPi = 3.14159265358979f;

FImage MakeWood(const Wood& p) {
    return Render(kSize, kSize, [&](float u, float v) { return WoodAt(p, u, v); });
}

// ---------------------------------------------------------------- burl
// Root wood: a dense swirl of small ring systems around eyes (dormant buds) that gather in
// clusters. Every scale is small against the tile, so a wall of tiles shows no repeat.
FImage MakeBurl(std::uint32_t seed, std::vector<RGB> ramp, RGB eyeCol) {
    // The by-value capture copies ramp, eyeCol and seed into the per-pixel function.
    return Render(kSize, kSize, [=](float u, float v) {
        // Two fields with different seeds act as x and y offsets that warp the lookups below.
        float wx = Fbm(u, v, 5, 5, 4, seed), wy = Fbm(u, v, 5, 5, 4, seed + 1);
        float cluster = Smoothstep(-0.15f, 0.45f, Fbm(u, v, 4, 4, 3, seed + 4));
        Cell c = Cellular(u + 0.025f * wx, v + 0.025f * wy, 26, 26, seed + 3);
        // Only the low 16 bits of the cell id are hashed. A cell holds a live eye with probability
        // 0.35 outside clusters, rising to 0.85 where cluster reaches 1.
        const bool live = HashF(int(c.id & 0xffff), 0, seed) < 0.35f + 0.5f * cluster;
        // Eye radii run from 0.1 to 0.22, in the same units as the cell distance f1.
        float r = 0.1f + 0.12f * HashF(int(c.id & 0xffff), 1, seed);
        // Rings circle each eye and flow off into the swirling figure between them.
        float pull = live ? std::exp(-(c.f1 * c.f1) / (0.55f * 0.55f)) : 0.0f;
        float n = Fbm(u + 0.07f * wx, v + 0.07f * wy, 7, 7, 4, seed + 2);
        // The noise alone gives about 7 bands across its range; near a live eye, 6*pull*f1 adds
        // rings that grow with distance and fade as pull drops.
        float t = n * 7 + pull * c.f1 * 6;
        float ring = Frac(t);
        // Within each band, the line rises between fractions 0.55 and 0.9 and falls away between
        // 0.93 and 1, which gives a thin dark stroke near the top of every ring.
        float line = Smoothstep(0.55f, 0.9f, ring) * (1 - Smoothstep(0.93f, 1.0f, ring));
        RGB col = Ramp(ramp, Clamp01(0.55f + 0.3f * Fbm(u, v, 2, 2, 3, seed + 6) + 0.2f * n));
        col = col * (1 - 0.28f * line);
        float fine = GradientNoise((u + 0.05f * wy) * 96, (v + 0.05f * wx) * 96, 96, 96, seed + 9);
        col = col * (1 + 0.06f * fine);
        // The eye is solid inside 0.45r and fades out by r; the halo covers r to 2.2r, minus the
        // eye, and brightens by up to 6%.
        float eye = live ? 1 - Smoothstep(r * 0.45f, r, c.f1) : 0.0f;
        float halo = live ? (1 - Smoothstep(r, r * 2.2f, c.f1)) * (1 - eye) : 0.0f;
        col = Mix(col, col * 1.12f, halo * 0.5f);
        // Even at the centre of an eye, 15% of the wood colour stays mixed in.
        return Mix(col, eyeCol, eye * 0.85f);
    });
}

// ---------------------------------------------------------------- marble and onyx
struct Marble {
    // base is the colour ramp of the ground, vein the colour of the sharp main cores, and vein2
    // the colour used for halos and secondary veins. The tables below fill these fields by
    // position in this order, so reordering the members would silently change every marble.
    std::vector<RGB> base;
    RGB vein;
    RGB vein2;
    int a = 1, b = 2; // main vein direction (integer wave numbers keep it periodic)
    float turb = 1.4f;
    float sharp = 14;
    float veinAmount = 0.9f;
    std::uint32_t seed = 1;
};

RGB MarbleAt(const Marble& m, float u, float v) {
    // Veins follow a main direction, bent by slow turbulence and frayed by a little fine noise;
    // each has a sharp core in a soft halo, and its width changes along it.
    float slow = Fbm(u, v, 2, 2, 3, m.seed, 0.5f);
    float fine = Fbm(u, v, 8, 8, 3, m.seed + 4, 0.5f);
    // s1 is zero along the lines a*u + b*v + offset = integer, so each line marks the centre of a
    // vein. E.g. a=1, b=2 runs several parallel veins diagonally across the tile.
    float s1 =
        std::fabs(std::sin(kPi * (float(m.a) * u + float(m.b) * v + 0.5f * m.turb * slow + 0.05f * fine)));
    // The width factor ranges from 0.6 to 1.4 along a vein.
    float width = 0.6f + 0.8f * Smoothstep(-0.4f, 0.5f, Fbm(u, v, 3, 3, 2, m.seed + 5));
    // A larger exponent gives a thinner core, e.g. sharp 22 gives exponent 36.7 at width 0.6 and
    // 15.7 at width 1.4.
    float core = std::pow(1 - s1, m.sharp / width);
    float halo = std::pow(1 - s1, 3.0f);
    // Secondary veins: thinner, across the main ones, broken into pieces.
    float slow2 = Fbm(u, v, 3, 3, 3, m.seed + 1, 0.5f);
    // The direction (b+1, -a) crosses the main veins, and s2 uses its own slow turbulence.
    float s2 = std::fabs(
        std::sin(kPi * (float(m.b + 1) * u - float(m.a) * v + 0.7f * m.turb * slow2 + 0.08f * fine)));
    float pieces = Smoothstep(0.0f, 0.35f, Fbm(u, v, 4, 4, 3, m.seed + 6));
    // The exponent is 2.2 times sharper, so these veins are thinner, and pieces cuts them to zero
    // wherever its noise falls below 0.
    float v2 = std::pow(1 - s2, m.sharp * 2.2f) * pieces;
    // The ground: soft clouds of the base colours.
    float cloud = Fbm(u + 0.1f * slow, v, 3, 3, 4, m.seed + 2);
    RGB c = Ramp(m.base, Clamp01(0.5f + 0.5f * cloud));
    // The layers go on in order: halo, then secondary veins, then the core, so the core is always
    // drawn on top. Clamp01 keeps every mix weight within [0, 1].
    c = Mix(c, Mix(c, m.vein2, 0.5f), Clamp01(halo * 0.35f));
    c = Mix(c, m.vein2, Clamp01(v2 * 0.75f));
    c = Mix(c, m.vein, Clamp01(core * m.veinAmount));
    return c;
}

FImage MakeMarble(const Marble& m) {
    return Render(kSize, kSize, [&](float u, float v) { return MarbleAt(m, u, v); });
}

FImage MakeOnyx(std::uint32_t seed) {
    std::vector<RGB> ramp = {Hex(0x5a3410), Hex(0xa8682a), Hex(0xe0b070),
                             Hex(0xf4e2b8), Hex(0xc88a40), Hex(0x7a4418)};
    return Render(kSize, kSize, [=](float u, float v) {
        float w = Fbm(u, v, 2, 2, 5, seed);
        // Frac makes the ramp index wrap, so the bands repeat as the warped value v*3 + u crosses
        // each integer.
        float t = Frac(v * 3 + u * 1 + 0.9f * w);
        // With frequency 60 in v and 4 in u, this noise makes fine streaks that lie along u.
        float fine = GradientNoise(u * 4, v * 60, 4, 60, seed + 1);
        RGB c = Ramp(ramp, Clamp01(t + 0.05f * fine));
        float vein =
            std::pow(1 - std::fabs(std::sin(kPi * (2 * u - v + 1.2f * Fbm(u, v, 3, 3, 5, seed + 2)))), 8.0f);
        return Mix(c, Hex(0xfff4dc), vein * 0.35f);
    });
}

// ---------------------------------------------------------------- granite and terrazzo
// Grains of three sizes, each a crystal of one mineral with a little life inside; the large
// ones (feldspar, the last mineral) show only here and there, dark mica flakes glint among them.
FImage MakeGranite(std::uint32_t seed, std::vector<RGB> minerals, std::vector<float> shares, float cells) {
    // The top 24 bits of the id give an h in [0, 1) that selects a mineral by cumulative share.
    // E.g. shares {0.2, 0.25, 0.3, 0.25} with h = 0.5 give sums 0.2, 0.45, 0.75, so the result is
    // minerals[2]. The loop never tests the last share, so any h beyond the earlier sums lands on
    // index shares.size()-1; minerals needs at least that many entries.
    auto mineral = [=](std::uint32_t id, float jitter) {
        float h = float(id >> 8) / 16777216.0f;
        float acc = 0;
        std::size_t k = 0;
        for (; k + 1 < shares.size(); ++k) {
            acc += shares[k];
            if (h < acc) break;
        }
        // Bits 1 to 7 give j in [-0.5, 0.5], which changes brightness by up to half of jitter
        // either way.
        float j = float((id >> 1) & 127) / 127.0f - 0.5f;
        return minerals[k] * (1 + jitter * j);
    };
    // The three lattice densities scale with cells, e.g. 40 gives 16 large, 40 mid and 96 small
    // cells per side; the large lattice never drops below 4.
    const int nBig = std::max(4, int(cells * 0.4f)), nMid = int(cells), nSmall = int(cells * 2.4f);
    return Render(kSize, kSize, [=](float u, float v) {
        // Warped lattices: grains of irregular outline rather than straight-sided cells.
        float wx = Fbm(u, v, 12, 12, 3, seed + 5), wy = Fbm(u, v, 12, 12, 3, seed + 6);
        Cell s = Cellular(u + 0.006f * wx, v + 0.006f * wy, nSmall, nSmall, seed + 1, 1.0f);
        Cell m = Cellular(u + 0.012f * wx, v + 0.012f * wy, nMid, nMid, seed, 1.0f);
        // The large lattice swaps the warp components and warps more strongly than the other two.
        Cell b = Cellular(u + 0.02f * wy, v + 0.02f * wx, nBig, nBig, seed + 2, 1.0f);
        RGB c = mineral(s.id, 0.3f);
        float edgeS = 1 - Smoothstep(0.0f, 0.15f, s.f2 - s.f1);
        // 55% of the mid cells paint over the small grains, and their borders replace the small
        // grains' edges.
        if (HashF(int(m.id & 0xffff), 3, seed) < 0.55f) {
            c = mineral(m.id, 0.25f);
            edgeS = 1 - Smoothstep(0.0f, 0.1f, m.f2 - m.f1);
        }
        // 30% of the large cells hold a crystal, and only within f1 < 0.62 of the feature point,
        // so these crystals are rounded patches rather than whole cells.
        if (HashF(int(b.id & 0xffff), 4, seed) < 0.3f && b.f1 < 0.62f) {
            // A large feldspar crystal, with its cleavage lines.
            c = minerals.back() * (0.92f + 0.16f * HashF(int(b.id & 0xffff), 5, seed));
            // The cleavage lines come from the offset to the feature point (dx, dy), so every
            // large crystal is striped in the same fixed direction.
            float cleave = std::fabs(std::sin(40 * (b.dx * 0.8f + b.dy * 0.6f)));
            c = c * (1 - 0.06f * Smoothstep(0.8f, 1.0f, cleave));
            // The edge term switches to darkening a thin rim just inside the crystal's boundary.
            edgeS = 1 - Smoothstep(0.55f, 0.62f, b.f1);
        }
        // Crystals are not flat: clouding inside each grain.
        c = c * (1 + 0.1f * GradientNoise(u * 70, v * 70, 70, 70, seed + 9));
        // The edge weight darkens grain borders by up to 15%.
        c = c * (1 - 0.15f * edgeS);
        // Mica: a few dark flakes of ragged outline, some catching the light.
        Cell k = Cellular(u + 0.01f * wy, v + 0.01f * wx, nSmall, nSmall, seed + 7, 1.0f);
        if (HashF(int(k.id & 0xffff), 6, seed) < 0.1f) {
            float ragged = 0.12f * GradientNoise(u * 300, v * 300, 300, 300, seed + 10);
            // The flake edge falls between f1 of 0.22 and 0.34, pushed in and out by the
            // high-frequency noise.
            float flake = 1 - Smoothstep(0.22f, 0.34f, k.f1 + ragged);
            RGB mica = HashF(int(k.id & 0xffff), 7, seed) < 0.2f ? RGB{0.42f, 0.41f, 0.38f}
                                                                 : RGB{0.06f, 0.06f, 0.06f};
            c = Mix(c, mica, flake);
        }
        float grain = GradientNoise(u * 180, v * 180, 180, 180, seed + 8);
        return c * (1 + 0.04f * grain + 0.04f * Fbm(u, v, 2, 2, 3, seed + 3));
    });
}

FImage MakeTerrazzo(std::uint32_t seed) {
    std::vector<RGB> chips = {Hex(0xe8e4dc), Hex(0x2c2a28), Hex(0xb46a4a),
                              Hex(0x8a9a8c), Hex(0xd8c8a0), Hex(0x6e6a66)};
    return Render(kSize, kSize, [=](float u, float v) {
        RGB cement = Hex(0xcfcac0) * (1 + 0.04f * Fbm(u, v, 4, 4, 4, seed) +
                                      0.05f * GradientNoise(u * 160, v * 160, 160, 160, seed + 1));
        RGB c = cement;
        // The 9x9 layer of large chips is drawn first, then the 22x22 layer of small chips on top
        // of it.
        for (int layer = 0; layer < 2; ++layer) {
            int n = layer == 0 ? 9 : 22;
            Cell k = Cellular(u, v, n, n, seed + 10 + std::uint32_t(layer), 0.8f);
            // Chip sizes run from 0.22 to 0.42, using bits 3 to 10 of the id.
            float r = 0.22f + 0.2f * float((k.id >> 3) & 255) / 255.0f;
            // Angular chips: a distorted diamond distance rather than a circle.
            float ang = float(k.id & 1023) / 1023.0f * 2 * kPi;
            float ca = std::cos(ang), sa = std::sin(ang);
            // The offset is rotated by an angle taken from the id's low 10 bits, so each chip lies
            // at its own angle.
            float x = k.dx * ca - k.dy * sa, y = k.dx * sa + k.dy * ca;
            // This is a weighted L1 norm in the rotated frame, so its level sets are stretched
            // diamonds, with noise to roughen their edges.
            float d = std::fabs(x) * 0.9f + std::fabs(y) * 1.2f +
                      0.1f * GradientNoise(u * 80, v * 80, 80, 80, seed + 20);
            float inside = 1 - Smoothstep(r - 0.02f, r + 0.02f, d);
            RGB chip = chips[(k.id >> 12) % chips.size()] * (0.9f + 0.2f * HashF(int(k.id & 0xfff), 1, seed));
            // Cells whose id bits 20 and 21 are both zero get no chip and leave the cement
            // showing.
            c = Mix(c, chip, inside * (((k.id >> 20) & 3) != 0 ? 1.0f : 0.0f));
        }
        return c;
    });
}

// ---------------------------------------------------------------- layered stone
FImage MakeSlate(std::uint32_t seed) {
    auto height = Field(kSize, kSize, [=](float u, float v) {
        // With 2 periods in u and 20 in v, the first field changes much faster in v, which gives
        // layered height bands.
        return 0.6f * Fbm(u, v, 2, 20, 4, seed) + 0.5f * Fbm(u, v, 3, 3, 6, seed + 1) +
               0.1f * GradientNoise(u * 128, v * 128, 128, 128, seed + 2);
    });
    Light L;
    L.strength = 40;
    L.ambient = 0.62f;
    L.diffuse = 0.45f;
    std::vector<float> d;
    ShadeField(height, kSize, kSize, L, d);
    std::vector<RGB> ramp = {Hex(0x24282e), Hex(0x3a4048), Hex(0x4c525a), Hex(0x5a5e62)};
    FImage img = Render(kSize, kSize, [=](float u, float v) {
        float tone = Fbm(u, v, 2, 3, 5, seed + 3);
        RGB c = Ramp(ramp, Clamp01(0.5f + 0.6f * tone));
        float stain = Smoothstep(0.45f, 0.85f, Fbm(u, v, 3, 3, 5, seed + 4));
        return Mix(c, Hex(0x5a5048), stain * 0.3f);
    });
    // d holds one shading factor per pixel in the same row-major order as img.px, so this loop
    // multiplies the shading in pixel by pixel.
    for (std::size_t i = 0; i < img.px.size(); ++i)
        img.px[i] = img.px[i] * d[i];
    return img;
}

// ---------------------------------------------------------------- woven cloth
struct Weave {
    int n = 64; // threads across a tile (even; a multiple of 4 for twill)
    bool twill = false;
    // gap is the colour shown where no thread covers the ground.
    RGB warp, weft, gap;
    float slub = 0.25f;  // thickness changes along a thread
    float varia = 0.08f; // colour difference between threads
    // relief scales only the height handed to the lighting, not the colours.
    float relief = 1.0f;
    std::uint32_t seed = 1;
};

FImage MakeWeave(const Weave& p) {
    FImage img(kSize, kSize);
    std::vector<float> height(std::size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = (float(x) + 0.5f) / kSize, v = (float(y) + 0.5f) / kSize;
            // gx and gy count threads across the tile; ix and iy name the thread, and fx and fy
            // give the position inside it.
            float gx = u * float(p.n), gy = v * float(p.n);
            int ix = int(gx), iy = int(gy);
            float fx = gx - float(ix), fy = gy - float(iy);
            // Thread thickness varies per thread and along it (slubs).
            float tWarp = 0.78f + 0.16f * (HashF(ix, 0, p.seed) - 0.5f) +
                          p.slub * (ValueNoise(float(ix) * 3.1f, v * 10, 3 * p.n, 10, p.seed + 1) - 0.5f);
            float tWeft = 0.78f + 0.16f * (HashF(iy, 1, p.seed) - 0.5f) +
                          p.slub * (ValueNoise(u * 10, float(iy) * 3.1f, 10, 3 * p.n, p.seed + 2) - 0.5f);
            // The profile is 1 at the thread's centre and 0 at half its thickness; the floor of
            // 0.2 keeps very thin threads from dividing by almost nothing.
            float pw = Clamp01(1 - std::fabs(fx - 0.5f) * 2 / std::max(0.2f, tWarp));
            float pf = Clamp01(1 - std::fabs(fy - 0.5f) * 2 / std::max(0.2f, tWeft));
            // The square root rounds the profile's shoulders.
            pw = std::sqrt(pw);
            pf = std::sqrt(pf);
            // Plain weave is a checkerboard on ix+iy. Twill puts the warp on top when (ix+iy) mod
            // 4 is 0 or 1 and the weft when it is 2 or 3, which makes a diagonal of two over and
            // two under.
            bool warpTop = p.twill ? (((ix + iy) & 3) < 2) : (((ix + iy) & 1) == 0);
            // The top thread arches from 0.65 at the crossing's ends to 1 in its middle; the
            // hidden thread stays flat at 0.35, both scaled by their profiles.
            float hw = pw * (warpTop ? 0.65f + 0.35f * std::sin(kPi * fy) : 0.35f);
            float hf = pf * (!warpTop ? 0.65f + 0.35f * std::sin(kPi * fx) : 0.35f);
            float cw = 1 + p.varia * (HashF(ix, 7, p.seed) - 0.5f) * 2 +
                       0.5f * p.varia * GradientNoise(float(ix) * 1.7f, v * 40, 2 * p.n, 40, p.seed + 3);
            float cf = 1 + p.varia * (HashF(iy, 9, p.seed) - 0.5f) * 2 +
                       0.5f * p.varia * GradientNoise(u * 40, float(iy) * 1.7f, 40, 2 * p.n, p.seed + 4);
            RGB c;
            float hgt;
            // The higher thread supplies both the colour and the height.
            if (hw >= hf) {
                c = p.warp * cw;
                hgt = hw;
            } else {
                c = p.weft * cf;
                hgt = hf;
            }
            // The gap colour only shows where both profiles fall close to zero.
            float cover = Smoothstep(0.0f, 0.25f, std::max(hw, hf));
            c = Mix(p.gap, c, cover);
            float tone = 1 + 0.05f * Fbm(u, v, 2, 2, 4, p.seed + 5);
            img.At(x, y) = c * tone;
            height[std::size_t(y) * kSize + std::size_t(x)] = hgt * p.relief;
        }
    Light L;
    L.strength = 1.6f;
    L.ambient = 0.6f;
    L.diffuse = 0.5f;
    std::vector<float> d;
    ShadeField(height, kSize, kSize, L, d);
    for (std::size_t i = 0; i < img.px.size(); ++i)
        img.px[i] = img.px[i] * d[i];
    return img;
}

// ---------------------------------------------------------------- velvet
FImage MakeVelvet(std::uint32_t seed, RGB dark, RGB bright) {
    return Render(kSize, kSize, [=](float u, float v) {
        float pile = Fbm(u, v, 2, 3, 6, seed);
        float crush = Turbulence(u + 0.1f * pile, v, 3, 2, 5, seed + 1);
        float fine = GradientNoise(u * 256, v * 256, 256, 256, seed + 2);
        // The crush term is centred by subtracting 0.35, and the total is clamped to [0, 1].
        float t = Clamp01(0.45f + 0.35f * pile + 0.35f * (crush - 0.35f) + 0.04f * fine);
        // Squaring t biases the mix toward the dark colour, so the bright colour only appears at
        // the pile's peaks.
        return Mix(dark, bright, t * t);
    });
}

// ---------------------------------------------------------------- metals
FImage MakeBrushed(std::uint32_t seed, RGB base, float sheen) {
    return Render(kSize, kSize, [=](float u, float v) {
        // All three octaves vary far faster in v (180, 420, 512) than in u, which gives fine
        // scratches lying along u.
        float s = 0.5f * GradientNoise(u * 3, v * 180, 3, 180, seed) +
                  0.35f * GradientNoise(u * 6, v * 420, 6, 420, seed + 1) +
                  0.25f * GradientNoise(u * 40, v * 512, 40, 512, seed + 2);
        // This is one warped cosine period across u, with amplitude set by sheen.
        float band = sheen * std::cos(2 * kPi * (u + 0.05f * Fbm(u, v, 1, 2, 2, seed + 3)));
        float tone = 0.04f * Fbm(u, v, 2, 2, 3, seed + 4);
        return base * (1 + 0.085f * s + band + tone);
    });
}

FImage MakeHammered(std::uint32_t seed, RGB base, RGB sheen, int cells, float patina) {
    auto height = Field(kSize, kSize, [=](float u, float v) {
        float wx = Fbm(u, v, 3, 3, 3, seed + 1) * 0.02f, wy = Fbm(u, v, 3, 3, 3, seed + 2) * 0.02f;
        Cell c = Cellular(u + wx, v + wy, cells, cells, seed, 0.85f);
        // Squaring f1 makes a round dimple centred on each cell's feature point.
        return c.f1 * c.f1 + 0.02f * GradientNoise(u * 64, v * 64, 64, 64, seed + 3);
    });
    Light L;
    // The light strength grows with cell size, e.g. 11 cells gives 512/11*1.4, about 65.
    L.strength = float(kSize) / float(cells) * 1.4f;
    L.ambient = 0.35f;
    L.diffuse = 0.75f;
    L.shininess = 40;
    L.specular = 0.55f;
    std::vector<float> d, s;
    // Passing &s asks ShadeField for a specular term per pixel in addition to the diffuse factors
    // in d.
    ShadeField(height, kSize, kSize, L, d, &s);
    FImage img = Render(kSize, kSize, [=](float u, float v) {
        RGB c = base * (1 + 0.08f * Fbm(u, v, 3, 3, 4, seed + 4));
        // The patina blend is skipped entirely when patina is 0 or below.
        if (patina > 0) {
            float p = Smoothstep(0.3f, 0.8f, Fbm(u, v, 4, 4, 5, seed + 5));
            c = Mix(c, Hex(0x4e9a86), p * patina);
        }
        return c;
    });
    for (std::size_t i = 0; i < img.px.size(); ++i)
        img.px[i] = img.px[i] * d[i] + sheen * s[i];
    return img;
}

// Metal leaf laid in staggered squares: each sheet a little different in tone and lie, thin
// overlaps at the edges, a soft sheen that runs along the surface, and only rare hairline breaks
// showing the bole (no blotches of it).
FImage MakeLeaf(std::uint32_t seed, std::vector<RGB> ramp, RGB bole, RGB sheen) {
    auto height = Field(kSize, kSize, [=](float u, float v) {
        return 0.35f * Fbm(u, v, 4, 4, 4, seed) + 0.08f * Fbm(u, v, 24, 24, 3, seed + 1);
    });
    Light L;
    L.strength = 4;
    L.ambient = 0.55f;
    L.diffuse = 0.5f;
    L.shininess = 12;
    L.specular = 0.25f;
    std::vector<float> d, s;
    ShadeField(height, kSize, kSize, L, d, &s);
    FImage img = Render(kSize, kSize, [=](float u, float v) {
        int row = int(v * 4);
        // Offset by a quarter leaf: no leaf edge falls on the tile edge.
        float gu = u * 4 + ((row & 1) ? 0.75f : 0.25f);
        int col = int(std::floor(gu));
        float fx = gu - float(col), fy = v * 4 - float(row);
        // gu can reach 4.75, so the column is wrapped into 0 to 3; e.g. column 4 hashes as column
        // 0, which keeps the leaf tones equal across the tile edge.
        col = ((col % 4) + 4) % 4;
        float sheet = HashF(col, row, seed + 2) - 0.5f;
        // e is the distance to the nearest edge of the leaf, measured in leaf units.
        float e = std::min(std::min(fx, 1 - fx), std::min(fy, 1 - fy));
        // The overlap darkening is full within 0.006 of the edge and half from there out to 0.02.
        float overlap = (1 - Smoothstep(0.0f, 0.006f, e)) * 0.5f + (1 - Smoothstep(0.006f, 0.02f, e)) * 0.5f;
        RGB c = Ramp(ramp, Clamp01(0.5f + 0.25f * Fbm(u, v, 2, 2, 3, seed + 3) + 0.18f * sheet));
        c = c * (1 - 0.1f * overlap);
        // Anisotropic burnish: soft bands along the surface.
        float band = 0.5f + 0.5f * std::sin(2 * kPi * (u + 0.1f * Fbm(u, v, 1, 2, 2, seed + 6)));
        c = c * (0.92f + 0.14f * band);
        Cell k = Cellular(u, v, 14, 14, seed + 4);
        // Cracks need both a cell border, where f2 - f1 is tiny, and a high value of the masking
        // noise, so they stay rare.
        float crack = (1 - Smoothstep(0.0f, 0.012f, k.f2 - k.f1)) *
                      Smoothstep(0.45f, 0.8f, Fbm(u, v, 5, 5, 3, seed + 5));
        return Mix(c, bole, crack * 0.6f);
    });
    for (std::size_t i = 0; i < img.px.size(); ++i)
        img.px[i] = img.px[i] * d[i] + sheen * s[i];
    return img;
}

// ---------------------------------------------------------------- stone with bands and flecks
FImage MakeMalachite(std::uint32_t seed) {
    std::vector<RGB> ramp = {Hex(0x0b3a24), Hex(0x11603a), Hex(0x1f8a52), Hex(0x49b27a), Hex(0x1a7046)};
    return Render(kSize, kSize, [=](float u, float v) {
        float wx = Fbm(u, v, 2, 2, 4, seed), wy = Fbm(u, v, 2, 2, 4, seed + 1);
        float n = Fbm(u + 0.3f * wx, v + 0.3f * wy, 2, 2, 5, seed + 2);
        // Frac repeats the warped value 9 times over its range, which gives the concentric bands.
        float band = Frac(n * 9.0f);
        float fine = GradientNoise(u * 120, v * 120, 120, 120, seed + 3);
        float t = 0.5f + 0.45f * std::sin(2 * kPi * band) + 0.04f * fine;
        RGB c = Ramp(ramp, Clamp01(t));
        // A dark line falls where the band is at its midpoint, darkening by up to 35%.
        float line = 1 - Smoothstep(0.0f, 0.04f, std::fabs(band - 0.5f));
        return c * (1 - 0.35f * line);
    });
}

FImage MakeLapis(std::uint32_t seed) {
    std::vector<RGB> ramp = {Hex(0x0a1450), Hex(0x16287e), Hex(0x2440a8), Hex(0x3252bc)};
    return Render(kSize, kSize, [=](float u, float v) {
        float wx = Fbm(u, v, 3, 3, 4, seed + 5), wy = Fbm(u, v, 3, 3, 4, seed + 6);
        float n = Fbm(u + 0.1f * wx, v + 0.1f * wy, 4, 4, 6, seed);
        RGB c = Ramp(ramp, Clamp01(0.5f + 0.7f * n));
        // Pale calcite in wispy streaks.
        float s = std::fabs(std::sin(kPi * (u + 2 * v + 1.6f * Fbm(u, v, 3, 3, 6, seed + 1))));
        float calcite = std::pow(1 - s, 6.0f) * Smoothstep(-0.2f, 0.4f, Fbm(u, v, 2, 2, 4, seed + 7));
        c = Mix(c, Hex(0x9aa2c0), calcite * 0.6f);
        // Pyrite: golden specks of varied size, gathered in clusters.
        Cell k = Cellular(u, v, 48, 48, seed + 2);
        // Speck radii run from 0.06 to 0.24.
        float r = 0.06f + 0.18f * float((k.id >> 4) & 255) / 255.0f;
        float cluster = Smoothstep(0.1f, 0.5f, Fbm(u, v, 4, 4, 3, seed + 4));
        float fleck = (1 - Smoothstep(r * 0.7f, r,
                                      k.f1 + 0.05f * GradientNoise(u * 200, v * 200, 200, 200, seed + 3))) *
                      cluster * (((k.id >> 12) % 3) == 0 ? 1.0f : 0.0f);
        // The gold shades across each speck with its vertical offset dy from the feature point.
        RGB gold = Mix(Hex(0xa8842c), Hex(0xf0d890), Clamp01(0.5f - 4 * k.dy));
        return Mix(c, gold, fleck);
    });
}

FImage MakeBirch(std::uint32_t seed) {
    return Render(kSize, kSize, [=](float u, float v) {
        RGB c = Hex(0xece8de) * (1 + 0.05f * Fbm(u, v, 2, 4, 4, seed));
        float peel = Smoothstep(0.5f, 0.8f, Fbm(u, v, 2, 6, 4, seed + 1));
        c = Mix(c, Hex(0xd8b890), peel * 0.5f);
        // Lenticels: short dark dashes across the trunk.
        float len = ValueNoise(u * 10, v * 90, 10, 90, seed + 2);
        float dash = Smoothstep(0.82f, 0.9f, len);
        c = Mix(c, Hex(0x2a2420), dash * 0.9f);
        float patch = Smoothstep(0.55f, 0.7f, Fbm(u, v, 3, 3, 5, seed + 3));
        c = Mix(c, Hex(0x3a3430), patch * 0.85f);
        float fine = GradientNoise(u * 40, v * 400, 40, 400, seed + 4);
        return c * (1 + 0.04f * fine);
    });
}

// ---------------------------------------------------------------- greyscale sources for tinting
FImage MakeStucco(std::uint32_t seed) {
    auto height = Field(kSize, kSize, [=](float u, float v) {
        float f = Fbm(u, v, 4, 4, 6, seed);
        // Clamping the field below 0.1 leaves flat plateaus between the raised areas.
        return std::max(f, 0.1f) * 1.2f + 0.1f * GradientNoise(u * 128, v * 128, 128, 128, seed + 1);
    });
    Light L;
    // Only the strength is set here; the other lighting members keep their defaults.
    L.strength = 30;
    std::vector<float> d;
    ShadeField(height, kSize, kSize, L, d);
    FImage img(kSize, kSize);
    for (std::size_t i = 0; i < img.px.size(); ++i)
        img.px[i] = RGB{d[i], d[i], d[i]};
    return img;
}

FImage MakeCrackle(std::uint32_t seed) {
    return Render(kSize, kSize, [=](float u, float v) {
        float wx = Fbm(u, v, 4, 4, 3, seed) * 0.015f, wy = Fbm(u, v, 4, 4, 3, seed + 1) * 0.015f;
        Cell a = Cellular(u + wx, v + wy, 14, 14, seed + 2);
        Cell b = Cellular(u + wy, v + wx, 40, 40, seed + 3);
        // A crack appears where f2 - f1 is small, which happens only along cell borders.
        float crack = 1 - Smoothstep(0.0f, 0.05f, a.f2 - a.f1);
        float crack2 = (1 - Smoothstep(0.0f, 0.06f, b.f2 - b.f1)) * 0.5f;
        // Each large cell gets its own grey level from id bits 8 to 15.
        float tile =
            0.55f + 0.15f * (float((a.id >> 8) & 255) / 255.0f - 0.5f) + 0.1f * Fbm(u, v, 3, 3, 4, seed + 4);
        // The darker of the two crack layers wins and darkens by up to 70%.
        float g = tile * (1 - 0.7f * std::max(crack, crack2));
        return RGB{g, g, g};
    });
}

FImage MakeCrumpled(std::uint32_t seed) {
    auto height = Field(kSize, kSize, [=](float u, float v) {
        float h = 0;
        for (int k = 0; k < 3; ++k) {
            // The three lattices have 5, 10 and 20 cells per side, weighted 1, 1/2 and 1/4, so the
            // finer creases stay weaker.
            int n = 5 << k;
            Cell c = Cellular(u, v, n, n, seed + std::uint32_t(k), 1.0f);
            h += (c.f2 - c.f1) / float(1 << k);
        }
        return h;
    });
    Light L;
    L.strength = 18;
    std::vector<float> d;
    ShadeField(height, kSize, kSize, L, d);
    FImage img(kSize, kSize);
    for (std::size_t i = 0; i < img.px.size(); ++i)
        img.px[i] = RGB{d[i], d[i], d[i]};
    return img;
}

FImage MakeClouds(std::uint32_t seed) {
    return Render(kSize, kSize, [=](float u, float v) {
        float g = 0.5f + 0.4f * Fbm(u, v, 2, 2, 7, seed, 0.55f);
        return RGB{g, g, g};
    });
}

// The image is taken by value, normalised by NormaliseGrey to the spread sd, and returned.
FImage Grey(FImage img, float sd = 0.15f) {
    NormaliseGrey(img, sd);
    return img;
}

// Nothing is rendered here. The item stores a closure that builds the image and converts it with
// this dither value each time the item is called, and every item is marked Tiling::Both.
void Add(std::vector<Item>& out, std::string path, std::function<FImage()> f, std::uint32_t dither) {
    out.push_back(
        Item{std::move(path), Tiling::Both, [f = std::move(f), dither] { return ToBitmap(f(), dither); }});
}

} // namespace

void AddPlainTextures(std::vector<Item>& out) {
    // NTextures: the "Основные" gallery. File names are the material's name as the gallery shows it.
    const Wood oak{.early = Hex(0xd2ad74),
                   .late = Hex(0x9a7040),
                   .pore = Hex(0x5a3a1c),
                   .rings = 34,
                   .warp = 2.2f,
                   .figure = 5,
                   .contrast = 0.8f,
                   .pores = 0.9f,
                   .streaks = 0.35f,
                   .seed = 101};
    // This starts as a copy of oak; rays is set only here.
    Wood quarterOak = oak;
    quarterOak.rings = 46;
    quarterOak.warp = 0.6f;
    quarterOak.figure = 0;
    quarterOak.pores = 0.6f;
    quarterOak.rays = 0.55f;
    quarterOak.seed = 121;
    const Wood bleachedOak{.early = Hex(0xe2dac8),
                           .late = Hex(0xb8aa90),
                           .pore = Hex(0xf6f2ea),
                           .rings = 34,
                           .warp = 2.0f,
                           .figure = 4,
                           .contrast = 0.6f,
                           .pores = 1.0f,
                           .streaks = 0.3f,
                           .seed = 122};
    const Wood walnut{.early = Hex(0x7a5234),
                      .late = Hex(0x3e2616),
                      .pore = Hex(0x24160c),
                      .rings = 26,
                      .warp = 1.8f,
                      .figure = 3,
                      .contrast = 0.6f,
                      .pores = 0.5f,
                      .streaks = 0.45f,
                      .seed = 102};
    const Wood cherry{.early = Hex(0xb8703e),
                      .late = Hex(0x8a4628),
                      .pore = Hex(0x5a2a16),
                      .rings = 30,
                      .warp = 1.8f,
                      .figure = 3,
                      .contrast = 0.55f,
                      .pores = 0.1f,
                      .streaks = 0.3f,
                      .seed = 103};
    const Wood pine{.early = Hex(0xe8cc94),
                    .late = Hex(0xb07a3c),
                    .pore = Hex(0x6a4218),
                    .rings = 14,
                    .warp = 1.5f,
                    .figure = 3,
                    .contrast = 1.0f,
                    .streaks = 0.2f,
                    .knot = true,
                    .seed = 104};
    const Wood mahogany{.early = Hex(0x94442a),
                        .late = Hex(0x642816),
                        .pore = Hex(0x3a160c),
                        .rings = 40,
                        .warp = 1.0f,
                        .contrast = 0.45f,
                        .pores = 0.45f,
                        .streaks = 0.4f,
                        .ribbon = 0.07f,
                        .seed = 105};
    const Wood ebony{.early = Hex(0x3a2e28),
                     .late = Hex(0x161210),
                     .pore = Hex(0x0a0808),
                     .rings = 56,
                     .warp = 1.2f,
                     .contrast = 0.7f,
                     .pores = 0.15f,
                     .streaks = 0.55f,
                     .seed = 106};
    // The lambda captures the Wood by value because the item's closure runs after AddPlainTextures
    // has returned and its locals are gone.
    auto wood = [&](const char* name, Wood w, std::uint32_t dither) {
        Add(
            out, std::string("NTextures/") + name, [w] { return MakeWood(w); }, dither);
    };
    wood("Дуб.jpg", oak, 1);
    wood("Дуб радиальный.jpg", quarterOak, 21);
    wood("Дуб белёный.jpg", bleachedOak, 22);
    wood("Орех.jpg", walnut, 2);
    wood("Вишня.jpg", cherry, 3);
    wood("Сосна.jpg", pine, 4);
    wood("Красное дерево.jpg", mahogany, 5);
    wood("Эбен.jpg", ebony, 6);
    Add(
        out, "NTextures/Корень ореха.jpg",
        [] {
            return MakeBurl(107, {Hex(0x5a3418), Hex(0x8a5a2c), Hex(0xb07a40), Hex(0xc8925a)}, Hex(0x2a160a));
        },
        7);
    struct MarbleRow {
        const char* name;
        Marble m;
        std::uint32_t dither;
    };
    // Each Marble is filled by position in member order: base ramp, vein, vein2, a, b, turb,
    // sharp, veinAmount, seed.
    const MarbleRow marbles[] = {
        {"Мрамор белый.jpg",
         {{Hex(0xd9d8d4), Hex(0xecebe7), Hex(0xf7f6f2)},
          Hex(0x5e5e66),
          Hex(0x9c9ca4),
          1,
          2,
          0.9f,
          22,
          0.8f,
          108},
         8},
        {"Мрамор зелёный.jpg",
         {{Hex(0x0e2a22), Hex(0x1c4a3a), Hex(0x2c5e4a)},
          Hex(0xe0ece2),
          Hex(0x7aa890),
          2,
          1,
          1.0f,
          26,
          0.85f,
          109},
         9},
        {"Мрамор чёрный.jpg",
         {{Hex(0x141416), Hex(0x1e1e22), Hex(0x2a2a2e)},
          Hex(0xecebe6),
          Hex(0x6a6a70),
          2,
          1,
          0.8f,
          30,
          0.9f,
          123},
         23},
        {"Мрамор розовый.jpg",
         {{Hex(0xc08e80), Hex(0xd6ac9e), Hex(0xe8c6b8)},
          Hex(0xf6eee8),
          Hex(0x9a6456),
          2,
          1,
          0.9f,
          20,
          0.7f,
          124},
         24},
        {"Мрамор бежевый.jpg",
         {{Hex(0xd4c09c), Hex(0xe2d2b2), Hex(0xece0c6)},
          Hex(0xa88e68),
          Hex(0xc4aa84),
          1,
          2,
          1.0f,
          18,
          0.6f,
          125},
         25},
    };
    for (const MarbleRow& r : marbles)
        Add(
            out, std::string("NTextures/") + r.name, [m = r.m] { return MakeMarble(m); }, r.dither);
    Add(
        out, "NTextures/Гранит розовый.jpg",
        [] {
            // There are four shares for four minerals; the last mineral is also the one
            // MakeGranite uses for the large crystals.
            return MakeGranite(110, {Hex(0x1a1a1c), Hex(0x6a6664), Hex(0xe4ddd6), Hex(0xc08474)},
                               {0.2f, 0.25f, 0.3f, 0.25f}, 40);
        },
        10);
    Add(
        out, "NTextures/Гранит серый.jpg",
        [] {
            return MakeGranite(126, {Hex(0x161618), Hex(0x5a5a5e), Hex(0xd8d8d4), Hex(0xa8a6a2)},
                               {0.2f, 0.3f, 0.3f, 0.2f}, 46);
        },
        26);
    Add(
        out, "NTextures/Сланец.jpg", [] { return MakeSlate(111); }, 11);
    Add(
        out, "NTextures/Лён.jpg",
        [] {
            return MakeCloth(kSize, Cloth{.n = 56,
                                          .warp = Hex(0xc8b894),
                                          .weft = Hex(0xbcaa84),
                                          .gap = Hex(0x7a6a50),
                                          .slub = 0.45f,
                                          .wander = 0.1f,
                                          .varia = 0.1f,
                                          .width = 0.9f,
                                          .hairs = 0.6f,
                                          .seed = 112});
        },
        12);
    Add(
        out, "NTextures/Холст.jpg",
        [] {
            return MakeCloth(kSize, Cloth{.n = 64,
                                          .warp = Hex(0xeae2ce),
                                          .weft = Hex(0xe2d8c0),
                                          .gap = Hex(0x8a8270),
                                          .slub = 0.15f,
                                          .wander = 0.05f,
                                          .varia = 0.05f,
                                          .width = 0.92f,
                                          .hairs = 0.3f,
                                          .seed = 113});
        },
        13);
    Add(
        out, "NTextures/Кожа.jpg",
        [] {
            return MakeLeather(kSize, 114, {Hex(0x3e2012), Hex(0x6a3a1e), Hex(0x8a5028)});
        },
        14);
    Add(
        out, "NTextures/Сталь.jpg", [] { return MakeBrushed(115, Hex(0xb4b8bc), 0.06f); }, 15);
    Add(
        out, "NTextures/Бронза.jpg", [] { return MakeBrushed(127, Hex(0x9a6a36), 0.07f); }, 27);
    Add(
        out, "NTextures/Медь чеканная.jpg",
        [] { return MakeHammered(116, Hex(0xb0643a), Hex(0xffd0a8), 11, 0.0f); }, 16);
    Add(
        out, "NTextures/Золото сусальное.jpg",
        [] {
            return MakeLeaf(117, {Hex(0xa07a26), Hex(0xc49e40), Hex(0xdcbc5c), Hex(0xc8a448)}, Hex(0x5a2a16),
                            Hex(0xfff0c0));
        },
        17);
    Add(
        out, "NTextures/Серебро сусальное.jpg",
        [] {
            return MakeLeaf(118, {Hex(0x8a8c90), Hex(0xaeb0b4), Hex(0xcfd0d2), Hex(0xb8babe)}, Hex(0x3a3430),
                            Hex(0xf4f6ff));
        },
        18);
    Add(
        out, "NTextures/Бумага.jpg", [] { return MakePaper(kSize, 119, Hex(0xf0ebdd), 0.5f, 0.3f); }, 19);
    Add(
        out, "NTextures/Пробка.jpg", [] { return MakeCork(kSize, 120); }, 20);

    // Textures: the picker of the style dialogs.
    const Wood rosewood{.early = Hex(0x6a3226),
                        .late = Hex(0x2a1010),
                        .pore = Hex(0x140806),
                        .rings = 36,
                        .warp = 2.0f,
                        .figure = 3,
                        .contrast = 0.9f,
                        .pores = 0.3f,
                        .streaks = 0.5f,
                        .seed = 201};
    Add(
        out, "Textures/Малахит.jpg", [] { return MakeMalachite(202); }, 31);
    Add(
        out, "Textures/Лазурит.jpg", [] { return MakeLapis(203); }, 32);
    // The copy capture keeps rosewood alive inside the closure after this function returns.
    Add(
        out, "Textures/Палисандр.jpg", [=] { return MakeWood(rosewood); }, 33);
    Add(
        out, "Textures/Песчаник.jpg",
        [] {
            return MakeSandstone(
                kSize, 204, {Hex(0x9a6a40), Hex(0xb88656), Hex(0xd0a472), Hex(0xe2c090), Hex(0xecd2a8)}, 5);
        },
        34);
    Add(
        out, "Textures/Травертин.jpg",
        [] {
            return MakeTravertine(kSize, 205, {Hex(0xc4ae8a), Hex(0xd6c29e), Hex(0xe6d6b6), Hex(0xeee2c8)},
                                  0.55f);
        },
        35);
    Add(
        out, "Textures/Ржавчина.jpg", [] { return MakeRust(kSize, 206); }, 36);
    Add(
        out, "Textures/Терраццо.jpg", [] { return MakeTerrazzo(207); }, 37);
    Add(
        out, "Textures/Деним.jpg",
        [] {
            // Positional fields follow Weave's member order: n, twill, warp, weft, gap, slub,
            // varia, relief, seed. 128 threads is a multiple of 4, as the twill requires.
            return MakeWeave(
                Weave{128, true, Hex(0x2a3e6a), Hex(0xb8bcc4), Hex(0x1a2440), 0.2f, 0.12f, 1.0f, 208});
        },
        38);
    Add(
        out, "Textures/Бархат.jpg", [] { return MakeVelvet(209, Hex(0x3a040c), Hex(0xb0203a)); }, 39);
    Add(
        out, "Textures/Оникс.jpg", [] { return MakeOnyx(210); }, 40);
    Add(
        out, "Textures/Береста.jpg", [] { return MakeBirch(211); }, 41);
    Add(
        out, "Textures/Патина.jpg", [] { return MakeHammered(212, Hex(0x8a5a3a), Hex(0xe0c0a0), 16, 0.75f); },
        42);
    Add(
        out, "Textures/Гранит чёрный.jpg",
        [] {
            // The large crystals of a black granite are dark too; the last mineral is theirs.
            return MakeGranite(213, {Hex(0x0c0c0e), Hex(0x5a5a60), Hex(0xa0a4ac), Hex(0x26262a)},
                               {0.45f, 0.17f, 0.08f, 0.3f}, 52);
        },
        43);
    Add(
        out, "Textures/Пергамент.jpg", [] { return MakePaper(kSize, 214, Hex(0xe2cfa4), 0.8f, 0.6f); }, 44);

    // MTextures: greyscale, centred on mid-grey, for tinting with a colour.
    Add(
        out, "MTextures/Штукатурка.jpg", [] { return Grey(MakeStucco(301)); }, 51);
    Add(
        out, "MTextures/Кракелюр.jpg", [] { return Grey(MakeCrackle(302)); }, 52);
    Add(
        out, "MTextures/Древесина.jpg",
        [] {
            const Wood w{.early = Hex(0xb0b0b0),
                         .late = Hex(0x505050),
                         .pore = Hex(0x202020),
                         .rings = 28,
                         .warp = 1.2f,
                         .figure = 3,
                         .contrast = 0.85f,
                         .pores = 0.5f,
                         .streaks = 0.4f,
                         .seed = 303};
            return Grey(MakeWood(w));
        },
        53);
    Add(
        out, "MTextures/Плетение.jpg",
        [] {
            return Grey(MakeWeave(
                Weave{48, false, Hex(0xa0a0a0), Hex(0x909090), Hex(0x303030), 0.3f, 0.1f, 1.2f, 304}));
        },
        54);
    Add(
        out, "MTextures/Мрамор.jpg",
        [] {
            // This marble is normalised to a spread of 0.13 instead of the default 0.15.
            return Grey(MakeMarble(Marble{{Hex(0x909090), Hex(0xb0b0b0), Hex(0xc8c8c8)},
                                          Hex(0x404040),
                                          Hex(0x606060),
                                          2,
                                          1,
                                          0.8f,
                                          26,
                                          0.7f,
                                          305}),
                        0.13f);
        },
        55);
    Add(
        out, "MTextures/Шлифовка.jpg", [] { return Grey(MakeBrushed(306, Hex(0x909090), 0.08f), 0.1f); }, 56);
    Add(
        out, "MTextures/Чеканка.jpg",
        [] { return Grey(MakeHammered(307, Hex(0x909090), Hex(0xa0a0a0), 13, 0.0f)); }, 57);
    Add(
        out, "MTextures/Мятая бумага.jpg", [] { return Grey(MakeCrumpled(308)); }, 58);
    Add(
        out, "MTextures/Кожа.jpg",
        [] {
            return Grey(MakeLeather(kSize, 309, {Hex(0x707070), Hex(0x909090), Hex(0xa0a0a0)}));
        },
        59);
    Add(
        out, "MTextures/Облака.jpg", [] { return Grey(MakeClouds(310), 0.13f); }, 60);
}

void RemoveStaleMaterials(const std::string& outDir) {
    namespace fs = std::filesystem;
    // The set holds every path the library produces under outDir, built the same way the directory
    // iterator builds the entries, so an exact path comparison can match them.
    std::set<fs::path> made;
    for (const Item& it : Library())
        made.insert(fs::path(outDir) / it.path);
    for (const char* folder : {"NTextures", "STextures", "MTextures", "Textures"}) {
        std::error_code ec;
        // A missing folder sets ec and the loop body never runs, so no exception is thrown.
        for (const auto& e : fs::directory_iterator(fs::path(outDir) / folder, ec)) {
            const std::string ext = e.path().extension().string();
            // Only regular files with a lower-case .jpg, .png or .bmp extension are deleted, and
            // only when no item produces them; other files and differently cased extensions are
            // left in place, and removal errors go to ec.
            if (e.is_regular_file() && (ext == ".jpg" || ext == ".png" || ext == ".bmp") &&
                !made.count(e.path()))
                fs::remove(e.path(), ec);
        }
    }
}

} // namespace kv::artgen
