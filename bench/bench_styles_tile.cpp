// Speed of the artistic frame (Framing, with and without its drop shadow) and the oval frame
// (RenderOval) on a 24-megapixel photo (6000 x 4000) with the first "Super" tile, at the dialogs'
// start values. Counters:
//  - memcpy_ratio: the generator's time over one memcpy of its result's bytes;
//  - ms_*: where the time goes (artistic: the frame without shadow, then the shadow; oval: the
//    stages reported through its progress: arcs, moving and mirroring, opening mask, alpha).
// Run: build/bin/kv_bench --benchmark_filter='Framing|RenderOval'
#include "core/bitmap32.h"
#include "core/codecs/codecs.h"
#include "core/parallel.h"
#include "document/thumbview.h"
#include "styles/ovaloid.h"
#include "styles/supa.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kv;
namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr int kW = 6000, kH = 4000;

fs::path ProgramFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

const TBitmap32& Photo() {
    static const TBitmap32 photo = [] {
        const char* env = std::getenv("KV_BENCH_PHOTO");
        const fs::path repo = fs::path(__FILE__).parent_path().parent_path();
        fs::path path = env && *env ? fs::path(env) : repo / "data/svalbard.jpg";
        if (!fs::exists(path)) path = repo / "data/coffee.png";
        TBitmap32 src = codecs::LoadPicture(path.string());
        src.SetStretchFilter(sfLinear2);
        TBitmap32 out(kW, kH);
        src.DrawTo(out, out.BoundsRect());
        return out;
    }();
    return photo;
}

TBitmap32 FirstTile() {
    TTHumbview v;
    v.Deferred = true;
    v.SetDirectory((ProgramFolder() / "Super").string());
    return v.Count() > 0 ? LoadStyleTile(v.Entry(0).FileName) : TBitmap32();
}

double Ms(clock_type::time_point a, clock_type::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// One memcpy of `bytes` between two touched buffers, the best of five.
double MemcpyMs(std::size_t bytes) {
    std::vector<unsigned char> a(bytes, 1), b(bytes, 0);
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = clock_type::now();
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
        best = std::min(best, Ms(t0, clock_type::now()));
    }
    return best;
}

void BM_Framing24MP(benchmark::State& state) {
    SetMaxThreads(int(state.range(0)));
    const TBitmap32 tile = FirstTile();
    if (tile.Empty()) {
        state.SkipWithError("artwork not generated beside kv_bench");
        return;
    }
    const TBitmap32& photo = Photo();
    TSuperSettings plain, shadow;
    shadow.Shadow = true;
    double frameMs = 0, totalMs = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto t0 = clock_type::now();
        TBitmap32 framed = Framing(photo, tile, plain);
        const auto t1 = clock_type::now();
        TBitmap32 out = Framing(photo, tile, shadow);
        const auto t2 = clock_type::now();
        benchmark::DoNotOptimize(out.Bits());
        frameMs += Ms(t0, t1);
        totalMs += Ms(t1, t2);
        bytes = out.PixelCount() * sizeof(TColor32);
    }
    const double n = double(state.iterations());
    state.counters["ms_frame_only"] = frameMs / n;
    state.counters["ms_with_shadow"] = totalMs / n;
    state.counters["ms_shadow_part"] = (totalMs - frameMs) / n;
    const double copy = MemcpyMs(bytes);
    state.counters["ms_memcpy"] = copy;
    state.counters["memcpy_ratio"] = totalMs / n / copy;
}

void BM_RenderOval24MP(benchmark::State& state) {
    SetMaxThreads(int(state.range(0)));
    const TBitmap32 tile = FirstTile();
    if (tile.Empty()) {
        state.SkipWithError("artwork not generated beside kv_bench");
        return;
    }
    const TBitmap32& photo = Photo();
    TOvalisSettings s;
    std::vector<clock_type::time_point> marks;
    std::vector<double> stage(14, 0.0);
    double totalMs = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        marks.clear();
        const auto t0 = clock_type::now();
        marks.push_back(t0);
        TBitmap32 layer = RenderOval(photo, tile, s, [&](int) { marks.push_back(clock_type::now()); });
        benchmark::DoNotOptimize(layer.Bits());
        totalMs += Ms(t0, clock_type::now());
        for (std::size_t i = 1; i < marks.size() && i < stage.size(); ++i)
            stage[i] += Ms(marks[i - 1], marks[i]);
        bytes = layer.PixelCount() * sizeof(TColor32);
    }
    const double n = double(state.iterations());
    auto sum = [&](std::size_t a, std::size_t b) {
        double t = 0;
        for (std::size_t i = a; i <= b; ++i)
            t += stage[i];
        return t / n;
    };
    state.counters["ms_tile_and_clear"] = sum(1, 1);
    state.counters["ms_arcs_5_passes"] = sum(2, 6);
    state.counters["ms_place_mirror"] = sum(7, 9);
    state.counters["ms_opening_mask"] = sum(10, 12);
    state.counters["ms_alpha"] = sum(13, 13);
    const double copy = MemcpyMs(bytes);
    state.counters["ms_memcpy"] = copy;
    state.counters["memcpy_ratio"] = totalMs / n / copy;
}

// Three runs each, so the first touch of the freshly allocated pictures is not the whole figure.
BENCHMARK(BM_Framing24MP)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_RenderOval24MP)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace
