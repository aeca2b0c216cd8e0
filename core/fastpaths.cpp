#include "core/fastpaths.h"

#include "core/blend.h"

#include <algorithm>
#include <atomic>

namespace kv {

namespace {

SimdLevel DetectBest() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return SimdLevel::AVX2;
    if (__builtin_cpu_supports("sse4.1")) return SimdLevel::SSE41;
    if (__builtin_cpu_supports("sse2")) return SimdLevel::SSE2;
#endif
    return SimdLevel::Generic;
}

std::atomic<int> gLevel{-1};

} // namespace

SimdLevel BestSimdLevel() {
    static const SimdLevel best = DetectBest();
    return best;
}

SimdLevel ActiveSimdLevel() {
    const int l = gLevel.load(std::memory_order_relaxed);
    return l < 0 ? BestSimdLevel() : SimdLevel(l);
}

void SetSimdLevel(SimdLevel l) {
    gLevel.store(std::clamp(int(l), 0, int(BestSimdLevel())), std::memory_order_relaxed);
}

const char* SimdLevelName(SimdLevel l) {
    switch (l) {
    case SimdLevel::Generic:
        return "Generic";
    case SimdLevel::SSE2:
        return "SSE2";
    case SimdLevel::SSE41:
        return "SSE41";
    case SimdLevel::AVX2:
        return "AVX2";
    }
    return "?";
}

const std::vector<FastPath>& FastPaths() {
    static const std::vector<FastPath> table = [] {
        std::vector<FastPath> t;
        blend_detail::RegisterFastPaths(t);
        return t;
    }();
    return table;
}

} // namespace kv
