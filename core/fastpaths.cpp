/*
 * Detects once the best instruction level the processor supports, keeps a process-wide override of
 * the level in use, and builds the table of row routines once from the kernel registration
 * functions. A FastOp resolves its operation at construction into one routine per level slot. Each
 * call then indexes that array by the active level, so SetSimdLevel redirects every FastOp without
 * rebuilding it.
 */
#include "core/fastpaths.h"

#include "core/kernels.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>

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

// -1 means no override, and ActiveSimdLevel then reports the best level.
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
    // A request above the processor's support is stored as the best level; for example, AVX2 on an
    // SSE4.1-only processor stores 2.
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
        kernels::RegisterBlendRows(t);
        kernels::RegisterPixelRows(t);
        kernels::RegisterByteRows(t);
        kernels::RegisterResampleRows(t);
        return t;
    }();
    return table;
}

FastOp::FastOp(const char* op) {
    const FastPath* best[4] = {nullptr, nullptr, nullptr, nullptr};
    for (const FastPath& f : FastPaths()) {
        // Entries of other operations, and entries of levels this processor lacks, are skipped, so
        // no slot can reach an unsupported routine.
        if (std::strcmp(f.op, op) != 0 || f.level > BestSimdLevel()) continue;
        // The entry of each level is the highest one at or below it.
        for (int l = int(f.level); l < 4; ++l)
            if (!best[l] || best[l]->level < f.level) best[l] = &f;
    }
    // Only a Generic entry can reach slot 0, and it also reaches every higher slot. Without one,
    // slots would stay null.
    if (!best[0] || best[0]->level != SimdLevel::Generic)
        throw std::logic_error(std::string("No generic row routine for ") + op);
    for (int l = 0; l < 4; ++l)
        fLevels[l] = best[l]->fn;
}

} // namespace kv
