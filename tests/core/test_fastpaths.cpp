#include "core/fastpaths.h"
#include "core/kernels.h"
#include "core/round.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <sstream>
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

// Random bytes read as 32-bit pixels with every alpha class well represented (0, 255, between),
// runs of one class long enough to cover whole vector steps, and a few black, white and all-zero
// pixels, so that early outs and key colours are met within one row.
std::vector<std::uint8_t> Bytes(std::size_t count, std::mt19937& rng) {
    std::vector<TColor32> px((count + 3) / 4);
    for (std::size_t i = 0; i < px.size(); ++i) {
        TColor32 c = rng();
        switch (rng() % 8) {
        case 0:
        case 1:
            c &= 0x00FFFFFFu;
            break;
        case 2:
        case 3:
            c |= 0xFF000000u;
            break;
        case 4:
            c = (rng() % 3 == 0) ? 0u : (rng() % 2 ? 0xFF000000u : 0xFFFFFFFFu);
            break;
        default:
            break;
        }
        px[i] = c;
    }
    for (std::size_t i = 0; i + 16 <= px.size(); i += 48)
        for (std::size_t k = 0; k < 16; ++k)
            px[i + k] = (i / 48) % 2 ? (px[i + k] | 0xFF000000u) : (px[i + k] & 0x00FFFFFFu);
    std::vector<std::uint8_t> b(count);
    if (count) std::memcpy(b.data(), px.data(), count);
    return b;
}

// An output row with guard bytes on both sides: a routine that writes past its row changes them.
constexpr std::size_t kGuard = 64;

// The parameter sets of one case: every parameter at its low end, at its high end, in the middle,
// and a few random draws.
std::vector<std::vector<int>> ParamSets(const FastPath& f, std::mt19937& rng) {
    auto pick = [&](int which) {
        std::vector<int> p(6);
        for (int k = 0; k < 6; ++k) {
            const long long lo = f.params[k].lo, hi = f.params[k].hi;
            long long v = which == 0   ? lo
                          : which == 1 ? hi
                          : which == 2 ? (lo + hi) / 2
                                       : lo + (long long)(rng() % std::uint64_t(hi - lo + 1));
            p[std::size_t(k)] = int(v);
        }
        return p;
    };
    std::vector<std::vector<int>> sets;
    for (int w = 0; w < 7; ++w)
        sets.push_back(pick(w));
    return sets;
}

// Runs the generic and the fast routine on identical plain rows; an empty string when the output
// bytes (guards included) are the same.
std::string ComparePlain(const FastPath& f, RowRoutine generic, std::size_t n, std::size_t offset,
                         const std::vector<int>& params, std::mt19937& rng) {
    const RowLayout& L = f.rows;
    const std::size_t margin = L.marginParam >= 0 ? std::size_t(params[std::size_t(L.marginParam)]) : 0;
    const std::size_t before = std::size_t(L.before) + margin, after = std::size_t(L.after) + margin;
    std::vector<std::uint8_t> in[3];
    RowArgs a;
    a.n = n;
    for (int k = 0; k < 6; ++k)
        a.p[k] = params[std::size_t(k)];
    for (int k = 0; k < 3; ++k) {
        if (!L.inBytes[k]) continue;
        const std::size_t bpp = std::size_t(L.inBytes[k]);
        in[k] = Bytes(offset + (before + n + after) * bpp, rng);
        a.in[k] = in[k].data() + offset + before * bpp;
    }
    const std::vector<std::uint8_t> out0 = Bytes(2 * kGuard + offset + n * std::size_t(L.outBytes), rng);
    std::vector<std::uint8_t> want = out0, got = out0;
    a.out = want.data() + kGuard + offset;
    generic(a);
    a.out = got.data() + kGuard + offset;
    f.fn(a);
    for (std::size_t i = 0; i < want.size(); ++i)
        if (want[i] != got[i]) {
            std::ostringstream s;
            s << "byte " << long(i) - long(kGuard + offset) << " of the output: " << int(want[i])
              << " expected, " << int(got[i]) << " given";
            return s.str();
        }
    return {};
}

