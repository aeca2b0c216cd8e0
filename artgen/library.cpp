/*
 * Renders every library item to its file below an output folder, spread over worker threads, and
 * measures how well a picture wraps at its edges. Library() builds the item list once;
 * GenerateLibrary encodes each item through RenderItem and Encode, which picks the encoder by the
 * path's extension. MeasureSeams is independent of the rest and only reads a bitmap.
 */
#include "artgen/library.h"

#include "core/error.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

namespace kv::artgen {

const std::vector<Item>& Library() {
    // A function-local static, so the list is built on the first call only and every later call
    // returns the same vector, in the order of these Add calls.
    static const std::vector<Item> items = [] {
        std::vector<Item> v;
        AddPlainTextures(v);
        AddStripTextures(v);
        AddShapesAndMaps(v);
        AddPatterns(v);
        AddSuperTiles(v);
        AddStyleArtwork(v);
        return v;
    }();
    return items;
}

codecs::Bytes Encode(const std::string& path, const TBitmap32& bmp) {
    std::string ext = codecs::ExtensionOf(path);
    if (ext == ".jpg") return codecs::EncodeJPEG(bmp, 92);
    if (ext == ".png") return codecs::EncodePNG24(bmp);
    if (ext == ".bmp") return codecs::EncodeBMP24(bmp);
    // Any extension other than these three throws, which stops GenerateLibrary with this error.
    throw Error("artgen: no encoder for " + path);
}

codecs::Bytes RenderItem(const Item& item) {
    return Encode(item.path, item.make());
}

int GenerateLibrary(const std::string& outDir, int threads) {
    namespace fs = std::filesystem;
    const auto& items = Library();
    // Every folder is made before any worker starts, so the threads never create folders
    // themselves.
    for (const Item& it : items)
        fs::create_directories((fs::path(outDir) / it.path).parent_path());
    RemoveStaleMaterials(outDir);
    // hardware_concurrency may report 0; the max keeps at least one worker.
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto worker = [&] {
        for (;;) {
            // fetch_add hands each index to exactly one worker, so no item is written twice.
            std::size_t i = next.fetch_add(1);
            if (i >= items.size()) return;
            try {
                codecs::Bytes bytes = RenderItem(items[i]);
                codecs::WriteWholeFile((fs::path(outDir) / items[i].path).string(), bytes.data(),
                                       bytes.size());
            } catch (...) {
                std::lock_guard<std::mutex> g(failureLock);
                // Only the first failure is kept; the other workers go on with the remaining
                // items, and it is rethrown after all have joined.
                if (!failure) failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread runs the worker as well.
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    for (auto& t : pool)
        t.join();
    if (failure) std::rethrow_exception(failure);
    return int(items.size());
}

SeamMeasure MeasureSeams(const TBitmap32& bmp) {
    auto diff = [](TColor32 a, TColor32 b) {
        return std::abs(RedComponent(a) - RedComponent(b)) + std::abs(GreenComponent(a) - GreenComponent(b)) +
               std::abs(BlueComponent(a) - BlueComponent(b));
    };
    // Per pair of neighbouring lines k, k+1 (k = n-1 pairs the last line with the first).
    auto measure = [&](int n, int len, auto pixel, double& wrap, double& mean, double& high) {
        std::vector<double> pairs(std::size_t(n), 0.0);
        for (int k = 0; k < n; ++k) {
            double sum = 0;
            for (int i = 0; i < len; ++i)
                sum += diff(pixel(k, i), pixel((k + 1) % n, i));
            pairs[std::size_t(k)] = sum / len;
        }
        // The last pair (k = n-1 with 0) is the wrap; only the inner pairs remain for the mean and
        // percentile.
        wrap = pairs.back();
        pairs.pop_back();
        double total = 0;
        for (double d : pairs)
            total += d;
        mean = total / double(pairs.size());
        std::sort(pairs.begin(), pairs.end());
        // For n = 101 there are 100 inner pairs and the index is floor(99 × 0.98) = 97.
        high = pairs[std::size_t(double(pairs.size() - 1) * 0.98)];
    };
    SeamMeasure m{0, 0, 0, 0, 0, 0};
    const int w = bmp.Width(), h = bmp.Height();
    // Below 3 lines there would be fewer than two inner pairs; zeros are returned instead.
    if (w < 3 || h < 3) return m;
    measure(
        w, h, [&](int k, int i) { return bmp.Pixel(k, i); }, m.wrapX, m.innerX, m.highX);
    measure(
        h, w, [&](int k, int i) { return bmp.Pixel(i, k); }, m.wrapY, m.innerY, m.highY);
    return m;
}

} // namespace kv::artgen
