// Stretch transfer: one rectangle of a bitmap drawn scaled into a rectangle of another, by the
// source's StretchFilter, DrawMode and MasterAlpha.
//
// sfLinear2 and sfSpline resample separably: integer arithmetic is associative, so a horizontal pass
// that keeps 32-bit per-channel sums (sum of wx * channel) followed by a vertical pass (sum of
// wy * that, >> 16, limited to 255) gives exactly the two-dimensional sum of wx * wy * channel.
// Horizontal results are kept per source row in a small ring so each source row is filtered once
// per band of destination rows while the working set stays in cache.
#include "core/bitmap32.h"
#include "core/blend.h"
#include "core/error.h"
#include "core/kernels.h"
#include "core/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kv {

namespace {

// A stretch does several times the work of a copy per pixel, so bands start at a quarter of the size.
constexpr std::size_t kParallelPixelsStretch = kParallelPixels / 4;

// ---- Mapping tables of sfLinear2 / sfSpline ---------------------------------------------------

float KernelLinear(float t) {
    t = std::fabs(t);
    return t < 1.0f ? 1.0f - t : 0.0f;
}

float KernelSpline(float t) {
    t = std::fabs(t);
    if (t < 1.0f) return 0.5f * t * t * t - t * t + 2.0f / 3.0f;
    if (t < 2.0f) {
        const float d = 2.0f - t;
        return d * d * d / 6.0f;
    }
    return 0.0f;
}

// Single-precision round half to even (the default rounding mode of the processor).
int RoundF(float v) {
    return int(std::nearbyint(v));
}

// Scratch memory aligned to 64 bytes.
template <class T> struct AlignedBuf {
    T* p = nullptr;
    explicit AlignedBuf(std::size_t n) {
        const std::size_t bytes = ((std::max<std::size_t>(n, 1) * sizeof(T)) + 63) & ~std::size_t(63);
        p = static_cast<T*>(std::aligned_alloc(64, bytes));
        if (!p) throw Error("Can't allocate the DIB handle");
    }
    ~AlignedBuf() { std::free(p); }
    AlignedBuf(const AlignedBuf&) = delete;
    AlignedBuf& operator=(const AlignedBuf&) = delete;
};

struct MapPair {
    int index;  // source position, limited to 0 .. S - 1
    int weight; // integer weight
};

// The mapping table of one axis for the destination indices first .. first + count - 1 of an
// n-entry table (an entry depends only on its own index, so the visible part is built alone).
void BuildMapping(std::vector<std::vector<MapPair>>& lists, long long n, long long first, int count, int lo,
                  int hi, int S, TStretchFilter filter) {
    lists.assign(std::size_t(std::max(count, 0)), {});
    if (count <= 0) return;
    if (S == 1) {
        for (auto& l : lists)
            l.push_back({0, 255});
        return;
    }
    if (hi <= lo) return; // nothing to read from (callers draw nothing for an empty source span)
    if (n <= 1) {
        // One destination pixel: the middle source index of the span (the lower one of the two
        // middles when the span has an even length), at full weight.
        for (auto& l : lists)
            l.push_back({lo + (hi - lo - 1) / 2, 255});
        return;
    }
    const bool spline = filter == sfSpline;
    const float R = spline ? 1.5f : 1.001f;
    auto K = [spline](float t) { return spline ? KernelSpline(t) : KernelLinear(t); };
    const float s = (hi - lo == 1) ? 1.0f : float(n - 1) / float(hi - lo - 1);
    // A one-index span maps every destination index onto that index.
    const float u = (hi - lo == 1) ? 0.0f : 1.0f / s;
    auto clampJ = [S](long long j) { return int(std::clamp<long long>(j, 0, S - 1)); };
    for (int k = 0; k < count; ++k) {
        auto& list = lists[std::size_t(k)];
        const float c = float(lo) + float(first + k) * u;
        if (s < 1.0f) {
            const float ru = R * u;
            const long long j0 = (long long)std::floor(c - ru), j1 = (long long)std::ceil(c + ru);
            float sum = 0.0f;
            for (long long j = j0; j <= j1; ++j) {
                const int w = RoundF(K((c - float(j)) * s) * 255.0f * s);
                if (w != 0) {
                    list.push_back({clampJ(j), w});
                    sum += float(w) / 255.0f;
                }
            }
            if (list.empty()) {
                // So strong a shrink that every weight rounds to 0: take the nearest source index.
                list.push_back({clampJ((long long)std::nearbyint(c)), 255});
            } else if (sum != 1.0f) {
                const float inv = 1.0f / sum;
                for (auto& p : list)
                    p.weight = RoundF(float(p.weight) * inv);
            }
        } else {
            const float hw = 1.0f / R;
            const long long j0 = (long long)std::floor(c - hw), j1 = (long long)std::ceil(c + hw);
            for (long long j = j0; j <= j1; ++j) {
                const int w = RoundF(K(c - float(j)) * 256.0f);
                if (w != 0) list.push_back({clampJ(j), w});
            }
        }
    }
}

// padTo: round the tap count up to a multiple of it when the source is wide enough.
DenseTable MakeDense(const std::vector<std::vector<MapPair>>& lists, int S, int padTo) {
    DenseTable t;
    t.count = int(lists.size());
    int maxSpan = 0;
    std::vector<int> lo(lists.size()), hi(lists.size());
    for (std::size_t k = 0; k < lists.size(); ++k) {
        int a = S, b = -1;
        for (const auto& p : lists[k])
            if (p.weight != 0) a = std::min(a, p.index), b = std::max(b, p.index);
        if (b < a) a = b = -1;
        lo[k] = a, hi[k] = b;
        maxSpan = std::max(maxSpan, b - a + 1);
    }
    int taps = std::max(maxSpan, 1);
    if (padTo > 1) {
        const int padded = (taps + padTo - 1) / padTo * padTo;
        if (padded <= S) taps = padded;
    }
    t.taps = taps;
    t.start.assign(lists.size(), 0);
    t.len.assign(lists.size(), 0);
    t.w.assign(lists.size() * std::size_t(taps), 0);
    for (std::size_t k = 0; k < lists.size(); ++k) {
        if (lo[k] < 0) continue; // empty list: all weights 0
        const int st = std::max(0, std::min(lo[k], S - taps));
        t.start[k] = st;
        t.len[k] = hi[k] - st + 1;
        int* wk = &t.w[k * std::size_t(taps)];
        for (const auto& p : lists[k])
            wk[p.index - st] += p.weight;
    }
    return t;
}

// ---- Shared pieces of the transfer ----------------------------------------------------------------

// The visible part of a destination span [d0, d0 + dn) within [0, limit).
struct VisibleSpan {
    long long n = 0;     // whole destination span length
    long long first = 0; // destination indices clipped away at the start
    int begin = 0;       // first visible destination coordinate
    int count = 0;       // visible length
};

VisibleSpan Visible(long long d0, long long d1, int limit) {
    VisibleSpan v;
    v.n = d1 - d0;
    const long long b = std::max<long long>(d0, 0), e = std::min<long long>(d1, limit);
    if (e > b) {
        v.first = b - d0;
        v.begin = int(b);
        v.count = int(e - b);
    }
    return v;
}

// Stores a finished destination row: copied (dmOpaque), blended (dmBlend, master 255 when the
// filter blends without the master alpha), or blended with master alpha.
enum class RowOp { Store, Blend, BlendEx };

inline void PutRow(const TColor32* src, TColor32* dst, std::size_t n, RowOp op, int master) {
    switch (op) {
    case RowOp::Store:
        std::memcpy(dst, src, n * sizeof(TColor32));
        break;
    case RowOp::Blend:
        BlendLine(src, dst, n);
        break;
    case RowOp::BlendEx:
        BlendLineEx(src, dst, n, master);
        break;
    }
}

// ---- sfNearest ------------------------------------------------------------------------------------

// Source offsets (from the span start) for the visible destination indices.
std::vector<int> NearestIndices(const VisibleSpan& v, long long sw, bool opaque) {
    const long long step = (sw * 65536) / v.n;
    const long long c = v.first;
    long long pos;
    if (opaque)
        pos = v.n == 1 ? 0 : MulDiv(c * (sw - 1), 65535, v.n - 1);
    else
        pos = MulDiv(c * sw, 65535, v.n);
    std::vector<int> idx(std::size_t(v.count));
    for (int k = 0; k < v.count; ++k, pos += step)
        idx[std::size_t(k)] = int(std::min<long long>(pos >> 16, sw - 1));
    return idx;
}

void StretchNearest(TBitmap32& dst, const TBitmap32& src, const TRect& sr, const VisibleSpan& vx,
                    const VisibleSpan& vy) {
    const bool opaque = src.DrawMode() == dmOpaque;
    const int master = src.MasterAlpha();
    const RowOp op = opaque ? RowOp::Store : (master == 255 ? RowOp::Blend : RowOp::BlendEx);
    const std::vector<int> xi = NearestIndices(vx, sr.Width(), opaque);
    const std::vector<int> yi = NearestIndices(vy, sr.Height(), opaque);
    const std::size_t nx = std::size_t(vx.count);
    dst.Bits(); // a shared block is copied here, before the bands
    ParallelRows(
        vy.count, nx,
        [&](int b, int e) {
            std::vector<TColor32> tmp(opaque ? 0 : nx);
            for (int r = b; r < e; ++r) {
                const TColor32* s = src.ScanLine(sr.Top + yi[std::size_t(r)]) + sr.Left;
                TColor32* d = dst.ScanLine(vy.begin + r) + vx.begin;
                TColor32* o = opaque ? d : tmp.data();
                for (std::size_t k = 0; k < nx; ++k)
                    o[k] = s[xi[k]];
                if (!opaque) PutRow(o, d, nx, op, master);
            }
        },
        kParallelPixelsStretch);
}

// ---- sfLinear ---------------------------------------------------------------------------------------

// out[i] = Combine(f[i], b[i], w) over n pixels, as bytes so the compiler vectorises it.
void CombineRows(const TColor32* f, const TColor32* b, TColor32* out, std::size_t n, int w) {
    const auto* fb = reinterpret_cast<const std::uint8_t*>(f);
    const auto* bb = reinterpret_cast<const std::uint8_t*>(b);
    auto* ob = reinterpret_cast<std::uint8_t*>(out);
    const std::uint16_t wf = std::uint16_t(w), wb = std::uint16_t(256 - w);
    for (std::size_t i = 0; i < 4 * n; ++i)
        ob[i] = std::uint8_t(std::uint16_t(fb[i] * wf + bb[i] * wb + 128) >> 8);
}

struct LinearAxis {
    std::vector<int> idx, next, w; // source offsets from the span start, and the weight of idx
    bool adjacent = true;          // next = idx + 1 everywhere
};

LinearAxis LinearTable(const VisibleSpan& v, long long sw) {
    LinearAxis a;
    const long long step = ((sw - 1) * 65536) / v.n;
    long long pos = MulDiv(v.first * (sw - 1), 65535, v.n);
    a.idx.resize(std::size_t(v.count));
    a.next.resize(std::size_t(v.count));
    a.w.resize(std::size_t(v.count));
    for (int k = 0; k < v.count; ++k, pos += step) {
        const int i = int(std::min<long long>(pos >> 16, sw - 1));
        a.idx[std::size_t(k)] = i;
        // On the span's last index the next one is the index itself (nothing is read past it).
        a.next[std::size_t(k)] = i + 1 < sw ? i + 1 : i;
        a.w[std::size_t(k)] = 255 - int((pos >> 8) & 255);
        a.adjacent = a.adjacent && a.next[std::size_t(k)] == i + 1;
    }
    return a;
}

void StretchLinear(TBitmap32& dst, const TBitmap32& src, const TRect& sr, const VisibleSpan& vx,
                   const VisibleSpan& vy) {
    const bool opaque = src.DrawMode() == dmOpaque;
    const int master = src.MasterAlpha();
    const bool verticalFirst = opaque || master == 255;
    const RowOp op = opaque ? RowOp::Store : (master == 255 ? RowOp::Blend : RowOp::BlendEx);
    const LinearAxis ax = LinearTable(vx, sr.Width()), ay = LinearTable(vy, sr.Height());
    static const FastOp pairs("CombinePairs");
    const std::size_t nx = std::size_t(vx.count);
    // Source columns the visible destination reads.
    const int c0 = ax.idx.front(), c1 = ax.next.back();
    const std::size_t ncols = std::size_t(c1 - c0 + 1);
    dst.Bits(); // a shared block is copied here, before the bands
    ParallelRows(
        vy.count, nx,
        [&](int b, int e) {
            std::vector<TColor32> out(nx);
            if (verticalFirst) {
                // Combine(Combine(P(x,y), P(x,next), wy), Combine(P(x+1,y), P(x+1,next), wy), wx).
                std::vector<TColor32> v(ncols);
                std::vector<int> vi(nx), vn(nx); // column offsets into v
                for (std::size_t k = 0; k < nx; ++k)
                    vi[k] = ax.idx[k] - c0, vn[k] = ax.next[k] - c0;
                for (int r = b; r < e; ++r) {
                    const TColor32* s0 = src.ScanLine(sr.Top + ay.idx[std::size_t(r)]) + sr.Left + c0;
                    const TColor32* s1 = src.ScanLine(sr.Top + ay.next[std::size_t(r)]) + sr.Left + c0;
                    CombineRows(s0, s1, v.data(), ncols, ay.w[std::size_t(r)]);
                    pairs({.in = {v.data(), vi.data(), vn.data(), ax.w.data()},
                           .out = out.data(),
                           .n = nx,
                           .p = {ax.adjacent}});
                    TColor32* d = dst.ScanLine(vy.begin + r) + vx.begin;
                    PutRow(out.data(), d, nx, op, master);
                }
            } else {
                // Combine(Combine(P(x,y), P(x+1,y), wx), Combine(P(x,next), P(x+1,next), wx), wy);
                // the horizontal results of the last two source rows are kept.
                std::vector<TColor32> h[2] = {std::vector<TColor32>(nx), std::vector<TColor32>(nx)};
                int tag[2] = {-1, -1};
                auto horz = [&](int sy) -> const TColor32* {
                    for (int i = 0; i < 2; ++i)
                        if (tag[i] == sy) return h[i].data();
                    const int slot = sy & 1;
                    const TColor32* s = src.ScanLine(sr.Top + sy) + sr.Left;
                    TColor32* o = h[slot].data();
                    pairs({.in = {s, ax.idx.data(), ax.next.data(), ax.w.data()},
                           .out = o,
                           .n = nx,
                           .p = {ax.adjacent}});
                    tag[slot] = sy;
                    return o;
                };
                for (int r = b; r < e; ++r) {
                    const int y0 = ay.idx[std::size_t(r)], y1 = ay.next[std::size_t(r)];
                    const TColor32* h0 = horz(y0);
                    const TColor32* h1 = horz(y1);
                    CombineRows(h0, h1, out.data(), nx, ay.w[std::size_t(r)]);
                    TColor32* d = dst.ScanLine(vy.begin + r) + vx.begin;
                    PutRow(out.data(), d, nx, op, master);
                }
            }
        },
        kParallelPixelsStretch);
}

// ---- sfLinear2 / sfSpline -------------------------------------------------------------------------

void StretchResample(TBitmap32& dst, const TBitmap32& src, const TRect& sr, const VisibleSpan& vx,
                     const VisibleSpan& vy) {
    const TStretchFilter filter = src.StretchFilter();
    const bool opaque = src.DrawMode() == dmOpaque;
    const int master = src.MasterAlpha();
    std::vector<std::vector<MapPair>> lists;
    BuildMapping(lists, vx.n, vx.first, vx.count, sr.Left, sr.Right, src.Width(), filter);
    const DenseTable tx = MakeDense(lists, src.Width(), 4);
    BuildMapping(lists, vy.n, vy.first, vy.count, sr.Top, sr.Bottom, src.Height(), filter);
    const DenseTable ty = MakeDense(lists, src.Height(), 1);
    lists.clear();
    lists.shrink_to_fit();

    // The vector horizontal passes take the taps in groups of four.
    static const FastOp horzOp("ResampleHorz"), vertOp("ResampleVert");
    const RowRoutine horz = tx.taps % 4 == 0 ? horzOp.Routine() : horzOp.Generic();
    const RowRoutine vert = vertOp.Routine();
    std::vector<std::int16_t> wexp;
    if (tx.taps % 4 == 0) wexp = ExpandWeights(tx);

    // Vertical lists without the zero weights at their ends, so no horizontal row is made for
    // nothing: rows [rowFirst, rowFirst + rowLen) with weights from rowW.
    const int ny = vy.count, nx = vx.count;
    std::vector<int> rowFirst(static_cast<std::size_t>(ny)), rowLen(rowFirst), rowOff(rowFirst);
    int ring = 1;
    for (int r = 0; r < ny; ++r) {
        const int* w = &ty.w[std::size_t(r) * std::size_t(ty.taps)];
        int a = 0, b = ty.len[std::size_t(r)];
        while (a < b && w[a] == 0)
            ++a;
        while (b > a && w[b - 1] == 0)
            --b;
        rowFirst[std::size_t(r)] = ty.start[std::size_t(r)] + a;
        rowOff[std::size_t(r)] = a;
        rowLen[std::size_t(r)] = b - a;
        ring = std::max(ring, b - a);
    }
    const std::size_t rowInts = std::size_t(nx) * 4;
    const RowOp op = opaque ? RowOp::Store : RowOp::BlendEx;

    dst.Bits(); // a shared block is copied here, before the bands
    ParallelRows(
        ny, std::size_t(nx) * std::size_t(std::max(tx.taps, 1)),
        [&](int b, int e) {
            AlignedBuf<std::int32_t> h(rowInts * std::size_t(ring));
            std::vector<int> tag(std::size_t(ring), -1);
            std::vector<const std::int32_t*> rows(static_cast<std::size_t>(ring));
            AlignedBuf<TColor32> out(static_cast<std::size_t>(nx));
            for (int r = b; r < e; ++r) {
                const int first = rowFirst[std::size_t(r)], len = rowLen[std::size_t(r)];
                for (int k = 0; k < len; ++k) {
                    const int sy = first + k;
                    const std::size_t slot = std::size_t(sy % ring);
                    std::int32_t* hr = h.p + slot * rowInts;
                    if (tag[slot] != sy) {
                        horz({.in = {src.ScanLine(sy), &tx, wexp.data()},
                              .out = hr,
                              .n = std::size_t(tx.count)});
                        tag[slot] = sy;
                    }
                    rows[std::size_t(k)] = hr;
                }
                const int* wy =
                    &ty.w[std::size_t(r) * std::size_t(ty.taps) + std::size_t(rowOff[std::size_t(r)])];
                TColor32* d = dst.ScanLine(vy.begin + r) + vx.begin;
                if (len == 0) {
                    std::fill(out.p, out.p + nx, TColor32(0));
                } else {
                    vert({.in = {rows.data(), wy},
                          .out = op == RowOp::Store ? d : out.p,
                          .n = std::size_t(nx),
                          .p = {len, 0}});
                    if (op == RowOp::Store) continue;
                }
                PutRow(out.p, d, std::size_t(nx), op, master);
            }
        },
        kParallelPixelsStretch);
}

} // namespace

