#include "artgen/materials.h"

#include "artgen/noise.h"

#include <cmath>

namespace kv::artgen {
namespace {
constexpr float kPi = 3.14159265358979f;
float TorusDist(float u, float v, float cu, float cv) {
    float du = std::fabs(u - cu), dv = std::fabs(v - cv);
    du = std::min(du, 1 - du);
    dv = std::min(dv, 1 - dv);
    return std::sqrt(du * du + dv * dv);
}
} // namespace

RGB WoodAt(const Wood& p, float u, float v) {
    const int R = p.rings;
    // Rings run along u. Their bending is slow along the board and a little quicker across it.
    float w1 = Fbm(u, v, 1, 2, 3, p.seed, 0.45f);
    float w2 = Fbm(u, v, 2, 4, 3, p.seed + 7, 0.45f);
    float t = v * float(R) + p.warp * w1 + 0.3f * p.warp * w2;
    // Cathedral figure: the cone of the rings cut at a slant gives nested arches along the board.
    if (p.figure > 0) {
        float arch = std::pow(0.5f + 0.5f * std::cos(2 * kPi * (u + 0.12f * w1)), 3.0f);
        t += p.figure * arch * (0.7f + 0.3f * w2);
    }
    if (p.knot) {
        float d = TorusDist(u, v, 0.62f, 0.44f);
        t += 1.6f * std::exp(-(d * d) / (0.045f * 0.045f)) + 0.5f * std::exp(-(d * d) / (0.12f * 0.12f));
    }
    float ring = Frac(t);
    int ringIndex = int(std::floor(t));
    float strength = 0.55f + 0.45f * HashF(((ringIndex % R) + R) % R, 5, p.seed);
    // Earlywood light and open; latewood darkening towards the ring's end, then a sharp boundary.
    float late = Smoothstep(0.35f, 0.93f, ring);
    late = late * late * (1 - Smoothstep(0.985f, 1.0f, ring));
    float g = late * strength;
    // Fibres along the grain, sampled in ring coordinates so they follow the rings (periodic over
    // R rings): long and thin, a few per ring.
    float fibre = 0.5f * GradientNoise(u * 6, t * 4, 6, 4 * R, p.seed + 3) +
                  0.35f * GradientNoise(u * 14, t * 9, 14, 9 * R, p.seed + 4) +
                  0.2f * GradientNoise(u * 32, t * 17, 32, 17 * R, p.seed + 6);
    // Colour of the board: slow changes and darker mineral streaks along the grain.
    float tone = 1 + 0.07f * Fbm(u, v, 1, 2, 3, p.seed + 11) +
                 0.05f * GradientNoise(u * 2, t * 0.5f, 2, R / 2 > 0 ? R / 2 : 1, p.seed + 12) +
                 p.ribbon * std::sin(2 * kPi * (v * 6 + 0.25f * w1));
    RGB c = Mix(p.early, p.late, Clamp01(0.12f * ring + g * p.contrast + fibre * p.streaks));
    c = c * tone;
    if (p.pores > 0) {
        // Pores: short dashes along the grain, crowded in the earlywood.
        float pn = ValueNoise(u * 90, t * 10, 90, 10 * R, p.seed + 5);
        float pore = Smoothstep(0.8f, 0.93f, pn) * (0.25f + 0.75f * (1 - late));
        c = Mix(c, p.pore, pore * p.pores * 0.55f);
    }
    if (p.rays > 0) {
        // Ray flecks: lens-shaped satin patches, long along the grain, crossing the rings.
        Cell k = Cellular(u + 0.02f * w2, v, 6, 40, p.seed + 13, 0.9f);
        float fleck = (1 - Smoothstep(0.22f, 0.5f, k.f1)) * (HashF(int(k.id & 0xffff), 2, p.seed) < 0.45f);
        c = Mix(c, Mix(p.early, RGB{1, 0.97f, 0.9f}, 0.25f), fleck * p.rays);
    }
    if (p.knot) {
        float d = TorusDist(u, v, 0.62f, 0.44f);
        float core = 1 - Smoothstep(0.01f, 0.028f, d);
        c = Mix(c, p.pore, core * 0.8f);
    }
    return c;
}

} // namespace kv::artgen
