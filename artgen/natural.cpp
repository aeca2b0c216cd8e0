/*
 * Builds tileable material textures (sandstone, travertine, rust, leather, cork, woven cloth and
 * paper), each as a colour image plus a height value per pixel. Pixel (x, y) is sampled at its
 * centre, u = (x + 0.5) / size, so u and v stay inside (0, 1). Colour comes from layered fractal,
 * gradient and cellular noise; the height field then goes through ShadeField, and its diffuse term
 * (plus a specular term, if the light has one) is applied to the colour. SplatFibres is the shared
 * fibre painter: cloth uses it for loose hairs and paper for its felted pulp.
 */
#include "artgen/natural.h"

#include "artgen/noise.h"

#include <algorithm>
#include <cmath>

namespace kv::artgen {
namespace {
constexpr float kPi = 3.14159265358979f;

// Returns a per-cell random value from the low 24 bits of a cellular id. Different k give
// independent draws for the same cell; callers use k = 0, 1, 2, 3 for separate choices such as "is
// it a pit" and "how big".
float Id01(std::uint32_t id, int k, std::uint32_t seed) {
    return HashF(int(id & 0xffffff), k, seed);
}

// height must hold img.w * img.h values. The specular buffer is requested only when L.specular >
// 0; otherwise s stays empty and only the diffuse factor is applied.
void Shade(FImage& img, const std::vector<float>& height, const Light& L, RGB sheen = {1, 1, 1}) {
    std::vector<float> d, s;
    ShadeField(height, img.w, img.h, L, d, L.specular > 0 ? &s : nullptr);
    for (std::size_t i = 0; i < img.px.size(); ++i) {
        img.px[i] = img.px[i] * d[i];
        if (!s.empty()) img.px[i] = img.px[i] + sheen * s[i];
    }
}
} // namespace

// Paints n random fibres into field as curved walks of Gaussian dots. A negative angle gives every
// fibre its own random direction (felt); otherwise each fibre points within ±spread of angle.
void SplatFibres(std::vector<float>& field, int w, int h, std::uint64_t seed, int n, float len,
                 float halfWidth, float amount, float angle, float spread) {
    Rng rng(seed);
    // The window radius is twice halfWidth, rounded up: halfWidth 0.6 gives r = 2, a 5×5 window.
    // With g = exp(-d² / halfWidth²), a dot at distance 2·halfWidth weighs e⁻⁴ ≈ 0.018. That is
    // below the 0.02 cut, so the window holds every term that is kept.
    const int r = int(std::ceil(halfWidth * 2));
    const float inv = 1.0f / (halfWidth * halfWidth);
    for (int f = 0; f < n; ++f) {
        float x = float(rng.Uniform() * w), y = float(rng.Uniform() * h);
        float a = angle < 0 ? float(rng.Range(0, 2 * kPi)) : angle + float(rng.Range(-spread, spread));
        float bend = float(rng.Range(-0.06, 0.06));
        float strength = amount * float(rng.Range(0.5, 1.0));
        // A fibre has between 0.5 and 1.5 times len steps. If len times the factor is below 1,
        // steps is 0 and the fibre adds nothing. The taper divides by steps only inside the loop,
        // so it never divides by zero.
        int steps = int(len * float(rng.Range(0.5, 1.5)));
        for (int s = 0; s < steps; ++s) {
            // A fibre thins towards its ends.
            float taper = std::sin(kPi * (float(s) + 0.5f) / float(steps));
            int cx = int(std::floor(x)), cy = int(std::floor(y));
            for (int j = -r; j <= r; ++j)
                for (int i = -r; i <= r; ++i) {
                    float dx = float(cx + i) + 0.5f - x, dy = float(cy + j) + 0.5f - y;
                    float g = std::exp(-(dx * dx + dy * dy) * inv);
                    if (g < 0.02f) continue;
                    // The double modulo wraps negative indices too, so fibres crossing an edge
                    // continue on the opposite side. Example: cx + i = -1 with w = 256 gives (-1 +
                    // 256) % 256 = 255.
                    int px = ((cx + i) % w + w) % w, py = ((cy + j) % h + h) % h;
                    float& v = field[std::size_t(py) * std::size_t(w) + std::size_t(px)];
                    v += strength * taper * g * 0.35f;
                }
            // Each step moves one pixel. The direction changes by the fibre's fixed bend plus a
            // small jitter, so fibres curve gently.
            x += std::cos(a);
            y += std::sin(a);
            a += bend + float(rng.Range(-0.05, 0.05));
        }
    }
}

FImage MakeSandstone(int size, std::uint32_t seed, std::vector<RGB> ramp, int beds) {
    // Grain counts across the tile for the three grain sizes. For size 512: 256 small, 170 mid and
    // 85 big cells.
    const int nSmall = size / 2, nMid = size / 3, nBig = size / 6;
    FImage img = Render(size, size, [=](float u, float v) {
        // Beds: slightly wavy, each of its own tone, blending over a short distance at the contact.
        float w = Fbm(u, v, 2, 2, 4, seed);
        // t runs across the beds. Its integer part bi selects the bed and its fraction bf is the
        // position inside that bed.
        float t = v * float(beds) + 0.55f * w + 0.12f * Fbm(u, v, 4, 8, 3, seed + 1);
        int bi = int(std::floor(t));
        float bf = t - float(bi);
        auto bedTone = [&](int k) { return HashF(((k % beds) + beds) % beds, 0, seed); };
        // A bed keeps its own tone until the last 18 % of its width (bf from 0.82 to 1), where it
        // blends into the next bed. bedTone wraps the index modulo beds: with beds = 5, bed -1
        // takes the tone of bed 4.
        float tone = Lerp(bedTone(bi), bedTone(bi + 1), Smoothstep(0.82f, 1.0f, bf));
        // Laminae: fine lines in every bed; some beds are cross-bedded (slanted laminae).
        bool cross = HashF(((bi % beds) + beds) % beds, 1, seed) < 0.4f;
        float lt = cross ? (t * 6 + u * 8 + 0.3f * w) : (t * 7 + 0.2f * Fbm(u, v, 3, 3, 3, seed + 2));
        // Raising the cosine wave to the 10th power narrows each lamina to a thin line. The second
        // factor fades the laminae in and out across the tile.
        float lam = std::pow(0.5f + 0.5f * std::cos(2 * kPi * lt), 10.0f) *
                    (0.5f + 0.5f * Smoothstep(-0.3f, 0.3f, Fbm(u, v, 4, 4, 3, seed + 3)));
        RGB c = Ramp(ramp, Clamp01(0.2f + 0.6f * tone + 0.15f * Fbm(u, v, 3, 3, 4, seed + 4)));
        c = c * (1 - 0.14f * lam);
        // Iron staining: rusty rings (Liesegang bands) in a few clouds.
        float stain = Smoothstep(0.15f, 0.55f, Fbm(u, v, 2, 2, 4, seed + 5));
        float ring = std::pow(0.5f + 0.5f * std::sin(2 * kPi * 5 * Fbm(u, v, 2, 2, 3, seed + 6)), 6.0f);
        c = Mix(c, c * RGB{0.82f, 0.6f, 0.45f}, stain * (0.25f + 0.45f * ring));
        // Grains of three sizes: each a rounded quartz grain of its own tone, cement between them.
        Cell s = Cellular(u, v, nSmall, nSmall, seed + 7, 1.0f);
        // Small grains are the default. Mid cells take over in about 45 % of their cells. Big
        // cells take over in about 8 % of theirs, and only within f1 < 0.5 of their site. A later
        // choice overrides an earlier one.
        Cell g = s;
        Cell m = Cellular(u, v, nMid, nMid, seed + 8, 1.0f);
        if (Id01(m.id, 0, seed) < 0.45f) g = m;
        Cell b = Cellular(u, v, nBig, nBig, seed + 9, 0.8f);
        if (Id01(b.id, 0, seed) < 0.08f && b.f1 < 0.5f) g = b;
        float j = Id01(g.id, 1, seed) - 0.5f;
        // Darkens where f2 - f1 is small, which is at the borders between grains: the cement.
        float edge = 1 - Smoothstep(0.0f, 0.14f, g.f2 - g.f1);
        c = c * (1 + 0.13f * j) * (1 - 0.1f * edge) * (1 + 0.05f * (0.5f - g.f1));
        float kind = Id01(g.id, 2, seed);
        // Grains with kind below 0.008 turn dark; those from 0.008 to 0.05 become pale quartz; the
        // rest keep their tone.
        if (kind < 0.008f)
            c = Mix(c, Hex(0x4a3424), 0.6f); // dark lithic grains
        else if (kind < 0.05f)
            c = Mix(c, RGB{0.96f, 0.94f, 0.9f}, 0.45f); // clear quartz
        return c;
    });
    auto height = Field(size, size, [=](float u, float v) {
        // The relief uses only the small-grain borders and noise, not the grain chosen for colour,
        // so mid and big grains are coloured but get no relief of their own.
        Cell s = Cellular(u, v, nSmall, nSmall, seed + 7, 1.0f);
        return 0.5f * (s.f2 - s.f1) + 0.3f * Fbm(u, v, 6, 6, 4, seed + 10);
    });
    Light L;
    L.strength = 1.2f;
    L.ambient = 0.72f;
    L.diffuse = 0.32f;
    Shade(img, height, L);
    return img;
}

FImage MakeTravertine(int size, std::uint32_t seed, std::vector<RGB> ramp, float pits) {
    constexpr int kBands = 7;
    std::vector<float> height(std::size_t(size) * std::size_t(size));
    FImage img(size, size);
    // Colour and height come from a single explicit loop because both depend on the same void
    // value, hole.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = (float(x) + 0.5f) / float(size), v = (float(y) + 0.5f) / float(size);
            float w = Fbm(u, v, 2, 2, 4, seed);
            float t = v * kBands + 0.35f * w + 0.06f * Fbm(u, v, 6, 6, 3, seed + 1);
            RGB c = Ramp(ramp,
                         Clamp01(0.5f + 0.3f * std::sin(2 * kPi * t) + 0.25f * Fbm(u, v, 3, 5, 4, seed + 2)));
            // Fine growth lines along the bands.
            float line = std::pow(0.5f + 0.5f * std::cos(2 * kPi * t * 5), 14.0f);
            c = c * (1 - 0.07f * line) * (1 + 0.04f * GradientNoise(u * 160, v * 160, 160, 160, seed + 3));
            // Voids: long along the bands, gathered in porous bands, ragged at the edge.
            float vb = v + 0.35f * w / kBands;
            float porous = Smoothstep(
                -0.2f, 0.35f, std::sin(2 * kPi * (t * 1 + 0.25f)) + 0.5f * Fbm(u, v, 3, 3, 3, seed + 4));
            float rag = 0.12f * GradientNoise(u * 90, v * 180, 90, 180, seed + 5);
            float hole = 0, floorLight = 0;
            // The 16 × 64 cells are elongated along the bands. A cell holds a void with
            // probability pits × porous. The squared dx and dy are weighted 0.8 and 1.2 and noise
            // roughens the edge; hole rises from 0 to 1 over a soft rim.
            Cell a = Cellular(u, vb, 16, 64, seed + 6, 0.9f);
            if (Id01(a.id, 0, seed) < pits * porous) {
                float r = 0.12f + 0.33f * Id01(a.id, 1, seed) * Id01(a.id, 2, seed);
                float d = std::sqrt(a.dx * a.dx * 0.8f + a.dy * a.dy * 1.2f) + rag * 1.5f;
                hole = 1 - Smoothstep(r - 0.04f, r + 0.03f, d);
                // The inside of the void is brighter on the side where a.dy is positive. It is
                // clamped to 0 .. 1, and at a.dy = 0 it is 0.5.
                floorLight = Clamp01(0.5f + 0.6f * a.dy / r);
            }
            Cell p = Cellular(u, v, 70, 110, seed + 7, 1.0f);
            // Small round pores go only where no elongated void was placed, in about 0.25 × pits
            // of the 70 × 110 cells.
            if (hole == 0 && Id01(p.id, 0, seed) < 0.25f * pits) {
                float r = 0.18f + 0.12f * Id01(p.id, 1, seed);
                hole = 1 - Smoothstep(r - 0.06f, r + 0.04f, p.f1 + 0.5f * rag);
                floorLight = Clamp01(0.5f + 0.6f * p.dy / r);
            }
            // Inside a void the upper wall is in shadow and the floor catches some light.
            RGB inside = c * RGB{0.72f, 0.64f, 0.54f} * (0.6f + 0.45f * floorLight);
            img.At(x, y) = Mix(c, inside, hole);
            // Voids are sunk by up to 0.6 so the shading darkens their walls; the band warp adds a
            // faint swell.
            height[std::size_t(y) * std::size_t(size) + std::size_t(x)] = -0.6f * hole + 0.05f * w;
        }
    Light L;
    L.strength = 2.0f;
    L.ambient = 0.7f;
    L.diffuse = 0.35f;
    Shade(img, height, L);
    return img;
}