// The horizontal resampling pass on a random table whose taps come in groups of four, as the vector
// passes take them; weights are non-negative like the linear and spline kernels'.
std::string CompareHorz(const FastPath& f, RowRoutine generic, std::size_t n, std::size_t offset,
                        std::mt19937& rng) {
    for (int taps : {4, 8, 12}) {
        const int S = taps + 37;
        DenseTable t;
        t.count = int(n);
        t.taps = taps;
        t.start.resize(n);
        t.len.assign(n, taps);
        t.w.resize(n * std::size_t(taps));
        for (int& s : t.start)
            s = int(rng() % unsigned(S - taps + 1));
        for (int& w : t.w)
            w = int(rng() % 513);
        const std::vector<std::int16_t> wexp = ExpandWeights(t);
        const std::vector<std::uint8_t> row = Bytes(offset + std::size_t(S) * 4, rng);
        std::vector<std::int32_t> want(4 * n + 2 * kGuard, -7), got = want;
        RowArgs a{.in = {row.data() + offset, &t, wexp.data()}, .n = n};
        a.out = want.data() + kGuard;
        generic(a);
        a.out = got.data() + kGuard;
        f.fn(a);
        if (want != got) {
            std::ostringstream s;
            s << "taps " << taps;
            return s.str();
        }
    }
    return {};
}

// The vertical pass over rows of horizontal sums; the sums and weights keep every total below 2^31
// and non-negative, as the passes' own weights do.
std::string CompareVert(const FastPath& f, RowRoutine generic, std::size_t n, std::size_t offset,
                        std::mt19937& rng) {
    for (int len = 1; len <= 6; ++len)
        for (int x0 : {0, 3}) {
            if (std::size_t(x0) > n) continue;
            std::vector<std::vector<std::int32_t>> sums(std::size_t(len),
                                                        std::vector<std::int32_t>(offset / 4 + 4 * n));
            std::vector<const std::int32_t*> rows;
            for (auto& r : sums) {
                for (std::int32_t& v : r)
                    v = std::int32_t(rng() % (255 * 300));
                rows.push_back(r.data() + offset / 4); // offset is in bytes
            }
            std::vector<int> wy(static_cast<std::size_t>(len));
            for (int& w : wy)
                w = int(rng() % 400);
            const std::vector<std::uint8_t> out0 = Bytes(offset + 4 * n + 2 * kGuard, rng);
            std::vector<std::uint8_t> want = out0, got = out0;
            RowArgs a{.in = {rows.data(), wy.data()}, .n = n, .p = {len, x0}};
            a.out = want.data() + kGuard + offset;
            generic(a);
            a.out = got.data() + kGuard + offset;
            f.fn(a);
            if (want != got) {
                std::ostringstream s;
                s << "rows " << len << ", x0 " << x0;
                return s.str();
            }
        }
    return {};
}

// The pairwise combine on random indices into a source row: next = idx + 1 everywhere when p0 says
// so, any index otherwise; weights 0..255 like the linear filter's.
std::string ComparePairs(const FastPath& f, RowRoutine generic, std::size_t n, std::size_t offset,
                         std::mt19937& rng) {
    for (int adjacent : {0, 1}) {
        const std::size_t B = n + 5;
        const std::vector<std::uint8_t> base = Bytes(offset + 4 * B, rng);
        std::vector<int> idx(n), next(n), w(n);
        for (std::size_t k = 0; k < n; ++k) {
            idx[k] = int(rng() % (B - 1));
            next[k] = adjacent ? idx[k] + 1 : int(rng() % B);
            w[k] = int(rng() % 256);
        }
        const std::vector<std::uint8_t> out0 = Bytes(offset + 4 * n + 2 * kGuard, rng);
        std::vector<std::uint8_t> want = out0, got = out0;
        RowArgs a{.in = {base.data() + offset, idx.data(), next.data(), w.data()}, .n = n, .p = {adjacent}};
        a.out = want.data() + kGuard + offset;
        generic(a);
        a.out = got.data() + kGuard + offset;
        f.fn(a);
        if (want != got) {
            std::ostringstream s;
            s << "adjacent " << adjacent;
            return s.str();
        }
    }
    return {};
}

