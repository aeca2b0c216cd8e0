#include "core/fastpaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace kv;

namespace kv {
void PrintTo(const FastPath& f, std::ostream* os) {
    *os << f.op << " at " << SimdLevelName(f.level);
}
} // namespace kv

namespace {

std::string EntryName(const ::testing::TestParamInfo<FastPath>& info) {
    return std::string(info.param.op) + "_" + SimdLevelName(info.param.level);
}

std::vector<FastPath> Accelerated() {
    std::vector<FastPath> out;
    for (const FastPath& f : FastPaths())
        if (f.level != SimdLevel::Generic) out.push_back(f);
    return out;
}

const FastPath* GenericOf(const char* op) {
    for (const FastPath& f : FastPaths())
        if (f.level == SimdLevel::Generic && std::string(f.op) == op) return &f;
    return nullptr;
}

// Random pixels with every alpha class well represented: 0, 255 and in between, so the early
// outs of the fast paths are taken and skipped within one row.
std::vector<TColor32> Row(std::size_t n, std::mt19937& rng) {
    std::vector<TColor32> r(n);
    for (TColor32& c : r) {
        c = rng();
        switch (rng() % 4) {
        case 0:
            c &= 0x00FFFFFFu;
            break;
        case 1:
            c |= 0xFF000000u;
            break;
        default:
            break;
        }
    }
    // Runs of one alpha class, long enough to cover whole vector steps.
    for (std::size_t i = 0; i + 16 <= n; i += 48)
        for (std::size_t k = 0; k < 16; ++k)
            r[i + k] = (i / 48) % 2 ? (r[i + k] | 0xFF000000u) : (r[i + k] & 0x00FFFFFFu);
    return r;
}

class FastPathTable : public ::testing::TestWithParam<FastPath> {};

} // namespace

TEST(FastPathTable, EveryOperationHasAGenericRoutine) {
    ASSERT_FALSE(FastPaths().empty());
    for (const FastPath& f : FastPaths())
        EXPECT_NE(GenericOf(f.op), nullptr) << f.op;
}

TEST(FastPathTable, TheActiveLevelIsCappedAtTheProcessorsBest) {
    SetSimdLevel(SimdLevel::AVX2);
    EXPECT_EQ(ActiveSimdLevel(), BestSimdLevel());
    SetSimdLevel(SimdLevel::Generic);
    EXPECT_EQ(ActiveSimdLevel(), SimdLevel::Generic);
    SetSimdLevel(BestSimdLevel());
}

// Each fast path gives the generic routine's bytes on seeded random rows of awkward lengths and
// offsets, at the ends and in the middle of its parameter range.
TEST_P(FastPathTable, GivesTheGenericRoutinesBits) {
    const FastPath& f = GetParam();
    if (f.level > BestSimdLevel()) GTEST_SKIP() << "this processor lacks " << SimdLevelName(f.level);
    const FastPath* generic = GenericOf(f.op);
    ASSERT_NE(generic, nullptr);
    std::mt19937 rng(20240613u);
    std::vector<int> params = {f.paramLo, f.paramHi, (f.paramLo + f.paramHi) / 2};
    for (int k = 0; k < 4; ++k)
        params.push_back(f.paramLo + int(rng() % unsigned(f.paramHi - f.paramLo + 1)));
    for (std::size_t n : {0u, 1u, 3u, 4u, 7u, 8u, 15u, 16u, 17u, 31u, 33u, 1000u})
        for (std::size_t offset : {0u, 1u})
            for (int param : params) {
                const std::vector<TColor32> src = Row(n + offset, rng), dst = Row(n + offset, rng);
                std::vector<TColor32> want = dst, got = dst;
                generic->fn(src.data() + offset, want.data() + offset, n, param);
                f.fn(src.data() + offset, got.data() + offset, n, param);
                for (std::size_t i = 0; i < want.size(); ++i)
                    ASSERT_EQ(want[i], got[i])
                        << "n " << n << ", offset " << offset << ", param " << param << ", pixel " << i
                        << ", src " << std::hex << src[i] << ", dst " << dst[i];
            }
}

INSTANTIATE_TEST_SUITE_P(Registered, FastPathTable, ::testing::ValuesIn(Accelerated()), EntryName);