FImage MakeRust(int size, std::uint32_t seed) {
    // The oxide ramp runs from nearly black scale to light orange; tone picks along it.
    std::vector<RGB> oxide = {Hex(0x2e140a), Hex(0x5a2410), Hex(0x8a3e18), Hex(0xb45e26), Hex(0xd08a44)};
    std::vector<float> height(std::size_t(size) * std::size_t(size));
    FImage img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = (float(x) + 0.5f) / float(size), v = (float(y) + 0.5f) / float(size);
            // The metal: dark steel, faintly brushed, stained orange where water ran down.
            float brush = GradientNoise(u * 4, v * 300, 4, 300, seed) +
                          0.5f * GradientNoise(u * 16, v * 512, 16, 512, seed + 1);
            RGB metal = Hex(0x4a3c34) * (1 + 0.05f * brush + 0.15f * Fbm(u, v, 3, 3, 3, seed + 2));
            // The first noise has 40 cells across and 3 down, so these stains are narrow across u
            // and long along v, like water runs.
            float run = Smoothstep(0.0f, 0.8f,
                                   GradientNoise(u * 40, v * 3, 40, 3, seed + 3) +
                                       0.4f * GradientNoise(u * 90, v * 5, 90, 5, seed + 4));
            metal = Mix(metal, Hex(0x7a4022), 0.25f + run * 0.45f);
            // Oxide in patches with ragged edges; where it is thick it forms a darker, raised scale.
            float c = Fbm(u, v, 3, 3, 6, seed + 5) + 0.45f * Fbm(u, v, 12, 12, 3, seed + 6);
            // One noise value c drives three layers. Oxide covers the metal from c = -0.6 to -0.3,
            // the film from -0.45 to -0.15 lets metal show at the patch edge, and thick scale
            // builds from 0.05 to 0.6.
            float cover = Smoothstep(-0.6f, -0.3f, c);
            float scale = Smoothstep(0.05f, 0.6f, c);
            float grain = GradientNoise(u * 220, v * 220, 220, 220, seed + 7);
            Cell crust = Cellular(u, v, 140, 140, seed + 12, 1.0f);
            float crumb = Id01(crust.id, 0, seed) - 0.5f;
            float tone =
                0.55f + 0.35f * Fbm(u, v, 6, 6, 5, seed + 8) + 0.12f * grain + 0.22f * crumb - 0.3f * scale;
            RGB ox = Ramp(oxide, Clamp01(tone));
            // A thin film at the patch edge lets the metal show through, orange-tinted.
            ox = Mix(Mix(metal, Hex(0xa0521e), 0.55f), ox, Smoothstep(-0.45f, -0.15f, c));
            // Flakes: scale lifted in cells, lit on one side.
            Cell f = Cellular(u, v, 24, 24, seed + 9, 1.0f);
            float flake = scale * (1 - Smoothstep(0.0f, 0.08f, f.f2 - f.f1));
            // Pits: dark holes eaten into the scale, with a bright orange ring.
            Cell p = Cellular(u, v, 46, 46, seed + 10, 1.0f);
            float pit = 0, halo = 0;
            // Pits are likeliest on thick, covered scale, but the constant 0.05 still allows a few
            // in about 5 % of the cells elsewhere.
            if (Id01(p.id, 0, seed) < 0.22f * cover * scale + 0.05f) {
                float r = 0.08f + 0.3f * Id01(p.id, 1, seed) * Id01(p.id, 2, seed);
                float d =
                    p.f1 + 0.1f * grain + 0.15f * r * GradientNoise(u * 120, v * 120, 120, 120, seed + 11);
                // The pit is fully dark inside 0.65 r. The orange halo extends out to 1.9 r and is
                // suppressed where the pit itself is.
                pit = 1 - Smoothstep(r * 0.65f, r, d);
                halo = (1 - Smoothstep(r, r * 1.9f, d)) * (1 - pit);
            }
            ox = Mix(ox, Hex(0xc8702e), halo * 0.35f);
            ox = Mix(ox, Hex(0x1e0e08), pit * 0.75f);
            ox = ox * (1 - 0.3f * flake);
            img.At(x, y) = Mix(metal, ox, cover);
            // Bare metal has height 0; the oxide rises with cover and scale, and pits and flake
            // borders cut into it.
            height[std::size_t(y) * std::size_t(size) + std::size_t(x)] =
                cover * (0.25f + 0.5f * scale + 0.08f * grain + 0.08f * crumb) - 0.4f * pit - 0.2f * flake;
        }
    Light L;
    L.strength = 3.0f;
    L.ambient = 0.62f;
    L.diffuse = 0.45f;
    Shade(img, height, L);
    return img;
}