class FastPathTable : public ::testing::TestWithParam<FastPath> {};

} // namespace

TEST(FastPathTable, EveryOperationHasAGenericRoutine) {
    ASSERT_FALSE(FastPaths().empty());
    for (const FastPath& f : FastPaths())
        EXPECT_NE(GenericOf(f.op), nullptr) << f.op;
    EXPECT_THROW(FastOp("NoSuchRow"), std::logic_error);
}

TEST(FastPathTable, TheActiveLevelIsCappedAndPicksTheEntry) {
    SetSimdLevel(SimdLevel::AVX2);
    EXPECT_EQ(ActiveSimdLevel(), BestSimdLevel());
    const FastOp op("PosterizeBytes"); // generic and SSE2 entries only
    SetSimdLevel(SimdLevel::Generic);
    EXPECT_EQ(ActiveSimdLevel(), SimdLevel::Generic);
    EXPECT_EQ(op.Routine(), op.Generic());
    if (BestSimdLevel() >= SimdLevel::SSE2) {
        SetSimdLevel(BestSimdLevel()); // above SSE2 the SSE2 entry is still the one
        EXPECT_NE(op.Routine(), op.Generic());
    }
    SetSimdLevel(BestSimdLevel());
}

// Each fast path gives its generic routine's bytes on seeded random rows of awkward lengths and
// offsets, at the ends and in the middle of its parameter ranges, and writes nothing beyond its row.
TEST_P(FastPathTable, GivesTheGenericRoutinesBits) {
    const FastPath& f = GetParam();
    if (f.level > BestSimdLevel()) GTEST_SKIP() << "this processor lacks " << SimdLevelName(f.level);
    const FastPath* generic = GenericOf(f.op);
    ASSERT_NE(generic, nullptr);
    std::mt19937 rng(20240613u);
    for (std::size_t n : {0u, 1u, 3u, 4u, 7u, 8u, 15u, 16u, 17u, 31u, 33u, 47u, 48u, 49u, 1000u})
        // Shifted by one 32-bit element: off every vector boundary, yet each pixel (and each 32-bit
        // value the generic routines load) naturally aligned.
        for (std::size_t offset : {0u, 4u}) {
            std::string fault;
            switch (f.rows.kind) {
            case RowKind::Plain:
                for (const std::vector<int>& params : ParamSets(f, rng)) {
                    fault = ComparePlain(f, generic->fn, n, offset, params, rng);
                    if (!fault.empty()) {
                        std::ostringstream s;
                        s << fault << ", parameters";
                        for (int p : params)
                            s << " " << p;
                        fault = s.str();
                        break;
                    }
                }
                break;
            case RowKind::ResampleHorz:
                fault = CompareHorz(f, generic->fn, n, offset, rng);
                break;
            case RowKind::ResampleVert:
                fault = CompareVert(f, generic->fn, n, offset, rng);
                break;
            case RowKind::LinearPairs:
                fault = ComparePairs(f, generic->fn, n, offset, rng);
                break;
            }
            ASSERT_TRUE(fault.empty()) << "n " << n << ", offset " << offset << ": " << fault;
        }
}

INSTANTIATE_TEST_SUITE_P(Registered, FastPathTable, ::testing::ValuesIn(Accelerated()), EntryName);

