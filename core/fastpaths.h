#pragma once
// Fast paths: the instruction levels, the one switch that selects among them, and the table of
// accelerated row routines, each registered beside the generic routine whose bits it must give.
#include "core/color32.h"

#include <cstddef>
#include <vector>

// Plain loops the compiler vectorises, built for AVX2 and for the baseline and picked at load time.
#define KV_CLONES __attribute__((target_clones("avx2", "default")))
#define KV_AVX2 __attribute__((target("avx2")))

namespace kv {

enum class SimdLevel { Generic = 0, SSE2 = 1, SSE41 = 2, AVX2 = 3 };

SimdLevel BestSimdLevel();      // the best level this processor supports
SimdLevel ActiveSimdLevel();    // the level in use: the best one unless lowered
void SetSimdLevel(SimdLevel l); // selects l, capped at BestSimdLevel()
const char* SimdLevelName(SimdLevel l);

// A row routine of the table: n pixels of src combined into dst with one integer parameter
// (routines without one ignore it).
using PixelRowRoutine = void (*)(const TColor32* src, TColor32* dst, std::size_t n, int param);

struct FastPath {
    const char* op;       // the operation, e.g. "BlendLine"
    SimdLevel level;      // the instruction level the routine needs
    PixelRowRoutine fn;   // the routine; level Generic is the reference of its operation
    int paramLo, paramHi; // the parameter range the operation accepts
};

// Every registered routine, generic ones included.
const std::vector<FastPath>& FastPaths();

} // namespace kv