FImage MakeLeather(int size, std::uint32_t seed, std::vector<RGB> ramp) {
    // Pebble count across the tile, at least 8; size 256 gives 36.
    const int cells = std::max(8, size / 7);
    auto cellAt = [=](float u, float v) {
        float wx = Fbm(u, v, 5, 5, 3, seed + 1), wy = Fbm(u, v, 5, 5, 3, seed + 2);
        // A slight noise warp of the coordinates bends the pebble borders, so the pebbles are not
        // straight-sided polygons.
        return Cellular(u + 0.01f * wx, v + 0.01f * wy, cells, cells, seed + 3, 0.75f);
    };
    std::vector<float> height(std::size_t(size) * std::size_t(size));
    FImage img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = (float(x) + 0.5f) / float(size), v = (float(y) + 0.5f) / float(size);
            Cell a = cellAt(u, v);
            // A pebble: a rounded dome that falls steeply into the crease at its border.
            float border = a.f2 - a.f1;
            // The dome rises over f2 - f1 from 0 to 0.5, so it falls to 0 at the crease. It is
            // flattened toward the edges of the pebble by the f1² term.
            float dome = Smoothstep(0.0f, 0.5f, border) * (1 - 0.4f * a.f1 * a.f1);
            // The hide's natural wrinkles run through the pebbling.
            float wr = 1 - std::fabs(GradientNoise(u * 5 + 0.3f * Fbm(u, v, 2, 2, 2, seed + 4), v * 3, 5, 3,
                                                   seed + 5));
            // 1 - |noise| peaks where the noise crosses zero. The 24th power narrows those peaks
            // to thin creases.
            float wrinkle = 0.6f * std::pow(wr, 24.0f);
            // Pores: tiny pits, more of them in the creases' neighbourhood.
            Cell p = Cellular(u, v, cells * 3, cells * 3, seed + 6, 1.0f);
            // About 30 % of the fine cells hold a small pit.
            float pore = Id01(p.id, 0, seed) < 0.3f ? 1 - Smoothstep(0.08f, 0.2f, p.f1) : 0.0f;
            float fine = GradientNoise(u * 260, v * 260, 260, 260, seed + 7);
            height[std::size_t(y) * std::size_t(size) + std::size_t(x)] =
                0.35f * dome - 0.15f * pore - 0.3f * wrinkle + 0.04f * fine;
            float tone = 0.5f + 0.45f * Fbm(u, v, 3, 3, 5, seed) + 0.12f * (Id01(a.id, 1, seed) - 0.5f);
            RGB c = Ramp(ramp, Clamp01(tone));
            // Creases hold darker dye; the pebble tops are a little worn and lighter.
            c = c * (0.86f + 0.14f * dome) * (1 - 0.2f * wrinkle) * (1 - 0.2f * pore);
            img.At(x, y) = c;
        }
    Light L;
    L.strength = 2.4f;
    L.ambient = 0.6f;
    L.diffuse = 0.5f;
    // Leather is the only material here with a specular term; its highlight is tinted a little
    // warm by the sheen passed to Shade.
    L.shininess = 14;
    L.specular = 0.12f;
    Shade(img, height, L, RGB{0.9f, 0.85f, 0.8f});
    return img;
}

