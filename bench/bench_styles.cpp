// Speed of the frame styles' generators on a 24-megapixel photo (6000 x 4000), on one thread and on
// all: simple borders (BorderIt with the gradient and with an ornament tile, relief on), the button
// effect (ButtonIt at the dialog's start values: 120 rings) and the realistic frame (the style
// command end to end: the panel frame at 10 %). Counter memcpy_ratio: the generator's time over one
// memcpy of the result's bytes.
// Run: build/bin/kv_bench --benchmark_filter=Style
#include "core/bitmap32.h"
#include "core/codecs/codecs.h"
#include "core/parallel.h"
#include "core/round.h"
#include "document/mainform.h"
#include "document/quiet_platform.h"
#include "frames/frame_commands.h"
#include "frames/panel.h"
#include "frames/textures.h"
#include "styles/borders.h"
#include "styles/button.h"
#include "styles/style_commands.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

using namespace kv;
namespace fs = std::filesystem;

// 6000 x 4000 is 24,000,000 pixels, which is 96 MB of 32-bit pixels.
constexpr int kW = 6000, kH = 4000;

// Resolves the running executable through /proc/self/exe, where the artwork generator puts
// Patterns and SHADOWG.bmp. If that link cannot be read, it falls back to the current directory.
fs::path Prog() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

// Loads data/svalbard.jpg from two folders above this source file and resamples it with sfLinear2
// to 6000 x 4000. The static makes this happen once per process.
const TBitmap32& Photo() {
    static const TBitmap32 photo = [] {
        const fs::path repo = fs::path(__FILE__).parent_path().parent_path();
        TBitmap32 src = codecs::LoadPicture((repo / "data/svalbard.jpg").string());
        src.SetStretchFilter(sfLinear2);
        TBitmap32 out(kW, kH);
        src.DrawTo(out, out.BoundsRect());
        return out;
    }();
    return photo;
}

// Times the best of five plain copies, which serves as the reference for memcpy_ratio. Both
// buffers are cleared first so page faults stay out of the timing.
double MemcpyMs(std::size_t bytes) {
    TBitmap32 a(kW + 2000, kH + 2000), b(kW + 2000, kH + 2000);
    a.Clear(0xFF808080u);
    b.Clear(0);
    // The buffers hold 8000 x 6000 pixels (192 MB), and the request is capped there so the copy
    // stays inside them.
    bytes = std::min(bytes, a.PixelCount() * sizeof(TColor32));
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(b.Bits(), a.Bits(), bytes);
        benchmark::ClobberMemory();
        best = std::min(
            best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// Times run(), which returns the result's byte count.
void Measure(benchmark::State& state, const std::function<std::size_t()>& run) {
    (void)Photo(); // decoded and scaled once, outside the timing
    // range(0) is 1 for one thread or 0 for every hardware thread.
    SetMaxThreads(int(state.range(0)));
    double total = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        bytes = run();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    // Puts back the every-thread setting so the next benchmark does not inherit threads:1.
    SetMaxThreads(0);
    state.counters["result_MB"] = double(bytes) / 1e6;
    // Mean milliseconds per run over one copy of the last result's bytes. For example, 200 ms
    // against a 20 ms copy gives 10.
    state.counters["memcpy_ratio"] = total / double(state.iterations()) / MemcpyMs(bytes);
}

// s.Wd comes from 6000 / 12 = 500, and s.Cont from 500 / 14, which is about 36.
TSborSettings Borders() {
    TSborSettings s;
    s.Wd = RoundRatioI(kW, 12);
    s.Cont = RoundRatioI(s.Wd, 14);
    s.Relief = true;
    return s;
}

// BorderIt builds a new bitmap from the photo and hands each band to the lambda for filling. The
// byte count is that new bitmap's size.
void BM_StyleBordersGradient(benchmark::State& state) {
    const TSborSettings s = Borders();
    Measure(state, [&] {
        TBitmap32 b =
            BorderIt(Photo(), s, [&](TBitmap32& band) { BorderGradient(band, 0x000000FF, 0x00FF8000); });
        return b.PixelCount() * sizeof(TColor32);
    });
}

void BM_StyleBordersOrnament(benchmark::State& state) {
    const TSborSettings s = Borders();
    const fs::path tileFile = Prog() / "Patterns/pat1.bmp";
    // Without the generated tile the benchmark reports an error instead of timing.
    if (!fs::exists(tileFile)) {
        state.SkipWithError("artwork not generated beside kv_bench");
        return;
    }
    // Loaded once, outside Measure, so only the tiling is timed.
    const TBitmap32 tile = LoadTexture(tileFile.string());
    Measure(state, [&] {
        TBitmap32 b = BorderIt(Photo(), s, [&](TBitmap32& band) { TileBitmap(tile, band); });
        return b.PixelCount() * sizeof(TColor32);
    });
}

void BM_StyleButton(benchmark::State& state) {
    TEButosSettings s;
    // s.Glub is derived from the picture width through ButtonDepthFor.
    s.Glub = ButtonDepthFor(kW);
    TBitmap32 pic;
    Measure(state, [&] {
        // ButtonIt works in place, so every run needs a fresh copy of the photo. That copy is part
        // of the timed work.
        pic = Photo(); // the copy of the clean photo the dialog makes first
        ButtonIt(pic, s);
        return pic.PixelCount() * sizeof(TColor32);
    });
}

void BM_StyleRealistic(benchmark::State& state) {
    // SHADOWG.bmp stands in for the whole generated artwork set needed by the panel frame.
    if (!fs::exists(Prog() / "SHADOWG.bmp")) {
        state.SkipWithError("artwork not generated beside kv_bench");
        return;
    }
    TQuietPlatform platform;
    // The program folder is passed with a trailing slash.
    platform.Folder = Prog().string() + "/";
    TMainForm form(platform);
    TFrameCommands frames(form);
    TStyleCommands styles(form, frames);
    form.Doc.SetBasePixels(Photo());
    // CleanPhoto is set to the same photo as the base, so the style command starts from an
    // unframed picture.
    form.Doc.CleanPhoto.Assign(form.Doc.Base());
    Measure(state, [&] {
        styles.RunBatchStyle("realistic", {});
        return form.Doc.Base().PixelCount() * sizeof(TColor32);
    });
}

// Registers threads:1 and threads:0 in real time, with at least one second of runs each.
#define STYLE_BENCH(fn)                                                                                      \
    BENCHMARK(fn)                                                                                            \
        ->Arg(1)                                                                                             \
        ->Arg(0)                                                                                             \
        ->ArgName("threads")                                                                                 \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->UseRealTime()                                                                                      \
        ->MinTime(1.0)
STYLE_BENCH(BM_StyleBordersGradient);
STYLE_BENCH(BM_StyleBordersOrnament);
STYLE_BENCH(BM_StyleButton);
STYLE_BENCH(BM_StyleRealistic);

} // namespace
