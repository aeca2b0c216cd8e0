#pragma once
// Fast paths: the instruction levels, the one switch that selects among them, and the one table of
// accelerated row routines, each registered beside the generic routine whose bits it must give.
// Callers reach a routine only through the table (FastOp), so lowering the level reaches every
// routine, and a test runs every entry against its operation's generic entry.
#include "core/color32.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A routine compiled for AVX2 (or SSE4.1) inside a file built for the baseline.
#define KV_AVX2 __attribute__((target("avx2")))
#define KV_SSE41 __attribute__((target("sse4.1")))
// A row kernel's body, inlined into both builds of its loop.
#define KV_INLINE [[gnu::always_inline]] inline
// One plain loop built twice from the same body: the baseline build is the generic routine, the
// AVX2 build the same source with wider vectors.
#define KV_PLAIN_LOOP(Name, Body)                                                                            \
    void Name##Generic(const RowArgs& a) {                                                                   \
        Body(a);                                                                                             \
    }                                                                                                        \
    KV_AVX2 void Name##AVX2(const RowArgs& a) {                                                              \
        Body(a);                                                                                             \
    }

namespace kv {

enum class SimdLevel { Generic = 0, SSE2 = 1, SSE41 = 2, AVX2 = 3 };

SimdLevel BestSimdLevel();      // the best level this processor supports
SimdLevel ActiveSimdLevel();    // the level in use: the best one unless lowered
void SetSimdLevel(SimdLevel l); // selects l, capped at BestSimdLevel()
const char* SimdLevelName(SimdLevel l);

// The one calling shape of the row routines: the rows and parameters of one call. Which inputs an
// operation reads, and what its parameters mean, is stated where it is registered.
struct RowArgs {
    const void* in[4] = {nullptr, nullptr, nullptr, nullptr}; // input rows, at their first pixel
    void* out = nullptr;                                      // the output row (read too when in place)
    std::size_t n = 0;                                        // pixels
    int p[6] = {0, 0, 0, 0, 0, 0};                            // the operation's parameters
};
using RowRoutine = void (*)(const RowArgs&);

// What the rows of an operation are, so that a test can make valid ones. Plain rows: bytes per
// pixel of each input (0 = unused) and of the output, and the pixels every input is read beyond
// [0, n) on each side, plus parameter `marginParam`'s value when it is >= 0. The resampling passes
// and the linear pairs take tables instead (core/kernels.h says how).
enum class RowKind { Plain, ResampleHorz, ResampleVert, LinearPairs };
struct RowLayout {
    RowKind kind = RowKind::Plain;
    int inBytes[3] = {0, 0, 0};
    int outBytes = 4;
    int before = 0, after = 0;
    int marginParam = -1;
};

struct ParamRange {
    int lo = 0, hi = 0;
};

struct FastPath {
    const char* op;       // the operation, e.g. "BlendLine"
    SimdLevel level;      // the instruction level the routine needs
    RowRoutine fn;        // the routine; level Generic is the reference of its operation
    RowLayout rows;       // the rows it reads and writes
    ParamRange params[6]; // the parameter values it accepts (unused ones 0..0)
};

// Every registered routine, generic ones included.
const std::vector<FastPath>& FastPaths();

// The routines of one operation: the call goes to the registered entry with the highest level not
// above the active one. Unknown operations and operations without a generic entry throw.
class FastOp {
  public:
    explicit FastOp(const char* op);
    RowRoutine Routine() const { return fLevels[int(ActiveSimdLevel())]; }
    RowRoutine Generic() const { return fLevels[0]; }
    void operator()(const RowArgs& a) const { Routine()(a); }

  private:
    RowRoutine fLevels[4];
};

} // namespace kv