FImage MakeCork(int size, std::uint32_t seed) {
    std::vector<RGB> ramp = {Hex(0x9a6a3c), Hex(0xae7c46), Hex(0xbe8e56), Hex(0xcc9e64)};
    std::vector<float> height(std::size_t(size) * std::size_t(size));
    FImage img(size, size);
    // Granule counts across the tile, each with a minimum for small sizes. For size 240: 10 big,
    // 20 mid and 40 small.
    const int nBig = std::max(4, size / 24), nMid = std::max(6, size / 12), nSmall = std::max(10, size / 6);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = (float(x) + 0.5f) / float(size), v = (float(y) + 0.5f) / float(size);
            float wx = Fbm(u, v, 8, 8, 3, seed + 1), wy = Fbm(u, v, 8, 8, 3, seed + 2);
            // Granules of three sizes, pressed together with ragged edges.
            Cell g = Cellular(u + 0.01f * wx, v + 0.01f * wy, nSmall, nSmall, seed + 3, 1.0f);
            const std::uint32_t s0 = g.id;
            Cell m = Cellular(u + 0.015f * wy, v + 0.015f * wx, nMid, nMid, seed + 4, 1.0f);
            // A mid granule takes over in 40 % of the mid cells within f1 < 0.5; a big one in 20 %
            // of the big cells within f1 < 0.45. Each layer warps its coordinates differently, so
            // the edges stay ragged.
            if (Id01(m.id, 0, seed) < 0.4f && m.f1 < 0.5f) g = m;
            Cell b = Cellular(u + 0.02f * wx, v + 0.02f * wy, nBig, nBig, seed + 5, 0.8f);
            if (Id01(b.id, 0, seed) < 0.2f && b.f1 < 0.45f) g = b;
            float gap = 1 - Smoothstep(0.0f, 0.07f, g.f2 - g.f1);
            if (g.id == m.id || g.id == b.id)
                gap = std::max(gap, 1 - Smoothstep(0.0f, 0.05f, (g.id == b.id ? 0.45f : 0.5f) - g.f1));
            float kind = Id01(g.id, 1, seed);
            RGB c = Ramp(ramp, Clamp01(0.15f + 0.8f * Id01(g.id, 2, seed)));
            // Only granules that come from the small-cell layer (g.id == s0) can become dark bark.
            if (kind < 0.05f && g.id == s0)
                c = Hex(0x4a2e18) * (0.8f + 0.4f * Id01(g.id, 3, seed)); // bark granules
            // Inside a granule: the honeycomb of tiny cells.
            Cell k = Cellular(u, v, size / 3, size / 4, seed + 6, 1.0f);
            float wall = 1 - Smoothstep(0.0f, 0.18f, k.f2 - k.f1);
            c = c * (1 - 0.14f * wall) * (1 + 0.06f * GradientNoise(u * 60, v * 60, 60, 60, seed + 7));
            // Lenticels: small dark holes.
            Cell h = Cellular(u, v, size / 10, size / 10, seed + 8, 1.0f);
            float hole = Id01(h.id, 0, seed) < 0.1f ? 1 - Smoothstep(0.08f, 0.16f, h.f1) : 0.0f;
            c = Mix(c, Hex(0x3a2210), std::max(gap * 0.6f, hole * 0.6f));
            img.At(x, y) = c;
            height[std::size_t(y) * std::size_t(size) + std::size_t(x)] =
                0.3f * (1 - g.f1) - 0.5f * gap - 0.3f * hole - 0.05f * wall;
        }
    Light L;
    L.strength = 2.2f;
    L.ambient = 0.65f;
    L.diffuse = 0.42f;
    Shade(img, height, L);
    return img;
}