namespace stretch_detail {
// Caps the instruction-set level of the resampling kernels (0 generic, 1 SSE4.1, 2 AVX2) and returns
// the level now in use; the tests compare every level with a plain reference.
int SetStretchLevel(int cap) {
    SetSimdLevel(cap >= 2 ? SimdLevel::AVX2 : (cap == 1 ? SimdLevel::SSE41 : SimdLevel::Generic));
    const SimdLevel l = ActiveSimdLevel();
    return l >= SimdLevel::AVX2 ? 2 : (l >= SimdLevel::SSE41 ? 1 : 0);
}
} // namespace stretch_detail

void StretchTransfer(TBitmap32& dst, const TRect& dstRect, const TBitmap32& src, const TRect& srcRect) {
    if (src.Empty() || dst.Empty()) return;
    if (srcRect.Left < 0 || srcRect.Top < 0 || srcRect.Right > src.Width() || srcRect.Bottom > src.Height() ||
        srcRect.Right < srcRect.Left || srcRect.Bottom < srcRect.Top)
        throw Error("Source rectangle is invalid");
    if (srcRect.Right == srcRect.Left || srcRect.Bottom == srcRect.Top) return; // nothing to draw from
    if (src.DrawMode() == dmBlend && src.MasterAlpha() == 0) return;
    const long long sw = srcRect.Width(), sh = srcRect.Height();
    const long long dw = (long long)dstRect.Right - dstRect.Left,
                    dh = (long long)dstRect.Bottom - dstRect.Top;
    if (dw <= 0 || dh <= 0) return;
    if (dw == sw && dh == sh) {
        BlockTransfer(dst, dstRect.Left, dstRect.Top, src, srcRect);
        return;
    }
    const VisibleSpan vx = Visible(dstRect.Left, dstRect.Right, dst.Width());
    const VisibleSpan vy = Visible(dstRect.Top, dstRect.Bottom, dst.Height());
    if (vx.count == 0 || vy.count == 0) return;

    // Drawing a bitmap onto itself reads the source as it was before the transfer.
    const TBitmap32* from = &src;
    TBitmap32 copy;
    if (&src == &dst) {
        copy.Assign(src);
        from = &copy;
    }
    switch (src.StretchFilter()) {
    case sfNearest:
        StretchNearest(dst, *from, srcRect, vx, vy);
        break;
    case sfLinear:
        StretchLinear(dst, *from, srcRect, vx, vy);
        break;
    case sfLinear2:
    case sfSpline:
        StretchResample(dst, *from, srcRect, vx, vy);
        break;
    }
    dst.Changed();
}

void TBitmap32::DrawTo(TBitmap32& dst, const TRect& dstRect) const {
    StretchTransfer(dst, dstRect, *this, BoundsRect());
}

void TBitmap32::DrawTo(TBitmap32& dst, const TRect& dstRect, const TRect& srcRect) const {
    StretchTransfer(dst, dstRect, *this, srcRect);
}

} // namespace kv
