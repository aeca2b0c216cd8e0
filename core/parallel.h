#pragma once
// The one way pixel loops use several cores: rows [0, rows) are split into contiguous bands, each
// handled by fn(rowBegin, rowEnd). Bands are only formed when each gets at least
// minPixelsPerThread pixels of work, so small bitmaps stay on the calling thread. fn must give the
// same bits however the rows are split (no shared state, no random source).
//
// The bands run on a small pool of threads made once and reused; the calling thread takes bands
// too, so it never waits on a band nobody has started. An exception thrown in a band is handed
// back: bands not yet started are skipped, the running ones finish, and the first exception is
// rethrown on the calling thread. A call from inside a band (nested) runs all its rows inline.
//
// On a thread with a progress pump (the editor's window thread) a large loop is cut into finer
// bands, and the calling thread reports how many are done between its bands and while it waits.
#include "core/progress.h"

#include <algorithm>
#include <cstddef>
#include <functional>

namespace kv {

// Below this many pixels per thread a pixel loop stays on the calling thread: the cost of waking
// a thread is then more than the work it would take.
constexpr std::size_t kParallelPixels = std::size_t(1) << 19;
// Loops of at least this many pixels report progress on a thread with a pump.
constexpr std::size_t kReportPixels = std::size_t(1) << 20;

int HardwareThreads();
// Overrides the number of threads ParallelRows may use (0 = the hardware's); used by tools and benches.
void SetMaxThreads(int n);

namespace parallel_detail {
// True on a pool thread while it runs a band.
bool InBand();
// Runs band(t) for t in [0, count), count >= 2, on the pool and the calling thread; returns when
// every started band has finished and rethrows the first exception.
void RunBands(int count, const std::function<void(int)>& band);
// As RunBands on `threads` threads (the caller included, threads >= 1), the caller reporting the
// share of finished bands to the progress pump.
void RunBandsReporting(int threads, int count, const std::function<void(int)>& band);
} // namespace parallel_detail

template <class Fn>
void ParallelRows(int rows, std::size_t pixelsPerRow, Fn&& fn, std::size_t minPixelsPerThread = 1u << 18) {
    if (rows <= 0) return;
    std::size_t total = std::size_t(rows) * std::max<std::size_t>(pixelsPerRow, 1);
    int threads = int(std::min<std::size_t>(std::size_t(HardwareThreads()), total / minPixelsPerThread));
    threads = std::min(threads, rows);
    if (total >= kReportPixels && rows >= 2 && !parallel_detail::InBand() && progress::HasPump()) {
        const int bands = std::min(rows, std::max(threads, 1) * 16);
        parallel_detail::RunBandsReporting(std::max(threads, 1), bands, [&](int t) {
            fn(int((long long)rows * t / bands), int((long long)rows * (t + 1) / bands));
        });
        return;
    }
    if (threads <= 1 || parallel_detail::InBand()) {
        fn(0, rows);
        return;
    }
    parallel_detail::RunBands(threads, [&](int t) {
        fn(int((long long)rows * t / threads), int((long long)rows * (t + 1) / threads));
    });
}

} // namespace kv