FImage MakeCloth(int size, const Cloth& p) {
    const int n = p.n;
    // cell is the yarn spacing in pixels. gx and gy below are pixel centres in yarn spacings, so
    // warp yarn k is centred near gx = k + 0.5.
    const float cell = float(size) / float(n);
    const int slubs = std::max(2, n * 7 / 10); // thick places along a yarn, per tile
    // One yarn: its centre in yarn spacings, half-width, and the over-under elevation. Warp yarns
    // run down (index k along u), weft yarns across (index k along v).
    struct Yarn {
        // The default -1 means no yarn was found; a visible yarn has a height from 0 to 1.
        float h = -1; // surface height; < 0 where the yarn is absent
        float across = 0, along = 0;
        int k = 0;
    };
    // Looks at the yarn under the point and at both neighbours, because a wandering or thick yarn
    // can reach into the next spacing; the highest one wins. k is wrapped modulo n for the noise
    // and hash; kk stays unwrapped for the position.
    auto yarn = [&](float g, float s, int k0, bool weft) {
        Yarn best;
        for (int dk = -1; dk <= 1; ++dk) {
            int k = ((k0 + dk) % n + n) % n;
            float kk = float(k0 + dk);
            std::uint32_t sd = p.seed + (weft ? 100u : 0u);
            float centre =
                kk + 0.5f + p.wander * GradientNoise(s * 3.0f / float(n), float(k) + 0.5f, 3, n, sd);
            // Thickness: per yarn, and slubs: a thick place every so often along it.
            float slub = Smoothstep(
                0.55f, 0.85f, ValueNoise(s * float(slubs) / float(n), float(k) + 0.5f, slubs, n, sd + 1));
            float hw = 0.5f * p.width *
                       (1 + 0.18f * (HashF(k, 3, sd) - 0.5f) + p.slub * slub +
                        0.08f * GradientNoise(s * 2.0f, float(k) + 0.5f, 2 * n, n, sd + 2));
            float d = (g - centre) / hw;
            if (std::fabs(d) >= 1) continue;
            // Over one, under one: up where it crosses over, down where it goes under.
            float elev = weft ? 0.5f - 0.5f * std::cos(kPi * (s - 0.5f - kk))
                              : 0.5f + 0.5f * std::cos(kPi * (s - 0.5f - kk));
            // The sqrt term gives the yarn a round section, 1 at its centre and 0 at d = ±1.
            float h = 0.45f * elev + 0.55f * std::sqrt(1 - d * d);
            // across holds d, from -1 to 1 over the yarn's width; along holds the position s along
            // the yarn.
            if (h > best.h) best = Yarn{h, d, s, k};
        }
        return best;
    };
    std::vector<float> height(std::size_t(size) * std::size_t(size));
    FImage img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float gx = (float(x) + 0.5f) / cell, gy = (float(y) + 0.5f) / cell;
            float u = gx / float(n), v = gy / float(n);
            Yarn w = yarn(gx, gy, int(std::floor(gx)), false);
            Yarn f = yarn(gy, gx, int(std::floor(gy)), true);
            // At a crossing the elevation decides which yarn is seen.
            bool warpSeen = w.h >= f.h;
            Yarn t = warpSeen ? w : f;
            RGB c = p.gap;
            float hgt = 0;
            if (t.h >= 0) {
                std::uint32_t sd = p.seed + (warpSeen ? 0u : 100u);
                RGB base = warpSeen ? p.warp : p.weft;
                float tone =
                    1 + p.varia * 2 * (HashF(t.k, 7, sd) - 0.5f) +
                    0.5f * p.varia * GradientNoise(t.along * 0.5f, float(t.k) + 0.5f, n / 2, n, sd + 3);
                // Twist: the plies show as slanted ridges; fibres as fine streaks along the yarn.
                float twist = 0.5f + 0.5f * std::sin(2 * kPi * (t.across * 0.9f + t.along * 3.0f));
                float fibre = GradientNoise(t.across * 3 + float(t.k) * 7, t.along * 6, 1000, 6 * n, sd + 4);
                c = base * (tone * (0.9f + 0.1f * twist) * (1 + 0.1f * fibre));
                // Edges of a yarn curve away and catch less light.
                c = c * (0.75f + 0.25f * std::sqrt(std::max(0.0f, 1 - t.across * t.across)));
                hgt = t.h + 0.05f * twist;
            }
            img.At(x, y) = c * (1 + 0.04f * Fbm(u, v, 2, 2, 4, p.seed + 5));
            height[std::size_t(y) * std::size_t(size) + std::size_t(x)] = hgt;
        }
    // Loose hairs lie across the weave.
    if (p.hairs > 0) {
        // Hairs go into a separate field, clamped to 1 and scaled by 0.6. They lighten the colour
        // toward a slightly whitened warp and raise the surface a little.
        std::vector<float> hair(height.size(), 0.0f);
        // The hair count is hairs × size / 4; each hair is about 2.5 yarn spacings long.
        SplatFibres(hair, size, size, p.seed + 9, int(p.hairs * float(size) * 0.25f), cell * 2.5f, 0.6f,
                    1.0f);
        RGB light = Mix(p.warp, RGB{1, 1, 1}, 0.2f);
        for (std::size_t i = 0; i < hair.size(); ++i) {
            float a = Clamp01(hair[i]) * 0.6f;
            img.px[i] = Mix(img.px[i], light, a);
            height[i] += 0.2f * a;
        }
    }
    Light L;
    // The relief strength falls as the yarn spacing grows: cell = 48 gives 0.54, and cell = 24
    // gives 0.68.
    L.strength = 1.4f * 48.0f / cell / 10.0f + 0.4f;
    L.ambient = 0.55f;
    L.diffuse = 0.55f;
    Shade(img, height, L);
    return img;
}

