#pragma once
// Shared material models: the wood grain used by plain textures and by the strip mouldings.
#include "artgen/image.h"

#include <cstdint>

namespace kv::artgen {

// A board seen from above, the grain running along u. Growth rings are bent by slow noise, carry
// fibres and pores along the grain and, cut on the quarter, the shining flecks of the rays.
struct Wood {
    RGB early, late, pore;
    int rings = 9;         // growth rings across one tile
    float warp = 1.2f;     // low-frequency bending of the rings, in rings
    float figure = 0.0f;   // arched "cathedral" figure of a plain-sawn board, in rings
    float contrast = 0.8f; // weight of the latewood colour
    float pores = 0.0f;    // open pores (oak, walnut, mahogany)
    float streaks = 0.15f; // fibres along the grain
    float ribbon = 0.0f;   // ribbon stripe brightness (interlocked grain)
    bool knot = false;
    std::uint32_t seed = 1;
    float rays = 0.0f; // medullary ray flecks (quarter-sawn oak)
};

// Colour of the grain at tile coordinates (u, v); periodic in both, rings run along u.
RGB WoodAt(const Wood& p, float u, float v);

} // namespace kv::artgen