// The grey rows over the whole colour cube: every entry of GreyRow (32-bit pixels) and GreyBytes
// (3-byte pixels) gives Round((30 R + 59 G + 11 B) / 100), halves to even, for every colour; the
// random rows above meet an exact half only now and then.
TEST(GreyRows, EveryColourOfTheCube) {
    std::vector<TColor32> want(1u << 24);
    for (TColor32 c = 0; c < (1u << 24); ++c) {
        const long long t = 30LL * ((c >> 16) & 255) + 59LL * ((c >> 8) & 255) + 11LL * (c & 255);
        const TColor32 g = TColor32(RoundRatio(t, 100));
        want[c] = g * 0x010101u;
    }
    for (const FastPath& f : FastPaths()) {
        if (f.level > BestSimdLevel()) continue;
        const std::string op = f.op;
        if (op == "GreyRow") {
            std::vector<TColor32> px(want.size());
            for (TColor32 c = 0; c < px.size(); ++c)
                px[c] = c | ((c * 37u) << 24); // all sorts of alpha, kept
            f.fn({.out = px.data(), .n = px.size(), .p = {1}});
            for (TColor32 c = 0; c < px.size(); ++c)
                ASSERT_EQ(px[c], want[c] | ((c * 37u) << 24))
                    << f.op << " " << SimdLevelName(f.level) << " " << std::hex << c;
        } else if (op == "GreyBytes") {
            std::vector<std::uint8_t> px(3 * want.size());
            for (TColor32 c = 0; c < want.size(); ++c) {
                px[3 * c] = std::uint8_t(c);
                px[3 * c + 1] = std::uint8_t(c >> 8);
                px[3 * c + 2] = std::uint8_t(c >> 16);
            }
            f.fn({.out = px.data(), .n = want.size()});
            for (TColor32 c = 0; c < want.size(); ++c)
                ASSERT_EQ(px[3 * c], std::uint8_t(want[c]))
                    << f.op << " " << SimdLevelName(f.level) << " " << std::hex << c;
        }
    }
}

// The tint rows for every channel value against every channel sum: each entry of TintRow (32-bit
// pixels, with the brightening) and TintBytes (3-byte pixels) gives its generic routine's bits,
// where the random rows above meet only a few of the 256 x 766 roundings.
TEST(TintRows, EveryChannelValueAgainstEverySum) {
    std::vector<TColor32> sums;
    for (int s = 0; s <= 765; ++s) {
        const int r = std::min(s, 255), g = std::min(s - r, 255), b = s - r - g;
        sums.push_back(Color32(r, g, b, (s * 37) & 255));
        sums.push_back(Color32(b, r, g, (s * 11) & 255)); // the same sum with the channels moved
    }
    for (const FastPath& f : FastPaths()) {
        const std::string op = f.op;
        if (f.level == SimdLevel::Generic || f.level > BestSimdLevel()) continue;
        if (op != "TintRow" && op != "TintBytes") continue;
        const FastPath& generic = *GenericOf(f.op);
        for (int c = 0; c < 256; ++c) {
            const int p[3] = {c, 255 - c, (c * 101) & 255};
            if (op == "TintRow") {
                for (const int brighten : {-255, -170, -1, 0, 70, 150, 255})
                    for (const int keep : {0, 1}) {
                        std::vector<TColor32> want = sums, got = sums;
                        const int params[6] = {p[0], p[1], p[2], brighten, keep, 0};
                        RowArgs a{.n = sums.size()};
                        std::copy(params, params + 6, a.p);
                        a.out = want.data();
                        generic.fn(a);
                        a.out = got.data();
                        f.fn(a);
                        ASSERT_EQ(got, want) << SimdLevelName(f.level) << " colour " << c << " brighten "
                                             << brighten << " keep " << keep;
                    }
            } else {
                std::vector<std::uint8_t> want(3 * sums.size());
                for (std::size_t i = 0; i < sums.size(); ++i)
                    for (int k = 0; k < 3; ++k)
                        want[3 * i + std::size_t(k)] = std::uint8_t(sums[i] >> (8 * k));
                std::vector<std::uint8_t> got = want;
                RowArgs a{.n = sums.size(), .p = {p[0], p[1], p[2]}};
                a.out = want.data();
                generic.fn(a);
                a.out = got.data();
                f.fn(a);
                ASSERT_EQ(got, want) << SimdLevelName(f.level) << " colour " << c;
            }
        }
    }
}