FImage MakePaper(int size, std::uint32_t seed, RGB tint, float fibres, float flecks) {
    // Formation: paper is cloudy where the pulp lay thick; fibres felted in every direction.
    std::vector<float> felt(std::size_t(size) * std::size_t(size), 0.0f);
    // The felt field counts overlapping fibres: size × 6 fibres, each about size / 14 pixels long.
    SplatFibres(felt, size, size, seed, size * 6, float(size) / 14, 0.7f, 0.6f);
    std::vector<float> height = Field(size, size, [=](float u, float v) {
        return 0.25f * Fbm(u, v, 6, 6, 5, seed + 3) +
               0.06f * GradientNoise(u * 256, v * 256, 256, 256, seed + 4);
    });
    for (std::size_t i = 0; i < height.size(); ++i)
        height[i] += fibres * 0.5f * std::min(1.5f, felt[i]);
    FImage img = Render(size, size, [=](float u, float v) {
        float cloud = Fbm(u, v, 3, 3, 6, seed + 5, 0.55f);
        RGB c = tint * (1 + 0.035f * cloud);
        Cell k = Cellular(u, v, 90, 90, seed + 6, 1.0f);
        // About 12 % of the 90 × 90 cells hold a small dark fleck, weighted by flecks.
        float fleck = Id01(k.id, 0, seed) < 0.12f ? 1 - Smoothstep(0.04f, 0.1f, k.f1) : 0.0f;
        return Mix(c, c * RGB{0.6f, 0.55f, 0.5f}, fleck * flecks);
    });
    for (std::size_t i = 0; i < img.px.size(); ++i)
        img.px[i] = img.px[i] * (1 - 0.09f * fibres * std::min(1.0f, felt[i]));
    Light L;
    L.strength = 3;
    L.ambient = 0.82f;
    L.diffuse = 0.22f;
    std::vector<float> d;
    // ShadeField is called here without a specular buffer. The diffuse factor is applied directly,
    // divided by 1.03 to take the sheet a little down in brightness.
    ShadeField(height, size, size, L, d);
    for (std::size_t i = 0; i < img.px.size(); ++i)
        img.px[i] = img.px[i] * (d[i] / 1.03f);
    return img;
}

} // namespace kv::artgen
