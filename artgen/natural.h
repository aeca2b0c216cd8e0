#pragma once
// Stone, oxide, hide, bark and fibre materials: each built from the structure that makes the
// real thing recognisable (grains and beds, pits, scale, pebbled cells, granules, yarns, fibres)
// on wrapping noise, so every tile repeats without a seam.
#include "artgen/image.h"

#include <cstdint>
#include <vector>

namespace kv::artgen {

// Sandstone: quartz grains of three sizes with cement between them, in beds of varying tone with
// thin dark laminae and iron staining. ramp runs from the darkest bed to the lightest.
FImage MakeSandstone(int size, std::uint32_t seed, std::vector<RGB> ramp, int beds);
// Travertine: cream bands with elongated voids along them (dark inside, shadowed at the top edge).
FImage MakeTravertine(int size, std::uint32_t seed, std::vector<RGB> ramp, float pits);
// Rust: dark metal showing through patchy oxide scale with pits and run streaks downwards.
FImage MakeRust(int size, std::uint32_t seed);
// Pebbled leather: rounded grain cells parted by fine creases, with pores and a soft sheen.
FImage MakeLeather(int size, std::uint32_t seed, std::vector<RGB> ramp);
// Agglomerated cork: granules of several sizes, each of fine cells, with dark bark granules.
FImage MakeCork(int size, std::uint32_t seed);

// Plain over-under weave of n yarns each way (n even): yarns wander, thicken in slubs, show their
// twist and fibres, and the odd loose hair lies on top.
struct Cloth {
    int n = 48;
    RGB warp, weft, gap;
    float slub = 0.3f;   // strength of the thick places along a yarn
    float wander = 0.1f; // sideways wander of a yarn, in yarn spacings
    float varia = 0.08f; // tone difference between yarns
    float width = 0.8f;  // yarn width against its spacing
    float hairs = 0.5f;  // loose fibres on top
    std::uint32_t seed = 1;
};
FImage MakeCloth(int size, const Cloth& p);

// Paper: a felt of individual fibres under a soft cloudy formation, with a few flecks.
FImage MakePaper(int size, std::uint32_t seed, RGB tint, float fibres, float flecks);

// Thin curved fibres splatted into a wrapping field (n of them, about len pixels long, of the
// given half-width); angle < 0 means any direction, else about that angle give or take spread.
void SplatFibres(std::vector<float>& field, int w, int h, std::uint64_t seed, int n, float len,
                 float halfWidth, float amount, float angle = -1, float spread = 0);

} // namespace kv::artgen
