// Speed of the metafile renderer at 24 megapixels: every corpus metafile (tests/data/corpus) and
// every generated vector frame (the program folder's "Vector"), each drawn at its own aspect over
// a zeroed picture of about 24 million pixels, as opening or a vector frame on a 24-megapixel photo
// asks. Counters: ms_memcpy, one memcpy of the output's bytes (the best of five), and
// memcpy_ratio, the rendering's time over it.
// Run: build/bin/kv_bench --benchmark_filter=Metafile
#include "core/bitmap32.h"
#include "core/codecs/codecs.h"
#include "metafile/metafile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kv;
namespace fs = std::filesystem;

fs::path ProgramFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

std::vector<fs::path> Files(const fs::path& root) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string ext = codecs::ExtensionOf(e.path().string());
        if ((ext == ".wmf" || ext == ".emf") && e.path().string().find("corrupted") == std::string::npos)
            out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

void BM_Metafile24MP(benchmark::State& state, const fs::path& file) {
    metafile::EnsureGuiApplication();
    const codecs::Bytes bytes = codecs::ReadWholeFile(file.string());
    const metafile::TMetafileInfo info = metafile::ReadInfo(bytes, file.string());
    const double aspect = double(info.Width) / info.Height;
    const int w = int(std::lround(std::sqrt(24e6 * aspect))), h = int(std::lround(24e6 / w));
    TBitmap32 dst(w, h);
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        dst.Clear(0);
        const auto t0 = std::chrono::steady_clock::now();
        metafile::Render(bytes, file.string(), w, h, dst);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++n;
        benchmark::DoNotOptimize(dst.Bits());
    }
    TBitmap32 copy(w, h);
    copy.Clear(1);
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(copy.Bits(), dst.Bits(), dst.PixelCount() * 4);
        best = std::min(
            best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(copy.Bits());
    }
    state.counters["ms_memcpy"] = best;
    state.counters["memcpy_ratio"] = total / n / best;
    state.counters["width"] = w;
    state.counters["height"] = h;
}

// One benchmark per file, registered at start-up.
const int kRegistered = [] {
    const fs::path corpus = fs::path(ProgramFolder()).parent_path().parent_path() / "tests/data/corpus";
    std::vector<fs::path> files = Files(corpus);
    const std::vector<fs::path> frames = Files(ProgramFolder() / "Vector");
    files.insert(files.end(), frames.begin(), frames.end());
    for (const fs::path& f : files) {
        const std::string name =
            "BM_Metafile24MP/" + f.parent_path().filename().string() + "/" + f.filename().string();
        benchmark::RegisterBenchmark(name.c_str(), BM_Metafile24MP, f)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(2);
    }
    return int(files.size());
}();

} // namespace
